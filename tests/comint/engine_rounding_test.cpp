// Rounding to catalog values, comma lists, the catalog description and object attributes.
#include "engine_assembly_fixture.h"

#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_rounding.h"
#include "ortzshare/strlist.h"
#include "qx/objects.h"
#include "qx/testing.h"
#include "qx/transcript.h"
#include "qx/udobj.h"

#include <cstring>

namespace {

class Rounding : public AssemblyFixture {
protected:
    sheet_table read(const ortz::test::Table& rows) {
        ortz::test::write_workbook(dir / "part.xlsx", "S", rows);
        sheet_table t{};
        EXPECT_EQ(ORTZSHARE_read_spreadsheet(1, spec("part.xlsx").c_str(), &t), 0);
        return t;
    }
    static std::string value_of(tag_t part, const char* name) {
        tag_t e = NULL_TAG;
        char* rhs = nullptr;
        if (QX_EXP_ask_tag_of_name(part, name, &e) != 0 || e == NULL_TAG ||
            QX_EXP_ask_right_side(e, &rhs) != 0)
            return "";
        std::string s = rhs;
        QX_free(rhs);
        return s;
    }
};

TEST_F(Rounding, PickFromCommaList) {
    struct Case {
        const char* value;
        const char* condition;
        const char* result;
        int rc;
    } cases[] = {
        {"10,12,16,20", "D>=13.000000", "16", 0},
        {"10,12,16,20", "D>=10", "10", 0},
        {"10,12,16,20", "D>=25", "20", -1}, // none meets the bound: the last element
        {"10,12,16,20", "D>13", "16", 0},
        {"10,12,16,20", "D<=13", "12", 0}, // other operators take the last element that holds
        {"10,12,16,20", "D<20", "16", 0},
        {"10,12,16,20", "D==12", "12", 0},
        {"10,12,16,20", "X>=13", "10,12,16,20", 0}, // a condition on another name
        {"10,12,16,20", "D 13", "10,12,16,20", -1}, // no operator
        {"M10", "D>=13", "M10", 0},                 // not a number list
        {"8", "D>=13", "8", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " " + c.condition);
        std::string v = c.value;
        EXPECT_EQ(zb_get_enum_val(std::string("D"), v, std::string(c.condition)), c.rc);
        EXPECT_EQ(v, c.result);
        char buf[ZB_ENUM_VALUE_SIZE];
        std::strcpy(buf, c.value);
        EXPECT_EQ(zb_get_enum_val("D", buf, c.condition), c.rc);
        EXPECT_STREQ(buf, c.result);
    }
}

TEST_F(Rounding, SplitCommaList) {
    std::vector<std::string> v;
    EXPECT_EQ(zb_split_enum_value(std::string(",A, B,,C,"), v), 3);
    EXPECT_EQ(v, (std::vector<std::string>{"A", " B", "C"}));
    char** list = nullptr;
    EXPECT_EQ(zb_split_enum_value(",,x,", &list), 0);
    ASSERT_EQ(zb_str_list_count(list), 1);
    EXPECT_STREQ(list[0], "x");
    zb_free_str_list(&list);
}

TEST_F(Rounding, RoundsExpressionsByTheSheet) {
    ASSERT_EQ(ASSY_set_work_part(mm_part), 0);
    for (const char* a : {"D=10", "E=10", "F=1", "G=1", "H=1"})
        exp(mm_part, a);
    sheet_table t = read({{"PARAMETERS"},
                          {"CATALOG", "D"},
                          {"P", "10"},
                          {"END"},
                          {"EXPRESSIONS"},
                          {"D>=LEN/10+3", ""}, // 13: the next catalog value 16
                          {"E>=LEN", ""},      // 100: none, the last value 20
                          {"F>=1", ""},        // not a list: the value as it stands
                          {"G>=1", ""},        // not among the dimensions
                          {"H>=NOPE", ""},     // the bound does not evaluate
                          {"H", "5"}});
    std::vector<std::string> names{"D", "E", "F", "H"};
    std::vector<std::string> values{"10,12,16,20", "10,12,16,20", "7", "1,2"};
    EXPECT_EQ(zb_exp_round(&t, names, values), 0);
    EXPECT_EQ(value_of(mm_part, "D"), "16");
    EXPECT_EQ(value_of(mm_part, "E"), "20");
    EXPECT_EQ(value_of(mm_part, "F"), "7");
    EXPECT_EQ(value_of(mm_part, "G"), "1");
    EXPECT_EQ(value_of(mm_part, "H"), "1");
    EXPECT_EQ(values[0], "10,12,16,20"); // the lists stay as they were
    // The row no catalog value meets is told with the value used; the rows met are not.
    EXPECT_TRUE(qx::transcript_has_text("E>=LEN: no catalog value of E is 100 or more; 20 is used"));
    EXPECT_FALSE(qx::transcript_has_text("D>=LEN/10+3:"));

    // A rounded value the part does not take fails the rounding, naming the row and the reason.
    EXPECT_EQ(zb_exp_round(&t, {"F"}, {"1+"}), -1);
    EXPECT_TRUE(qx::transcript_has_text("F>=1: F=1+: "));
    EXPECT_EQ(value_of(mm_part, "F"), "7");

    // The model update's status is the result.
    QX_TEST_fail_call("QX_MODL_update", 1050007, 1, 0);
    EXPECT_EQ(zb_exp_round(&t, names, values), 1050007);
    QX_TEST_clear_failures();
    sheet_release_memo(&t);

    // No expression rows: nothing updated, 0.
    sheet_table none = read({{"PARAMETERS"}, {"CATALOG", "D"}, {"P", "10"}, {"END"}});
    QX_TEST_fail_call("QX_MODL_update", 1050007, 1, 0);
    EXPECT_EQ(zb_exp_round(&none, nullptr, nullptr), 0);
    QX_TEST_clear_failures();
    sheet_release_memo(&none);
}

TEST_F(Rounding, CatalogDescription) {
    ASSERT_EQ(ASSY_set_work_part(mm_part), 0);
    exp(mm_part, "SW=0");
    QX_ATTR_assign_string(mm_part, "ZB_OPTION_BUTTON", "SW:KNOB,1:OTHER,nocolon");
    sheet_table t = read({{"PARAMETERS"},
                          {"CATALOG", "D"},
                          {"P", "10"},
                          {"END"},
                          {"ATTRIBUTES"},
                          {"CATALOG", "PIN D<D> <KNOB> <OTHER>"},
                          {"MATERIAL", "skipped: no CATALOG in the title"},
                          {"catalog_2", "None"},     // empty after "None" goes
                          {"CATALOG_3", "x Hide=1"}, // left out
                          {"CATALOG_4", "L<<LEN>>"}});
    std::vector<std::string> names{"D", "OTHER"}, values{"10", "on"};
    std::string text;
    EXPECT_EQ(zb_get_catalog_attribute(&t, names, values, text), 0);
    EXPECT_EQ(text, "CATALOG = PIN D10 - on\nCATALOG_4 = L[100]");
    // A hidden list field names the value the part got (a rounding row took 40), not the list's
    // first element; without such an expression the first element stands.
    exp(mm_part, "SL=40");
    sheet_table listed = read({{"PARAMETERS"},
                               {"CATALOG", "D"},
                               {"P", "10"},
                               {"END"},
                               {"ATTRIBUTES"},
                               {"CATALOG", "STD-M8Ax<SL>"},
                               {"CATALOG_2", "K<NOSUCH>"}});
    EXPECT_EQ(zb_get_catalog_attribute(&listed, {"D", "#SL", "#NOSUCH"}, {"8", "25,30,40", "5,6"}, text), 0);
    EXPECT_EQ(text, "CATALOG = STD-M8Ax40\nCATALOG_2 = K5");
    sheet_release_memo(&listed);

    char buf[ZB_CATALOG_ATTR_SIZE];
    char** n = nullptr;
    char** v = nullptr;
    EXPECT_EQ(zb_ask_catalog_attribute(&t, n, v, buf), -1);
    zb_add_str_list(&n, "D");
    zb_add_str_list(&v, std::string(2000, '9').c_str());
    EXPECT_EQ(zb_ask_catalog_attribute(&t, n, v, buf), 0);
    EXPECT_EQ(std::strlen(buf), ZB_CATALOG_ATTR_SIZE - 1u);
    zb_free_str_list(&n);
    zb_free_str_list(&v);
    sheet_release_memo(&t);
}

TEST_F(Rounding, ObjectAttributes) {
    unsigned int cls = 0;
    ASSERT_EQ(UDOBJ_create_class("ENGINE_TEST_OBJ", "obj", &cls), 0);
    auto named = [&](tag_t part, const char* name) {
        EXPECT_EQ(ASSY_set_work_part(part), 0);
        tag_t udo = NULL_TAG;
        EXPECT_EQ(UDOBJ_create_udo(cls, &udo), 0);
        EXPECT_EQ(QX_OBJ_set_name(udo, name), 0);
        return udo;
    };
    tag_t head = named(mm_part, "HEAD"), head2 = named(mm_part, "HEAD"), other = named(mm_part, "BODY");
    tag_t own = named(top, "PLATE");
    sheet_table t = read({{"PARAMETERS"},
                          {"CATALOG", "D"},
                          {"P", "10"},
                          {"END"},
                          {"OBJECT_ATTRIBUTES"},
                          {"NODE_MM::HEAD::FINISH", "D=<D> <X>"},
                          {"PLATE::MY TITLE", "<<H>>"},
                          {"NO_KEY", "x"},
                          {"NODE_MM::BODY::EMPTY", "  "},
                          {"NODE_MM::BODY::LONG", std::string(200, 'z')}});
    std::vector<std::string> names{"D", "X"}, values{"12", "ok"};
    EXPECT_EQ(ORTZCOM_assign_object_attributes(&t, names, values), 0);
    char value[QX_NAME_BUFSIZE];
    int found = 0;
    for (tag_t h : {head, head2}) {
        QX_ATTR_ask_string(h, "FINISH", value, &found);
        EXPECT_TRUE(found);
        EXPECT_STREQ(value, "D=12 ok");
    }
    QX_ATTR_ask_string(own, "MYTITLE", value, &found); // a row without a node: the work part
    EXPECT_TRUE(found);
    EXPECT_STREQ(value, "[20]");
    QX_ATTR_ask_string(other, "EMPTY", value, &found);
    EXPECT_FALSE(found);
    QX_ATTR_ask_string(other, "LONG", value, &found);
    EXPECT_EQ(std::strlen(value), 132u);
    sheet_release_memo(&t);

    // A node that no part carries: the row is passed over and its lookup's status is the result.
    sheet_table missing = read(
        {{"PARAMETERS"}, {"CATALOG"}, {"P"}, {"END"}, {"OBJECT_ATTRIBUTES"}, {"NO_SUCH_NODE::HEAD::T", "v"}});
    EXPECT_NE(ORTZCOM_assign_object_attributes(&missing, names, values), 0);
    sheet_release_memo(&missing);
}

} // namespace
