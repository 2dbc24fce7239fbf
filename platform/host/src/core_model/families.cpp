// Part families of template parts, establishing their members, and the component name the host
// gives a new component.
#include "qx/families.h"

#include "core_model/core.h"
#include "model/faults.h"
#include "model/hooks.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/session.h"

#include <nlohmann/json.hpp>

namespace qx {
namespace {

// Keeps part families in a session store keyed by family object tag. Each family records its
// template part, attribute columns, the column that names a member, a table of member rows and an
// optional save folder. Families are created and filled through the exported calls, written to and
// read back from the template's part file as its "families" section, and dropped when their object
// is deleted. Establishing a member copies the template to the member's file name, opens it,
// applies the row as expression or attribute values, removes the families from the copy and saves
// it, keeping any error for a later report call.
struct FamilyRecord {
    // The part file the family belongs to; saving and the template queries select families by
    // this.
    Tag template_part = kNullTag;
    std::string name;
    // Attribute titles, one per column; rows added or loaded always have exactly this many values.
    std::vector<std::string> columns;
    // Index into columns of the value that names a member; create and load both keep it within
    // range.
    int name_column = 0;
    // Member rows in insertion order; a member's index is its position here.
    std::vector<std::vector<std::string>> members;
    // Folder for member files; empty means the folder of the template's file.
    std::string save_dir;
};

struct FamilyStore {
    std::map<Tag, FamilyRecord> families; // by family tag, in creation order of the tags
    // Code and text of the latest fail() while establishing a member, kept until
    // QX_FAM_report_errors clears them.
    int last_error = 0;
    std::string last_error_text;
};
FamilyStore& families() {
    return state<FamilyStore>();
}

FamilyRecord* find_family(Tag tag) {
    auto it = families().families.find(tag);
    // A family counts only while its object is alive, even if its record is still in the map.
    return it == families().families.end() || alive_object(tag) == nullptr ? nullptr : &it->second;
}

void families_on_delete(Tag tag) {
    families().families.erase(tag);
}

void families_section_save(Tag part, nlohmann::json& out) {
    nlohmann::json list = nlohmann::json::array();
    for (auto& [tag, f] : families().families) {
        // Only this part's families that have a file id are written, and the section is left
        // untouched when none qualify.
        if (f.template_part != part || file_id_of(tag) == 0) continue;
        list.push_back({{"id", file_id_of(tag)},
                        {"name", f.name},
                        {"columns", f.columns},
                        {"name_column", f.name_column},
                        {"members", f.members},
                        {"save_dir", f.save_dir}});
    }
    if (!list.empty()) out = list;
}

int families_section_load(Tag part, const nlohmann::json& in) {
    if (in.is_null()) return 0;
    for (const auto& e : in) {
        Tag tag = tag_of_file_id(file_u32(e.at("id")));
        const ObjectHeader* h = alive_object(tag);
        // Each entry's id must map to a live object of family type, or the whole load fails;
        // entries stored before the failing one remain.
        if (h == nullptr || h->type != QX_family_type) return QX_ERR_bad_part_file;
        FamilyRecord f;
        f.template_part = part;
        f.name = e.at("name").get<std::string>();
        f.columns = e.at("columns").get<std::vector<std::string>>();
        f.name_column = e.at("name_column").get<int>();
        f.members = e.at("members").get<std::vector<std::vector<std::string>>>();
        // save_dir is optional in the file and defaults to empty; the other keys are required, and
        // at() throws when one is absent.
        f.save_dir = e.value("save_dir", std::string());
        // A name column out of range, or a row whose width differs from the column count, rejects
        // the file.
        if (f.name_column < 0 || size_t(f.name_column) >= f.columns.size()) return QX_ERR_bad_part_file;
        for (const auto& row : f.members)
            if (row.size() != f.columns.size()) return QX_ERR_bad_part_file;
        families().families[tag] = std::move(f);
    }
    return 0;
}

Registrar families_registrar([] {
    register_delete_hook(&families_on_delete);
    register_part_file_section({"families", 45, &families_section_save, &families_section_load});
    register_fail_message(QX_FAM_ERR_not_template, "The part is not a part family template");
    register_fail_message(QX_FAM_ERR_no_member, "Part family member not found");
    register_fail_message(QX_FAM_ERR_bad_value, "A part family value cannot be applied to the member");
});

std::string folder_of(const std::string& spec) {
    // Cuts at the last slash or backslash: "C:\parts\a.prt" gives "C:\parts", and a bare name
    // gives an empty folder.
    size_t cut = spec.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : spec.substr(0, cut);
}

// Records the code and text for QX_FAM_report_errors, and passes the code back so callers can
// return fail(...) directly.
int fail(int code, const std::string& text) {
    families().last_error = code;
    families().last_error_text = text;
    return code;
}

// Writes the template as the member's file under a part identity of its own.
int write_member_file(Tag template_part, const std::string& member_spec) {
    if (int rc = save_part_file(template_part, member_spec)) return rc;
    // Source and destination are the same path, so the file just saved is re-identified where it
    // stands.
    return copy_part_file_as_new_part(member_spec, member_spec);
}

// Applies a member row to the loaded member part and takes the families off it.
int apply_member_row(Tag member, const FamilyRecord& f, const std::vector<std::string>& row) {
    for (size_t c = 0; c < f.columns.size(); ++c) {
        tag_t exp = NULL_TAG;
        // A column naming an expression in the member sets that expression's right side to the row
        // value; otherwise the value is stored as a string attribute titled with the column.
        if (QX_EXP_ask_tag_of_name(member, f.columns[c].c_str(), &exp) == 0 && exp != NULL_TAG) {
            if (QX_EXP_edit_right_side(exp, row[c].c_str()) != 0) return QX_FAM_ERR_bad_value;
        } else if (int rc = QX_ATTR_assign_string(member, f.columns[c].c_str(), row[c].c_str())) {
            return rc;
        }
    }
    // These are the families that came over from the template file, now templated on the member;
    // tags are gathered first, so the map is not walked while objects are deleted.
    std::vector<Tag> own;
    for (auto& [tag, rec] : families().families)
        if (rec.template_part == member) own.push_back(tag);
    for (Tag tag : own)
        delete_object(tag);
    // The member is updated after its values change, and an update failure is reported as a bad
    // value.
    if (QX_MODL_update_part(member) != 0) return QX_FAM_ERR_bad_value;
    return 0;
}

} // namespace
} // namespace qx

using namespace qx;

extern "C" int QX_FAM_create_family(tag_t template_part, const char* name, int n_attributes,
                                    const char** attribute_names, int name_attribute, tag_t* family) {
    QX_CHECK_FAIL("QX_FAM_create_family");
    // name_attribute must index one of the n_attributes names, and each name must be non-empty.
    if (family == nullptr || name == nullptr || n_attributes < 1 || attribute_names == nullptr ||
        name_attribute < 0 || name_attribute >= n_attributes)
        return QX_ERR_bad_argument;
    *family = NULL_TAG;
    PartRecord* part = find_part(template_part);
    if (part == nullptr) return QX_ERR_not_a_part;
    FamilyRecord f;
    f.template_part = template_part;
    f.name = name;
    f.name_column = name_attribute;
    for (int i = 0; i < n_attributes; ++i) {
        if (attribute_names[i] == nullptr || *attribute_names[i] == '\0') return QX_ERR_bad_argument;
        f.columns.emplace_back(attribute_names[i]);
    }
    // The family object is created in the template part, and marking that part modified lets the
    // family be saved with it.
    ObjectHeader& h = new_object(QX_family_type, 0, template_part, name);
    families().families[h.tag] = std::move(f);
    note_part_modified(template_part);
    *family = h.tag;
    return 0;
}

extern "C" int QX_FAM_add_member(tag_t family, const char** values) {
    QX_CHECK_FAIL("QX_FAM_add_member");
    FamilyRecord* f = find_family(family);
    if (f == nullptr) return QX_ERR_invalid_tag;
    if (values == nullptr) return QX_ERR_bad_argument;
    std::vector<std::string> row;
    // values is read with one entry per column, and a null entry becomes an empty value.
    for (size_t c = 0; c < f->columns.size(); ++c)
        row.emplace_back(values[c] != nullptr ? values[c] : "");
    const std::string& name = row[size_t(f->name_column)];
    if (name.empty()) return QX_ERR_bad_argument;
    // Member names are unique within a family, so a second row with the same name is refused.
    for (const auto& m : f->members)
        if (m[size_t(f->name_column)] == name) return QX_ERR_refused;
    f->members.push_back(std::move(row));
    note_part_modified(f->template_part);
    return 0;
}

extern "C" int QX_PART_is_family_template(tag_t part, int* is_template) {
    QX_CHECK_FAIL("QX_PART_is_family_template");
    if (is_template == nullptr) return QX_ERR_bad_argument;
    *is_template = 0;
    if (find_part(part) == nullptr) return QX_ERR_not_a_part;
    for (auto& [tag, f] : families().families)
        if (f.template_part == part && alive_object(tag) != nullptr) *is_template = 1;
    return 0;
}

extern "C" int QX_PART_ask_families(tag_t part, int* n, tag_t** list) {
    QX_CHECK_FAIL("QX_PART_ask_families");
    if (n == nullptr || list == nullptr) return QX_ERR_bad_argument;
    *n = 0;
    *list = nullptr;
    if (find_part(part) == nullptr) return QX_ERR_not_a_part;
    std::vector<tag_t> found;
    for (auto& [tag, f] : families().families)
        if (f.template_part == part && alive_object(tag) != nullptr) found.push_back(tag);
    if (found.empty()) return 0;
    *list = static_cast<tag_t*>(host_alloc(found.size() * sizeof(tag_t), QX_MEM_BLOCK));
    for (size_t i = 0; i < found.size(); ++i)
        (*list)[i] = found[i];
    *n = int(found.size());
    return 0;
}

extern "C" int QX_FAM_ask_family_data(tag_t family, QX_FAM_family_data_t* data) {
    QX_CHECK_FAIL("QX_FAM_ask_family_data");
    if (data == nullptr) return QX_ERR_bad_argument;
    *data = QX_FAM_family_data_t{};
    const FamilyRecord* f = find_family(family);
    if (f == nullptr) return QX_ERR_invalid_tag;
    bounded_copy(data->name, sizeof data->name, f->name.c_str());
    std::vector<const char*> names;
    for (const auto& c : f->columns)
        names.push_back(c.c_str());
    // attribute_names is host-allocated, and QX_FAM_free_family_data reads n_attributes to release
    // it.
    data->attribute_names = host_string_array(names.data(), int(names.size()));
    data->n_attributes = int(names.size());
    data->name_attribute = f->name_column;
    data->n_members = int(f->members.size());
    return 0;
}

extern "C" int QX_FAM_free_family_data(QX_FAM_family_data_t* data) {
    if (data == nullptr) return QX_ERR_bad_argument;
    if (data->attribute_names != nullptr) QX_free_string_array(data->n_attributes, data->attribute_names);
    *data = QX_FAM_family_data_t{};
    return 0;
}

extern "C" int QX_FAM_ask_attribute_values(tag_t family, int attribute, int* n, char*** values) {
    QX_CHECK_FAIL("QX_FAM_ask_attribute_values");
    if (n == nullptr || values == nullptr) return QX_ERR_bad_argument;
    *n = 0;
    *values = nullptr;
    const FamilyRecord* f = find_family(family);
    if (f == nullptr) return QX_ERR_invalid_tag;
    if (attribute < 0 || size_t(attribute) >= f->columns.size()) return QX_ERR_bad_index;
    std::vector<const char*> column;
    // Gives the column's value for each member in member order, so n equals the member count.
    for (const auto& row : f->members)
        column.push_back(row[size_t(attribute)].c_str());
    *values = host_string_array(column.data(), int(column.size()));
    *n = int(column.size());
    return 0;
}

extern "C" int QX_PART_ask_member_index(tag_t family, const char* member_name, int* index) {
    QX_CHECK_FAIL("QX_PART_ask_member_index");
    if (member_name == nullptr || index == nullptr) return QX_ERR_bad_argument;
    *index = -1;
    const FamilyRecord* f = find_family(family);
    if (f == nullptr) return QX_ERR_invalid_tag;
    for (size_t i = 0; i < f->members.size(); ++i) {
        // Names are compared exactly, so the match is case-sensitive.
        if (f->members[i][size_t(f->name_column)] == member_name) {
            *index = int(i);
            return 0;
        }
    }
    return QX_FAM_ERR_no_member;
}

extern "C" int QX_PART_set_family_save_dir(tag_t family, const char* folder) {
    QX_CHECK_FAIL("QX_PART_set_family_save_dir");
    FamilyRecord* f = find_family(family);
    if (f == nullptr) return QX_ERR_invalid_tag;
    std::string text = folder != nullptr ? folder : "";
    // A folder too long for the file-spec buffer is refused; a null folder clears the setting.
    if (text.size() >= QX_FSPEC_BUFSIZE) return QX_ERR_bad_argument;
    f->save_dir = text;
    return 0;
}

extern "C" int QX_PART_ask_family_save_dir(tag_t family, char folder[QX_FSPEC_BUFSIZE]) {
    QX_CHECK_FAIL("QX_PART_ask_family_save_dir");
    if (folder == nullptr) return QX_ERR_bad_argument;
    folder[0] = '\0';
    const FamilyRecord* f = find_family(family);
    if (f == nullptr) return QX_ERR_invalid_tag;
    std::string dir = f->save_dir;
    // With no folder set, falls back to the template file's folder: a template at
    // "D:\lib\bolt.prt" gives "D:\lib".
    if (dir.empty())
        if (const PartRecord* p = find_part(f->template_part)) dir = folder_of(p->file_spec);
    bounded_copy(folder, QX_FSPEC_BUFSIZE, dir.c_str());
    return 0;
}

extern "C" int QX_PART_establish_member(tag_t family, int index, char** member_file) {
    QX_CHECK_FAIL("QX_PART_establish_member");
    if (member_file == nullptr) return QX_ERR_bad_argument;
    *member_file = nullptr;
    const FamilyRecord* f = find_family(family);
    if (f == nullptr) return fail(QX_ERR_invalid_tag, "Invalid part family");
    if (find_part(f->template_part) == nullptr)
        return fail(QX_FAM_ERR_not_template, "The template part is not loaded");
    if (index < 0 || size_t(index) >= f->members.size())
        return fail(QX_FAM_ERR_no_member, "No member " + std::to_string(index) + " in family " + f->name);
    const FamilyRecord family_copy = *f; // the member's own load may touch the store
    // The row and name come from the snapshot, so they stay valid whatever opening the member does
    // to the store.
    const std::vector<std::string> row = family_copy.members[size_t(index)];
    const std::string member_name = row[size_t(family_copy.name_column)];
    char folder[QX_FSPEC_BUFSIZE];
    QX_PART_ask_family_save_dir(family, folder);
    std::string dir = folder;
    // Member M6 with folder D:\lib becomes D:\lib\M6.prt, and with no folder just M6.prt.
    std::string spec = dir.empty() ? member_name + ".prt" : dir + "\\" + member_name + ".prt";
    if (spec.size() >= QX_FSPEC_BUFSIZE)
        return fail(QX_ERR_bad_argument, "Member file name too long: " + spec);

    // A loaded part of that name, or an existing file, is taken as is: the row is not applied
    // again and only the path is returned.
    if (find_part_by_name(spec) == kNullTag) {
        std::error_code ec;
        if (!std::filesystem::exists(core_real_path(spec), ec)) {
            // A missing folder is not created; it fails the call.
            if (!dir.empty() && !std::filesystem::is_directory(core_real_path(dir), ec))
                return fail(QX_ERR_file_not_found, "Member folder not found: " + dir);
            if (int rc = write_member_file(family_copy.template_part, spec)) {
                // A partial file is removed on failure, so a later call starts over instead of
                // finding a half-made member.
                std::filesystem::remove(core_real_path(spec), ec);
                return fail(rc, "Cannot write the member file " + spec);
            }
            tag_t member = NULL_TAG;
            QX_PART_load_status_t status;
            // Opened quietly; its load status is freed at once because only the return code is
            // used.
            int rc = QX_PART_open_quiet(spec.c_str(), &member, &status);
            QX_PART_free_load_status(&status);
            if (rc == 0) rc = apply_member_row(member, family_copy, row);
            if (rc == 0) rc = QX_PART_save(member);
            if (rc != 0) {
                // The member is closed only if it was loaded, and then its file is removed.
                if (find_part(member) != nullptr) QX_PART_close(member, 0);
                std::filesystem::remove(core_real_path(spec), ec);
                return fail(rc, "Cannot establish member " + member_name + " of family " + family_copy.name);
            }
        }
    }
    *member_file = host_strdup(spec.c_str());
    return 0;
}

extern "C" int QX_FAM_report_errors(int* code) {
    FamilyStore& s = families();
    // Reports the last error and then clears it, so a second call gives 0; code may be null.
    if (code != nullptr) *code = s.last_error;
    if (s.last_error != 0) QX_LOG_write_error(s.last_error, "part family", s.last_error_text.c_str());
    s.last_error = 0;
    s.last_error_text.clear();
    return 0;
}

extern "C" int QX_ASSEM_ask_default_component_name(const char* part_file, char name[QX_NAME_BUFSIZE]) {
    QX_CHECK_FAIL("QX_ASSEM_ask_default_component_name");
    if (part_file == nullptr || name == nullptr || *part_file == '\0') return QX_ERR_bad_argument;
    char number[QX_NAME_BUFSIZE], revision[QX_NAME_BUFSIZE];
    int decoded = 0;
    // A file name the PDM decoder can parse yields its part number; otherwise the file's simple
    // name is used.
    QX_PDM_decode_part_filename(part_file, number, revision, &decoded);
    bounded_copy(name, QX_NAME_BUFSIZE, decoded ? number : simple_name(part_file).c_str());
    return 0;
}
