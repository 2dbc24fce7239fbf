// String lists, text helpers and customer defaults.
#include "ortzshare/custdef.h"
#include "ortzshare/strlist.h"
#include "qx/environment.h"
#include "qx/testing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Copies a null-terminated array of C strings into a vector, stopping at the first null entry; a
// null list gives an empty vector.
std::vector<std::string> strings(char** list) {
    std::vector<std::string> out;
    for (int i = 0; list && list[i]; ++i)
        out.emplace_back(list[i]);
    return out;
}

// Each string is held as a null-terminated array: count and find read up to the terminator, an
// absent list counts 0 and finds -1, and find compares case by case, so "Beta" misses "beta".
TEST(ShareStringList, AddCountFindCopyFree) {
    char** list = nullptr;
    EXPECT_EQ(zb_str_list_count(list), 0);
    EXPECT_EQ(zb_str_list_find(list, "a"), -1);
    char text[] = "alpha";
    ASSERT_EQ(zb_add_str_list(&list, text), 0);
    text[0] = 'X'; // the list holds its own copy
    // A null string is stored as an empty entry rather than ending the list, which is why the list
    // reads "alpha", "", "beta" and counts 3.
    ASSERT_EQ(zb_add_str_list(&list, nullptr), 0);
    ASSERT_EQ(zb_add_str_list(&list, "beta"), 0);
    EXPECT_EQ(strings(list), (std::vector<std::string>{"alpha", "", "beta"}));
    EXPECT_EQ(zb_str_list_count(list), 3);
    EXPECT_EQ(list[3], nullptr);
    EXPECT_EQ(zb_str_list_find(list, "beta"), 2);
    EXPECT_EQ(zb_str_list_find(list, "Beta"), -1);
    char** copy = nullptr;
    // The copy returns its entry count and holds strings of its own, so its first pointer differs
    // from the original's.
    EXPECT_EQ(zb_copy_str_list(list, &copy), 3);
    EXPECT_NE(copy[0], list[0]);
    EXPECT_EQ(strings(copy), strings(list));
    // Freeing sets the caller's pointer to null, so the second free of the same variable is given
    // a null list and the test expects it to pass.
    zb_free_str_list(&list);
    EXPECT_EQ(list, nullptr);
    zb_free_str_list(&list);
    zb_free_str_list(&copy);
    // A null address for the list gives -1.
    EXPECT_EQ(zb_add_str_list(nullptr, "x"), -1);
}

// Lists built side by side, and changed behind the appends' back, keep every entry in order.
TEST(ShareStringList, LongListsBuiltSideBySide) {
    char** names = nullptr;
    char** values = nullptr;
    // The two lists are grown in turn, 5000 entries each, so entries of one never show up in the
    // other.
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(zb_add_str_list(&names, ("N" + std::to_string(i)).c_str()), 0);
        ASSERT_EQ(zb_add_str_list(&values, ("V" + std::to_string(i)).c_str()), 0);
    }
    EXPECT_EQ(zb_str_list_count(names), 5000);
    EXPECT_EQ(zb_str_list_count(values), 5000);
    EXPECT_STREQ(names[4999], "N4999");
    EXPECT_STREQ(values[1234], "V1234");
    // The last entry taken off by hand: the next append takes its place.
    std::free(names[4999]);
    names[4999] = nullptr;
    ASSERT_EQ(zb_add_str_list(&names, "again"), 0);
    // With entry 4999 nulled the list counts 4999; the append fills that slot, bringing the count
    // back to 5000.
    EXPECT_EQ(zb_str_list_count(names), 5000);
    EXPECT_STREQ(names[4999], "again");
    zb_free_str_list(&names);
    zb_free_str_list(&values);
    // A new list where a freed one was starts empty.
    ASSERT_EQ(zb_add_str_list(&names, "first"), 0);
    EXPECT_EQ(zb_str_list_count(names), 1);
    zb_free_str_list(&names);
}

// The separator is matched as a whole string and pieces are kept untrimmed: "a;;c;" gives four
// pieces, the last empty; empty text gives 0 and no list; an empty separator gives -1.
TEST(ShareStringList, Split) {
    struct Case {
        const char* text;
        const char* sep;
        int n;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a;b;c", ";", 3, {"a", "b", "c"}},
        {"a;;c;", ";", 4, {"a", "", "c", ""}},
        {"k1 = e1 ; k2", ";", 2, {"k1 = e1 ", " k2"}},
        {"a&&b", "&&", 2, {"a", "b"}},
        {"plain", ",", 1, {"plain"}},
        {"", ",", 0, {}},
        {"a", "", -1, {}},
    };
    for (const Case& c : cases) {
        char** list = nullptr;
        EXPECT_EQ(zb_decompose_str_2(c.text, c.sep, &list), c.n) << c.text;
        EXPECT_EQ(strings(list), c.pieces) << c.text;
        zb_free_str_list(&list);
    }
}

TEST(ShareStringList, ReplaceAndTrim) {
    char buf[16] = "a<D>b<D>";
    // The last argument 0 replaces only the first match; the return is the number replaced, 1
    // here, and again 1 at the next call because only one "<D>" is left.
    EXPECT_EQ(zb_replace_sub_string(buf, sizeof buf, "<D>", "10", 0), 1);
    EXPECT_STREQ(buf, "a10b<D>");
    EXPECT_EQ(zb_replace_sub_string(buf, sizeof buf, "<D>", "10", 1), 1);
    EXPECT_STREQ(buf, "a10b10");
    char small[8] = "xx";
    // "xx" becomes "longlong", 8 characters, but the 8-byte buffer holds 7 plus the terminator, so
    // the text is cut to "longlon" while the count stays 2.
    EXPECT_EQ(zb_replace_sub_string(small, sizeof small, "x", "long", 1), 2);
    EXPECT_STREQ(small, "longlon"); // cut to the buffer
    EXPECT_EQ(zb_replace_sub_string(buf, sizeof buf, "", "y", 1), -1);

    char lead[] = " \t name x ";
    // Only leading blanks and tabs go; the trailing blank stays.
    zb_remove_space_string(lead);
    EXPECT_STREQ(lead, "name x ");
    char all[] = " a b\tc ";
    zb_remove_all_space_string(all);
    EXPECT_STREQ(all, "abc");
    char star[] = "*D";
    // One leading '*' is removed and 1 returned; with none there, 0 is returned and the text is
    // unchanged.
    EXPECT_EQ(zb_remove_leading_char(star, '*'), 1);
    EXPECT_STREQ(star, "D");
    EXPECT_EQ(zb_remove_leading_char(star, '*'), 0);
    EXPECT_STREQ(star, "D");
}

TEST(ShareCustomerDefault, TypesAndPresets) {
    QX_TEST_reset_host();
    qx::set_customer_default("KQ_StandardAutoUndo", "0");
    qx::set_customer_default("KQ_StandardParent", "ZB_OTHER, ZB_PLATE");
    qx::set_customer_default("KQ_Count", " 12 ");
    qx::set_customer_default("KQ_Colour", "186");
    qx::set_customer_default("KQ_Gap", "0.25");
    qx::set_customer_default("SVX_FLAG", "yes");
    qx::set_customer_default("KQ_Bad", "twelve");
    qx::set_customer_default("KQ_Text", "Yes it is");

    int logical = 1;
    EXPECT_EQ(ORTZSHARE_get_customer_default(1, "KQ_StandardAutoUndo", 0, ORTZSHARE_CD_LOGICAL, &logical), 0);
    EXPECT_EQ(logical, 0);
    int preset = 1;
    // A missing default returns 1 and leaves the output as preset.
    EXPECT_EQ(ORTZSHARE_get_customer_default(1, "KQ_Missing", 0, ORTZSHARE_CD_LOGICAL, &preset), 1);
    EXPECT_EQ(preset, 1);
    EXPECT_EQ(ORTZSHARE_get_customer_default(2, "SVX_FLAG", 0, ORTZSHARE_CD_LOGICAL, &preset), 0);
    EXPECT_EQ(preset, 1);
    char text[ORTZSHARE_CD_TEXT_SIZE] = "keep";
    EXPECT_EQ(ORTZSHARE_get_customer_default(1, "KQ_StandardParent", 0, ORTZSHARE_CD_LIST, text), 0);
    EXPECT_STREQ(text, "ZB_OTHER, ZB_PLATE");
    std::strcpy(text, "keep");
    EXPECT_EQ(ORTZSHARE_get_customer_default(2, "KQ_StandardParents", 0, ORTZSHARE_CD_LIST, text), 1);
    EXPECT_STREQ(text, "keep");
    // The next host lookup fails with 4711; that code comes back unchanged, the text keeps "keep",
    // and the call after it succeeds.
    QX_TEST_fail_call("QX_DEFAULTS_ask_value", 4711, 1, 0);
    EXPECT_EQ(ORTZSHARE_get_customer_default(1, "KQ_Text", 0, ORTZSHARE_CD_TEXT, text), 4711);
    EXPECT_STREQ(text, "keep");
    EXPECT_EQ(ORTZSHARE_get_customer_default(1, "KQ_Text", 0, ORTZSHARE_CD_TEXT, text), 0);
    EXPECT_STREQ(text, "Yes it is");
    int number = -1;
    // " 12 " is read as 12 despite the blanks.
    EXPECT_EQ(ORTZSHARE_get_customer_default(1, "KQ_Count", 0, ORTZSHARE_CD_INT, &number), 0);
    EXPECT_EQ(number, 12);
    EXPECT_EQ(ORTZSHARE_get_customer_default(1, "KQ_Colour", 0, ORTZSHARE_CD_COLOUR, &number), 0);
    EXPECT_EQ(number, 186);
    // "twelve" is no number: -2, and the output keeps its earlier 186.
    EXPECT_EQ(ORTZSHARE_get_customer_default(1, "KQ_Bad", 0, ORTZSHARE_CD_INT, &number), -2);
    EXPECT_EQ(number, 186);
    double gap = 9;
    EXPECT_EQ(ORTZSHARE_get_customer_default(1, "KQ_Gap", 0, ORTZSHARE_CD_DOUBLE, &gap), 0);
    EXPECT_DOUBLE_EQ(gap, 0.25);
    EXPECT_EQ(ORTZSHARE_get_customer_default(1, "KQ_Gap", 0, 2, &gap), -1);
    EXPECT_EQ(ORTZSHARE_get_customer_default(1, nullptr, 0, 0, text), -1);

    qx::set_customer_default("KQ_Long", std::string(400, 'x'));
    EXPECT_EQ(ORTZSHARE_get_customer_default(1, "KQ_Long", 0, ORTZSHARE_CD_TEXT, text), 0);
    // The 400-character value is cut to 256 characters to fit the text buffer.
    EXPECT_EQ(std::strlen(text), 256u);
    QX_TEST_reset_host();
    // After the reset the defaults set above are gone, so KQ_Count reads as missing.
    EXPECT_EQ(ORTZSHARE_get_customer_default(1, "KQ_Count", 0, ORTZSHARE_CD_INT, &number), 1);
}

} // namespace
