// The shipped die standard-part library against the shipped sample die: every part its register
// lists has its data sheet and model; each mating row's faces are found (the part's own under the
// model, the plate's through the node the row names in the sample die); the body component holds
// its part in "TRUE" and its tool body in "FALSE", whose clearances name plates of the die; and the
// sheet's inter-part and false-body rows name the body component's sheet, node and tool body. The
// part and its body stand in the half of the die of the plate they mate to (the drawing's views
// choose by that side), and the parts list lists the part without its body.
#include "engine_fixture.h"

#include "ortzcomint/die_clearance.h"
#include "ortzcomint/die_mating.h"
#include "ortzcomint/pockets.h"
#include "ortzcomint/std_engine.h"
#include "ortzshare/assembly.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/modeling.h"
#include "qx/objects.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Cells = std::vector<std::string>;

std::vector<Cells> read_tsv(const std::filesystem::path& path) {
    std::vector<Cells> rows;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        Cells cells;
        std::stringstream s(line);
        for (std::string cell; std::getline(s, cell, '\t');)
            cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

// The rows of a sheet's section, up to the next keyword row.
std::vector<Cells> section(const std::vector<Cells>& sheet, const std::string& keyword) {
    static const std::set<std::string> keywords = {"COMMENT",     "PARAMETERS",      "END",
                                                   "EXPRESSIONS", "ATTRIBUTES",      "MATING",
                                                   "INTER_PART",  "FALSE_ATTRIBUTES"};
    std::vector<Cells> rows;
    bool in = false;
    for (const Cells& row : sheet) {
        if (row.empty()) continue;
        if (keywords.count(row[0])) {
            in = row[0] == keyword;
            continue;
        }
        if (in) rows.push_back(row);
    }
    return rows;
}

std::string string_attribute(tag_t object, const char* title) {
    char text[133] = "";
    int found = 0;
    QX_ATTR_ask_string(object, title, text, &found);
    return found ? text : "";
}

std::string node_of(const std::string& reference) {
    std::string node = reference.substr(0, reference.find("::"));
    return node.substr(1, node.size() - 2); // without its brackets
}

class DieLibrary : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        set_app(2);
        std::filesystem::copy(data / "sample_project", dir / "project");
        ASSERT_EQ(QX_PART_open((dir / "project" / "die_demo_top.prt").string().c_str(), &top, nullptr), 0);
        for (const char* plate : {"tsb", "tbp", "pp", "bp", "sp", "dp", "bbp", "ds"}) {
            tag_t part = NULL_TAG;
            ASSERT_EQ(PART_ask_part_of_filename((std::string("die_demo_") + plate).c_str(), &part), 0);
            char key[133] = "";
            svx_ask_plate_key(part, key);
            plate_keys.insert(key);
        }
    }
    const std::filesystem::path data = ortz::test::source_path("/data/stamvex");
    tag_t top = NULL_TAG;
    std::set<std::string> plate_keys;
    std::map<std::string, std::map<std::string, double>> clearances; // part:plate -> unit -> value
};

TEST_F(DieLibrary, EveryRegisteredPartMatesToTheSampleDieAndCarriesItsToolBody) {
    int parts = 0;
    for (const char* book : {"PUNCH", "BUTTON", "STRIPPER", "GUIDE"}) {
        for (const char* unit : {"_MM", "_IN"}) {
            const auto reg =
                read_tsv(data / "standard" / "standard_reg.xls.d" / (std::string(book) + unit + ".tsv"));
            for (const Cells& row : reg) {
                if (row.size() < 6 || row[0] == "PART" || row[0].rfind("----", 0) == 0) continue;
                SCOPED_TRACE(row[0] + unit);
                ++parts;
                const std::string book_file = row[2].substr(0, row[2].find(".xls"));
                const std::string sheet_name = row[2].substr(row[2].find("::") + 2);
                const std::filesystem::path folder = data / row[1].substr(1);
                const auto sheet = read_tsv(folder / (book_file + ".xls.d") / (sheet_name + ".tsv"));
                ASSERT_FALSE(sheet.empty());

                tag_t model = NULL_TAG;
                ASSERT_EQ(QX_PART_open((data / row[3].substr(1) / row[4]).string().c_str(), &model, nullptr),
                          0);
                ASSERT_EQ(ASSY_set_work_part(top), 0);
                const auto mating = section(sheet, "MATING");
                ASSERT_EQ(mating.size(), 1u);
                std::string plate_side;
                for (const Cells& m : mating) {
                    ASSERT_EQ(m.size(), 4u);
                    EXPECT_TRUE(m[1] == "MATE" || m[1] == "ALIGN") << m[1];
                    tag_t face = NULL_TAG, occ = NULL_TAG;
                    const std::string from_face = m[2].substr(m[2].find("::") + 2);
                    EXPECT_EQ(svx_find_named_face(model, from_face.c_str(), &face, &occ), 1) << m[2];
                    char holder[257] = "";
                    ASSERT_EQ(zb_attr_part_sequence(node_of(m[3]).c_str(), holder), 0) << m[3];
                    tag_t holder_part = NULL_TAG;
                    ASSERT_EQ(PART_ask_part_of_filename(holder, &holder_part), 0);
                    const std::string to_face = m[3].substr(m[3].find("::") + 2);
                    EXPECT_EQ(svx_find_named_face(holder_part, to_face.c_str(), &face, &occ), 1) << m[3];
                    plate_side = string_attribute(holder_part, "KQ_SIDE");
                }
                EXPECT_NE(plate_side, "");
                EXPECT_EQ(string_attribute(model, "KQ_SIDE"), plate_side);

                // The body component: its node and sheet as the inter-part row names them.
                const auto inter = section(sheet, "INTER_PART");
                ASSERT_EQ(inter.size(), 1u);
                tag_t root_occ = QX_ASSEM_ask_root_part_occ(model);
                char body_name[257] = "";
                ASSERT_EQ(zb_attr_part_in_tree_comp(root_occ, inter[0][0].c_str(), body_name), 0)
                    << inter[0][0];
                const std::string body_book = inter[0][1].substr(2, inter[0][1].find(".xls") - 2);
                EXPECT_TRUE(std::filesystem::is_directory(folder / (body_book + ".xls.d"))) << body_book;
                tag_t body_part = NULL_TAG;
                ASSERT_EQ(PART_ask_part_of_filename(body_name, &body_part), 0);
                EXPECT_EQ(string_attribute(body_part, "KQ_SIDE"), plate_side);
                EXPECT_EQ(string_attribute(body_part, "PLIST_IGNORE_MEMBER"), "1");
                EXPECT_EQ(string_attribute(model, "PLIST_IGNORE_MEMBER"), "");

                int n_true = 0, n_false = 0;
                tag_t *true_bodies = nullptr, *false_bodies = nullptr;
                ASSERT_EQ(ORTZSHARE_ask_true_false_bodies(body_part, &n_true, &true_bodies, &n_false,
                                                          &false_bodies),
                          0);
                EXPECT_EQ(n_true, 1);
                ASSERT_EQ(n_false, 1);
                double true_volume = 0, false_volume = 0;
                QX_MODL_ask_body_volume(true_bodies[0], &true_volume);
                QX_MODL_ask_body_volume(false_bodies[0], &false_volume);
                EXPECT_GT(true_volume, 0);
                EXPECT_GE(false_volume, true_volume - 1e-9); // the tool body fills the part's holes
                // The false-body row names the tool body of the body component.
                const auto false_rows = section(sheet, "FALSE_ATTRIBUTES");
                ASSERT_EQ(false_rows.size(), 1u);
                EXPECT_EQ(false_rows[0][0].substr(0, false_rows[0][0].find("::")), inter[0][0]);
                char tool_name[QX_NAME_BUFSIZE] = "";
                QX_OBJ_ask_name(false_bodies[0], tool_name);
                EXPECT_EQ(false_rows[0][0].substr(false_rows[0][0].find("::") + 2), tool_name);
                int n = 0;
                tag_t* faces = nullptr;
                ASSERT_EQ(QX_MODL_ask_body_faces(false_bodies[0], &n, &faces), 0);
                for (int i = 0; i < n; ++i) {
                    char text[133] = "";
                    int found = 0;
                    QX_ATTR_ask_string(faces[i], "SVX_POCKET_CLEARANCE", text, &found);
                    if (!found) continue;
                    char **keys = nullptr, **exps = nullptr, **values = nullptr;
                    EXPECT_GT(svx_pocket_parse_clearance(text, &keys, &exps, &values), 0);
                    for (char** k = keys; k && *k; ++k)
                        EXPECT_TRUE(plate_keys.count(*k)) << *k;
                    for (int k = 0; keys && keys[k] && values && values[k]; ++k)
                        clearances[row[0] + ":" + keys[k]][unit] = std::atof(values[k]);
                    zb_free_str_list(&keys);
                    zb_free_str_list(&exps);
                    zb_free_str_list(&values);
                }
                QX_free(faces);
                QX_free(true_bodies);
                QX_free(false_bodies);
                QX_PART_close(model, 1);
            }
        }
    }
    EXPECT_EQ(parts, 16); // eight parts in mm and in inch
    // The inch library's clearances are the metric ones in inch, rounded to a tenth of a thou.
    // The die button is pressed into the die plate: it has none.
    EXPECT_EQ(clearances.size(), 12u);
    EXPECT_EQ(clearances.count("Die Button:DP"), 0u);
    for (auto& [part_key, by_unit] : clearances) {
        SCOPED_TRACE(part_key);
        ASSERT_EQ(by_unit.size(), 2u);
        EXPECT_NEAR(by_unit["_IN"] * 25.4, by_unit["_MM"], 0.0025 * 25.4);
    }
}

// A punch of the library, metric and inch, cut into a plate keyed as the stripper backing plate:
// the pocket is its shank grown by the plate's clearance on each side, in the part's units.
TEST_F(DieLibrary, PunchPocketGrowsByTheClearanceInItsOwnUnits) {
    struct Case {
        const char* folder;
        int units;
        double shank, clearance, thickness;
    };
    const Case cases[] = {{"metric", QX_PART_UNITS_MM, 6, 0.1, 12},
                          {"english", QX_PART_UNITS_INCH, 0.25, 0.004, 0.5}};
    ZB_POCKET_set_assoc(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::filesystem::path at = dir / c.folder;
        std::filesystem::create_directories(at);
        for (const char* f : {"round_punch.prt", "round_punch_body.prt"})
            std::filesystem::copy_file(data / "standard" / c.folder / "punch" / f, at / f);
        const std::string plate_file = (at / "bp.prt").string();
        tag_t plate = NULL_TAG, top_part = NULL_TAG, feature = NULL_TAG, body = NULL_TAG;
        ASSERT_EQ(QX_PART_new(plate_file.c_str(), c.units, &plate), 0);
        QX_ATTR_assign_string(plate, "BP", "1");
        const std::string side = std::to_string(c.thickness * 4), thick = std::to_string(c.thickness);
        const double corner[3] = {-c.thickness * 2, -c.thickness * 2, -c.thickness * 2};
        const char* sizes[3] = {side.c_str(), side.c_str(), thick.c_str()};
        ASSERT_EQ(ASSY_set_work_part(plate), 0);
        ASSERT_EQ(QX_MODL_create_block(corner, nullptr, sizes, &feature), 0);
        ASSERT_EQ(QX_MODL_ask_feat_body(feature, &body), 0);
        ASSERT_EQ(QX_PART_new((at / "die.prt").string().c_str(), c.units, &top_part), 0);
        const double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
        tag_t plate_instance = NULL_TAG, punch_instance = NULL_TAG;
        ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top_part, plate_file.c_str(), "", "", origin, axes, -1,
                                                &plate_instance, nullptr),
                  0);
        ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top_part, (at / "round_punch.prt").string().c_str(), "", "",
                                                origin, axes, -1, &punch_instance, nullptr),
                  0);
        tag_t root = QX_ASSEM_ask_root_part_occ(top_part);
        tag_t target = QX_ASSEM_find_occurrence(QX_ASSEM_find_occurrence(root, plate_instance), body);
        tag_t punch = QX_ASSEM_find_occurrence(root, punch_instance);
        tag_t* children = nullptr;
        ASSERT_EQ(QX_ASSEM_ask_part_occ_children(punch, &children), 1);
        tag_t punch_body = children[0];
        QX_free(children);
        ASSERT_EQ(ASSY_set_work_part(top_part), 0);
        double before = 0, after = 0;
        QX_MODL_ask_body_volume(body, &before);
        ASSERT_EQ(ORTZ_POCKET_target_sub_tool(target, punch_body), 0);
        QX_MODL_ask_body_volume(body, &after);
        const double d = c.shank + 2 * c.clearance;
        EXPECT_NEAR(before - after, 3.14159265358979 * d * d / 4 * c.thickness, 1e-6 * before);
        ASSERT_EQ(QX_PART_close(top_part, 1), 0);
    }
}

} // namespace
