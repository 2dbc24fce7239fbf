// Journalled interfaces of the tooling library (reusable parts, clone naming, concept
// positions), of updates and of component constraints.
#include "qx/journal_tooling.h"

#include "core_model/core.h"
#include "model/faults.h"
#include "model/hooks.h"
#include "qx/assemblies.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/parts.h"
#include "qx/positioning.h"
#include "qx/udobj.h"
#include "qx/undo.h"

#include <functional>
#include <set>

namespace qx {
namespace {

// There is one name text for the session, shared by every CloneObject. It is registered to survive
// undo.
struct CloneSettings { // session settings: kept across undo
    std::string name_text;
};

// There is one list shared by every UpdateManager instance. DoUpdate empties it by taking its
// contents.
struct DeleteList { // the "Update" interface's list; an undo keeps it, a reset empties it
    std::vector<tag_t> objects;
};
std::vector<tag_t>& delete_list() {
    return state<DeleteList>().objects;
}

// The two keep_across_undo calls make CloneSettings and DeleteList survive an undo; the
// collections are then registered under their journal names.
Registrar journal_tooling_registrar([] {
    keep_across_undo<CloneSettings>();
    keep_across_undo<DeleteList>();
    RegisterCollection("Tooling.AddReusablePartCollection",
                       [] { return std::make_unique<AddReusablePartCollection>(); });
    RegisterCollection("Tooling.AddReusablePart", [] { return std::make_unique<AddReusablePart>(); });
    RegisterCollection("Tooling.ConceptPositionCollection",
                       [] { return std::make_unique<ConceptPositionCollection>(); });
    RegisterCollection("Update", [] { return std::make_unique<UpdateManager>(); });
    RegisterCollection("Assemblies.Component", [] { return std::make_unique<ComponentConstraints>(); });
});

// Everything before the last slash or backslash: "a\b\c.prt" gives "a\b", and a bare name gives an
// empty folder.
std::string folder_of(const std::string& spec) {
    size_t cut = spec.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : spec.substr(0, cut);
}

// An empty folder leaves the name alone; otherwise the pieces are joined with a backslash.
std::string join(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "\\" + name;
}

// The part files a part's components reference, in component order.
std::vector<std::string> child_files(const std::string& spec) {
    std::vector<std::string> files;
    // For a loaded part, its instances come from the assembly store. Any instance missing from the
    // instance table is skipped.
    Tag part = find_part_by_name(spec);
    if (part != kNullTag) {
        for (Tag inst : assembly_store().instances_of_part[part]) {
            auto it = assembly_store().instances.find(inst);
            if (it != assembly_store().instances.end()) files.push_back(it->second.child_file);
        }
        return files;
    }
    // For a part that is not loaded, the names are read from the file. If that query fails, the
    // result is an empty list rather than an error.
    int n = 0;
    char** names = nullptr;
    if (QX_PART_ask_file_child_names(spec.c_str(), &n, &names) == 0) {
        for (int i = 0; i < n; ++i)
            files.emplace_back(names[i]);
        QX_free_string_array(n, names);
    }
    return files;
}

bool exists_as_file(const std::string& spec) {
    // The error_code overload reports failure as false instead of throwing, so a path that cannot
    // be resolved counts as absent.
    std::error_code ec;
    return std::filesystem::is_regular_file(core_real_path(spec), ec);
}

} // namespace

// ---- reusable parts and clone naming ------------------------------------------------------------

AddReusablePartBuilder* AddReusablePartCollection::CreateBuilder(tag_t part) {
    JournalCheck("AddReusablePartCollection.CreateBuilder");
    // As with the other collections, only a known part gets a builder.
    if (find_part(part) == nullptr)
        throw HostError(QX_ERR_not_a_part, "AddReusablePartCollection.CreateBuilder");
    return new AddReusablePartBuilder(part);
}

CloneObject* AddReusablePart::CreateCloneObject(AddReusablePartBuilder* builder, int application_code) {
    JournalCheck("AddReusablePart.CreateCloneObject");
    // The clone object takes the builder's part and the caller's application code.
    if (builder == nullptr) throw HostError(QX_ERR_bad_argument, "AddReusablePart.CreateCloneObject");
    return new CloneObject(application_code, builder->Part());
}

void CloneObject::SetCloneMethod(int method) {
    JournalCheck("CloneObject.SetCloneMethod");
    // Only methods 0 and 2 are accepted. GenerateNames draws PDM part numbers only for method 0.
    if (method != 0 && method != 2) throw HostError(QX_ERR_bad_argument, "CloneObject.SetCloneMethod");
    method_ = method;
}

std::string CloneObject::SettingNameText() const {
    return state<CloneSettings>().name_text;
}

void CloneObject::SetDefaultNameText(const std::string& text) {
    state<CloneSettings>().name_text = text;
}

void CloneObject::GenerateNames() {
    JournalCheck("CloneObject.GenerateNames");
    // The source must be named, and it must be either a loaded part or an existing file.
    if (source_.empty() || (find_part_by_name(source_) == kNullTag && !exists_as_file(source_)))
        throw HostError(QX_ERR_file_not_found, "CloneObject.GenerateNames");
    std::vector<std::string> files;
    std::set<std::string> seen;
    // Depth-first and preorder: each file comes before its children, in component order. A file
    // whose normalized name was already seen is skipped, which also stops cycles, and any depth
    // past 32 is dropped.
    std::function<void(const std::string&, int)> visit = [&](const std::string& spec, int depth) {
        if (depth > 32 || !seen.insert(normalized_name(spec)).second) return;
        files.push_back(spec);
        for (const std::string& child : child_files(spec))
            visit(child, depth + 1);
    };
    visit(source_, 0);

    int pdm = 0;
    QX_PDM_is_active(&pdm);
    std::vector<ClonePartItem> items;
    std::set<std::string> taken;
    for (const std::string& file : files) {
        ClonePartItem item;
        item.source_file = file;
        item.source_simple_name = simple_name(file);
        // A set folder_ sends every clone there; otherwise each clone stays beside its source.
        std::string folder = folder_.empty() ? folder_of(file) : folder_;
        // A rule becomes a prefix: rule "X" and source "a" give "X_a".
        std::string base = rule_.empty() ? item.source_simple_name : rule_ + "_" + item.source_simple_name;
        std::string name = base;
        // On a clash, numbered suffixes are tried: "X_a", then "X_a_1", then "X_a_2". A clash is a
        // name already given in this run (compared in lower case), an existing file, or a loaded
        // part.
        for (int n = 1;; ++n) {
            std::string spec = join(folder, name + ".prt");
            bool clash =
                taken.count(lower(name)) != 0 || exists_as_file(spec) || find_part_by_name(spec) != kNullTag;
            if (!clash) break;
            name = base + "_" + std::to_string(n);
        }
        taken.insert(lower(name));
        item.new_name = name;
        item.new_file = join(folder, name + ".prt");
        // A new part number is requested only when PDM is active and the method is 0.
        if (pdm && method_ == 0) {
            char number[QX_NAME_BUFSIZE], revision[QX_NAME_BUFSIZE];
            ThrowIfError(QX_PDM_ask_new_part_number(number, revision), "CloneObject.GenerateNames");
            item.part_number = number;
            item.item_type = "Item";
        }
        items.push_back(std::move(item));
    }
    // items_ is replaced only after every file has a name. A throw from the PDM call leaves the
    // earlier items in place.
    items_ = std::move(items);
}

void CloneObject::SetNewName(int index, const std::string& name) {
    JournalCheck("CloneObject.SetNewName");
    // The index must fall within the items from the last GenerateNames.
    if (index < 0 || size_t(index) >= items_.size())
        throw HostError(QX_ERR_bad_index, "CloneObject.SetNewName");
    if (name.empty()) throw HostError(QX_ERR_bad_argument, "CloneObject.SetNewName");
    ClonePartItem& item = items_[size_t(index)];
    item.new_name = name;
    // The current folder is kept and only the file name changes. Unlike GenerateNames, no clash
    // check is made.
    item.new_file = join(folder_of(item.new_file), name + ".prt");
}

// ---- concept positions ------------------------------------------------------------------------------

ConceptPositionBuilder* ConceptPositionCollection::CreateBuilder(tag_t part) {
    JournalCheck("ConceptPositionCollection.CreateBuilder");
    if (find_part(part) == nullptr)
        throw HostError(QX_ERR_not_a_part, "ConceptPositionCollection.CreateBuilder");
    return new ConceptPositionBuilder(part);
}

ConceptPositionBuilder::~ConceptPositionBuilder() = default;

void ConceptPositionBuilder::SetInformation(const TOOLING_std_part_info_t& info) {
    JournalCheck("ConceptPositionBuilder.SetInformation");
    info_ = info;
    // The record's texts need not end in a zero: they are ended at their last byte.
    for (int i = 0; i < TOOLING_STD_PART_INFO_PAIRS; ++i) {
        info_.names[i][QX_NAME_BUFSIZE - 1] = '\0';
        info_.values[i][QX_FSPEC_BUFSIZE - 1] = '\0';
    }
    info_.symbol_name[QX_NAME_BUFSIZE - 1] = '\0';
    // Each of the three null-terminated lists is copied in full. A null list becomes an empty one.
    lists_.assign(3, {});
    // The lists are read from the caller's record, because info_'s pointers still alias it at this
    // point.
    char** const sources[3] = {info.dimension_list, info.option_list, info.clone_names};
    for (int k = 0; k < 3; ++k)
        for (char** p = sources[k]; p != nullptr && *p != nullptr; ++p)
            lists_[size_t(k)].emplace_back(*p);
    // Pointers are taken only after all strings are stored, since adding strings could move them.
    // A trailing nullptr keeps each list null-terminated.
    list_ptrs_.assign(3, {});
    for (int k = 0; k < 3; ++k) {
        for (std::string& s : lists_[size_t(k)])
            list_ptrs_[size_t(k)].push_back(s.data());
        list_ptrs_[size_t(k)].push_back(nullptr);
    }
    info_.dimension_list = list_ptrs_[0].data();
    info_.option_list = list_ptrs_[1].data();
    info_.clone_names = list_ptrs_[2].data();
    // Commit refuses to run until this has been set.
    has_info_ = true;
}

void ConceptPositionBuilder::SetPosition(const double origin[3], const double matrix[9]) {
    JournalCheck("ConceptPositionBuilder.SetPosition");
    if (origin == nullptr || matrix == nullptr)
        throw HostError(QX_ERR_bad_argument, "ConceptPositionBuilder.SetPosition");
    // Exactly 3 origin and 9 matrix values are copied.
    std::copy(origin, origin + 3, origin_.begin());
    std::copy(matrix, matrix + 9, matrix_.begin());
}

tag_t ConceptPositionBuilder::Commit() {
    JournalCheck("ConceptPositionBuilder.Commit");
    const char* source = "ConceptPositionBuilder.Commit";
    if (!has_info_) throw HostError(QX_ERR_bad_argument, source);
    if (find_part(part_) == nullptr) throw HostError(QX_ERR_not_a_part, source);
    Tag work = part_store().work_part;
    // The point is created while part_ is the work part. The earlier work part is restored before
    // the result is checked, so a failure still restores it, provided that part still exists.
    if (work != part_) ThrowIfError(ASSY_set_work_part(part_), source);
    tag_t point = NULL_TAG;
    int rc = QX_CURVE_create_point(origin_.data(), &point);
    if (work != part_ && find_part(work) != nullptr) ASSY_set_work_part(work);
    ThrowIfError(rc, source);
    tag_t symbol = NULL_TAG;
    ThrowIfError(TOOLING_CD_insert_symbol(point, matrix_.data(), info_.symbol_name, &symbol), source);
    // Expressions are updated only when a symbol was actually inserted.
    if (symbol != NULL_TAG) ThrowIfError(TOOLING_CD_update_symbol_expressions(symbol, &info_), source);
    int pdm = 0;
    QX_PDM_is_active(&pdm);
    ThrowIfError(TOOLING_CD_assign_info_attributes(point, &info_, pdm), source);
    // Each commit adds a new point. The point is returned and the symbol is remembered.
    placed_.push_back(point);
    last_symbol_ = symbol;
    return point;
}

// ---- update -----------------------------------------------------------------------------------------

void UpdateManager::AddToDeleteList(tag_t object) {
    JournalCheck("Update.AddToDeleteList");
    // Only live objects are accepted. Duplicates are not filtered.
    if (alive_object(object) == nullptr) throw HostError(QX_ERR_invalid_tag, "Update.AddToDeleteList");
    delete_list().push_back(object);
}

size_t UpdateManager::DeleteListSize() const {
    return delete_list().size();
}

void UpdateManager::ClearDeleteList() {
    delete_list().clear();
}

void UpdateManager::AddToDeleteList(const std::vector<tag_t>& objects) {
    // This stops at the first invalid tag; any objects added before it stay on the list.
    for (tag_t object : objects)
        AddToDeleteList(object);
}

int UpdateManager::DoUpdate(int undo_mark) {
    std::vector<tag_t> list;
    // Swapping empties the shared list up front, so it is empty afterwards whether or not the
    // update succeeds.
    list.swap(delete_list());
    int rc = injected_failure("Update.DoUpdate");
    for (size_t i = 0; rc == 0 && i < list.size(); ++i) {
        if (alive_object(list[i]) == nullptr) continue; // gone with an earlier one
        // Each object is deleted as a constraint if it is one. Anything else is logged for the
        // update to delete. The loop stops at the first error.
        rc = QX_POSN_delete_constraint(list[i]);
        if (rc == QX_POSN_ERR_NOT_A_CONSTRAINT) rc = UPDATE_log_object_to_delete(list[i]);
    }
    if (rc == 0) rc = UPDATE_do_update();
    if (rc != 0) {
        // On failure with a nonzero mark, the session is undone to that mark before the error is
        // thrown.
        if (undo_mark != 0) UNDO_TQ_undo_to_mark(undo_mark, nullptr);
        throw HostError(rc, "Update.DoUpdate");
    }
    int deleted = 0;
    // The count covers list entries that are no longer alive, including any that were already
    // gone. A duplicated entry counts once per occurrence.
    for (tag_t t : list)
        if (alive_object(t) == nullptr) ++deleted;
    return deleted;
}

// ---- component constraints -----------------------------------------------------------------------------

std::vector<tag_t> ComponentConstraints::RecallConstraints(tag_t component) {
    JournalCheck("Component.RecallConstraints");
    // Only a part occurrence is accepted.
    if (!QX_ASSEM_is_part_occurrence(component))
        throw HostError(QX_ERR_not_occurrence, "Component.RecallConstraints");
    int n = 0;
    tag_t* list = nullptr;
    ThrowIfError(QX_POSN_recall_remembered_constraints(component, &n, &list), "Component.RecallConstraints");
    // The host array is copied into the vector and then freed, so the caller owns only the vector.
    std::vector<tag_t> out(list, list + n);
    QX_free(list);
    return out;
}

std::vector<tag_t> ComponentConstraints::GetConstraints(tag_t component) {
    JournalCheck("Component.GetConstraints");
    int n = 0;
    tag_t* list = nullptr;
    // Unlike RecallConstraints, the tag is not checked here; any error comes from the query
    // itself.
    ThrowIfError(QX_POSN_ask_occ_constraints(component, &n, &list), "Component.GetConstraints");
    std::vector<tag_t> out(list, list + n);
    QX_free(list);
    return out;
}

} // namespace qx
