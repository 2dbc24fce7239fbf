// Concept-design services, the journalled reusable-part, clone and concept-position builders,
// the journalled update and the remembered constraints of parts.
#include "core_fixture.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/command_class.h"
#include "qx/concept.h"
#include "qx/journal_tooling.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/positioning.h"
#include "qx/testing.h"
#include "qx/undo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string attr(tag_t object, const char* title) {
    char value[QX_NAME_BUFSIZE];
    int found = 0;
    EXPECT_EQ(QX_ATTR_ask_string(object, title, value, &found), 0);
    return found ? value : "<none>";
}

// Creates the point in the current work part. It returns NULL_TAG, with a reported failure, if
// creation fails.
tag_t point_at(double x, double y, double z) {
    double p[3] = {x, y, z};
    tag_t point = NULL_TAG;
    EXPECT_EQ(QX_CURVE_create_point(p, &point), 0);
    return point;
}

// An information record with three pairs and its lists.
struct Info {
    // These string vectors own the texts that the char* lists d, o and c point into.
    std::vector<std::string> dims{"L=40", "D=6"};
    std::vector<std::string> options{"ZB_STD_OPT_DIM", "D*", "ZB_STD_OPT_LAB", "6*"};
    std::vector<std::string> clones{"pin_sub", "P1_pin_sub", "QX000009", "Item"};
    // Null-terminated char* arrays pointing into dims, options and clones. They must be rebuilt
    // whenever those vectors are replaced, as the symbol-expression test does.
    std::vector<char*> d, o, c;
    // Value-initialised, so every name/value slot not filled below is empty.
    TOOLING_std_part_info_t info{};
    explicit Info(const char* symbol = "") {
        // Writes one name/value pair into slot i. Only slots 0, 1 and 11 are filled.
        auto pair = [&](int i, const char* n, const char* v) {
            std::strcpy(info.names[i], n);
            std::strcpy(info.values[i], v);
        };
        pair(0, "ORIGINAL_NAME", "pin.prt");
        pair(1, "CURRENT_NAME", "P1_pin");
        pair(11, "PART_NUMBER", "QX000008");
        for (auto& s : dims)
            d.push_back(s.data());
        for (auto& s : options)
            o.push_back(s.data());
        for (auto& s : clones)
            c.push_back(s.data());
        // The trailing nullptr marks where each list ends.
        d.push_back(nullptr), o.push_back(nullptr), c.push_back(nullptr);
        info.dimension_list = d.data();
        info.option_list = o.data();
        info.clone_names = c.data();
        std::strcpy(info.symbol_name, symbol);
    }
};

class CoreToolingJournal : public CoreFixture {
protected:
    // Looks up a session collection by its registered name and type. The result is checked against
    // nullptr by the tests that need it.
    template <class T> T* collection(const char* name) {
        return qx::Session::GetSession()->Collection<T>(name);
    }
};

// Concept-design settings made after an undo mark survive undoing to that mark, so they belong to
// the session rather than to undoable part data.
TEST_F(CoreToolingJournal, ConceptEnvironmentIsASessionSetting) {
    tag_t part = make("layout.prt");
    int present = 1;
    TOOLING_CD_entry_record_t record;
    // Before anything is set, no entry record is present.
    ASSERT_EQ(TOOLING_CD_ask_entry_record(&present, &record), 0);
    EXPECT_EQ(present, 0);
    tag_t p1 = point_at(0, 0, 0), p2 = point_at(1, 0, 0);
    int mark = 0;
    ASSERT_EQ(UNDO_TQ_set_mark(1, "before", &mark), 0);
    ASSERT_EQ(QX_TOOLING_CD_set_entry_record("TQMOLD_SLIDER", "Slider"), 0);
    ASSERT_EQ(QX_TOOLING_CD_set_environment_active(1), 0);
    tag_t points[2] = {p1, p2};
    ASSERT_EQ(QX_TOOLING_CD_set_points(2, points), 0);
    ASSERT_EQ(QX_TOOLING_set_new_style_template(1), 0);
    ASSERT_EQ(QX_TOOLING_CD_register_symbol("C:\\lib\\Slider.xls", "SLIDER_SYM"), 0);
    ASSERT_EQ(UNDO_TQ_undo_to_mark(mark, "before"), 0);

    ASSERT_EQ(TOOLING_CD_ask_entry_record(&present, &record), 0);
    EXPECT_EQ(present, 1);
    EXPECT_STREQ(record.entry, "TQMOLD_SLIDER");
    EXPECT_STREQ(record.title, "Slider");
    int flag = 0;
    ASSERT_EQ(TOOLING_CD_is_environment_active(&flag), 0);
    EXPECT_EQ(flag, 1);
    ASSERT_EQ(TOOLING_is_new_style_template(&flag), 0);
    EXPECT_EQ(flag, 1);
    char name[QX_NAME_BUFSIZE];
    // The lookup uses a different letter case and forward slashes and still finds the symbol
    // registered under "C:\lib\Slider.xls". A file never registered gives flag 0.
    ASSERT_EQ(TOOLING_CD_ask_symbol_name("c:/LIB/slider.xls", name, &flag), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_STREQ(name, "SLIDER_SYM");
    ASSERT_EQ(TOOLING_CD_ask_symbol_name("c:/lib/other.xls", name, &flag), 0);
    EXPECT_EQ(flag, 0);

    // Points no longer alive are left out of the set.
    ASSERT_EQ(QX_OBJ_delete_object(p1), 0);
    // The deleted point p1 is left out, so only p2 comes back. The list is released with QX_free.
    int n = 0;
    tag_t* list = nullptr;
    ASSERT_EQ(TOOLING_CD_ask_points(&n, &list), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(list[0], p2);
    QX_free(list);
    (void)part;
}

TEST_F(CoreToolingJournal, SymbolsExpressionsAndInformationAttributes) {
    tag_t part = make("layout.prt");
    tag_t point = point_at(5, 0, 0);
    Info info("PIN_SYM");
    const double matrix[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    tag_t symbol = NULL_TAG;
    // Inserting a symbol that has not been registered returns 0 with a NULL_TAG symbol rather than
    // an error.
    ASSERT_EQ(TOOLING_CD_insert_symbol(point, matrix, "PIN_SYM", &symbol), 0);
    EXPECT_EQ(symbol, NULL_TAG); // not a known symbol
    ASSERT_EQ(QX_TOOLING_CD_register_symbol("pin.xls", "PIN_SYM"), 0);
    ASSERT_EQ(TOOLING_CD_insert_symbol(point, matrix, "PIN_SYM", &symbol), 0);
    ASSERT_NE(symbol, NULL_TAG);
    int is_symbol = 0;
    ASSERT_EQ(TOOLING_CD_is_symbol(symbol, &is_symbol), 0);
    EXPECT_EQ(is_symbol, 1);
    ASSERT_EQ(TOOLING_CD_is_symbol(point, &is_symbol), 0);
    EXPECT_EQ(is_symbol, 0);

    // The first update stores L=40 and D=6. The second sends D=8 and a row without '='. The result
    // is L=40 and D=8: the existing D is replaced, L is kept and the malformed row is ignored.
    ASSERT_EQ(TOOLING_CD_update_symbol_expressions(symbol, &info.info), 0);
    info.dims = {"D=8", "no equal sign"};
    info.d = {info.dims[0].data(), info.dims[1].data(), nullptr};
    info.info.dimension_list = info.d.data();
    ASSERT_EQ(TOOLING_CD_update_symbol_expressions(symbol, &info.info), 0);
    int n = 0;
    char** rows = nullptr;
    ASSERT_EQ(TOOLING_CD_ask_symbol_expressions(symbol, &n, &rows), 0);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(rows[0], "L=40");
    EXPECT_STREQ(rows[1], "D=8");
    QX_free_string_array(n, rows);

    // Without the product-data manager the part number pairs stay off the object.
    ASSERT_EQ(TOOLING_CD_assign_info_attributes(point, &info.info, 0), 0);
    EXPECT_EQ(attr(point, "CURRENT_NAME"), "P1_pin");
    EXPECT_EQ(attr(point, "PART_NUMBER"), "<none>");
    EXPECT_EQ(attr(point, "ZB_STD_OPT_LAB"), "6*");
    EXPECT_EQ(attr(point, "CHILD_ORIGINAL_NAME0"), "pin_sub");
    EXPECT_EQ(attr(point, "CHILD_CURRENT_NAME0"), "P1_pin_sub");
    EXPECT_EQ(attr(point, "CHILD_ORIGINAL_NAME1"), "QX000009"); // 2 texts per child
    tag_t other = point_at(0, 0, 9);
    // With flag 1 clone names are read four per child. Child 0 takes all four texts, including the
    // part number QX000009 and the item type Item, so there is no child 1.
    ASSERT_EQ(TOOLING_CD_assign_info_attributes(other, &info.info, 1), 0);
    EXPECT_EQ(attr(other, "PART_NUMBER"), "QX000008");
    EXPECT_EQ(attr(other, "CHILD_CURRENT_PART_NUMBER0"), "QX000009");
    EXPECT_EQ(attr(other, "CHILD_CURRENT_ITEM_TYPE0"), "Item");
    EXPECT_EQ(attr(other, "CHILD_ORIGINAL_NAME1"), "<none>");
    // A value too long for an attribute is refused before anything is written.
    tag_t third = point_at(0, 9, 0);
    // Fills value 0 with 200 'x' characters. The whole record is refused and the attribute count
    // stays 0.
    std::memset(info.info.values[0], 'x', 200);
    info.info.values[0][200] = '\0';
    EXPECT_EQ(TOOLING_CD_assign_info_attributes(third, &info.info, 0), QX_ERR_bad_argument);
    int count = -1;
    ASSERT_EQ(QX_ATTR_count_attributes(third, QX_ATTR_any, &count), 0);
    EXPECT_EQ(count, 0);

    // The symbol is part data: saved and read back with its point.
    ASSERT_EQ(QX_PART_save(part), 0);
    ASSERT_EQ(QX_PART_close_all(), 0);
    QX_PART_load_status_t status;
    ASSERT_EQ(QX_PART_open(spec("layout.prt").c_str(), &part, &status), 0);
    QX_PART_free_load_status(&status);
    tag_t found = NULL_TAG;
    ASSERT_EQ(QX_OBJ_cycle_by_name_and_type(part, "PIN_SYM", QX_concept_symbol_type, &found), 0);
    ASSERT_NE(found, NULL_TAG);
    tag_t symbol_point = NULL_TAG;
    double m[9];
    char name[QX_NAME_BUFSIZE];
    ASSERT_EQ(TOOLING_CD_ask_symbol(found, &symbol_point, m, name), 0);
    EXPECT_EQ(attr(symbol_point, "CURRENT_NAME"), "P1_pin");
    EXPECT_DOUBLE_EQ(m[3], -1.0);
    ASSERT_EQ(TOOLING_CD_ask_symbol_expressions(found, &n, &rows), 0);
    EXPECT_EQ(n, 2);
    QX_free_string_array(n, rows);
}

TEST_F(CoreToolingJournal, CloneNamesForAnAssemblyReadFromItsFiles) {
    // top > a > b, top > b: b is listed once.
    tag_t b = make("b.prt");
    ASSERT_EQ(QX_PART_save(b), 0);
    tag_t a = make("a.prt");
    tag_t inst = NULL_TAG;
    ASSERT_EQ(
        QX_ASSEM_add_part_to_assembly(a, spec("b.prt").c_str(), "", "", nullptr, nullptr, -1, &inst, nullptr),
        0);
    ASSERT_EQ(QX_PART_save(a), 0);
    tag_t top = make("top.prt");
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("a.prt").c_str(), "", "", nullptr, nullptr, -1, &inst,
                                            nullptr),
              0);
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("b.prt").c_str(), "", "", nullptr, nullptr, -1, &inst,
                                            nullptr),
              0);
    ASSERT_EQ(QX_PART_save(top), 0);
    ASSERT_EQ(QX_PART_close_all(), 0);
    tag_t project = make("project.prt");
    std::filesystem::create_directories(dir / "out");
    // A file P1_a.prt already in the output folder forces the generated name for a to take the
    // suffix _1.
    std::ofstream(dir / "out" / "P1_a.prt") << "taken";

    auto* builders = collection<qx::AddReusablePartCollection>("Tooling.AddReusablePartCollection");
    auto* reuse = collection<qx::AddReusablePart>("Tooling.AddReusablePart");
    ASSERT_NE(builders, nullptr);
    ASSERT_NE(reuse, nullptr);
    // The builder is made on the project part, and the clone object is created for application
    // code 1 with an empty setting name.
    qx::AddReusablePartBuilder* builder = builders->CreateBuilder(project);
    qx::CloneObject* clone = reuse->CreateCloneObject(builder, 1);
    EXPECT_EQ(clone->ApplicationCode(), 1);
    EXPECT_EQ(clone->SettingNameText(), "");
    // Method 2 with name rule P1 gives P1_<simple name>. The new file joins the output folder and
    // the name with a backslash.
    clone->SetCloneMethod(2);
    clone->SetNameRule("P1");
    clone->SetOutputFolder(spec("out"));
    clone->SetSourcePart(spec("top.prt"));
    clone->GenerateNames();
    const auto& items = clone->PartItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].source_simple_name, "top");
    EXPECT_EQ(items[0].new_name, "P1_top");
    EXPECT_EQ(items[1].new_name, "P1_a_1"); // "P1_a.prt" is already in the folder
    EXPECT_EQ(items[1].new_file, spec("out") + "\\P1_a_1.prt");
    EXPECT_EQ(items[2].source_simple_name, "b");
    // Without the product-data manager no part number is generated.
    EXPECT_EQ(items[2].part_number, "");
    // After names have been generated, switching to method 1 throws a HostError.
    EXPECT_THROW(clone->SetCloneMethod(1), qx::HostError);

    // The naming command class runs on the clone object and may rename.
    qx::install_command_behaviour("OKV::ToolingUI::UICompClonePartNaming", [](const qx::CommandContext& c) {
        static_cast<qx::CloneObject*>(c.methodic_object)->SetNewName(0, "NEW_TOP");
        return 0;
    });
    EXPECT_EQ(UIFW_run_command_on_object("OKV::ToolingUI::UICompClonePartNaming", clone), 0);
    EXPECT_EQ(clone->PartItems()[0].new_file, spec("out") + "\\NEW_TOP.prt");
    // Clearing the behaviours keeps this command from running in later tests.
    qx::clear_command_behaviours();

    // Managed clones get new part numbers; a missing source and an injected failure throw.
    ASSERT_EQ(QX_PDM_set_active(1), 0);
    clone->SetCloneMethod(0);
    clone->GenerateNames();
    EXPECT_FALSE(clone->PartItems()[0].part_number.empty());
    EXPECT_NE(clone->PartItems()[0].part_number, clone->PartItems()[1].part_number);
    EXPECT_EQ(clone->PartItems()[1].item_type, "Item");
    // A missing source part makes GenerateNames throw with file_not_found.
    clone->SetSourcePart(spec("missing.prt"));
    try {
        clone->GenerateNames();
        ADD_FAILURE() << "no throw";
    } catch (const qx::HostError& e) {
        EXPECT_EQ(e.Code(), QX_ERR_file_not_found);
    }
    // The next CreateBuilder call is made to fail, and the injected code 7777 arrives in the
    // HostError.
    QX_TEST_fail_call("AddReusablePartCollection.CreateBuilder", 7777, 1, 0);
    try {
        builders->CreateBuilder(project);
        ADD_FAILURE() << "no throw";
    } catch (const qx::HostError& e) {
        EXPECT_EQ(e.Code(), 7777);
    }
    // The clone object is destroyed before the builder it was created for.
    clone->Destroy();
    builder->Destroy();
}

TEST_F(CoreToolingJournal, ConceptPositionBuilderPlacesPointsWithTheInformation) {
    tag_t part = make("layout.prt");
    ASSERT_EQ(QX_TOOLING_CD_register_symbol("pin.xls", "PIN_SYM"), 0);
    auto* positions = collection<qx::ConceptPositionCollection>("Tooling.ConceptPositionCollection");
    qx::ConceptPositionBuilder* builder = positions->CreateBuilder(part);
    // Committing before any information has been set throws.
    EXPECT_THROW(builder->Commit(), qx::HostError); // no information yet
    {
        Info info("PIN_SYM");
        // Info is destroyed at the end of this block, but the later commit still uses its lists,
        // so the builder keeps its own copy.
        builder->SetInformation(info.info);
    } // the builder keeps its own copy of the lists
    qx::install_command_behaviour("OKV::ToolingUI::UICompConceptPosition", [](const qx::CommandContext& c) {
        // The command sets the position and commits from inside the command run, with origin
        // (10,20,0) and an identity matrix.
        auto* b = static_cast<qx::ConceptPositionBuilder*>(c.methodic_object);
        const double origin[3] = {10, 20, 0}, matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        b->SetPosition(origin, matrix);
        b->Commit();
        return 0;
    });
    EXPECT_EQ(UIFW_run_command_on_object("OKV::ToolingUI::UICompConceptPosition", builder), 0);
    qx::clear_command_behaviours();
    // Exactly one point is placed at y = 20. It carries the information attributes, and its symbol
    // holds the two dimension rows L=40 and D=6.
    ASSERT_EQ(builder->Placed().size(), 1u);
    tag_t point = builder->Placed()[0];
    double at[3];
    ASSERT_EQ(QX_CURVE_ask_point(point, at), 0);
    EXPECT_DOUBLE_EQ(at[1], 20.0);
    EXPECT_EQ(attr(point, "ORIGINAL_NAME"), "pin.prt");
    EXPECT_EQ(attr(point, "CHILD_CURRENT_NAME0"), "P1_pin_sub");
    ASSERT_NE(builder->LastSymbol(), NULL_TAG);
    int n = 0;
    char** rows = nullptr;
    ASSERT_EQ(TOOLING_CD_ask_symbol_expressions(builder->LastSymbol(), &n, &rows), 0);
    EXPECT_EQ(n, 2);
    QX_free_string_array(n, rows);
    builder->Destroy();
}

TEST_F(CoreToolingJournal, UpdateDeletesItsListAndGoesBackToTheMarkOnFailure) {
    make("plate.prt");
    tag_t p1 = point_at(0, 0, 0), p2 = point_at(1, 0, 0);
    auto* update = collection<qx::UpdateManager>("Update");
    ASSERT_NE(update, nullptr);
    // Deleting the two points returns the count 2, empties the delete list and leaves p1 with
    // status 0.
    update->AddToDeleteList(std::vector<tag_t>{p1, p2});
    EXPECT_EQ(update->DoUpdate(0), 2);
    EXPECT_EQ(QX_OBJ_ask_status(p1), 0);
    EXPECT_EQ(update->DeleteListSize(), 0u);
    // Adding a tag that is no longer alive throws.
    EXPECT_THROW(update->AddToDeleteList(p1), qx::HostError); // no longer alive

    tag_t p3 = point_at(2, 0, 0);
    int mark = 0;
    // The attribute is assigned after the mark, so going back to the mark must remove it.
    ASSERT_EQ(UNDO_TQ_set_mark(1, "Remove Standard Part", &mark), 0);
    ASSERT_EQ(QX_ATTR_assign_string(p3, "AFTER_MARK", "1"), 0);
    update->AddToDeleteList(p3);
    // The update is made to fail with 4242. DoUpdate(mark) throws that code, undoes to the mark,
    // and clears the delete list even on failure.
    QX_TEST_fail_call("UPDATE_do_update", 4242, 1, 0);
    try {
        update->DoUpdate(mark);
        ADD_FAILURE() << "no throw";
    } catch (const qx::HostError& e) {
        EXPECT_EQ(e.Code(), 4242);
    }
    // p3 still reports status 3, not 0 like the deleted p1, and the attribute written after the
    // mark is gone.
    EXPECT_EQ(QX_OBJ_ask_status(p3), 3);
    EXPECT_EQ(attr(p3, "AFTER_MARK"), "<none>");
    EXPECT_EQ(update->DeleteListSize(), 0u);
}

TEST_F(CoreToolingJournal, ComponentRecallsTheConstraintsItsPartRemembers) {
    tag_t pin = make("pin.prt");
    tag_t tip = point_at(0, 0, 0);
    // One learned mating is recorded and converted (count 1), then saved with pin, so an
    // occurrence of pin can recall it.
    ASSERT_EQ(QX_POSN_add_learned_mating(pin, QX_POSN_MATE, tip, ""), 0);
    int converted = 0;
    ASSERT_EQ(QX_POSN_convert_learned_matings(pin, &converted), 0);
    EXPECT_EQ(converted, 1);
    ASSERT_EQ(QX_PART_save(pin), 0);
    tag_t top = make("top.prt");
    tag_t inst = NULL_TAG;
    ASSERT_EQ(QX_ASSEM_add_part_to_assembly(top, spec("pin.prt").c_str(), "", "", nullptr, nullptr, -1, &inst,
                                            nullptr),
              0);
    tag_t occ = QX_ASSEM_ask_first_occ_of_part(top, pin);
    ASSERT_NE(occ, NULL_TAG);

    auto* component = qx::Session::GetSession()->Collection<qx::ComponentConstraints>("Assemblies.Component");
    ASSERT_NE(component, nullptr);
    // Recalling on the occurrence returns one constraint, which also appears among the
    // occurrence's listed constraints.
    std::vector<tag_t> recalled = component->RecallConstraints(occ);
    ASSERT_EQ(recalled.size(), 1u);
    std::vector<tag_t> listed = component->GetConstraints(occ);
    EXPECT_NE(std::find(listed.begin(), listed.end(), recalled[0]), listed.end());
    try {
        // Passing the part itself instead of an occurrence throws not_occurrence.
        component->RecallConstraints(pin);
        ADD_FAILURE() << "no throw";
    } catch (const qx::HostError& e) {
        EXPECT_EQ(e.Code(), QX_ERR_not_occurrence);
    }
}

} // namespace
