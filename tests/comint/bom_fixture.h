// A small mold project for the bill-of-materials tests, built through the host's own part calls:
//   mold_top ("ZB_TOP")  -> plate "PLATE", pin "PIN_1", pin "PIN_2", ejector_sub "EJECTOR"
//   ejector_sub          -> screw "SCREW"
// The pin and the screw are standard parts with "MATERIAL" and "CATALOG" attributes.
#pragma once

#include "ortzcomint/bom.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/drafting.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/scripted_user.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/testing.h"
#include "qx/transcript.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace bom_test {

inline std::string attribute(tag_t object, const char* title) {
    char value[QX_NAME_BUFSIZE] = "";
    int found = 0;
    QX_ATTR_ask_string(object, title, value, &found);
    return found ? std::string(value) : std::string("<none>");
}

// Collects a null-terminated string list; a null list gives an empty vector.
inline std::vector<std::string> strings(char** list) {
    std::vector<std::string> out;
    for (char** p = list; p != nullptr && *p != nullptr; ++p)
        out.emplace_back(*p);
    return out;
}

// Counts transcript entries of one kind whose text contains the given text anywhere, so a test may
// match on a fragment of a longer message.
inline int count_entries(qx::TranscriptKind kind, const std::string& text) {
    int n = 0;
    for (const qx::TranscriptEntry& e : qx::transcript()) {
        if (e.kind == kind && e.text.find(text) != std::string::npos) ++n;
    }
    return n;
}

class BomTest : public ::testing::Test {
protected:
    // Each test starts from a reset host, fresh memory tracking and no scripted answers left over
    // from the test before.
    void SetUp() override {
        QX_TEST_reset_host();
        QX_MEM_reset_tracking();
        qx::scripted_user().clear();
        QX_STYLER_add_dialog_folder(ortz::test::source_path("/data/cavora/application").c_str());
    }
    // Fails the test if scripted answers were left unused, a session or close was left unbalanced,
    // or memory blocks are still live or were freed badly; the host is reset before the memory
    // counts are read.
    void TearDown() override {
        EXPECT_TRUE(qx::scripted_user().unconsumed().empty());
        EXPECT_TRUE(qx::scripted_user().faults().empty());
        EXPECT_EQ(QX_TEST_ask_session_depth(), 0);
        EXPECT_EQ(QX_TEST_ask_unbalanced_closes(), 0);
        QX_TEST_reset_host();
        EXPECT_EQ(QX_MEM_ask_live_blocks(), 0);
        EXPECT_EQ(QX_MEM_ask_bad_frees(), 0);
    }

    std::string spec(const std::string& name) const { return (dir / name).string(); }
    // Creates a millimetre part in the temporary folder; a failure is recorded but the test goes
    // on with NULL_TAG.
    tag_t make(const std::string& name) {
        tag_t part = NULL_TAG;
        EXPECT_EQ(QX_PART_new(spec(name).c_str(), QX_PART_UNITS_MM, &part), 0);
        return part;
    }
    tag_t add(tag_t parent, const std::string& file, const char* name) {
        tag_t instance = NULL_TAG;
        EXPECT_EQ(QX_ASSEM_add_part_to_assembly(parent, spec(file).c_str(), nullptr, name, nullptr, nullptr,
                                                -1, &instance, nullptr),
                  0);
        return instance;
    }
    // Scans every occurrence of the part under the context and keeps the last one whose instance
    // name matches exactly; the host's array is freed before returning.
    tag_t occurrence_named(tag_t context, tag_t part, const std::string& name) {
        int n = 0;
        tag_t* occs = nullptr;
        EXPECT_EQ(QX_ASSEM_ask_occs_of_part(context, part, &n, &occs), 0);
        tag_t found = NULL_TAG;
        for (int i = 0; i < n; ++i) {
            char file[QX_FSPEC_BUFSIZE], refset[QX_NAME_BUFSIZE], inst[QX_NAME_BUFSIZE];
            double o[3], m[9], t[4][4];
            if (QX_ASSEM_ask_component_data(occs[i], file, refset, inst, o, m, t) == 0 && name == inst)
                found = occs[i];
        }
        QX_free(occs);
        return found;
    }

    // Builds the project; the top part ends up displayed and work part.
    void build_project() {
        // Each child part is made and saved before the assembly that adds it by its file name.
        plate = make("plate.prt");
        ASSERT_EQ(QX_PART_save(plate), 0);
        pin = make("pin.prt");
        QX_ATTR_assign_string(pin, "MATERIAL", "SKD61");
        QX_ATTR_assign_string(pin, "CATALOG", "EJECTOR_PIN");
        ASSERT_EQ(QX_PART_save(pin), 0);
        screw = make("screw.prt");
        QX_ATTR_assign_string(screw, "MATERIAL", "SCM435");
        QX_ATTR_assign_string(screw, "CATALOG", "SHCS");
        ASSERT_EQ(QX_PART_save(screw), 0);
        sub = make("ejector_sub.prt");
        add(sub, "screw.prt", "SCREW");
        ASSERT_EQ(QX_PART_save(sub), 0);
        top = make("mold_top.prt");
        // The "ZB_TOP" attribute marks this part as the project's top.
        QX_ATTR_assign_string(top, "ZB_TOP", "1");
        add(top, "plate.prt", "PLATE");
        // The pin is added twice, giving one part with two occurrences.
        add(top, "pin.prt", "PIN_1");
        add(top, "pin.prt", "PIN_2");
        add(top, "ejector_sub.prt", "EJECTOR");
        ASSERT_EQ(PART_set_displayed_part(top), 0);
        ASSERT_EQ(ASSY_set_work_part(top), 0);
    }

    ortz::test::TempDir dir{"bom"};
    // All tags stay 0 until build_project sets them.
    tag_t top = 0, plate = 0, pin = 0, screw = 0, sub = 0;
};

} // namespace bom_test
