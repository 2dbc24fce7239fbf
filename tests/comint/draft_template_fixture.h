// Drawing templates for the drawing tests: an application data tree in the test folder whose
// drafting folders hold template parts made through the host's own calls (sheets, views named
// like the template's, named notes, attributes, drafting preferences).
#pragma once

#include "bom_fixture.h"

#include "ortzcomint/drafting.h"
#include "qx/environment.h"
#include "qx/files.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/view.h"

#include <filesystem>
#include <string>
#include <vector>

namespace draft_test {

struct TemplateView {
    std::string name;                // the view's name on the sheet without "@n" ("CORE")
    const char* model_view;          // the model view it is imported from
    double x, y;                     // reference point on the sheet
    double frame_w = 0, frame_h = 0; // the view's frame, centred on its reference point (0: none)
};

struct TemplateNote {
    std::string name;
    std::string text;
    double x, y;
};

struct TemplateSpec {
    TemplateSpec(std::string name) : file(std::move(name)) {}
    std::string file;                    // "mold_assy_a2_.prt"
    std::string units_folder = "metric"; // "metric" or "english"
    std::string kind = "assembly_drawing";
    std::vector<std::string> sheets = {"SHEET1"};
    double width = 594, height = 420; // of every sheet
    std::vector<TemplateView> views;  // on the first sheet
    std::vector<TemplateNote> notes;  // on the first sheet
    std::vector<std::pair<std::string, std::string>> attributes;
    int lettering_mark = 0;    // first integer of the template's lettering preferences
    std::vector<double> block; // x, y, z of a block the template part's views show
};

class DraftTemplateTest : public bom_test::BomTest {
protected:
    void SetUp() override {
        BomTest::SetUp();
        tree = dir.path() / "tree";
        std::filesystem::create_directories(tree / "drafting" / "assembly_drawing" / "metric");
        std::filesystem::create_directories(tree / "drafting" / "assembly_drawing" / "english");
        qx::set_environment_variable("CAVORA_DIR", tree.string());
        qx::set_environment_variable("STAMVEX_DIR", tree.string());
    }

    std::filesystem::path folder(const TemplateSpec& t) const {
        return tree / "drafting" / t.kind / t.units_folder;
    }

    // Writes the template part and closes it again; the displayed and work parts come back.
    void write_template(const TemplateSpec& t) {
        const tag_t display = QX_PART_ask_display_part(), work = CONTEXT_ask_work_part();
        std::filesystem::create_directories(folder(t));
        const std::string path = (folder(t) / t.file).string();
        const int units = t.units_folder == "english" ? QX_PART_UNITS_INCH : QX_PART_UNITS_MM;
        tag_t part = NULL_TAG;
        ASSERT_EQ(QX_PART_new(path.c_str(), units, &part), 0);
        QX_DRAW_info_t info{};
        info.size_state = 2;
        info.custom_size[0] = t.height;
        info.custom_size[1] = t.width;
        info.drawing_scale = 1;
        info.units = units;
        info.projection_angle = 1;
        tag_t first = NULL_TAG;
        for (const std::string& sheet : t.sheets) {
            tag_t drawing = NULL_TAG;
            ASSERT_EQ(QX_DRAW_create_drawing(sheet.c_str(), &info, &drawing), 0);
            if (first == NULL_TAG) first = drawing;
        }
        if (first != NULL_TAG) {
            ASSERT_EQ(QX_DRAW_open_drawing(first), 0);
        }
        if (t.block.size() == 3) {
            const std::string sx = std::to_string(t.block[0]), sy = std::to_string(t.block[1]),
                              sz = std::to_string(t.block[2]);
            const char* lengths[3] = {sx.c_str(), sy.c_str(), sz.c_str()};
            const double corner[3] = {0, 0, 0};
            tag_t feature = NULL_TAG;
            ASSERT_EQ(QX_MODL_create_block(corner, nullptr, lengths, &feature), 0);
        }
        for (const TemplateView& v : t.views) {
            tag_t model_view = NULL_TAG, view = NULL_TAG;
            ASSERT_EQ(QX_VIEW_ask_tag_of_name(v.model_view, &model_view), 0);
            const double at[2] = {v.x, v.y};
            ASSERT_EQ(QX_DRAW_import_view(first, model_view, at, nullptr, &view), 0);
            char name[133];
            QX_VIEW_ask_name(view, name);
            std::string suffix = std::string(name).substr(std::string(name).find('@'));
            ASSERT_EQ(QX_VIEW_rename(view, (v.name + suffix).c_str()), 0);
            if (v.frame_w > 0 && v.frame_h > 0) {
                const double frame[4] = {v.x - v.frame_w / 2, v.y - v.frame_h / 2, v.x + v.frame_w / 2,
                                         v.y + v.frame_h / 2};
                ASSERT_EQ(QX_DRAW_set_view_frame(view, frame), 0);
            }
        }
        for (const TemplateNote& n : t.notes) {
            const char* lines[1] = {n.text.c_str()};
            const double origin[3] = {n.x, n.y, 0};
            tag_t note = NULL_TAG;
            ASSERT_EQ(QX_DRF_create_note(1, lines, origin, 0, &note), 0);
            ASSERT_EQ(QX_OBJ_set_name(note, n.name.c_str()), 0);
        }
        for (const auto& [title, value] : t.attributes)
            ASSERT_EQ(QX_ATTR_assign_string(part, title.c_str(), value.c_str()), 0);
        if (t.lettering_mark != 0) {
            int ints[QX_DRF_PREF_INTS];
            double doubles[QX_DRF_PREF_DOUBLES];
            ASSERT_EQ(QX_DRF_ask_preferences(part, QX_DRF_PREF_LETTERING, ints, doubles), 0);
            ints[0] = t.lettering_mark;
            ASSERT_EQ(QX_DRF_set_preferences(part, QX_DRF_PREF_LETTERING, ints, doubles), 0);
            ASSERT_EQ(QX_DRF_ask_preferences(part, QX_DRF_PREF_DIMENSIONS, ints, doubles), 0);
            ints[0] = t.lettering_mark;
            ASSERT_EQ(QX_DRF_set_preferences(part, QX_DRF_PREF_DIMENSIONS, ints, doubles), 0);
        }
        ASSERT_EQ(QX_PART_save(part), 0);
        ASSERT_EQ(QX_PART_close(part, 0), 0);
        if (display != NULL_TAG) PART_set_displayed_part(display);
        if (work != NULL_TAG) ASSY_set_work_part(work);
    }

    // A drawing of the displayed part with views imported from model views and renamed; it becomes
    // the current drawing. The views' tags are appended to *views when given.
    static tag_t make_drawing(const char* name, int units, const std::vector<TemplateView>& placed,
                              std::vector<tag_t>* views = nullptr, double width = 594, double height = 420) {
        QX_DRAW_info_t info{};
        info.size_state = 2;
        info.custom_size[0] = height;
        info.custom_size[1] = width;
        info.drawing_scale = 1;
        info.units = units;
        info.projection_angle = 1;
        tag_t drawing = NULL_TAG;
        EXPECT_EQ(QX_DRAW_create_drawing(name, &info, &drawing), 0);
        for (const TemplateView& v : placed) {
            tag_t model_view = NULL_TAG, view = NULL_TAG;
            EXPECT_EQ(QX_VIEW_ask_tag_of_name(v.model_view, &model_view), 0);
            const double at[2] = {v.x, v.y};
            EXPECT_EQ(QX_DRAW_import_view(drawing, model_view, at, nullptr, &view), 0);
            char old_name[133];
            QX_VIEW_ask_name(view, old_name);
            std::string suffix = std::string(old_name).substr(std::string(old_name).find('@'));
            EXPECT_EQ(QX_VIEW_rename(view, (v.name + suffix).c_str()), 0);
            if (views != nullptr) views->push_back(view);
        }
        return drawing;
    }

    // A solid block of the given size in a part (the assembly's box).
    static void add_block(tag_t part, double x, double y, double z) {
        tag_t work = CONTEXT_ask_work_part();
        ASSERT_EQ(ASSY_set_work_part(part), 0);
        const std::string sx = std::to_string(x), sy = std::to_string(y), sz = std::to_string(z);
        const char* lengths[3] = {sx.c_str(), sy.c_str(), sz.c_str()};
        const double corner[3] = {0, 0, 0};
        tag_t feature = NULL_TAG;
        ASSERT_EQ(QX_MODL_create_block(corner, nullptr, lengths, &feature), 0);
        if (work != NULL_TAG) ASSY_set_work_part(work);
    }

    std::filesystem::path tree;
};

inline int preference(tag_t part, int set) {
    int ints[QX_DRF_PREF_INTS];
    double doubles[QX_DRF_PREF_DOUBLES];
    QX_DRF_ask_preferences(part, set, ints, doubles);
    return ints[0];
}

inline std::vector<std::string> string_array(int count, char** names) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.emplace_back(names[i]);
    return out;
}

} // namespace draft_test
