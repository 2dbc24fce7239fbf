// Reference sets, the component walk, objects by name, body boxes, attributes, install and clone.
#include "ortzshare/assembly.h"

#include "ortzshare/custdef.h"
#include "ortzshare/project.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/files.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/path.h"
#include "qx/refsets.h"
#include "qx/session.h"
#include "qx/tooling.h"
#include "qx/ui.h"
#include "qx/whole_files.h"
#include "util/bounded.h"
#include "util/scratch_folder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <strings.h>
#include <system_error>
#include <vector>

namespace {

tag_t part_of(tag_t part_or_component) {
    if (part_or_component != NULL_TAG && QX_ASSEM_is_occurrence(part_or_component))
        return QX_ASSEM_ask_prototype_of_occ(part_or_component);
    int type = 0, subtype = 0;
    if (QX_OBJ_ask_type_and_subtype(part_or_component, &type, &subtype) == 0 && type == QX_instance_type)
        return QX_ASSEM_ask_child_of_instance(part_or_component);
    return part_or_component;
}

tag_t find_refset(tag_t part, const char* name) {
    if (part == NULL_TAG || name == nullptr) return NULL_TAG;
    tag_t refset = NULL_TAG;
    if (QX_OBJ_cycle_by_name_and_type(part, name, QX_reference_set_type, &refset) != 0) return NULL_TAG;
    return refset;
}

std::vector<tag_t> members(tag_t refset) {
    std::vector<tag_t> out;
    int n = 0;
    tag_t* list = nullptr;
    if (refset == NULL_TAG || QX_ASSEM_ask_ref_set_members(refset, &n, &list) != 0) return out;
    out.assign(list, list + n);
    QX_free(list);
    return out;
}

tag_t* host_array(const std::vector<tag_t>& tags) {
    if (tags.empty()) return nullptr;
    int error = 0;
    auto* out = static_cast<tag_t*>(QX_allocate_memory(unsigned(sizeof(tag_t) * tags.size()), &error));
    if (out) std::copy(tags.begin(), tags.end(), out);
    return out;
}

std::vector<tag_t> bodies_of(const std::vector<tag_t>& objects) {
    std::vector<tag_t> out;
    for (tag_t t : objects) {
        int type = 0, subtype = 0;
        if (QX_OBJ_ask_type_and_subtype(t, &type, &subtype) == 0 && type == QX_MODL_BODY_TYPE && subtype == 0)
            out.push_back(t);
    }
    return out;
}

// ---- part files ----

bool is_file(const std::string& spec) {
    int kind = 0;
    return !spec.empty() && QX_FILE_ask_exists(spec.c_str(), &kind) == 0 && kind == 1;
}

void split(const std::string& spec, std::string& folder, std::string& name) {
    char f[QX_FILE_SPEC_BUFSIZE] = "", n[QX_FILE_SPEC_BUFSIZE] = "";
    QX_FILE_split_spec(spec.c_str(), QX_FILE_TYPE_OTHER, f, n);
    folder = f;
    name = n;
}

std::string join(const std::string& folder, const std::string& name) {
    char spec[QX_FILE_SPEC_BUFSIZE] = "";
    if (QX_FILE_join_spec(folder.c_str(), name.c_str(), QX_FILE_TYPE_OTHER, spec) != 0) return "";
    return spec;
}

// A name that stays a file in the folder it is joined to: no separator, no drive, not "." or "..",
// nothing a file name may not hold.
bool plain_file_name(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find_first_of("\\/:") != std::string::npos)
        return false;
    char checked[QX_FILE_SPEC_BUFSIZE] = "";
    return uc4574(name.c_str(), QX_FILE_TYPE_OTHER, checked) == 0;
}

std::string stem_of(const std::string& name) {
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The child file names of a part file, resolved beside the parent (or as given when they name an
// existing file themselves).
std::vector<std::string> children_of(const std::string& spec) {
    std::vector<std::string> out;
    int n = 0;
    char** names = nullptr;
    if (QX_PART_ask_file_child_names(spec.c_str(), &n, &names) != 0) return out;
    std::string folder, ignored;
    split(spec, folder, ignored);
    for (int i = 0; i < n; ++i) {
        std::string child = names[i];
        std::string child_folder, child_name;
        split(child, child_folder, child_name);
        if (child_name.find('.') == std::string::npos) child_name += ".prt";
        std::string beside = join(folder, child_name);
        if (is_file(beside))
            out.push_back(beside);
        else if (!child_folder.empty() && is_file(child))
            out.push_back(child);
    }
    QX_free_string_array(n, names);
    return out;
}

bool same_file(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

bool contains(const std::vector<std::string>& list, const std::string& spec) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& s) { return same_file(s, spec); });
}

// The top and every file below it, each once, depth first.
void collect(const std::string& spec, std::vector<std::string>& out) {
    if (contains(out, spec)) return;
    out.push_back(spec);
    for (const std::string& child : children_of(spec))
        collect(child, out);
}

void remove_copies(const std::vector<std::string>& copies) {
    for (const std::string& copy : copies)
        QX_FILE_delete(copy.c_str(), QX_FILE_TYPE_OTHER);
}

struct WalkData {
    zb_assem_visit_f visit;
    void* data;
};

int walk_visit(tag_t occurrence, int /*depth*/, void* data) {
    auto* w = static_cast<WalkData*>(data);
    return w->visit(occurrence, w->data);
}

std::string apply_name_rule(const std::string& rule, const std::string& base);

// A part number the manager holds already (any revision).
bool item_taken(const std::string& number) {
    int exists = 0;
    return QX_PDM_ask_part_exists(number.c_str(), "", &exists) != 0 || exists != 0;
}

// The first part number of the stem the manager does not hold: the stem itself, else
// "<stem>_<n>" with the smallest n from 1 on. "" when none is found.
std::string free_item(const std::string& stem) {
    if (stem.empty()) return "";
    for (int n = 0; n < 100000; ++n) {
        std::string candidate = n == 0 ? stem : stem + "_" + std::to_string(n);
        if (!item_taken(candidate)) return candidate;
    }
    return "";
}

// Under the product-data manager the installed parts are items of the manager: the assembly's
// other part files come in first, then the top as the item the method names. Every installed part
// is a new item, never an item the manager holds already (an item is a part of some project, and
// the update from the data sheet that follows the install would rewrite it): the top gets the first
// free number of its proposal or clone name (a typed name that is taken is refused), and a
// component whose number is taken comes in under a free number, its parents naming it so. 0 with
// the encoded name of the top in `installed`, or -1.
int install_into_manager(int method, const char* file, int rename_dialog, char* installed) {
    char number[QX_NAME_BUFSIZE] = "", revision[QX_NAME_BUFSIZE] = "";
    int decoded = 0, exists = 0;
    QX_PDM_decode_part_filename(file, number, revision, &decoded);
    std::string source_number;
    if (decoded) {
        if (QX_PDM_ask_item_file_exists(number, revision, &exists) != 0 || !exists) return -1;
        source_number = number;
    } else {
        if (!is_file(file)) return -1;
        std::string folder, name;
        split(file, folder, name);
        source_number = stem_of(name);
    }
    char project_name[QX_FSPEC_BUFSIZE] = "";
    zb_ask_project_path(nullptr, project_name);
    std::string target;
    if (method == ORTZSHARE_INSTALL_RENAME) {
        std::string proposal =
            project_name[0] ? std::string(project_name) + "_" + source_number : source_number;
        if (rename_dialog) {
            char text[QX_FSPEC_BUFSIZE] = "";
            ortzshare::copy_bounded(text, sizeof text, proposal);
            int response = 0;
            if (QX_UI_ask_text("Part Name", "Part Name", text, int(sizeof text), &response) != 0 ||
                response != QX_UI_OK || text[0] == '\0')
                return -1;
            target = text;
            if (item_taken(target)) return -1;
        } else {
            target = free_item(proposal);
        }
    } else if (decoded) {
        // A clone of an item is a new item of the manager's numbering.
        char fresh[QX_NAME_BUFSIZE] = "", first[QX_NAME_BUFSIZE] = "";
        if (QX_PDM_ask_new_part_number(fresh, first) != 0) return -1;
        target = fresh;
    } else {
        kq_clone_para para;
        zb_clone_init_para(&para);
        target = free_item(apply_name_rule(para.name_rule, source_number));
        zb_clone_free_para(&para);
    }
    if (target.empty()) return -1;

    std::string source = file;
    if (!decoded) {
        std::vector<std::string> files;
        collect(file, files);
        // Each component's number: its file's simple name when the manager does not hold it yet,
        // else a free one.
        std::vector<std::pair<std::string, std::string>> renamed; // child file name, its new file name
        std::vector<std::string> numbers(files.size());
        for (std::size_t i = 1; i < files.size(); ++i) {
            std::string folder, name;
            split(files[i], folder, name);
            numbers[i] = free_item(stem_of(name));
            if (numbers[i].empty()) return -1;
            if (numbers[i] != stem_of(name)) renamed.emplace_back(name, numbers[i] + ".prt");
        }
        // The files whose components got other numbers come in from copies that name them so.
        ortzshare::ScratchFolder scratch("install");
        std::vector<std::string> sources = files;
        if (!renamed.empty()) {
            if (scratch.path().empty()) return -1;
            std::vector<const char*> from_specs, to_specs;
            for (std::size_t i = 0; i < files.size(); ++i) {
                sources[i] = join(scratch.path(), std::to_string(i) + ".prt");
                if (sources[i].empty()) return -1;
                from_specs.push_back(files[i].c_str());
                to_specs.push_back(sources[i].c_str());
            }
            // The copies name each other as their sources did.
            if (QX_PART_copy_files_as_new_parts(int(files.size()), from_specs.data(), to_specs.data(),
                                                QX_FILE_COPY_KEEP, nullptr) != 0)
                return -1;
            for (const std::string& copy : sources)
                for (const auto& [old_name, new_name] : renamed)
                    if (QX_PART_rename_file_child(copy.c_str(), old_name.c_str(), new_name.c_str()) != 0)
                        return -1;
        }
        for (std::size_t i = files.size(); i-- > 1;) {
            char ignored[QX_FSPEC_BUFSIZE] = "";
            if (QX_PDM_import_part(sources[i].c_str(), numbers[i].c_str(), "A", ignored) != 0) return -1;
        }
        char out[QX_FSPEC_BUFSIZE] = "";
        if (QX_PDM_import_part(sources[0].c_str(), target.c_str(), "A", out) != 0) return -1;
        ortzshare::copy_bounded(installed, QX_FSPEC_BUFSIZE, out);
        return 0;
    }
    char out[QX_FSPEC_BUFSIZE] = "";
    if (QX_PDM_import_part(source.c_str(), target.c_str(), "A", out) != 0) return -1;
    ortzshare::copy_bounded(installed, QX_FSPEC_BUFSIZE, out);
    return 0;
}

// What joins the project name and the part name: the first character of the customer default
// "KQ_ProjectNameDelimiter", "_" when it is not set.
std::string delimiter(int application) {
    char text[ORTZSHARE_CD_TEXT_SIZE] = "";
    if (ORTZSHARE_get_customer_default(application, "KQ_ProjectNameDelimiter", 0, ORTZSHARE_CD_TEXT, text) ==
            0 &&
        text[0] != '\0') {
        // A character no file name may hold cannot join two names: the plain delimiter stands in.
        const std::string chosen(1, text[0]);
        if (plain_file_name("a" + chosen + "b")) return chosen;
        const std::string line = "The project name delimiter \"" + chosen +
                                 "\" cannot be part of a file name; \"_\" is used instead.";
        const char* lines[1] = {line.c_str()};
        QX_UI_warning_dialog("Install", 1, lines);
    }
    return "_";
}

// Tells the user why nothing was installed; answers -1.
// The host's words for why a copy failed (a full disk, a folder in the way).
std::string install_reason(int rc) {
    char text[QX_FAIL_MESSAGE_BUFSIZE] = "";
    if (QX_get_fail_message(rc, text) != 0 || text[0] == '\0') return "host code " + std::to_string(rc);
    return text;
}

int refused(const std::string& text) {
    const char* lines[1] = {text.c_str()};
    QX_UI_warning_dialog("Install", 1, lines);
    return -1;
}

// A file that is a part: named ".prt" and read by the host as a part file.
bool is_part_file(const std::string& spec) {
    if (spec.size() < 4 || strcasecmp(spec.c_str() + spec.size() - 4, ".prt") != 0) return false;
    int n = 0;
    char** names = nullptr;
    if (QX_PART_ask_file_child_names(spec.c_str(), &n, &names) != 0) return false;
    QX_free_string_array(n, names);
    return true;
}

// The clone name rule with "<TEMPLATE_NAME>" standing for the template's name.
std::string apply_name_rule(const std::string& rule, const std::string& base) {
    std::string name = rule.empty() ? "<TEMPLATE_NAME>" : rule;
    for (std::size_t at; (at = name.find("<TEMPLATE_NAME>")) != std::string::npos;)
        name.replace(at, std::strlen("<TEMPLATE_NAME>"), base);
    return name;
}

// A part of that file name is loaded from another file than `target` (the host finds parts by
// their file name, so a new file must not share it).
bool loaded_elsewhere(const std::string& name, const std::string& target) {
    tag_t part = NULL_TAG;
    if (PART_ask_part_of_filename(name.c_str(), &part) != 0 || part == NULL_TAG) return false;
    char spec[QX_FSPEC_BUFSIZE] = "";
    return QX_PART_ask_part_name(part, spec) != 0 || !same_file(spec, target);
}

// The project's file `target` is loaded and changed in the session (a placed part's update sized
// it), so it is no longer the library file its content on disk still equals.
bool changed_in_session(const std::string& name, const std::string& target) {
    tag_t part = NULL_TAG;
    if (PART_ask_part_of_filename(name.c_str(), &part) != 0 || part == NULL_TAG) return false;
    char spec[QX_FSPEC_BUFSIZE] = "";
    int modified = 0;
    return QX_PART_ask_part_name(part, spec) == 0 && same_file(spec, target) &&
           QX_PART_is_modified(part, &modified) == 0 && modified != 0;
}

// No file of that stem in the folder and no loaded part of that file name.
bool name_is_free(const std::string& folder, const std::string& stem) {
    std::string target = join(folder, stem + ".prt");
    tag_t part = NULL_TAG;
    return !target.empty() && !is_file(target) &&
           (PART_ask_part_of_filename((stem + ".prt").c_str(), &part) != 0 || part == NULL_TAG);
}

// The path a file of that name in the folder would have, as the user reads it (also when it is
// too long to be one).
std::string path_in(const std::string& folder, const std::string& name) {
    const char separator = folder.find('\\') != std::string::npos ? '\\' : '/';
    return folder.empty() || folder.back() == separator ? folder + name : folder + separator + name;
}

// The first free part file name of the stem: the stem itself, else "<stem>_<n>" with the smallest
// n from 1 on. "" when none is found, at once when the names grow past what a path may hold.
std::string free_name(const std::string& folder, const std::string& stem) {
    if (stem.empty()) return "";
    for (int n = 0; n < 100000; ++n) {
        std::string candidate = n == 0 ? stem : stem + "_" + std::to_string(n);
        if (join(folder, candidate + ".prt").empty()) return "";
        if (name_is_free(folder, candidate)) return candidate + ".prt";
    }
    return "";
}

// The refusal of an install whose part file would not fit in a path.
int refuse_too_long(const std::string& folder, const std::string& name) {
    return refused("Cannot write " + path_in(folder, name) + ": " +
                   install_reason(QX_ERR_FILE_SPEC_TOO_LONG) + "; nothing was installed.");
}

// The two files hold the same bytes.
bool same_content(const std::string& a, const std::string& b) {
    int same = 0;
    if (is_part_file(a) && is_part_file(b))
        return QX_PART_ask_files_same_content(a.c_str(), b.c_str(), &same) == 0 && same != 0;
    std::ifstream fa(qx::Path::From(a).ToNative(), std::ios::binary),
        fb(qx::Path::From(b).ToNative(), std::ios::binary);
    if (!fa || !fb) return false;
    std::istreambuf_iterator<char> end;
    return std::equal(std::istreambuf_iterator<char>(fa), end, std::istreambuf_iterator<char>(fb), end);
}

} // namespace

// ---- reference sets ----

extern "C" int ORTZSHARE_ask_current_refset(tag_t component, char* name) {
    if (!name) return -1;
    name[0] = '\0';
    char n[QX_NAME_BUFSIZE] = "";
    if (int rc = QX_ASSEM_ask_ref_set_name(component, n)) return rc;
    ortzshare::copy_bounded(name, QX_NAME_BUFSIZE, n);
    return 0;
}

extern "C" int ORTZSHARE_assem_replace_refset(int /*application*/, tag_t component, const char* refset_name) {
    return QX_ASSEM_replace_refset(1, &component, refset_name ? refset_name : "");
}

extern "C" int ORTZSHARE_ask_objects_in_refset(tag_t part_or_component, const char* refset_name, int* n,
                                               tag_t** objects) {
    if (n) *n = 0;
    if (objects) *objects = nullptr;
    if (!n || !objects) return -1;
    tag_t refset = find_refset(part_of(part_or_component), refset_name);
    if (refset == NULL_TAG) return -1;
    std::vector<tag_t> list = members(refset);
    *n = int(list.size());
    *objects = host_array(list);
    return 0;
}

extern "C" int ORTZSHARE_ask_true_false_bodies(tag_t part_or_component, int* n_true, tag_t** true_bodies,
                                               int* n_false, tag_t** false_bodies) {
    if (n_true) *n_true = 0;
    if (true_bodies) *true_bodies = nullptr;
    if (n_false) *n_false = 0;
    if (false_bodies) *false_bodies = nullptr;
    tag_t part = part_of(part_or_component);
    if (part == NULL_TAG) return -1;
    std::vector<tag_t> t = bodies_of(members(find_refset(part, "TRUE")));
    std::vector<tag_t> f = bodies_of(members(find_refset(part, "FALSE")));
    if (n_true) *n_true = int(t.size());
    if (true_bodies) *true_bodies = host_array(t);
    if (n_false) *n_false = int(f.size());
    if (false_bodies) *false_bodies = host_array(f);
    return 0;
}

extern "C" int ORTZSHARE_is_object_in_refset(tag_t object, const char* refset_name) {
    if (object == NULL_TAG || !refset_name) return 0;
    tag_t prototype = QX_ASSEM_is_occurrence(object) ? QX_ASSEM_ask_prototype_of_occ(object) : object;
    tag_t part = NULL_TAG;
    if (prototype == NULL_TAG || QX_OBJ_ask_owning_part(prototype, &part) != 0 || part == NULL_TAG) return 0;
    // Names may repeat in a part: any set of that name counts.
    tag_t refset = NULL_TAG;
    while (QX_OBJ_cycle_by_name_and_type(part, refset_name, QX_reference_set_type, &refset) == 0 &&
           refset != NULL_TAG) {
        int member = 0;
        if (QX_ASSEM_is_ref_set_member(refset, prototype, &member) == 0 && member) return 1;
    }
    return 0;
}

// ---- walking and finding ----

extern "C" int zb_assem_recursive(tag_t start, zb_assem_visit_f visit, void* data) {
    if (start == NULL_TAG || !visit) return -1;
    if (!QX_ASSEM_is_occurrence(start)) start = QX_ASSEM_ask_root_part_occ(start);
    if (start == NULL_TAG) return -1;
    WalkData w{visit, data};
    return QX_ASSEM_walk_occurrences(start, walk_visit, &w);
}

extern "C" int ORTZSHARE_cycle_object_by_name(const char* name, tag_t* object) {
    if (!name || !object) return -1;
    return QX_OBJ_cycle_by_name(name, object);
}

extern "C" int zb_ask_bounding_box(tag_t body, double box[6]) {
    if (!box) return -1;
    return QX_MODL_ask_bounding_box(body, box);
}

extern "C" int zb_attr_assign(tag_t object, const char* title, const char* text) {
    if (!title || !*title) return -1;
    char value[QX_NAME_BUFSIZE] = "";
    ortzshare::copy_bounded(value, sizeof value, text ? text : "");
    return TOOLING_attr_assign(object, title, value);
}

// ---- bringing parts into the project ----

extern "C" int ORTZSHARE_UI_install_assembly(int application, int method, const char* file,
                                             const char* /*folder*/, const char* /*rule*/, int rename_dialog,
                                             int /*flag*/, char* installed) {
    if (installed) installed[0] = '\0';
    if (file && installed && zb_is_in_vork())
        return install_into_manager(method, file, rename_dialog, installed);
    if (!file || !installed || !is_file(file)) return -1;
    // Only part files are installed as parts: whatever else a library row names stays where it is.
    if (!is_part_file(file))
        return refused(std::string(file) + " is not a part file; nothing was installed.");

    char project_folder[QX_FSPEC_BUFSIZE] = "", project_name[QX_FSPEC_BUFSIZE] = "";
    if (zb_is_in_vork()) {
        if (zb_get_vork_folder(project_folder) != 0) return -1;
        zb_ask_project_path(nullptr, project_name);
    } else if (zb_ask_project_path(project_folder, project_name) != 0) {
        return -1;
    }
    if (project_folder[0] == '\0') return -1;
    // From the choice of free names to the last copy no other session writes into the project
    // folder, so that two sessions installing at once never take one name for two parts (taken
    // after the rename dialog when there is one: nobody waits on a person typing).
    std::optional<qx::FolderWriteLock> writers;
    const auto lock_writers = [&] {
        // Tried first without waiting, which tells nothing: a lock file no session made is then
        // told once, below; only another session's turn is waited for (and told by the host).
        const std::filesystem::path native = qx::Path::From(project_folder).ToNative();
        writers.emplace(native, 0);
        if (writers->status() == QX_ERR_FOLDER_BUSY) {
            writers.reset();
            writers.emplace(native);
        }
        if (writers->status() == 0) return 0;
        return refused(std::string("Cannot write into ") + project_folder + ": " +
                       install_reason(writers->status()) + "; nothing was installed.");
    };
    if (!rename_dialog && lock_writers() != 0) return -1;

    // The installed top is always a new part: a file of its own in the project folder, never the
    // file of a part that is there already.
    std::string source_folder, source_name;
    split(file, source_folder, source_name);
    if (stem_of(source_name).empty()) return -1;
    std::string target_name;
    if (method == ORTZSHARE_INSTALL_RENAME) {
        std::string proposal = project_name[0]
                                   ? std::string(project_name) + delimiter(application) + stem_of(source_name)
                                   : stem_of(source_name);
        if (rename_dialog) {
            char text[QX_FSPEC_BUFSIZE] = "";
            ortzshare::copy_bounded(text, sizeof text, proposal);
            int response = 0;
            if (QX_UI_ask_text("Part Name", "Part Name", text, int(sizeof text), &response) != 0 ||
                response != QX_UI_OK)
                return -1;
            if (!plain_file_name(text))
                return refused(std::string("\"") + text +
                               "\" is not a part name: it may not name a folder, " +
                               "nor hold < > : \" / \\ | ? * or end with a blank or a dot.");
            // A typed name is taken as it stands: one that is taken already is refused.
            target_name = std::string(text) + ".prt";
            if (join(project_folder, target_name).empty())
                return refuse_too_long(project_folder, target_name);
            if (!name_is_free(project_folder, text))
                return refused(std::string("A part named \"") + text + "\" is in the project already.");
        } else {
            target_name = free_name(project_folder, proposal);
            if (target_name.empty() && join(project_folder, proposal + ".prt").empty())
                return refuse_too_long(project_folder, proposal + ".prt");
        }
    } else {
        // A clone is named by the clone rule, made unique in the project folder.
        kq_clone_para para;
        zb_clone_init_para(&para);
        const std::string stem = apply_name_rule(para.name_rule, stem_of(source_name));
        zb_clone_free_para(&para);
        target_name = free_name(project_folder, stem);
        if (target_name.empty() && !stem.empty() && join(project_folder, stem + ".prt").empty())
            return refuse_too_long(project_folder, stem + ".prt");
    }

    // The typed or proposed name names a file in the project folder, nowhere else.
    if (target_name.empty())
        return refused(std::string("No free part name is left in ") + project_folder +
                       "; nothing was installed.");
    if (!plain_file_name(target_name)) return -1;
    if (!writers && lock_writers() != 0) return -1;

    // The assembly's other files first. A file of that name already in the project is used when it
    // is that library file unchanged; otherwise the component gets a free name of its own.
    std::vector<std::string> files;
    collect(file, files);
    std::vector<std::pair<std::string, std::string>> renamed; // child file name, its name in the project
    std::vector<std::string> copies, targets(1);
    for (std::size_t i = 1; i < files.size(); ++i)
        if (!is_part_file(files[i])) return refused(files[i] + " is not a part file; nothing was installed.");
    for (std::size_t i = 1; i < files.size(); ++i) {
        std::string folder, name;
        split(files[i], folder, name);
        std::string target = join(project_folder, name);
        if (target.empty()) return refuse_too_long(project_folder, name);
        std::string used = name;
        for (int n = 1;
             (is_file(target) && (!same_content(files[i], target) || changed_in_session(used, target))) ||
             loaded_elsewhere(used, target);
             ++n) {
            used = stem_of(name) + "_" + std::to_string(n) + ".prt";
            target = join(project_folder, used);
            if (target.empty()) return refuse_too_long(project_folder, used);
            if (n > 100000)
                return refused("No free name is left in " + std::string(project_folder) + " for " + name +
                               "; nothing was installed.");
        }
        if (used != name) renamed.emplace_back(name, used);
        targets.push_back(target);
        if (!is_file(target)) copies.push_back(target); // else that library file, copied before
    }
    std::string top = join(project_folder, target_name);
    if (top.empty()) return refuse_too_long(project_folder, target_name);
    targets[0] = top;
    copies.push_back(top);
    // Every copy a part of its own, the copies naming each other (and the files used again).
    std::vector<const char*> from_specs, to_specs;
    for (std::size_t i = 0; i < files.size(); ++i) {
        from_specs.push_back(files[i].c_str());
        to_specs.push_back(targets[i].c_str());
    }
    int failed = -1;
    if (const int rc = QX_PART_copy_files_as_new_parts(int(files.size()), from_specs.data(), to_specs.data(),
                                                       QX_FILE_COPY_KEEP, &failed))
        return refused("Cannot write " + (failed >= 0 ? targets[std::size_t(failed)] : top) + ": " +
                       install_reason(rc) + "; nothing was installed.");
    // The copies name the renamed components by their new names.
    for (const auto& [old_name, new_name] : renamed)
        for (const std::string& copy : copies)
            if (QX_PART_rename_file_child(copy.c_str(), old_name.c_str(), new_name.c_str()) != 0) {
                remove_copies(copies);
                return -1;
            }
    ortzshare::copy_bounded(installed, QX_FSPEC_BUFSIZE, top);
    return 0;
}

extern "C" int zb_clone_init_para(kq_clone_para* para) {
    if (!para) return -1;
    std::memset(para, 0, sizeof *para);
    ortzshare::copy_bounded(para->name_rule, sizeof para->name_rule, "<TEMPLATE_NAME>");
    return 0;
}

extern "C" int zb_clone_free_para(kq_clone_para* para) {
    if (!para) return -1;
    std::memset(para, 0, sizeof *para);
    return 0;
}

extern "C" int zb_clone_assembly1(kq_clone_para* para, char* new_top) {
    if (new_top) new_top[0] = '\0';
    if (!para || !new_top || para->target_folder[0] == '\0') return -1;
    tag_t display = QX_PART_ask_display_part();
    char spec[QX_FSPEC_BUFSIZE] = "";
    if (display == NULL_TAG || QX_PART_ask_part_name(display, spec) != 0 || !is_file(spec)) return -1;

    std::vector<std::string> files;
    collect(spec, files);
    std::string folder, name;
    split(spec, folder, name);
    std::string base = para->template_name[0] ? para->template_name : stem_of(name);
    std::string top_name = para->name_rule[0] ? para->name_rule : "<TEMPLATE_NAME>";
    for (std::size_t at; (at = top_name.find("<TEMPLATE_NAME>")) != std::string::npos;)
        top_name.replace(at, std::strlen("<TEMPLATE_NAME>"), base);

    if (!plain_file_name(top_name + ".prt")) return -1;

    // Every target is checked before anything is copied: a clone never stops half way over
    // files that were there.
    std::vector<std::pair<std::string, std::string>> copies;
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::string f, n;
        split(files[i], f, n);
        std::string target = join(para->target_folder, i == 0 ? top_name + ".prt" : n);
        if (target.empty()) return -1;
        if (same_file(target, files[i])) continue;
        if (!para->overwrite && is_file(target)) return -1;
        copies.emplace_back(files[i], target);
    }
    // The clone's files are parts of their own that name each other.
    std::vector<const char*> from_specs, to_specs;
    for (const auto& [from, to] : copies) {
        from_specs.push_back(from.c_str());
        to_specs.push_back(to.c_str());
    }
    if (QX_PART_copy_files_as_new_parts(int(copies.size()), from_specs.data(), to_specs.data(),
                                        para->overwrite != 0 ? QX_FILE_COPY_REPLACE : QX_FILE_COPY_KEEP,
                                        nullptr) != 0)
        return -1;
    ortzshare::copy_bounded(new_top, QX_NAME_BUFSIZE, top_name);
    return 0;
}

extern "C" int zb_clone_ask_assem_child(const char* part_file, int mode, char*** files) {
    if (!part_file || !files || mode < 1 || mode > 3 || !is_file(part_file)) return -1;
    std::vector<std::string> list;
    if (mode == 1) {
        for (const std::string& child : children_of(part_file))
            if (!contains(list, child)) list.push_back(child);
    } else {
        collect(part_file, list);
        if (mode == 2) {
            list.erase(list.begin());
        } else {
            std::string top_folder, ignored;
            split(part_file, top_folder, ignored);
            std::vector<std::string> own;
            for (const std::string& f : list) {
                std::string folder, name;
                split(f, folder, name);
                if (same_file(folder, top_folder)) own.push_back(f);
            }
            list = own;
        }
    }
    for (const std::string& f : list)
        zb_add_str_list(files, f.c_str());
    return int(list.size());
}
