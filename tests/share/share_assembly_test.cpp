// Reference sets, the component walk, objects by name, body boxes, and parts brought into the
// project by install and clone.
#include "ortzshare/assembly.h"
#include "ortzshare/project.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/environment.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/refsets.h"
#include "qx/scripted_user.h"
#include "qx/testing.h"
#include "qx/transcript.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class ShareAssembly : public ::testing::Test {
protected:
    void SetUp() override {
        QX_TEST_reset_host();
        QX_MEM_reset_tracking();
        fs::create_directories(dir / "lib");
        fs::create_directories(dir / "common");
        fs::create_directories(dir / "proj");
    }
    void TearDown() override {
        EXPECT_EQ(qx::scripted_user().report(), "");
        QX_TEST_reset_host();
        EXPECT_EQ(QX_MEM_ask_live_blocks(), 0);
    }
    std::string spec(const std::string& name) const { return (dir / name).string(); }

    tag_t part(const std::string& name) {
        tag_t p = NULL_TAG;
        EXPECT_EQ(QX_PART_new(spec(name).c_str(), 1, &p), 0);
        return p;
    }
    // A block body in the work part.
    tag_t block(const char* x, const char* y, const char* z) {
        double corner[3] = {0, 0, 0};
        const char* lengths[3] = {x, y, z};
        tag_t feature = NULL_TAG, body = NULL_TAG;
        EXPECT_EQ(QX_MODL_create_block(corner, nullptr, lengths, &feature), 0);
        EXPECT_EQ(QX_MODL_ask_feat_body(feature, &body), 0);
        return body;
    }
    tag_t add(tag_t parent, const std::string& child) {
        double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
        tag_t instance = NULL_TAG;
        QX_PART_load_status_t status{};
        EXPECT_EQ(ASSY_set_work_part(parent), 0);
        EXPECT_EQ(QX_ASSEM_add_part_to_assembly(parent, spec(child).c_str(), "", "", origin, axes, -1,
                                                &instance, &status),
                  0);
        return instance;
    }

    // lib/pin_asm.prt holds lib/pin.prt (a block in its FALSE set, another body in TRUE) and
    // common/screw.prt; everything saved.
    void library() {
        tag_t screw = part("common/screw.prt");
        block("2", "2", "8");
        ASSERT_EQ(QX_PART_save(screw), 0);
        pin = part("lib/pin.prt");
        pin_false = block("10", "20", "30");
        pin_true = block("1", "1", "1");
        tag_t set = NULL_TAG;
        ASSERT_EQ(QX_ASSEM_create_ref_set("FALSE", nullptr, nullptr, &pin_false, 1, &set), 0);
        ASSERT_EQ(QX_ASSEM_create_ref_set("TRUE", nullptr, nullptr, &pin_true, 1, &set), 0);
        ASSERT_EQ(QX_OBJ_set_name(pin_false, "PIN_BODY"), 0);
        ASSERT_EQ(QX_PART_save(pin), 0);
        top = part("lib/pin_asm.prt");
        add(top, "lib/pin.prt");
        add(top, "common/screw.prt");
        ASSERT_EQ(QX_PART_save(top), 0);
    }

    ortz::test::TempDir dir{"share-assembly"};
    tag_t pin = NULL_TAG, pin_false = NULL_TAG, pin_true = NULL_TAG, top = NULL_TAG;
};

// The file name of a specification in the library's form ('\\' or '/' separated).
std::string base(const std::string& spec) {
    return spec.substr(spec.find_last_of("\\/") + 1);
}

std::vector<std::string> names(char** list) {
    std::vector<std::string> out;
    for (int i = 0; i < zb_str_list_count(list); ++i)
        out.push_back(base(list[i]));
    return out;
}

std::vector<std::string> file_names(const std::string& file, int mode) {
    char** list = nullptr;
    int n = zb_clone_ask_assem_child(file.c_str(), mode, &list);
    std::vector<std::string> out = names(list);
    zb_free_str_list(&list);
    EXPECT_EQ(n, int(out.size()));
    return out;
}

TEST_F(ShareAssembly, ReferenceSetsOfComponentsAndParts) {
    library();
    tag_t root = QX_ASSEM_ask_root_part_occ(top);
    tag_t* children = nullptr;
    int n = QX_ASSEM_ask_part_occ_children(root, &children);
    ASSERT_EQ(n, 2);
    tag_t pin_occ = children[0];
    QX_free(children);

    char name[133] = "x";
    ASSERT_EQ(ORTZSHARE_ask_current_refset(pin_occ, name), 0);
    EXPECT_STREQ(name, "");
    ASSERT_EQ(ORTZSHARE_assem_replace_refset(1, pin_occ, "FALSE"), 0);
    ASSERT_EQ(ORTZSHARE_ask_current_refset(pin_occ, name), 0);
    EXPECT_STREQ(name, "FALSE");
    EXPECT_NE(ORTZSHARE_ask_current_refset(NULL_TAG, name), 0);

    tag_t* objects = nullptr;
    ASSERT_EQ(ORTZSHARE_ask_objects_in_refset(pin_occ, "FALSE", &n, &objects), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(objects[0], pin_false);
    QX_free(objects);
    EXPECT_EQ(ORTZSHARE_ask_objects_in_refset(pin, "NO_SUCH_SET", &n, &objects), -1);
    EXPECT_EQ(objects, nullptr);

    int n_true = 0, n_false = 0;
    tag_t *t = nullptr, *f = nullptr;
    ASSERT_EQ(ORTZSHARE_ask_true_false_bodies(pin_occ, &n_true, &t, &n_false, &f), 0);
    ASSERT_EQ(n_true, 1);
    ASSERT_EQ(n_false, 1);
    EXPECT_EQ(t[0], pin_true);
    EXPECT_EQ(f[0], pin_false);
    QX_free(t);
    QX_free(f);

    EXPECT_EQ(ORTZSHARE_is_object_in_refset(pin_false, "FALSE"), 1);
    EXPECT_EQ(ORTZSHARE_is_object_in_refset(pin_true, "FALSE"), 0);
    tag_t body_occ = QX_ASSEM_find_occurrence(pin_occ, pin_false);
    ASSERT_NE(body_occ, NULL_TAG);
    EXPECT_EQ(ORTZSHARE_is_object_in_refset(body_occ, "FALSE"), 1);
}

TEST_F(ShareAssembly, WalkNamesBoxesAndAttributes) {
    library();
    std::vector<tag_t> seen;
    auto visit = [](tag_t occ, void* data) {
        static_cast<std::vector<tag_t>*>(data)->push_back(occ);
        return 0;
    };
    ASSERT_EQ(zb_assem_recursive(top, visit, &seen), 0);
    ASSERT_EQ(seen.size(), 3u); // root, pin, screw
    EXPECT_EQ(seen[0], QX_ASSEM_ask_root_part_occ(top));
    seen.clear();
    auto stop = [](tag_t occ, void* data) {
        static_cast<std::vector<tag_t>*>(data)->push_back(occ);
        return 7;
    };
    EXPECT_EQ(zb_assem_recursive(top, stop, &seen), 7);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(zb_assem_recursive(NULL_TAG, visit, &seen), -1);

    ASSERT_EQ(ASSY_set_work_part(pin), 0);
    tag_t object = NULL_TAG;
    ASSERT_EQ(ORTZSHARE_cycle_object_by_name("PIN_BODY", &object), 0);
    EXPECT_EQ(object, pin_false);
    ASSERT_EQ(ORTZSHARE_cycle_object_by_name("PIN_BODY", &object), 0);
    EXPECT_EQ(object, NULL_TAG);

    double box[6];
    ASSERT_EQ(zb_ask_bounding_box(pin_false, box), 0);
    const double expected[6] = {0, 0, 0, 10, 20, 30};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(box[i], expected[i], 1e-6) << i;

    const std::string long_text(200, 'x');
    ASSERT_EQ(zb_attr_assign(pin_false, "POSITIVE", long_text.c_str()), 0);
    char value[133] = "";
    int found = 0;
    ASSERT_EQ(QX_ATTR_ask_string(pin_false, "POSITIVE", value, &found), 0);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(std::string(value), long_text.substr(0, 132));
    EXPECT_NE(zb_attr_assign(pin_false, "", "1"), 0);
}

TEST_F(ShareAssembly, ChildListingModes) {
    library();
    const std::string asm_file = spec("lib/pin_asm.prt");
    EXPECT_EQ(file_names(asm_file, 1), (std::vector<std::string>{"pin.prt", "screw.prt"}));
    EXPECT_EQ(file_names(asm_file, 2), (std::vector<std::string>{"pin.prt", "screw.prt"}));
    // Mode 3 (what a removed part takes with it): the top and what lies in its own folder only.
    EXPECT_EQ(file_names(asm_file, 3), (std::vector<std::string>{"pin_asm.prt", "pin.prt"}));
    char** list = nullptr;
    EXPECT_EQ(zb_clone_ask_assem_child(spec("lib/none.prt").c_str(), 3, &list), -1);
    EXPECT_EQ(zb_clone_ask_assem_child(asm_file.c_str(), 4, &list), -1);
    EXPECT_EQ(list, nullptr);
}

TEST_F(ShareAssembly, InstallMakesNewPartsAndNeverOverwrites) {
    library();
    ASSERT_EQ(QX_PART_close_all(), 0);
    tag_t project = part("proj/mold_top.prt");
    ASSERT_EQ(QX_ATTR_assign_string(project, "ZB_TOP", "1"), 0);
    ASSERT_EQ(QX_ATTR_assign_string(project, "ZB_PROJECT", "m01"), 0);
    // Another part's file of a component's name is already in the project: it stays as it is.
    const std::string kept = "kept";
    {
        std::FILE* f = std::fopen(spec("proj/screw.prt").c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(kept.c_str(), f);
        std::fclose(f);
    }
    auto install = [&](int method, const char* source, const char* typed = nullptr) {
        char installed[257] = "x";
        if (typed) qx::scripted_user().answer_text(typed);
        int rc = ORTZSHARE_UI_install_assembly(1, method, spec(source).c_str(), "", "", typed ? 1 : 0, 1,
                                               installed);
        EXPECT_EQ(rc == 0, installed[0] != '\0');
        return rc == 0 ? base(installed) : std::string("(refused)");
    };

    // A clone takes the clone rule's name, numbered when it is taken; a component is copied once
    // and used again while it is that library file unchanged, else it gets a free name too.
    EXPECT_EQ(install(ORTZSHARE_INSTALL_CLONE, "lib/pin_asm.prt"), "pin_asm.prt");
    EXPECT_EQ(file_names(spec("proj/pin_asm.prt"), 1), (std::vector<std::string>{"pin.prt", "screw_1.prt"}));
    EXPECT_EQ(ortz::test::read_file(dir / "proj" / "screw.prt"), kept);
    EXPECT_EQ(install(ORTZSHARE_INSTALL_CLONE, "lib/pin_asm.prt"), "pin_asm_1.prt");
    EXPECT_EQ(file_names(spec("proj/pin_asm_1.prt"), 1),
              (std::vector<std::string>{"pin.prt", "screw_1.prt"}));
    EXPECT_FALSE(fs::exists(dir / "proj" / "pin_1.prt"));
    EXPECT_FALSE(fs::exists(dir / "proj" / "screw_2.prt"));
    // The copies open with their own components.
    tag_t opened = NULL_TAG;
    QX_PART_load_status_t status{};
    ASSERT_EQ(QX_PART_open(spec("proj/pin_asm.prt").c_str(), &opened, &status), 0);
    EXPECT_EQ(status.failed, 0);
    QX_PART_free_load_status(&status);
    ASSERT_EQ(PART_set_displayed_part(project), 0);

    // Rename: the name of the part carrying the project attribute in front, numbered when taken;
    // or what the user types in the rename dialog, refused when it is taken.
    EXPECT_EQ(install(ORTZSHARE_INSTALL_RENAME, "lib/pin.prt"), "mold_top_pin.prt");
    EXPECT_EQ(install(ORTZSHARE_INSTALL_RENAME, "lib/pin.prt"), "mold_top_pin_1.prt");
    EXPECT_EQ(install(ORTZSHARE_INSTALL_RENAME, "lib/pin.prt", "pin_left"), "pin_left.prt");
    EXPECT_EQ(install(ORTZSHARE_INSTALL_RENAME, "lib/pin.prt", "pin_left"), "(refused)");
    qx::set_customer_default("KQ_ProjectNameDelimiter", "-+");
    EXPECT_EQ(install(ORTZSHARE_INSTALL_RENAME, "lib/pin.prt"), "mold_top-pin.prt");
    // A typed name never leads out of the project folder.
    for (const char* typed : {"..\\..\\evil", "../evil", "C:evil", ".."})
        EXPECT_EQ(install(ORTZSHARE_INSTALL_RENAME, "lib/pin.prt", typed), "(refused)") << typed;
    EXPECT_FALSE(fs::exists(dir / "evil.prt"));
    // Cancelled dialog, missing file.
    char installed[257] = "x";
    EXPECT_EQ(ORTZSHARE_UI_install_assembly(1, ORTZSHARE_INSTALL_RENAME, spec("lib/pin.prt").c_str(), "", "",
                                            1, 1, installed),
              -1);
    EXPECT_STREQ(installed, "");
    EXPECT_EQ(install(ORTZSHARE_INSTALL_CLONE, "lib/none.prt"), "(refused)");

    // Every installed file is a part of its own: no two part files share an identity, and two
    // copies of one library part open together as two parts.
    auto uid_of = [](const fs::path& file) {
        const std::string text = ortz::test::read_file(file);
        const std::size_t at = text.find("\"uid\": \"");
        return at == std::string::npos ? std::string() : text.substr(at + 8, 16);
    };
    std::vector<std::string> uids;
    for (const char* lib : {"pin.prt", "pin_asm.prt", "screw.prt"})
        uids.push_back(uid_of(dir / "lib" / lib));
    for (const auto& entry : fs::directory_iterator(dir / "proj")) {
        const std::string uid = uid_of(entry.path());
        if (uid.empty()) continue;
        EXPECT_EQ(std::count(uids.begin(), uids.end(), uid), 0) << entry.path().filename();
        uids.push_back(uid);
    }
    for (const char* copy : {"proj/mold_top_pin.prt", "proj/mold_top_pin_1.prt"}) {
        QX_PART_load_status_t loaded{};
        ASSERT_EQ(QX_PART_open(spec(copy).c_str(), &opened, &loaded), 0) << copy;
        QX_PART_free_load_status(&loaded);
    }
    EXPECT_FALSE(qx::transcript_has_text("is the part"));
}

// What a library row or a user can hand the install that is no part, or no name: refused with
// a word to the user, and nothing is left in the project.
TEST_F(ShareAssembly, InstallRefusesWhatIsNoPartAndSaysWhy) {
    library();
    ASSERT_EQ(QX_PART_close_all(), 0);
    tag_t project = part("proj/mold_top.prt");
    ASSERT_EQ(QX_ATTR_assign_string(project, "ZB_TOP", "1"), 0);
    auto warned = [](const std::string& text) {
        for (const qx::TranscriptEntry& e : qx::transcript())
            if (e.kind == qx::TranscriptKind::Warning && e.text.find(text) != std::string::npos) return true;
        return false;
    };
    auto names_in_project = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir / "proj"))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = names_in_project();
    std::ofstream(dir / "lib" / "keep.txt") << "a file of someone else";
    std::ofstream(dir / "lib" / "fake.prt") << "not a part";
    char installed[257] = "x";
    for (const char* source : {"lib/keep.txt", "lib/fake.prt"}) {
        EXPECT_EQ(ORTZSHARE_UI_install_assembly(1, ORTZSHARE_INSTALL_RENAME, spec(source).c_str(), "", "", 0,
                                                1, installed),
                  -1)
            << source;
        EXPECT_STREQ(installed, "");
    }
    EXPECT_TRUE(warned("keep.txt is not a part file; nothing was installed."));
    EXPECT_TRUE(warned("fake.prt is not a part file; nothing was installed."));
    // A typed name that leads elsewhere, and one that is taken, are told.
    qx::scripted_user().answer_text("../evil");
    EXPECT_EQ(ORTZSHARE_UI_install_assembly(1, ORTZSHARE_INSTALL_RENAME, spec("lib/pin.prt").c_str(), "", "",
                                            1, 1, installed),
              -1);
    EXPECT_TRUE(warned("\"../evil\" is not a part name"));
    qx::scripted_user().answer_text("mold_top");
    EXPECT_EQ(ORTZSHARE_UI_install_assembly(1, ORTZSHARE_INSTALL_RENAME, spec("lib/pin.prt").c_str(), "", "",
                                            1, 1, installed),
              -1);
    EXPECT_TRUE(warned("A part named \"mold_top\" is in the project already."));
    // A name whose path in the project would be 257 bytes long: refused, naming that path.
    const std::string folder = spec("proj"), long_name(252 - folder.size(), 'n');
    ASSERT_EQ((folder + "/" + long_name + ".prt").size(), 257u);
    qx::scripted_user().answer_text(long_name);
    EXPECT_EQ(ORTZSHARE_UI_install_assembly(1, ORTZSHARE_INSTALL_RENAME, spec("lib/pin.prt").c_str(), "", "",
                                            1, 1, installed),
              -1);
    EXPECT_TRUE(warned("Cannot write " + folder + "/" + long_name + ".prt: ")) << qx::transcript_text();
    EXPECT_EQ(names_in_project(), before);
    // A folder in the way of a component's copy: refused with the reason, nothing left.
    fs::create_directory(dir / "proj" / "pin.prt");
    EXPECT_EQ(ORTZSHARE_UI_install_assembly(1, ORTZSHARE_INSTALL_CLONE, spec("lib/pin_asm.prt").c_str(), "",
                                            "", 0, 1, installed),
              -1);
    EXPECT_TRUE(warned("pin.prt: Is a directory; nothing was installed.")) << qx::transcript_text();
    fs::remove(dir / "proj" / "pin.prt");
    EXPECT_EQ(names_in_project(), before);
    // A delimiter no file name may hold: the plain one is used, and the user is told.
    for (const char* delimiter : {"/", ":", "*", "\""}) {
        qx::set_customer_default("KQ_ProjectNameDelimiter", delimiter);
        ASSERT_EQ(ORTZSHARE_UI_install_assembly(1, ORTZSHARE_INSTALL_RENAME, spec("lib/pin.prt").c_str(), "",
                                                "", 0, 1, installed),
                  0)
            << delimiter;
        EXPECT_EQ(base(installed).rfind("mold_top_pin", 0), 0u) << installed;
        EXPECT_TRUE(warned(std::string("The project name delimiter \"") + delimiter +
                           "\" cannot be part of a file name"));
    }
}

TEST_F(ShareAssembly, CloneOfTheDisplayedAssembly) {
    library();
    ASSERT_EQ(PART_set_displayed_part(top), 0);
    kq_clone_para para;
    ASSERT_EQ(zb_clone_init_para(&para), 0);
    std::snprintf(para.target_folder, sizeof para.target_folder, "%s", spec("proj").c_str());
    std::snprintf(para.template_name, sizeof para.template_name, "%s", "ejector_set");
    char new_top[133] = "";
    ASSERT_EQ(zb_clone_assembly1(&para, new_top), 0);
    EXPECT_STREQ(new_top, "ejector_set");
    for (const char* f : {"ejector_set.prt", "pin.prt", "screw.prt"})
        EXPECT_TRUE(fs::exists(dir / "proj" / f)) << f;
    // The clone still finds its children.
    EXPECT_EQ(file_names(spec("proj/ejector_set.prt"), 1),
              (std::vector<std::string>{"pin.prt", "screw.prt"}));

    // Again into the same folder under another name: a child exists there, so nothing is copied.
    std::snprintf(para.template_name, sizeof para.template_name, "%s", "second");
    EXPECT_EQ(zb_clone_assembly1(&para, new_top), -1);
    EXPECT_FALSE(fs::exists(dir / "proj" / "second.prt"));
    para.overwrite = 1;
    EXPECT_EQ(zb_clone_assembly1(&para, new_top), 0);
    EXPECT_TRUE(fs::exists(dir / "proj" / "second.prt"));
    std::snprintf(para.template_name, sizeof para.template_name, "%s", "..\\escaped");
    EXPECT_EQ(zb_clone_assembly1(&para, new_top), -1);
    ASSERT_EQ(zb_clone_free_para(&para), 0);
    EXPECT_EQ(zb_clone_assembly1(&para, new_top), -1);
}

} // namespace

namespace {

// Under the product-data manager the install makes items of the manager, components first.
TEST_F(ShareAssembly, ManagedInstallMakesItemsOfTheManager) {
    library();
    // The assembly links its pin's body, as a mold base's placements name its plates' objects.
    ASSERT_EQ(ASSY_set_work_part(top), 0);
    tag_t linked = NULL_TAG;
    ASSERT_EQ(QX_MODL_create_linked_body(pin_false, NULL_TAG, nullptr, 0, &linked), 0);
    ASSERT_EQ(QX_PART_save(top), 0);
    tag_t project = part("proj/mold_top.prt");
    ASSERT_EQ(QX_ATTR_assign_string(project, "ZB_PROJECT", "m01"), 0);
    ASSERT_EQ(QX_PDM_set_active(1), 0);
    ASSERT_EQ(QX_PDM_set_folder(spec("pdm").c_str()), 0);

    char installed[257] = "";
    ASSERT_EQ(ORTZSHARE_UI_install_assembly(1, ORTZSHARE_INSTALL_CLONE, spec("lib/pin_asm.prt").c_str(), "",
                                            "", 0, 1, installed),
              0);
    EXPECT_STREQ(installed, "@DB/pin_asm/A");
    for (const char* item : {"pin_asm", "pin", "screw"})
        EXPECT_EQ(KQ_TQMGR_ask_part_exists(item, ""), 1) << item;
    EXPECT_FALSE(fs::exists(dir / "proj" / "pin_asm.prt"));
    // The items are parts of their own: none of the manager's files names a library file's identity.
    std::vector<std::string> library_uids;
    for (const char* folder : {"lib", "common"})
        for (const auto& entry : fs::recursive_directory_iterator(dir / folder)) {
            const std::string text = ortz::test::read_file(entry.path());
            const std::size_t at = text.find("\"uid\": \"");
            if (entry.path().extension() == ".prt" && at != std::string::npos)
                library_uids.push_back(text.substr(at + 8, 16));
        }
    EXPECT_GE(library_uids.size(), 3u);
    for (const auto& entry : fs::recursive_directory_iterator(dir / "pdm")) {
        if (!entry.is_regular_file()) continue;
        const std::string text = ortz::test::read_file(entry.path());
        for (const std::string& uid : library_uids)
            EXPECT_EQ(text.find(uid), std::string::npos) << uid << " in " << entry.path().filename();
    }
    // The item's components are items too: it opens from the manager alone.
    ASSERT_EQ(QX_PART_close_all(), 0);
    fs::remove_all(dir / "lib");
    fs::remove_all(dir / "common");
    tag_t opened = NULL_TAG;
    QX_PART_load_status_t status{};
    ASSERT_EQ(QX_PART_open(installed, &opened, &status), 0);
    EXPECT_EQ(status.failed, 0);
    QX_PART_free_load_status(&status);
    int n = 0;
    tag_t* instances = nullptr;
    ASSERT_EQ(QX_ASSEM_ask_instances(opened, &n, &instances), 0);
    ASSERT_EQ(n, 2);
    char child[QX_FSPEC_BUFSIZE] = "";
    const tag_t item_pin = QX_ASSEM_ask_child_of_instance(instances[0]);
    QX_PART_ask_part_name(item_pin, child);
    EXPECT_STREQ(child, "@DB/pin/A");
    QX_free(instances);
    // The item's link names the body of the pin's item.
    int features = 0;
    tag_t* feature_list = nullptr;
    ASSERT_EQ(QX_MODL_ask_features_of_part(opened, &features, &feature_list), 0);
    int links = 0;
    for (int i = 0; i < features; ++i) {
        tag_t source = NULL_TAG, context = NULL_TAG, owner = NULL_TAG;
        double transform[16];
        int broken = 0;
        if (QX_MODL_ask_link_source(feature_list[i], &source, &context, transform, &broken) != 0) continue;
        ++links;
        EXPECT_EQ(broken, 0);
        ASSERT_EQ(QX_MODL_ask_owning_part(source, &owner), 0);
        EXPECT_EQ(owner, item_pin);
    }
    QX_free(feature_list);
    EXPECT_EQ(links, 1);
    part("proj/mold_top.prt");
    ASSERT_EQ(QX_ATTR_assign_string(QX_PART_ask_display_part(), "ZB_PROJECT", "m01"), 0);

    // Rename of an item: the project's name in front, or the typed name; a clone of an item takes
    // a new number; a number the manager holds already is never used again (the next free one, or
    // a typed one refused).
    struct Case {
        int method;
        const char* source;
        const char* typed; // nullptr: no rename dialog
        const char* want;  // "" : refused
    } cases[] = {
        {ORTZSHARE_INSTALL_RENAME, "@DB/pin/A", nullptr, "@DB/mold_top_pin/A"},
        {ORTZSHARE_INSTALL_RENAME, "@DB/pin/A", "pin_left", "@DB/pin_left/A"},
        {ORTZSHARE_INSTALL_RENAME, "@DB/pin/A", "bad|name", ""},
        {ORTZSHARE_INSTALL_RENAME, "@DB/pin/A", "..\\evil", ""},
        {ORTZSHARE_INSTALL_RENAME, "@DB/pin/A", "", ""},
        {ORTZSHARE_INSTALL_CLONE, "@DB/pin/A", nullptr, "@DB/QX000001/A"},
        {ORTZSHARE_INSTALL_CLONE, "@DB/pin_asm/A", nullptr, "@DB/QX000002/A"},
        {ORTZSHARE_INSTALL_RENAME, "@DB/pin/A", nullptr, "@DB/mold_top_pin_1/A"},
        {ORTZSHARE_INSTALL_RENAME, "@DB/pin/A", "pin_left", ""},
        {ORTZSHARE_INSTALL_CLONE, "@DB/nothing/A", nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + (c.typed ? c.typed : "-"));
        if (c.typed) qx::scripted_user().answer_text(c.typed);
        int rc = ORTZSHARE_UI_install_assembly(1, c.method, c.source, "", "", c.typed ? 1 : 0, 1, installed);
        EXPECT_EQ(rc, c.want[0] ? 0 : -1);
        EXPECT_STREQ(installed, c.want);
    }
    EXPECT_FALSE(fs::exists(dir / "evil.prt"));
}

TEST_F(ShareAssembly, ManagedInstallNeverTakesAnItemTheManagerHolds) {
    library();
    tag_t project = part("proj/mold_top.prt");
    ASSERT_EQ(QX_ATTR_assign_string(project, "ZB_PROJECT", "m01"), 0);
    ASSERT_EQ(QX_PDM_set_active(1), 0);
    ASSERT_EQ(QX_PDM_set_folder(spec("pdm").c_str()), 0);
    char first[257] = "", second[257] = "";
    const std::string lib = spec("lib/pin_asm.prt");
    ASSERT_EQ(ORTZSHARE_UI_install_assembly(1, ORTZSHARE_INSTALL_CLONE, lib.c_str(), "", "", 0, 1, first), 0);
    ASSERT_EQ(ORTZSHARE_UI_install_assembly(1, ORTZSHARE_INSTALL_CLONE, lib.c_str(), "", "", 0, 1, second),
              0);
    EXPECT_STREQ(first, "@DB/pin_asm/A");
    EXPECT_STREQ(second, "@DB/pin_asm_1/A");
    // The second clone's components are items of their own, and each top names its own.
    auto children = [](const char* top) {
        tag_t opened = NULL_TAG;
        QX_PART_load_status_t status{};
        EXPECT_EQ(QX_PART_open(top, &opened, &status), 0);
        QX_PART_free_load_status(&status);
        std::vector<std::string> out;
        int n = 0;
        tag_t* instances = nullptr;
        EXPECT_EQ(QX_ASSEM_ask_instances(opened, &n, &instances), 0);
        for (int i = 0; i < n; ++i) {
            char child[QX_FSPEC_BUFSIZE] = "";
            QX_PART_ask_part_name(QX_ASSEM_ask_child_of_instance(instances[i]), child);
            out.push_back(child);
        }
        QX_free(instances);
        std::sort(out.begin(), out.end());
        return out;
    };
    ASSERT_EQ(QX_PART_close_all(), 0);
    EXPECT_EQ(children(first), (std::vector<std::string>{"@DB/pin/A", "@DB/screw/A"}));
    EXPECT_EQ(children(second), (std::vector<std::string>{"@DB/pin_1/A", "@DB/screw_1/A"}));
    // Nothing of the edited copies is left in the temporary folder's place or the library.
    EXPECT_FALSE(fs::exists(dir / "lib" / "pin_1.prt"));
}

} // namespace
