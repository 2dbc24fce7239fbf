// Journalled interfaces of the tooling library and of updates, fetched from the session by class
// name (qx/journal.h):
//   "Tooling.AddReusablePartCollection"  makes the adding-reusable-part builder on a part;
//   "Tooling.AddReusablePart"            makes the clone object ("Tooling.CloneObject") of a
//                                        source part for an application code;
//   "Tooling.ConceptPositionCollection"  makes the concept-position builder on a part;
//   "Update"                             deletes objects through an update (delete list);
//   "Assemblies.Component"               recalls and lists the constraints of a component.
// Every method first runs the failure check under "<Class>.<Method>" (e.g. "CloneObject.GenerateNames")
// and throws qx::HostError with the host code on any failure.
#pragma once

#include "qx/concept.h"
#include "qx/journal.h"

#include <array>
#include <string>
#include <vector>

namespace qx {

// The builder for adding reusable parts to a part (the work part it was made on).
class AddReusablePartBuilder : public Builder {
public:
    explicit AddReusablePartBuilder(tag_t part) : part_(part) {}
    tag_t Part() const { return part_; }
    // Nothing is added by the builder itself: the clone object and the installation do it.
    tag_t Commit() override { return part_; }

private:
    tag_t part_;
};

class AddReusablePartCollection : public JournalCollection {
public:
    std::string ClassName() const override { return "Tooling.AddReusablePartCollection"; }
    // Throws QX_ERR_not_a_part when the part is not loaded.
    AddReusablePartBuilder* CreateBuilder(tag_t part);
};

// One part a clone makes: the source file, its simple name, the new simple name and the new file
// (in the output folder, or the source's folder when none is set); the part number and item type
// of the new part with the product-data manager ("" otherwise).
struct ClonePartItem {
    std::string source_file;
    std::string source_simple_name;
    std::string new_name;
    std::string new_file;
    std::string part_number;
    std::string item_type;
};

// The clone object ("Tooling.CloneObject"). Generating names lists the source part and, depth
// first in component order, every distinct part file below it (read from the loaded parts, or
// from the files without loading them). A new name is "<name rule>_<source simple name>" (the
// source simple name alone for an empty rule); a name whose file already exists in the target
// folder, or that names a loaded part or an earlier item, takes the first free suffix "_1", "_2"
// ... With the product-data manager active, method 0 (clone) also gives every item a new part
// number and the item type "Item".
class CloneObject {
public:
    CloneObject(int application_code, tag_t builder_part)
        : application_(application_code), part_(builder_part) {}
    int ApplicationCode() const { return application_; }
    tag_t BuilderPart() const { return part_; }
    // 0 clone, 2 rename (others: QX_ERR_bad_argument).
    void SetCloneMethod(int method);
    int CloneMethod() const { return method_; }
    // The name text of the clone settings (the session's default, see SetDefaultNameText).
    std::string SettingNameText() const;
    void SetNameRule(const std::string& rule) { rule_ = rule; }
    const std::string& NameRule() const { return rule_; }
    void SetOutputFolder(const std::string& folder) { folder_ = folder; }
    const std::string& OutputFolder() const { return folder_; }
    void SetSourcePart(const std::string& file) { source_ = file; }
    const std::string& SourcePart() const { return source_; }
    // Throws QX_ERR_file_not_found when the source part is neither loaded nor a file.
    void GenerateNames();
    const std::vector<ClonePartItem>& PartItems() const { return items_; }
    // The naming dialog changes a new name (its file follows).
    void SetNewName(int index, const std::string& name);
    void Destroy() { delete this; }

    // The session's default name text of the clone settings ("" at the start; kept across undo).
    static void SetDefaultNameText(const std::string& text);

private:
    int application_;
    tag_t part_;
    int method_ = 2;
    std::string rule_, folder_, source_;
    std::vector<ClonePartItem> items_;
};

class AddReusablePart : public JournalCollection {
public:
    std::string ClassName() const override { return "Tooling.AddReusablePart"; }
    CloneObject* CreateCloneObject(AddReusablePartBuilder* builder, int application_code);
};

// The concept-position builder: its command class places concept parts with the information.
// Commit makes a point at the position in the builder's part; when the information's symbol
// name is a known concept symbol a symbol is inserted at it with the orientation; the point gets
// the information's attributes (TOOLING_CD_assign_info_attributes, with the product-data
// manager's state). The point is answered and listed in Placed().
class ConceptPositionBuilder : public Builder {
public:
    explicit ConceptPositionBuilder(tag_t part) : part_(part) {}
    ~ConceptPositionBuilder() override;
    tag_t Part() const { return part_; }
    // Keeps a copy of the information, lists included.
    void SetInformation(const TOOLING_std_part_info_t& info);
    bool HasInformation() const { return has_info_; }
    void SetPosition(const double origin[3], const double matrix[9]);
    tag_t Commit() override;
    const std::vector<tag_t>& Placed() const { return placed_; }
    tag_t LastSymbol() const { return last_symbol_; }

private:
    tag_t part_;
    bool has_info_ = false;
    TOOLING_std_part_info_t info_{};
    std::vector<std::vector<std::string>> lists_;
    std::vector<std::vector<char*>> list_ptrs_;
    std::array<double, 3> origin_{};
    std::array<double, 9> matrix_{1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::vector<tag_t> placed_;
    tag_t last_symbol_ = 0;
};

class ConceptPositionCollection : public JournalCollection {
public:
    std::string ClassName() const override { return "Tooling.ConceptPositionCollection"; }
    ConceptPositionBuilder* CreateBuilder(tag_t part);
};

// "Update": objects put on the delete list are deleted by DoUpdate. Positioning constraints are
// deleted as constraints; other objects as the host update deletes them (delete methods of
// linked user-defined objects run). When a delete fails, the model goes back to the undo mark
// given (0: no mark, what was deleted stays deleted) and the failure is thrown; the list is
// emptied either way. The list belongs to the session (a host reset empties it).
class UpdateManager : public JournalCollection {
public:
    std::string ClassName() const override { return "Update"; }
    void AddToDeleteList(tag_t object);
    void AddToDeleteList(const std::vector<tag_t>& objects);
    size_t DeleteListSize() const;
    void ClearDeleteList();
    // Answers the number of objects deleted.
    int DoUpdate(int undo_mark);
};

// "Assemblies.Component": the constraints of a component (a part occurrence).
// RecallConstraints makes a constraint on the component from each constraint its part remembers
// (QX_POSN_recall_remembered_constraints, qx/positioning.h: the fixed side stays open until
// QX_POSN_set_fixed_side gives it one) and answers them. GetConstraints lists the constraints
// that move or hold the component.
class ComponentConstraints : public JournalCollection {
public:
    std::string ClassName() const override { return "Assemblies.Component"; }
    std::vector<tag_t> RecallConstraints(tag_t component);
    std::vector<tag_t> GetConstraints(tag_t component);
};

} // namespace qx
