// The programming session's balance, the application, fail messages, translation, the error log,
// debug switches and tag lists.
#include "qx/memory.h"
#include "qx/session.h"
#include "qx/taglist.h"
#include "qx/testing.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

namespace {
// Every test starts and ends with a reset host, so the session, application, log and armed
// failures start from their defaults.
class HostSession : public ::testing::Test {
protected:
    void SetUp() override { QX_TEST_reset_host(); }
    void TearDown() override { QX_TEST_reset_host(); }
};
} // namespace

// Opens nest by depth, and is_open reports 1 while the depth is above zero. A close at depth 0
// fails and is counted as unbalanced.
TEST_F(HostSession, NestedOpensMustBeClosedAndExtraClosesAreCounted) {
    EXPECT_EQ(QX_SESSION_is_open(), 0);
    ASSERT_EQ(QX_SESSION_open(), 0);
    ASSERT_EQ(QX_SESSION_open(), 0);
    EXPECT_EQ(QX_TEST_ask_session_depth(), 2);
    EXPECT_EQ(QX_SESSION_close(), 0);
    EXPECT_EQ(QX_SESSION_is_open(), 1);
    EXPECT_EQ(QX_SESSION_close(), 0);
    EXPECT_EQ(QX_TEST_ask_session_depth(), 0);
    EXPECT_EQ(QX_SESSION_close(), QX_ERR_SESSION_NOT_OPEN);
    EXPECT_EQ(QX_TEST_ask_unbalanced_closes(), 1);
    EXPECT_EQ(QX_TEST_ask_session_depth(), 0); // never below zero

    qx::SessionCounts counts = qx::session_counts();
    // Only successful calls are counted, so the failed third close leaves closes at 2.
    EXPECT_EQ(counts.opens, 2);
    EXPECT_EQ(counts.closes, 2);
}

// An open failed by injection adds no depth and is counted only in failed_opens, which a reset
// clears.
TEST_F(HostSession, AFailedOpenLeavesNothingToClose) {
    QX_TEST_fail_call("QX_SESSION_open", 12, 1, 0);
    EXPECT_EQ(QX_SESSION_open(), 12);
    EXPECT_EQ(QX_SESSION_is_open(), 0);
    EXPECT_EQ(qx::session_counts().failed_opens, 1);
    QX_TEST_reset_host();
    EXPECT_EQ(qx::session_counts().failed_opens, 0);
}

TEST_F(HostSession, UserFunctionBracketAndPartMessages) {
    // The armed failure hits only the first enter, so the second is granted. A leave beyond the
    // depth is refused.
    QX_TEST_fail_call("QX_SESSION_enter_user_function", 3, 1, 0);
    EXPECT_EQ(QX_SESSION_enter_user_function(), 3); // not granted
    EXPECT_EQ(QX_TEST_ask_user_function_depth(), 0);
    EXPECT_EQ(QX_SESSION_enter_user_function(), 0);
    EXPECT_EQ(QX_TEST_ask_user_function_depth(), 1);
    EXPECT_EQ(QX_SESSION_leave_user_function(), 0);
    EXPECT_EQ(QX_SESSION_leave_user_function(), QX_ERR_SESSION_NOT_OPEN);

    int on = 0;
    EXPECT_EQ(QX_SESSION_ask_part_messages(&on), 0);
    // Part messages are on by default after a reset.
    EXPECT_EQ(on, 1);
    QX_SESSION_set_part_messages(0);
    QX_SESSION_ask_part_messages(&on);
    EXPECT_EQ(on, 0);
}

TEST_F(HostSession, ApplicationModuleAndCode) {
    // After a reset the current module is modelling, not drafting, and the application code is 1;
    // the reset at the end checks those defaults come back.
    EXPECT_EQ(APP_is_current_application(QX_APP_DRAFTING), 0);
    EXPECT_EQ(QX_APP_set_current_module(QX_APP_DRAFTING), 0);
    EXPECT_EQ(APP_is_current_application(QX_APP_DRAFTING), 1);
    int module = 0;
    QX_TEST_fail_call("QX_APP_ask_current_module", 5, 1, 0);
    // The armed failure hits this call only; the next call succeeds and reports the module set
    // above.
    EXPECT_EQ(QX_APP_ask_current_module(&module), 5);
    EXPECT_EQ(QX_APP_ask_current_module(&module), 0);
    EXPECT_EQ(module, QX_APP_DRAFTING);

    int code = 0;
    EXPECT_EQ(QX_APP_ask_application_code(&code), 0);
    EXPECT_EQ(code, 1);
    QX_APP_set_application_code(2);
    EXPECT_EQ(qx::application_code(), 2);
    QX_TEST_reset_host();
    EXPECT_EQ(qx::application_code(), 1);
    EXPECT_EQ(qx::current_module(), QX_APP_MODELING);
}

TEST_F(HostSession, FailMessagesFitTheBufferAndEveryCodeGetsAText) {
    // Eight spare bytes filled with '#' show any write past QX_FAIL_MESSAGE_BUFSIZE.
    char message[QX_FAIL_MESSAGE_BUFSIZE + 8];
    std::memset(message, '#', sizeof message);
    EXPECT_EQ(QX_get_fail_message(1050014, message), 0);
    EXPECT_GT(std::strlen(message), 0u);

    // An unknown code returns 1 but still gets a text naming the code.
    EXPECT_EQ(QX_get_fail_message(-3, message), 1);
    EXPECT_STREQ(message, "Unknown error code -3");
    // The drafting and modelling codes the library reports have their texts.
    for (int code : {960001, 960008, 670030}) {
        EXPECT_EQ(QX_get_fail_message(code, message), 0) << code;
        EXPECT_EQ(std::string(message).find("Unknown"), std::string::npos) << message;
    }

    // A text longer than 132 characters is cut, and nothing is written past the 133 bytes.
    qx::register_fail_message(999001, std::string(200, 'x'));
    std::memset(message, '#', sizeof message);
    EXPECT_EQ(QX_get_fail_message(999001, message), 0);
    EXPECT_EQ(std::strlen(message), 132u);
    EXPECT_EQ(message[QX_FAIL_MESSAGE_BUFSIZE], '#');
    // The registered text stays whole; only the copy into the caller's buffer is cut.
    EXPECT_EQ(qx::fail_message(999001).size(), 200u);
}

TEST_F(HostSession, TranslationIsIdentityAndRecorded) {
    const char* text = "Cannot find record %s \nfor <%s.prt>";
    // The same pointer comes back. A null text gives "" and is not recorded, hence one recorded
    // text.
    EXPECT_EQ(QX_MSG_translate(text), text);
    EXPECT_STREQ(QX_MSG_translate(nullptr), "");
    ASSERT_EQ(qx::translated_texts().size(), 1u);
    EXPECT_EQ(qx::translated_texts()[0], text);
}

TEST_F(HostSession, ErrorLogAndDebugSwitches) {
    EXPECT_EQ(QX_LOG_write_line("plain"), 0);
    EXPECT_EQ(QX_LOG_write_error(1050014, "ortzcom_std_smart_position", "refused"), 0);
    auto log = qx::error_log();
    ASSERT_EQ(log.size(), 2u);
    // write_line records code 0 with its text, and write_error adds a code and a source.
    EXPECT_EQ(log[0].code, 0);
    EXPECT_EQ(log[0].text, "plain");
    EXPECT_EQ(log[1].code, 1050014);
    EXPECT_EQ(log[1].source, "ortzcom_std_smart_position");

    EXPECT_EQ(QX_DEBUG_is_system_on(), 0);
    EXPECT_EQ(QX_DEBUG_ask_flag("TQMOLD"), 0);
    QX_DEBUG_set_system(1);
    QX_DEBUG_set_flag("TQMOLD", 1);
    EXPECT_EQ(QX_DEBUG_is_system_on(), 1);
    EXPECT_EQ(QX_DEBUG_ask_flag("TQMOLD"), 1);
    // Debug flag names are case-sensitive. A reset clears the log and every flag.
    EXPECT_EQ(QX_DEBUG_ask_flag("tqmold"), 0);
    QX_TEST_reset_host();
    EXPECT_TRUE(qx::error_log().empty());
    EXPECT_EQ(QX_DEBUG_ask_flag("TQMOLD"), 0);
}

TEST_F(HostSession, TagListsKeepOrderAndAreTrackedHostMemory) {
    // A list takes one tracked memory block and counts as one live list, both given back by
    // delete.
    int blocks = QX_MEM_ask_live_blocks();
    int lists = QX_TEST_ask_live_lists();
    qx_list_p_t list = nullptr;
    ASSERT_EQ(QX_LIST_create(&list), 0);
    EXPECT_EQ(QX_MEM_ask_live_blocks(), blocks + 1);
    EXPECT_EQ(QX_TEST_ask_live_lists(), lists + 1);
    for (tag_t tag : {30u, 10u, 20u, 10u})
        EXPECT_EQ(QX_LIST_put_item(list, tag), 0);
    // Duplicates are kept in insertion order, and delete removes the first match: 30, 10, 20, 10
    // becomes 30, 20, 10.
    EXPECT_EQ(QX_LIST_delete_item(list, 10), 0); // the first 10 only
    EXPECT_EQ(QX_LIST_delete_item(list, 99), QX_ERR_LIST_NO_ITEM);
    int count = 0;
    EXPECT_EQ(QX_LIST_ask_count(list, &count), 0);
    ASSERT_EQ(count, 3);
    tag_t want[] = {30, 20, 10};
    for (int i = 0; i < 3; ++i) {
        tag_t tag = 0;
        EXPECT_EQ(QX_LIST_ask_item(list, i, &tag), 0);
        EXPECT_EQ(tag, want[i]);
    }
    tag_t tag = 7;
    // An index past the end sets the tag to 0 and fails, as does a negative one.
    EXPECT_EQ(QX_LIST_ask_item(list, 3, &tag), QX_ERR_LIST_INDEX);
    EXPECT_EQ(tag, 0u);
    EXPECT_EQ(QX_LIST_ask_item(list, -1, &tag), QX_ERR_LIST_INDEX);

    EXPECT_EQ(QX_LIST_delete(&list), 0);
    // delete sets the caller's pointer to null, so the second delete sees null and succeeds.
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(QX_LIST_delete(&list), 0); // NULL: nothing to do
    EXPECT_EQ(QX_MEM_ask_live_blocks(), blocks);
    EXPECT_EQ(QX_TEST_ask_live_lists(), lists);
    EXPECT_EQ(QX_LIST_put_item(nullptr, 1), QX_ERR_LIST_INVALID);
}

TEST_F(HostSession, TagListCreationCanFailAndWrongFreesAreSeen) {
    QX_TEST_fail_call("QX_LIST_create", 700001, 1, 0);
    // The list starts non-null, pointing at itself, so the check below shows a failed create
    // writes null.
    qx_list_p_t list = reinterpret_cast<qx_list_p_t>(&list);
    EXPECT_EQ(QX_LIST_create(&list), 700001);
    EXPECT_EQ(list, nullptr);

    int bad = QX_MEM_ask_bad_frees();
    ASSERT_EQ(QX_LIST_create(&list), 0);
    // A list is not a plain block, so QX_free on it counts as a bad free.
    QX_free(list); // a list freed as a plain block: the tracking sees it
    EXPECT_EQ(QX_MEM_ask_bad_frees(), bad + 1);
    QX_MEM_reset_tracking(); // the wrong frees made on purpose are not left to later tests
}

// Every code a host call can return, as the host's headers define it, has a text of its own: a
// caller that reports the code never shows "Unknown error code".
TEST_F(HostSession, EveryHeaderCodeHasItsText) {
    namespace fs = std::filesystem;
    // Matches a name such as QX_ERR_X or QX_FILE_ERR_X followed by an optional '=' and a 6- or
    // 7-digit number. Group 1 is the name and group 2 the code; lines with shorter numbers are not
    // counted.
    const std::regex code_pattern(R"(\b(QX_(?:[A-Z]+_)?ERR_\w+)\s*=?\s*([0-9]{6,7})\b)");
    int codes = 0;
    // Reads every entry in the host's header folder as text, line by line.
    for (const auto& entry : fs::directory_iterator(ortz::test::source_dir() / "platform/host/include/qx")) {
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            std::smatch m;
            if (!std::regex_search(line, m, code_pattern)) continue;
            ++codes;
            // One spare byte beyond the size the host writes.
            char message[QX_FAIL_MESSAGE_BUFSIZE + 1];
            EXPECT_EQ(QX_get_fail_message(std::stoi(m[2].str()), message), 0)
                << m[1].str() << " (" << entry.path().filename().string() << "): " << message;
        }
    }
    // The floor keeps a pattern or folder that matched nothing from passing with no checks at all.
    EXPECT_GT(codes, 50);
}
