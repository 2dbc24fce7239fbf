// The drawing dialog's state record (reset and free) and the drafting error texts.
#include "ortzcomint/drafting.h"

#include "qx/memory.h"
#include "qx/session.h"
#include "qx/testing.h"
#include "qx/transcript.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Fixture that resets the host and its memory tracking before each test, and afterwards requires
// every tracked host block to have been freed exactly once, with no live blocks and no bad frees.
class DraftHost : public ::testing::Test {
protected:
    void SetUp() override {
        QX_TEST_reset_host();
        QX_MEM_reset_tracking();
        KQ_DR_ERROR_set_string(0, nullptr); // no pending line from an earlier test
    }
    void TearDown() override {
        QX_TEST_reset_host();
        // Leaks surface here: any block allocated through the host that the code under test leaves
        // behind fails the test.
        EXPECT_EQ(QX_MEM_ask_live_blocks(), 0);
        EXPECT_EQ(QX_MEM_ask_bad_frees(), 0);
    }
};

// Compares byte by byte against a record zeroed with memset, so padding counts too; init and free
// must clear every byte of the record, not only its named fields.
bool all_zero(const KQ_DR_draw_t& draw) {
    KQ_DR_draw_t zero;
    std::memset(&zero, 0, sizeof zero);
    return std::memcmp(&draw, &zero, sizeof draw) == 0;
}

// Returns the first n of four one-letter texts as a host-allocated array, so n may be at most 4;
// the record that receives it must free it.
char** strings(int n) {
    const char* texts[] = {"a", "b", "c", "d"};
    return qx::host_string_array(texts, n);
}

TEST_F(DraftHost, StateRecordInitFreeAndFreeAgain) {
    KQ_DR_draw_t draw;
    // Filling with 0x5a first makes the zero check meaningful: init has to overwrite every byte
    // rather than find them already zero.
    std::memset(&draw, 0x5a, sizeof draw);
    kq_dr_draw_init(&draw);
    EXPECT_TRUE(all_zero(draw));
    kq_dr_draw_free(&draw); // only initialised: nothing to free
    EXPECT_TRUE(all_zero(draw));

    // Fill everything the record owns, with host memory, as the pages do.
    int error = 0;
    draw.dialog_type = KQ_DR_COMPONENT_DRAWING;
    draw.component_count = 2;
    draw.component_tags = static_cast<tag_t*>(QX_allocate_memory(2 * sizeof(tag_t), &error));
    draw.component_names = strings(2);
    draw.view_info.view_name = qx::host_strdup("CORE");
    draw.template_info.english_count = 3;
    draw.template_info.english_names = strings(3);
    draw.template_info.metric_count = 1;
    draw.template_info.metric_names = strings(1);
    draw.template_info.view_count = 2;
    draw.template_info.view_tags = static_cast<tag_t*>(QX_allocate_memory(2 * sizeof(tag_t), &error));
    draw.template_info.views =
        static_cast<KQ_DR_template_view_t*>(QX_allocate_memory(2 * sizeof(KQ_DR_template_view_t), &error));
    draw.view_info.type_count = 4;
    draw.view_info.component_types = strings(4);
    draw.view_info.vis_type_count = 2;
    draw.view_info.vis_types = strings(2);
    // The new auto symbol list is one node with empty text; chaining a second node onto it makes
    // the free walk the whole list.
    ASSERT_EQ(KQ_DR_ID_create_auto_list(&draw.id_symbol.auto_symbols), 0);
    EXPECT_STREQ(draw.id_symbol.auto_symbols->text, "");
    EXPECT_EQ(draw.id_symbol.auto_symbols->next, nullptr);
    draw.id_symbol.auto_symbols->next =
        static_cast<KQ_DR_auto_symbols_t*>(QX_allocate_memory(sizeof(KQ_DR_auto_symbols_t), &error));
    draw.filtered_components =
        static_cast<KQ_DR_filt_comp_list_t*>(QX_allocate_memory(sizeof(KQ_DR_filt_comp_list_t), &error));
    draw.filtered_components->name = qx::host_strdup("PIN");
    // The caller's view selection is not the record's to free.
    alignas(8) static char selection[64];
    draw.view_selection = reinterpret_cast<KQ_DR_view_sel_t*>(selection);
    std::memset(selection, 7, sizeof selection);
    // Confirms the record really holds host blocks, so the zero live-block count after the free is
    // earned.
    ASSERT_GT(QX_MEM_ask_live_blocks(), 0);

    kq_dr_draw_free(&draw);
    EXPECT_TRUE(all_zero(draw));
    EXPECT_EQ(QX_MEM_ask_live_blocks(), 0);
    EXPECT_EQ(selection[0], 7);
    // The second call sees the zeroed record from the first, so no pointer is released twice.
    kq_dr_draw_free(&draw); // twice: nothing happens
    EXPECT_EQ(QX_MEM_ask_bad_frees(), 0);
}

// Each code's text is compared with the table; an empty expected text means the host's own fail
// message for that code must come through unchanged, as for 0, -1 and 1800016.
TEST_F(DraftHost, ErrorTextsByCode) {
    char host_text[QX_FAIL_MESSAGE_BUFSIZE];
    struct Case {
        int code;
        std::string text; // "" : the host's own text for the code
    } cases[] = {
        {0, ""},
        {-1, ""},
        {1800016, ""},
        {3140000, "Unknown Error in Cavora Drafting"},
        {3140001, "No active part"},
        {3140003, "Template does not exist for the specified drawing size and units"},
        {3140014, "No visible objects in core view.  Section View cannot be created"},
        {3140016, "To use this command, change application to Drafting."},
        {3140018, "Cannot set Progressive Die assembly top part"},
        {3140019, "Unknown Error in Cavora Drafting"},
        {99999999, "Unknown Error in Cavora Drafting"},
    };
    for (const Case& c : cases) {
        // Tags any failing expectation with the code being checked.
        SCOPED_TRACE(c.code);
        char text[KQ_DR_ERROR_TEXT_BUFSIZE] = "";
        KQ_DR_ERROR_get_message(c.code, text);
        std::string expected = c.text;
        if (expected.empty()) {
            QX_get_fail_message(c.code, host_text);
            expected = host_text;
        }
        EXPECT_EQ(std::string(text), expected);
    }
}

// The line set with set_buf is appended after a newline to the next message only; the second note
// of the same code shows the bare text, so the line is dropped once shown.
TEST_F(DraftHost, ExtraLineIsShownOnceAndCut) {
    KQ_DR_ERROR_set_buf(nullptr); // changes nothing
    KQ_DR_ERROR_set_buf("while opening the template");
    KQ_DR_ERROR_note(3140012);
    KQ_DR_ERROR_note(3140012);
    const auto& t = qx::transcript();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].kind, qx::TranscriptKind::MessageBox);
    EXPECT_EQ(t[0].text, "Part File does not exist\nwhile opening the template");
    EXPECT_EQ(t[1].text, "Part File does not exist");

    // A long extra line is cut to 132 characters.
    std::string long_line(300, 'x');
    // Of the 300 characters given, only the first 132 follow the newline in the message.
    KQ_DR_ERROR_set_buf(long_line.c_str());
    char message[KQ_DR_ERROR_MESSAGE_BUFSIZE];
    KQ_DR_ERROR_set_string(3140004, message);
    EXPECT_EQ(std::string(message), "Parts list does not exist\n" + std::string(132, 'x'));
}

} // namespace
