// The add loop of standard parts: one copy a pass, placed where the user picks, installed from the
// library (or another instance of the part made first), updated from its data sheet, mated and
// positioned; or the single pass that edits the named part.
#include "std_add_loop.h"

#include "core/host_helpers.h"
#include "core/std_attributes_internal.h"
#include "core/std_data_layer_internal.h"
#include "core/std_names.h"
#include "core/text_copy.h"
#include "core/text_edit.h"
#include "core/text_files.h"
#include "core/tolerances.h"
#include "ortzcomint/baffle_length.h"
#include "ortzcomint/cooling_checks.h"
#include "ortzcomint/die_mating.h"
#include "ortzcomint/smart_position.h"
#include "ortzcomint/std_added_parts.h"
#include "ortzcomint/std_attributes.h"
#include "ortzcomint/std_cascade.h"
#include "ortzcomint/std_change_dimension.h"
#include "ortzcomint/std_data_layer.h"
#include "ortzcomint/std_dialog.h"
#include "ortzcomint/std_dimension_list.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_position.h"
#include "ortzcomint/std_saved_choices.h"
#include "ortzshare/assembly.h"
#include "ortzshare/custdef.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/module.h"
#include "ortzshare/project.h"
#include "ortzshare/sheet.h"
#include "ortzshare/strlist.h"
#include "placement/dialog_hooks.h"
#include "placement/std_added_parts_internal.h"
#include "placement_common.h"
#include "pocket_common.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/csys.h"
#include "qx/environment.h"
#include "qx/expressions.h"
#include "qx/families.h"
#include "qx/files.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/positioning.h"
#include "qx/session.h"
#include "qx/tooling.h"
#include "qx/ui.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// The prompt that every pick of this loop shows; the data-sheet stepper passes its own prompt.
constexpr const char* kPickPrompt = "Pick up a point to add a standard part: ";

// The assembly options of the application while a component is installed.
struct AddLoopAssemblyOptions {
    // Filled by the call below with the options that were in force before the application's
    // install options were set, so that the destructor can put them back.
    QX_ASSEM_options_t previous{};
    // The options are restored only when this set succeeded; if it failed, the destructor leaves
    // the options alone.
    bool set = TOOLING_ASSY_set_kq_assem_options(&previous) == 0;
    ~AddLoopAssemblyOptions() {
        if (set) QX_ASSEM_set_assem_options(&previous);
    }
};

// Reads a dialog item into a 257-byte buffer and returns the text whatever the call's result. A
// caller that must tell an unreadable item from an empty one passes ok; POSITION is read this way.
std::string read_text(int dialog, const char* item, bool* ok = nullptr) {
    char text[257] = "";
    int rc = ORTZSHARE_UI_ask_item_text(dialog, item, text, sizeof text);
    if (ok != nullptr) *ok = rc == 0;
    return text;
}

// The lengths are compared first, so "drawing_part" matches "DRAWING_PART" but "DRAWING_PART2"
// does not. Each byte goes through unsigned char before tolower, which keeps bytes above 127 in
// range.
bool ieq(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The preset is put in the value that the query fills. Only a value of exactly 1 reads as true:
// the preset 0 left in place, or any other number, reads as false.
bool logical_default(const char* key, int preset) {
    int value = preset;
    TOOLING_ask_customer_default(key, QX_DEFAULT_LOGICAL, &value, 0);
    return value == 1;
}

// The application decides which key is read: die, electrode, or else the mold key. Any key value
// other than 2 means clone. With 2, a managed session installing a copy clones and every other
// case renames; for example, key 2, unmanaged, copy gives rename.
int install_method_code(int app, bool managed, int install_type) {
    const char* key = app == ortz::kDieApp         ? "SVX_PART_INSTALLATION_METHOD"
                      : app == ortz::kElectrodeApp ? "KQ_JQ_PART_INSTALLATION_METHOD"
                                                   : "KQ_PartInstallationMethod";
    // 2 stays as the value when the query does not fill it.
    int value = 2;
    TOOLING_ask_customer_default(key, QX_DEFAULT_INTEGER, &value, 0);
    if (value != 2) return ORTZSHARE_INSTALL_CLONE;
    return managed && install_type == KQ_INSTALL_COPY ? ORTZSHARE_INSTALL_CLONE : ORTZSHARE_INSTALL_RENAME;
}

// The attribute's string value, or "" when the object has no attribute of that title. A longer
// value is held to the name buffer.
std::string string_attr(tag_t object, const char* title) {
    char value[QX_NAME_BUFSIZE] = "";
    int found = 0;
    QX_ATTR_ask_string(object, title, value, &found);
    return found ? value : "";
}

// The drawing file a library model names beside itself, read from the file without loading it.
std::string library_drawing_file(const std::string& file) {
    int n = 0;
    QX_ATTR_info_t* list = nullptr;
    // The attributes are read from the file on disk. If they cannot be read, there is no drawing
    // file.
    if (QX_ATTR_read_part_file_attributes(file.c_str(), &n, &list) != 0) return "";
    std::string found;
    char folder[QX_FILE_SPEC_BUFSIZE] = "", ignored[QX_FILE_SPEC_BUFSIZE] = "";
    // Only the model's folder is kept from this split, because the drawing is looked for beside
    // the model.
    QX_FILE_split_spec(file.c_str(), QX_FILE_TYPE_OTHER, folder, ignored);
    for (int i = 0; i < n && found.empty(); ++i) {
        // Only a string attribute titled DRAWING_PART, in any case, counts. The loop condition
        // stops the search at the first one that names an existing file.
        if (!ieq(list[i].title, "DRAWING_PART") || list[i].type != QX_ATTR_string) continue;
        char name[QX_FILE_SPEC_BUFSIZE] = "", path[QX_FILE_SPEC_BUFSIZE] = "";
        // Only the simple name in the attribute's value is used, so any folder written in the
        // value is dropped and the drawing must sit in the model's own folder. The name ".." is
        // refused.
        if (QX_FILE_split_spec(list[i].value, QX_FILE_TYPE_OTHER, ignored, name) != 0) continue;
        if (std::strcmp(name, "..") == 0 || QX_FILE_join_spec(folder, name, QX_FILE_TYPE_OTHER, path) != 0)
            continue;
        int kind = 0;
        QX_FILE_ask_exists(path, &kind);
        // Only kind 1 is taken as an existing file. Any other answer lets the search go on to the
        // next attribute.
        if (kind == 1) found = path;
    }
    // After a successful read, the attribute list is freed whether or not a drawing was found.
    QX_free(list);
    return found;
}

// The rename conflict question with its text and "No" label: 0 go on with clone, -1 end the loop.
int confirm_clone_asking(const char* text, const char* no) {
    // The question shows one line of text and two buttons. The second button's label is the one
    // the caller passes.
    const char* lines[] = {text};
    const char* labels[] = {"Yes ", no};
    int pressed = 0;
    QX_UI_question_dialog("Confirm", QX_UI_MESSAGE_QUESTION, 1, lines, 2, labels, &pressed);
    // Only the first button, "Yes ", continues with clone. The second button, or any other answer,
    // ends the loop.
    return pressed == 1 ? 0 : -1;
}

// The rename conflict under the product-data manager.
int confirm_managed_clone() {
    return confirm_clone_asking("Part number already exists, fail to add standard part with rename method.\n"
                                "Continue adding standard part with clone method?",
                                "##87No");
}

// An item of the product-data manager goes by its part number; a part file by its simple name.
std::string component_name_of(const std::string& file, std::size_t longest) {
    // A name that the manager decodes gives its part number; any other name gives its simple name.
    // Either one is cut by ortz::utf8_head to longest: 30 for another instance, 132 for an
    // installed file.
    char number[QX_NAME_BUFSIZE] = "", revision[QX_NAME_BUFSIZE] = "";
    int decoded = 0;
    QX_PDM_decode_part_filename(file.c_str(), number, revision, &decoded);
    return ortz::utf8_head(decoded ? std::string(number) : ortz::file_stem(file), longest);
}

// The encoded file name of a managed part name ("number" or "number/revision"); an encoded name
// stays as it is. "" when the manager refuses the name.
std::string encoded_name(const std::string& name) {
    char number[QX_NAME_BUFSIZE] = "", revision[QX_NAME_BUFSIZE] = "";
    int decoded = 0;
    QX_PDM_decode_part_filename(name.c_str(), number, revision, &decoded);
    // A name that is already encoded comes back unchanged, so applying this twice gives the same
    // result as once.
    if (decoded) return name;
    char out[257] = "";
    // The empty result tells the callers to give up the pass.
    if (zb_encode_part_file_name(name.c_str(), out) != 0) return "";
    return out;
}

// The base name of a managed install: the text before the first "/" of a name that does not
// start with one, else the simple name; without extension.
std::string managed_base_name(const std::string& file) {
    char number[QX_NAME_BUFSIZE] = "", revision[QX_NAME_BUFSIZE] = "";
    int decoded = 0;
    QX_PDM_decode_part_filename(file.c_str(), number, revision, &decoded);
    // A decoded name gives its part number directly, with no cut at a slash or a dot.
    if (decoded) return number;
    std::size_t slash = file.find('/');
    // For example, an undecoded "PIN-10/A" gives "PIN-10", while "/lib/pin.prt" starts with a
    // slash and gives the simple name from ortz::file_stem.
    std::string base = !file.empty() && file[0] != '/' && slash != std::string::npos ? file.substr(0, slash)
                                                                                     : ortz::file_stem(file);
    std::size_t dot = base.rfind('.');
    // The extension is cut at the last dot, but a dot at position 0 is kept, so ".pin" stays
    // whole.
    if (dot != std::string::npos && dot > 0) base.resize(dot);
    // The base is limited to its first 256 characters.
    return base.substr(0, 256);
}

// The rename conflict: 0 go on with clone, -1 end the loop.
int confirm_clone() {
    return confirm_clone_asking("Part name already exists, fail to add standard part with rename method.\n"
                                "Continue adding standard part with clone method?",
                                "##88No");
}

using ortz::placement::has_attr;
using ortz::placement::occurrence_of_instance;

// A family member's part is not marked here: the family ending marks it.
void write_standard_attribute(tag_t part, bool family) {
    // Every call in this file passes false, so the part is marked each time.
    if (!family) ortz::placement::mark_standard_part(part);
}

// The point pattern adds its copies while the work occurrence shows no reference set; the one it
// showed comes back after.
struct PatternRefset {
    // The work occurrence is read when the object is made, before the install changes anything.
    tag_t work_occurrence = QX_ASSEM_ask_work_occurrence();
    char saved[133] = "";
    bool cleared = false;
    // Nothing is cleared unless the pass uses the point pattern and a work occurrence exists. The
    // destructor does not restore anything, so cleared tells the caller whether it must call
    // restore.
    explicit PatternRefset(bool pattern) : cleared(pattern && work_occurrence != NULL_TAG) {
        if (!cleared) return;
        ORTZSHARE_ask_current_refset(work_occurrence, saved);
        // While the copies go in, the work occurrence is given the empty reference set name.
        QX_ASSEM_replace_refset(1, &work_occurrence, "");
    }
    // This has to be called by hand. Both install paths call it when cleared is set, before they
    // add the pattern's other instances.
    void restore() { QX_ASSEM_replace_refset(1, &work_occurrence, saved); }
};

// Bodies whose kq_trim attribute reads "1", in any case, move to layer 255. before_show calls this
// only for further copies.
void move_trim_bodies(tag_t part) {
    tag_t body = NULL_TAG;
    // The cycle ends on a failing call or when it returns NULL_TAG.
    while (QX_OBJ_cycle_objs_in_part(part, QX_MODL_BODY_TYPE, &body) == 0 && body != NULL_TAG)
        if (ieq(string_attr(body, "kq_trim"), "1")) QX_OBJ_set_layer(body, 255);
}

// Another instance of a placed part keeps that part's sizes: when the dialog shows other sizes
// and no new component is asked for, the status line names every one that differs (the instance
// is added all the same). A size is read from the part's expression of its name, else from the
// expression the data sheet sets to it alone ("PIN_DIA = <D>"), else from the value the part
// stored for it.
void tell_other_sizes(const std::string& part_name, const std::vector<std::string>& names,
                      const std::vector<std::string>& values) {
    tag_t part = NULL_TAG;
    // If no part is found for the file name, nothing is told.
    if (PART_ask_part_of_filename(part_name.c_str(), &part) != 0 || part == NULL_TAG) return;
    sheet_table sheet{};
    kq_ask_sheet_data(&sheet);
    char** exp_names = nullptr;
    char** exp_values = nullptr;
    // The data sheet's expression rows are read only when the sheet has rows. They serve the
    // second lookup below.
    if (sheet.rows != nullptr) sheet_get_keyword_list(&sheet, SHEET_KEY_EXPRESSION, &exp_names, &exp_values);
    auto expression_value = [&](const std::string& name, double& has) {
        tag_t exp = NULL_TAG;
        return QX_EXP_ask_tag_of_name(part, name.c_str(), &exp) == 0 && exp != NULL_TAG &&
               QX_EXP_ask_value(exp, &has) == 0;
    };
    // There are three lookups in order. First, the part's expression of the same name. Second, any
    // part expression whose sheet formula is exactly "<name>" after trimming. Third, the value
    // zb_std_ask_exp_from_udo stored for the name, which must be a number with nothing after it.
    auto part_value = [&](const std::string& name, double& has) {
        if (expression_value(name, has)) return true;
        const std::string token = "<" + name + ">";
        for (int i = 0; exp_names != nullptr && exp_names[i] != nullptr; ++i) {
            const char* formula = exp_values != nullptr ? exp_values[i] : nullptr;
            if (formula != nullptr && ortz::trim(formula) == token &&
                expression_value(ortz::trim(exp_names[i]), has))
                return true;
        }
        char stored[1024] = "";
        if (zb_std_ask_exp_from_udo(part, name.c_str(), stored) < 0) return false;
        char* end = nullptr;
        has = std::strtod(stored, &end);
        // "12.5" counts, but "12.5mm" does not, because end must reach the terminating zero.
        return end != stored && *end == '\0';
    };
    std::string differ;
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
        char* end = nullptr;
        const double chosen = std::strtod(values[i].c_str(), &end);
        // A dialog value that is not a plain number, such as "M8", is skipped.
        if (end == values[i].c_str() || *end != '\0') continue;
        double has = 0;
        // A size is skipped when the part's value cannot be found. Two sizes agree when they lie
        // within ortz::tol::kRelative times the larger of 1 and the part's value, so small sizes
        // get an absolute tolerance and large ones a relative one.
        if (!part_value(names[i], has) ||
            std::fabs(has - chosen) <= ortz::tol::kRelative * std::max(1.0, std::fabs(has)))
            continue;
        char text[200];
        // Each difference reads "NAME has, not chosen", for example "PIN_DIA 10, not 12", and
        // entries are joined by "; ". The name is cut to 60 characters so that the text fits the
        // 200-byte buffer.
        std::snprintf(text, sizeof text, "%s%.60s %g, not %g", differ.empty() ? "" : "; ", names[i].c_str(),
                      has, chosen);
        differ += text;
    }
    // Both lists are freed before the early return, whether or not any size differs.
    zb_free_str_list(&exp_names);
    zb_free_str_list(&exp_values);
    if (differ.empty()) return;
    std::string told = part_name + " is added as another instance with its own sizes (" + differ +
                       "); switch on New Component to place the sizes chosen";
    // The difference is only shown on the status line; the instance is still added.
    QX_UI_set_status(told.c_str());
}

} // namespace

namespace ortz::placement {

void PassUndo::set() {
    // The mark is invisible, so the undo list shows no entry of its own. marked records whether
    // there is a mark to undo to or delete.
    marked = UNDO_TQ_set_mark(QX_UNDO_invisible, "Standard part", &mark) == 0;
}

void PassUndo::keep() {
    // Deleting the mark keeps every change made since it. marked is cleared, so a second call does
    // nothing.
    if (marked) UNDO_TQ_delete_mark(mark, nullptr);
    marked = false;
}

bool PassUndo::take_back() {
    bool undone = false;
    // The undo runs only when a mark exists and ortz::standard_auto_undo() allows it. In either
    // case keep releases the mark, and the caller learns whether anything was undone.
    if (marked && ortz::standard_auto_undo()) undone = UNDO_TQ_undo_to_mark(mark, nullptr) == 0;
    keep();
    return undone;
}

PocketsHeldOff::PocketsHeldOff(const std::string& file) : file_(file) {
    // Flag 0 suppresses the named file's pockets, so sizes can change without the pockets
    // following each step.
    kq_supp_pocket(file_.c_str(), 0);
}

void PocketsHeldOff::on() {
    // Only the first call after a hold switches the pockets back on with flag 1; later calls do
    // nothing.
    if (!held_) return;
    held_ = false;
    kq_supp_pocket(file_.c_str(), 1);
}

// parent starts as the work part at construction, and app and managed are read once for the whole
// loop. method_code starts as rename, but add_copy works it out again on every pass.
AddLoop::AddLoop(int d, kq_std_client_data* c, sheet_table* s, qx_list_p_t l)
    : dialog(d), client(c), sheet(s), list(l), app(KVLSHARE_get_wizard_type()), managed(zb_is_in_vork() != 0),
      parent(CONTEXT_ask_work_part()), method_code(ORTZSHARE_INSTALL_RENAME) {}

// A position that neither picks nor is mated by the data sheet puts the part at the absolute
// origin: only when the user says so.
bool AddLoop::confirm_origin_placement() const {
    // A data sheet with mating rows positions the part itself, so no question is needed.
    if (sheet != nullptr && sheet_get_keyword_list(sheet, SHEET_KEY_MATING, nullptr, nullptr) > 0)
        return true;
    const char* lines[] = {"No position is chosen: the part would be added at the absolute origin.\n"
                           "Add it there?"};
    const char* labels[] = {"Yes", "No"};
    int pressed = 0;
    QX_UI_question_dialog("Add Standard Part", QX_UI_MESSAGE_QUESTION, 1, lines, 2, labels, &pressed);
    // Only the first button, Yes, allows the origin placement. A refusal ends the loop in
    // read_first_position.
    return pressed == 1;
}

void AddLoop::refresh_attributes(tag_t part) const {
    tag_t work = CONTEXT_ask_work_part();
    // The attributes are written while the part is the work part. If it cannot become the work
    // part, nothing is written.
    if (ASSY_set_work_part(part) != 0) return;
    zb_add_attributes(sheet, names, values);
    ortz::mark_off_catalog(sheet, names, values);
    // The previous work part comes back only when there was one.
    if (work != NULL_TAG) ASSY_set_work_part(work);
}

void AddLoop::tell_stale_pockets() const {
    tag_t part = ortz::loaded_part_of_name(file);
    // The part is looked up among loaded parts by name, then by file name. If neither finds it,
    // there is no message.
    if (part == NULL_TAG) PART_ask_part_of_filename(file.c_str(), &part);
    if (part == NULL_TAG) return;
    // The pocket bodies of the part and of the parts below it (a die part's body is a component
    // of its own), each part once.
    std::vector<tag_t> parts{part};
    // The root occurrence is walked breadth first, and the prototype of each occurrence under it
    // is added once.
    tag_t root = QX_ASSEM_ask_root_part_occ(part);
    if (root != NULL_TAG)
        for (tag_t occ : ortz::pocket::subtree_breadth_first(root)) {
            tag_t below = QX_ASSEM_ask_prototype_of_occ(occ);
            if (below != NULL_TAG && std::find(parts.begin(), parts.end(), below) == parts.end())
                parts.push_back(below);
        }
    int stale = 0;
    for (tag_t each : parts) {
        int n = 0;
        tag_t* bodies = nullptr;
        QX_MODL_ask_bodies_of_part(each, &n, &bodies);
        for (int i = 0; i < n; ++i)
            for (tag_t copy : ortz::pocket::copies_of_body(bodies[i], {}))
                if (ortz::pocket::copy_keeps_former_size(copy, bodies[i])) ++stale;
        QX_free(bodies);
    }
    if (stale == 0) return;
    std::string name = ortz::file_stem(file);
    const char* format = QX_MSG_translate("The pockets cut by %s keep its former size.\n"
                                          "Remove them and cut them again to follow the new size.");
    // The buffer is the format's length plus the name's plus 8, which leaves room for the name in
    // place of %s and for the terminator.
    std::vector<char> text(std::strlen(format) + name.size() + 8);
    std::snprintf(text.data(), text.size(), format, name.c_str());
    // The message is shown only when at least one stale copy was found.
    uc1601(text.data(), 1);
}

void AddLoop::fit_clearance(tag_t occurrence, tag_t part) const {
    double clamped = 0;
    int rc = ortz::fit_screw_clearance(occurrence, &clamped);
    // A positive result means the hole was fitted, and nothing is said. A negative result means it
    // could not be fitted. Zero goes on to the length check.
    if (rc > 0) return;
    std::string name = ortz::file_stem(file);
    char text[600];
    double length = 0;
    tag_t exp = NULL_TAG;
    // With result 0: a SCREW_LENGTH of 20 over a clamped depth of 25 is within the depth plus
    // kNoLength, so the "no thread" message is shown. A longer screw, or a part without the
    // expression, returns silently.
    if (rc < 0) {
        std::snprintf(text, sizeof text,
                      QX_MSG_translate("The clearance hole of %s could not be fitted to the part it clamps: "
                                       "it keeps its catalog length."),
                      name.c_str());
    } else if (QX_EXP_ask_tag_of_name(part, "SCREW_LENGTH", &exp) == 0 && exp != NULL_TAG &&
               QX_EXP_ask_value(exp, &length) == 0 && length <= clamped + ortz::tol::kNoLength) {
        std::snprintf(text, sizeof text,
                      QX_MSG_translate("%s (length %g) does not reach past the part it clamps (%g under its "
                                       "head): it has no thread to hold."),
                      name.c_str(), length, clamped);
    } else {
        return;
    }
    uc1601(text, 1);
}

void AddLoop::tell_other_clamp(tag_t occurrence) const {
    double clamped = 0, hole = 0;
    // Only result 2 from ortz::check_screw_clearance leads to the message; any other result is
    // silent.
    if (ortz::check_screw_clearance(occurrence, &clamped, &hole) != 2) return;
    double origin[3] = {}, t[4][4];
    // The origin in the message is the translation column of the occurrence's transform. It stays
    // at (0, 0, 0) when the transform cannot be read.
    if (QX_ASSEM_ask_transform_of_occ(occurrence, t) == 0)
        origin[0] = t[0][3], origin[1] = t[1][3], origin[2] = t[2][3];
    char text[600];
    std::snprintf(
        text, sizeof text,
        QX_MSG_translate("%s at (%g, %g, %g) clamps a part %g deep under its head, but its clearance "
                         "hole is %g long: add it as a new component to fit its hole."),
        ortz::file_stem(file).c_str(), origin[0], origin[1], origin[2], clamped, hole);
    uc1601(text, 1);
}

namespace {

// True only when the expression exists and its value was read into v.
bool exp_value(tag_t part, const char* name, double* v) {
    tag_t exp = NULL_TAG;
    return QX_EXP_ask_tag_of_name(part, name, &exp) == 0 && exp != NULL_TAG && QX_EXP_ask_value(exp, v) == 0;
}

// What is wrong with a die button under a round punch, or "" when its hole is the punch's size
// plus the die's clearance on each side (the clearance its own size was made with).
std::string button_mismatch(tag_t button, tag_t punch) {
    double button_dia = 0, hole = 0, punch_dia = 0;
    // "" when any of the three expressions is missing, or when the punch's P_DIA equals the
    // button's PUNCH_DIA within ortz::tol::kNoLength.
    if (!exp_value(button, "PUNCH_DIA", &button_dia) || !exp_value(button, "HOLE_DIA", &hole) ||
        !exp_value(punch, "P_DIA", &punch_dia) || std::fabs(punch_dia - button_dia) <= ortz::tol::kNoLength)
        return "";
    const std::string button_name = ortz::part_simple_stem(button),
                      punch_name = ortz::part_simple_stem(punch);
    char text[800];
    // Take a button made for D 10 with a hole of 10.2. Under a D 12 punch, 10.2 is not above 12,
    // so the cut-in message is given. Under a D 9 punch, the side gap (10.2 - 9) / 2 = 0.6 is
    // shown beside the die clearance (10.2 - 10) / 2 = 0.1.
    if (hole <= punch_dia + ortz::tol::kNoLength)
        std::snprintf(
            text, sizeof text,
            QX_MSG_translate("%s (hole %g, for a punch D %g) stands under %s (D %g): the punch is as "
                             "large as its hole or larger and would cut into the button.\n"
                             "Choose the button for D %g."),
            button_name.c_str(), hole, button_dia, punch_name.c_str(), punch_dia, punch_dia);
    else
        std::snprintf(
            text, sizeof text,
            QX_MSG_translate("%s (hole %g, for a punch D %g) stands under %s (D %g): it leaves %g a "
                             "side between them, where the die's clearance is %g.\n"
                             "Choose the button for D %g."),
            button_name.c_str(), hole, button_dia, punch_name.c_str(), punch_dia, (hole - punch_dia) / 2,
            (hole - button_dia) / 2, punch_dia);
    return text;
}

} // namespace

void AddLoop::tell_button_mismatch(tag_t occurrence, tag_t part) const {
    const std::string kind = string_attr(part, "KQ_COMPONENT_NAME");
    // Only a part whose KQ_COMPONENT_NAME is DIE_BUTTON or ROUND_PUNCH is checked, and only when
    // its occurrence's transform can be read.
    const bool button_placed = kind == "DIE_BUTTON";
    double t[4][4];
    if ((!button_placed && kind != "ROUND_PUNCH") || QX_ASSEM_ask_transform_of_occ(occurrence, t) != 0)
        return;
    // The other of the pair on the same axis: the punch above a button placed, the button under a
    // punch placed.
    const char* other_kind = button_placed ? "ROUND_PUNCH" : "DIE_BUTTON";
    const tag_t display = QX_PART_ask_display_part();
    // Every part in the session is searched for the other kind. The other part's occurrences are
    // then taken under the display part.
    for (int i = 0, count = QX_PART_ask_num_parts(); i < count; ++i) {
        tag_t other = QX_PART_ask_nth_part(i);
        if (other == NULL_TAG || other == part || string_attr(other, "KQ_COMPONENT_NAME") != other_kind)
            continue;
        int n = 0;
        tag_t* occs = nullptr;
        QX_ASSEM_ask_occs_of_part(display, other, &n, &occs);
        bool on_axis = false;
        for (int k = 0; k < n && !on_axis; ++k) {
            double p[4][4];
            // Same axis means the two origins lie within kNoLength of each other in X and Y;
            // height is not compared.
            on_axis = QX_ASSEM_ask_transform_of_occ(occs[k], p) == 0 &&
                      std::hypot(p[0][3] - t[0][3], p[1][3] - t[1][3]) <= ortz::tol::kNoLength;
        }
        QX_free(occs);
        const std::string text =
            on_axis ? button_mismatch(button_placed ? part : other, button_placed ? other : part) : "";
        if (!text.empty()) uc1601(text.c_str(), 1);
    }
}

int AddLoop::start(const char* library_file) {
    // Without client data the install type is taken as a copy.
    int install_type = client != nullptr ? client->install_type : KQ_INSTALL_COPY;
    // The managed-only install types are refused outside the product-data manager.
    if ((install_type == KQ_INSTALL_RVM_CLONE || install_type == KQ_INSTALL_RVM_REFER) && !managed) return -1;
    if (sheet == nullptr || sheet->row_count <= 0) return -1;
    char name[257] = "";
    name_mode = zb_std_askname(dialog, name);
    // A negative name mode refuses the start. run treats mode 2 as the single edit pass and every
    // other mode as placing copies.
    if (name_mode < 0) return -1;
    char* number = nullptr;
    // current_name is the part number found for the dialog's name, or the name itself when no
    // number is found.
    KQ_STD_ask_part_number_from_part_name(name, client != nullptr ? client->edited_occurrence : NULL_TAG,
                                          &number);
    current_name = number != nullptr ? number : name;
    QX_free(number);
    // Part files and components are named after it and after the work part: a name that is no
    // text is refused before anything is made.
    char work_name[QX_FSPEC_BUFSIZE] = "";
    if (tag_t work = CONTEXT_ask_work_part(); work != NULL_TAG) QX_PART_ask_part_name(work, work_name);
    if (!ortz::valid_utf8(current_name) || !ortz::valid_utf8(work_name)) {
        const std::string work_text = work_name;
        // If the part name is valid UTF-8, the work part's last path element decides which message
        // is shown: valid means the folder is at fault, invalid means the name is. With no slash,
        // find_last_of gives npos and npos + 1 wraps to 0, so the whole name is tested.
        uc1601(QX_MSG_translate(
                   !ortz::valid_utf8(current_name)
                       ? "The standard part name is not UTF-8 text; no part was added."
                   : ortz::valid_utf8(work_text.substr(work_text.find_last_of("/\\") + 1))
                       ? "The name of the work part's folder is not UTF-8 text: the standard part's file "
                         "would be made there; no part was added."
                       : "The name of the work part is not UTF-8 text: the standard part would be named "
                         "after it; no part was added."),
               1);
        return -1;
    }
    tog_int_new = ortz::dialog_item_int(dialog, "TOG_INT_NEW", 0) != 0;
    // Asking for a new component turns "another instance" (mode 1) into an install from the
    // library (mode 0).
    if (tog_int_new && name_mode == 1) name_mode = 0;
    library = library_file != nullptr ? library_file : "";
    // Mode 0 starts from the library file; the other modes start from the part's name.
    file = name_mode == 0 ? library : current_name;
    // start_file keeps this first file. Later passes replace file with the installed file, and the
    // new-component and rename checks go back to start_file.
    start_file = file;
    // The dialog's dimensions, followed by the hidden record values, make the lists that every
    // sheet update in the loop uses.
    zb_ask_dim(dialog, names, values);
    ortz::placement::append_hidden_record_values(dialog, names, values);
    // Only another instance of a placed part can differ from the sizes chosen in the dialog.
    if (name_mode == 1) tell_other_sizes(current_name, names, values);
    return 0;
}

bool AddLoop::edit_pass(tag_t& occurrence) {
    occurrence = client != nullptr ? client->edited_occurrence : NULL_TAG;
    PassUndo undo;
    // The mark is set before anything changes, so a failed sheet update can be undone.
    undo.set();
    PocketsHeldOff pockets(file);
    int install_type = client != nullptr ? client->install_type : KQ_INSTALL_COPY;
    // Only a copy or a managed clone has a file of its own to update. Other install types skip the
    // update and keep their sizes.
    if ((install_type == KQ_INSTALL_COPY || install_type == KQ_INSTALL_RVM_CLONE) &&
        zb_std_change_dimension(dialog, file, sheet, names, values) != 0) {
        // A failed edit leaves the part as it was: sizes, catalog texts and remembered choices
        // (without the automatic undo: the failed sizes, with its pockets on again).
        if (undo.take_back()) pockets.taken_back();
        return false;
    }
    // After a successful update the changes are kept, and the checks below work on the new sizes.
    undo.keep();
    tell_stale_pockets();
    // The edited occurrence's child constraints are unsuppressed before the baffle check.
    if (occurrence != NULL_TAG) zb_std_unsuppress_child_constraints(occurrence);
    if (occurrence != NULL_TAG && QX_ASSEM_is_occurrence(occurrence)) {
        tag_t part = QX_ASSEM_ask_prototype_of_occ(occurrence);
        // A baffle is measured in its parent component. Its attributes are refreshed only when the
        // measure succeeds.
        if (string_attr(part, "KQ_COMPONENT_NAME") == "COOL_BAFFLE" &&
            zb_adjust_baffle_length(QX_ASSEM_ask_parent_component(occurrence), occurrence) == 0)
            refresh_attributes(part);
    }
    // Pockets are switched back on after the baffle has its final length.
    pockets.on();
    remember_edited_instance();
    return true;
}

void AddLoop::remember_edited_instance() {
    // Only the die application remembers an instance, and only when there is client data to hold
    // it.
    if (app != ortz::kDieApp || client == nullptr) return;
    tag_t remembered = kq_ask_std_occ_save();
    if (remembered != NULL_TAG && QX_ASSEM_is_occurrence(remembered))
        client->edited_instance = QX_ASSEM_ask_inst_of_part_occ(remembered);
}

bool AddLoop::pick(bool& last) {
    switch (code) {
    case ZB_POS_PLANE:
    case ZB_POS_POINT:
        // The PLANE position first sets origin and axes from the WCS, then the point is picked on
        // it.
        if (code == ZB_POS_PLANE) zb_std_position1("WCS", origin, axes, nullptr);
        return zb_select_point_onwcs(kPickPrompt, &point_object, origin) == 0;
    case ZB_POS_MATE: {
        double point[3];
        // A failed or cancelled pick ends the pass, and so the loop.
        if (zb_std_pick_wcs_point(kPickPrompt, point) != 0) return false;
        std::memcpy(origin, point, sizeof point);
        return true;
    }
    case ZB_POS_ABSOLUTE:
    case ZB_POS_REPOSITION:
        return zb_std_pick_point(kPickPrompt, &point_object, origin) == 0;
    case ZB_POS_POINT_PATTERN: {
        // If PARTLIST already reads "Point Pattern", the pass ends without asking for a selection.
        if (read_text(dialog, "PARTLIST") == "Point Pattern") return false;
        tag_t point = NULL_TAG;
        if (zb_std_select_point_pattern("Select a point pattern to add standard part", 0, &point) != 0)
            return false;
        // An occurrence is traced to its prototype, so that its owning part can be found.
        tag_t proto = QX_ASSEM_is_occurrence(point) ? QX_ASSEM_ask_prototype_of_occ(point) : point;
        tag_t owner = NULL_TAG;
        if (QX_OBJ_ask_owning_part(proto, &owner) != 0 || owner == NULL_TAG) return false;
        // The pattern's owner part becomes the parent of every copy.
        parent = owner;
        int units = 0;
        QX_PART_ask_units(owner, &units);
        bool project_inch = zb_ask_proj_unit() != 1;
        // When the owner's units match the project's units (inch or not), the owner only becomes
        // the work part. Otherwise it is displayed, and saved_display keeps the former display
        // part so that run can bring it back.
        if ((units == QX_PART_UNITS_INCH) == project_inch) {
            ASSY_set_work_part(owner);
        } else {
            saved_display = QX_PART_ask_display_part();
            PART_set_displayed_part(owner);
        }
        return true;
    }
    default:
        // Positions with no pick give a single copy and end the loop after it.
        last = true;
        return true;
    }
}

bool AddLoop::rename_target_loaded() const {
    // With a new component asked for, the start file is checked, because file may by then hold an
    // installed copy.
    std::string named = tog_int_new ? start_file : file;
    // The target counts as loaded if either its simple name or its full file name is loaded.
    return ortz::loaded_part_of_name(ortz::file_stem(named)) != NULL_TAG ||
           QX_PART_is_loaded(named.c_str()) != QX_PART_NOT_LOADED;
}

// An installed file added at the pass's position; a model without the chosen reference set is
// added whole, as another instance is. The instance, or NULL_TAG.
tag_t AddLoop::add_installed_component(const std::string& installed, const char* refset,
                                       const std::string& component) const {
    double transform[4][4];
    // The pass's origin and axes are packed into the 4x4 transform that the add call takes.
    TOOLING_ASSY_pack_transform(origin, axes, transform);
    tag_t instance = NULL_TAG;
    // If the add with the chosen reference set fails, it is tried again with the empty name. If
    // both fail, the result is NULL_TAG.
    if (TOOLING_add_component_to_assy(parent, installed.c_str(), refset, component.c_str(), transform,
                                      &instance) != 0 &&
        TOOLING_add_component_to_assy(parent, installed.c_str(), "", component.c_str(), transform,
                                      &instance) != 0)
        instance = NULL_TAG;
    return instance;
}

tag_t AddLoop::install(tag_t& part) {
    int install_type = client != nullptr ? client->install_type : KQ_INSTALL_COPY;
    bool family = false;
    tag_t instance = NULL_TAG;
    if (pass_mode == 0) {
        family = install_type == KQ_INSTALL_PART_FAMILY;
        // Under the rename method, a target that is already loaded would clash. The user can
        // switch to clone or end the loop.
        if (method_code == ORTZSHARE_INSTALL_RENAME && !family) {
            if (rename_target_loaded()) {
                if (confirm_clone() != 0) return NULL_TAG;
                // The switch holds only for this pass, because add_copy works out method_code
                // again on the next one.
                method_code = ORTZSHARE_INSTALL_CLONE;
            }
        }
        if (family) {
            // A family member is added through the template, and the loop ends.
            family_ending(file);
            return NULL_TAG; // a family member ends the loop: nothing more is done for it
        }
        // File is reset to the start file, because an earlier pass left it naming the file that
        // pass installed.
        if (tog_int_new) file = start_file;
    }
    char refset[QX_NAME_BUFSIZE] = "TRUE";
    // "TRUE" is used when the dialog gives no reference set.
    if (zb_ask_std_refset(dialog, refset) != 0) ortz::copy_text(refset, "TRUE");
    refset_name = refset;
    // The application's install options hold until this function returns.
    AddLoopAssemblyOptions options;
    // The component name of another instance is cut to 30 characters.
    std::string component = ortz::utf8_head(ortz::file_stem(file), 30);
    PatternRefset pattern(code == ZB_POS_POINT_PATTERN);
    bool failed = false;
    // made_file is reset every pass, so that a take-back deletes only a file made by this pass.
    made_file = false;
    if (pass_mode == 1) {
        // pass_mode 1 adds the same file again, with no install.
        if (QX_ASSEM_add_part_to_assembly(parent, file.c_str(), refset, component.c_str(), origin, axes, -1,
                                          &instance, nullptr) != 0 &&
            QX_ASSEM_add_part_to_assembly(parent, file.c_str(), "", component.c_str(), origin, axes, -1,
                                          &instance, nullptr) != 0)
            failed = true;
    } else {
        // A managed session never looks for a drawing file.
        std::string drawing = managed ? "" : library_drawing_file(file);
        std::string installed = file;
        bool ok = true;
        // A reference install adds the library file itself. Every other type installs a copy
        // first, of the drawing model when one was found.
        if (install_type != KQ_INSTALL_REFER) {
            char out[257] = "";
            int rename_dialog = ortz::dialog_item_int(dialog, "DISP_RENAME_DLG", 1);
            const std::string& source = drawing.empty() ? file : drawing;
            ok = ORTZSHARE_UI_install_assembly(app, method_code, source.c_str(), "", "", rename_dialog, 1,
                                               out) == 0;
            installed = out;
            // A file made from a drawing model is not flagged, so taking back a failed first copy
            // does not delete it.
            made_file = ok && drawing.empty();
        }
        if (ok) {
            std::string installed_drawing;
            if (!drawing.empty()) {
                installed_drawing = installed;
                char children_file[QX_FSPEC_BUFSIZE] = "";
                int n = 0;
                char** children = nullptr;
                // The drawing's first child file, placed in the installed drawing's folder,
                // becomes the file that is added. With no child, the drawing file itself is added.
                if (QX_PART_ask_file_child_names(installed.c_str(), &n, &children) == 0 && n > 0) {
                    char folder[QX_FILE_SPEC_BUFSIZE] = "", ignored[QX_FILE_SPEC_BUFSIZE] = "",
                         name[QX_FILE_SPEC_BUFSIZE] = "";
                    QX_FILE_split_spec(installed.c_str(), QX_FILE_TYPE_OTHER, folder, ignored);
                    QX_FILE_split_spec(children[0], QX_FILE_TYPE_OTHER, ignored, name);
                    QX_FILE_join_spec(folder, name, QX_FILE_TYPE_OTHER, children_file);
                    installed = children_file;
                }
                if (children != nullptr) QX_free_string_array(n, children);
            }
            // An installed file's component name is cut to 132 characters.
            component = ortz::utf8_head(ortz::file_stem(installed), 132);
            instance = add_installed_component(installed, refset, component);
            tag_t new_part = instance != NULL_TAG ? QX_ASSEM_ask_child_of_instance(instance) : NULL_TAG;
            // The new part records its drawing as the installed drawing's stem plus ".prt".
            if (new_part != NULL_TAG && !installed_drawing.empty())
                QX_ATTR_assign_string(new_part, "DRAWING_PART",
                                      ortz::file_stem(installed_drawing).append(".prt").c_str());
            if (new_part != NULL_TAG && !managed)
                zb_std_install_drawing_parts(file.c_str(), new_part, app, method_code);
            // Later passes and the sheet update work on the installed file.
            file = installed;
        } else {
            failed = true;
        }
    }
    // The reference set comes back before the pattern's other copies go in. Those copies are added
    // only after a successful first add.
    if (pattern.cleared) {
        pattern.restore();
        if (!failed && instance != NULL_TAG)
            zb_std_add_pattern_instances(parent, file.c_str(), refset, component.c_str(), list);
    }
    if (failed) return NULL_TAG;
    // The result is the added instance, and part is its child part.
    part = instance != NULL_TAG ? QX_ASSEM_ask_child_of_instance(instance) : NULL_TAG;
    return instance;
}

// The family ending: a member of the opened template is added. Always ends the loop (false).
bool AddLoop::family_ending(const std::string& template_file) {
    tag_t template_part = NULL_TAG;
    QX_PART_load_status_t status{};
    int rc = QX_PART_open_quiet(template_file.c_str(), &template_part, &status);
    QX_PART_free_load_status(&status);
    // A template that cannot be opened ends the loop with no message.
    if (rc != 0 || template_part == NULL_TAG) return false;
    int is_template = 0;
    QX_PART_is_family_template(template_part, &is_template);
    if (is_template) {
        // The chooser is given the wanted sizes before the member is added, and is reset right
        // after.
        prefer_chosen_member();
        tag_t member = NULL_TAG;
        zb_std_add_family_member(template_file.c_str(), parent, origin, axes, &member);
        ortz::placement::dialog_prefer_family_member(nullptr, nullptr);
        // The member's instance is handed back as the edited instance.
        if (client != nullptr && member != NULL_TAG) client->edited_instance = member;
        if (member != NULL_TAG) mark_family_member(member);
    } else {
        const char* line = "The model is not a family template.";
        QX_UI_warning_dialog("Add Component", 1, &line);
    }
    // The template is closed whether or not it was a family template.
    QX_PART_close(template_part, 0);
    return false;
}

// The chooser preselects the member of the sizes chosen in the dialog: the dimension list's
// values and the data sheet's expression rows worked out from them.
std::vector<std::pair<std::string, std::string>> AddLoop::sheet_expression_rows() const {
    std::vector<std::pair<std::string, std::string>> out;
    ortz::StringList list_names, list_values, rows, formulas;
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
        // The dialog's pairs are copied into null-terminated lists for zb_replace_exp_val.
        zb_add_str_list(&list_names.list, names[i].c_str());
        zb_add_str_list(&list_values.list, values[i].c_str());
    }
    int n = sheet != nullptr ? sheet_get_keyword_list(sheet, SHEET_KEY_EXPRESSION, &rows.list, &formulas.list)
                             : 0;
    // Each row that has a formula gives the row's name and the formula with the dialog's values
    // put in. A row whose formula is null is skipped.
    for (int i = 0; i < n && rows.list != nullptr && rows.list[i] != nullptr; ++i)
        if (formulas.list != nullptr && formulas.list[i] != nullptr)
            out.emplace_back(rows.list[i],
                             zb_replace_exp_val(formulas.list[i], list_names.list, list_values.list));
    return out;
}

std::string AddLoop::sheet_expression_value(const char* name) const {
    // The first row of that name wins. When there is none the result is "", which std::atof reads
    // as 0.
    for (const auto& [row, value] : sheet_expression_rows())
        if (row == name) return value;
    return "";
}

bool AddLoop::seat_on_ejector_plate(tag_t instance, double head) {
    double top = 0;
    // A copy is not seated when there is no instance or no ejector plate top is found.
    if (instance == NULL_TAG || !ortz::ejector_plate_top(origin, &top)) return false;
    // The copy is lifted by its head: a plate top of 100 and a head of 8 put it at z 108. This
    // changes the origin member itself.
    origin[2] = top + head;
    // The six numbers are the first two axis rows, the form the reposition call takes.
    double matrix[6] = {axes[0], axes[1], axes[2], axes[3], axes[4], axes[5]};
    return QX_ASSEM_reposition_instance(instance, origin, matrix) == 0;
}

void AddLoop::prefer_chosen_member() {
    // The chooser gets the dialog's pairs followed by the sheet's worked-out expression rows.
    std::vector<std::string> wanted_names = names, wanted_values = values;
    for (const auto& [row, value] : sheet_expression_rows()) {
        wanted_names.push_back(row);
        wanted_values.push_back(value);
    }
    std::vector<char*> n_list, v_list;
    for (std::size_t i = 0; i < wanted_names.size() && i < wanted_values.size(); ++i) {
        n_list.push_back(wanted_names[i].data());
        v_list.push_back(wanted_values[i].data());
    }
    // Both lists end with a null pointer. Their pointers point into wanted_names and
    // wanted_values, which live until this function returns.
    n_list.push_back(nullptr);
    v_list.push_back(nullptr);
    ortz::placement::dialog_prefer_family_member(n_list.data(), v_list.data());
}

// A family member is a standard part of the assembly as any other: it carries the standard-part
// attributes and the dialog's state, so that pockets, picking, flip and removal find it.
void AddLoop::mark_family_member(tag_t member) {
    tag_t part = QX_ASSEM_ask_child_of_instance(member);
    // A member without a child part gets no marks.
    if (part == NULL_TAG) return;
    write_standard_attribute(part, false);
    // The part is flagged as a root, as end_of_pass flags placed copies.
    QX_ATTR_assign_integer(part, "ZB_STANDARD_PART_ROOT", 1);
    tag_t occurrence = occurrence_of_instance(member, parent);
    if (occurrence == NULL_TAG) return;
    // The occurrence joins the caller's list and the TRUE reference set, as each placed copy does.
    if (list != nullptr) QX_LIST_put_item(list, occurrence);
    zb_std_add_occ_to_true_refset(occurrence);
    // STD_NAME is left alone: the next Apply asks for a member again.
    if (client != nullptr) client->edited_occurrence = occurrence;
    // The dialog's state is saved on the occurrence.
    zb_save_standard_ui(dialog, occurrence);
}

// Installing under the product-data manager: another instance of the item placed first, or a
// new item installed from the library model (renamed or cloned by the sibling's install).
tag_t AddLoop::install_managed(tag_t& part) {
    int install_type = client != nullptr ? client->install_type : KQ_INSTALL_COPY;
    tag_t instance = NULL_TAG;
    if (pass_mode == 1) {
        // Another instance of a managed item is added under its encoded name, and its component
        // name is cut to 30 characters.
        std::string component = component_name_of(file, 30);
        std::string encoded = encoded_name(file);
        if (encoded.empty()) return NULL_TAG;
        // The previous pass's reference set is tried first, then the empty name.
        for (const std::string& refset : {refset_name, std::string()}) {
            QX_PART_load_status_t status{};
            int rc = QX_ASSEM_add_part_to_assembly(parent, encoded.c_str(), refset.c_str(), component.c_str(),
                                                   origin, axes, -1, &instance, &status);
            QX_PART_free_load_status(&status);
            if (rc == 0) break;
            instance = NULL_TAG;
        }
        if (instance == NULL_TAG) return NULL_TAG;
        // Point-pattern copies here are added straight away, without clearing the work
        // occurrence's reference set.
        if (code == ZB_POS_POINT_PATTERN)
            zb_std_add_pattern_instances(parent, encoded.c_str(), refset_name.c_str(), component.c_str(),
                                         list);
        part = QX_ASSEM_ask_child_of_instance(instance);
        return instance;
    }
    if (tog_int_new) file = start_file;
    std::string base = managed_base_name(file);
    bool family = install_type == KQ_INSTALL_PART_FAMILY;
    // A family keeps its whole file name as its base.
    if (family) base = file;
    if (method_code == ORTZSHARE_INSTALL_RENAME && !family) {
        if (rename_target_loaded()) {
            if (confirm_managed_clone() != 0) return NULL_TAG;
            method_code = ORTZSHARE_INSTALL_CLONE;
        }
    }
    if (family) {
        std::string encoded = encoded_name(base);
        if (!encoded.empty()) family_ending(encoded);
        return NULL_TAG; // a family member ends the loop: nothing more is done for it
    }
    bool position_ok = false;
    read_text(dialog, "POSITION", &position_ok);
    // An unreadable POSITION ends the pass before anything is installed.
    if (!position_ok) return NULL_TAG;
    // Clone copies the file as named; rename installs under the base name.
    std::string install_name = method_code == ORTZSHARE_INSTALL_CLONE ? file : base;
    char refset[QX_NAME_BUFSIZE] = "TRUE";
    if (zb_ask_std_refset(dialog, refset) != 0) ortz::copy_text(refset, "TRUE");
    refset_name = refset;
    AddLoopAssemblyOptions options;
    // Rename starts from the encoded base. Clone of a copy starts from the library file. Clone of
    // a managed clone starts from the encoded base of the file. Any other clone starts from the
    // file as it stands.
    std::string source = method_code == ORTZSHARE_INSTALL_RENAME ? encoded_name(install_name)
                         : install_type == KQ_INSTALL_COPY       ? library
                         : install_type == KQ_INSTALL_RVM_CLONE
                             ? encoded_name(managed_base_name(install_name))
                             : file;
    PatternRefset pattern(code == ZB_POS_POINT_PATTERN);
    std::string installed;
    if (install_type == KQ_INSTALL_RVM_REFER) {
        // A reference to the item itself: nothing is copied.
        installed = encoded_name(file);
    } else if (!source.empty()) {
        char out[257] = "";
        int rename_dialog = ortz::dialog_item_int(dialog, "DISP_RENAME_DLG", 1);
        if (ORTZSHARE_UI_install_assembly(app, method_code, source.c_str(), "", "", rename_dialog, 1, out) ==
            0)
            installed = out;
    }
    std::string component;
    // If nothing was installed, instance stays NULL_TAG and the pass ends below.
    if (!installed.empty()) {
        component = component_name_of(installed, 132);
        instance = add_installed_component(installed, refset, component);
    }
    if (pattern.cleared) {
        pattern.restore();
        if (instance != NULL_TAG)
            zb_std_add_pattern_instances(parent, installed.c_str(), refset, component.c_str(), list);
    }
    if (instance == NULL_TAG) return NULL_TAG;
    // Later passes add this installed item again.
    file = installed;
    part = QX_ASSEM_ask_child_of_instance(instance);
    char shown[QX_FSPEC_BUFSIZE] = "";
    QX_PART_ask_display_name(part, shown);
    // The dialog shows the installed part's display name at once.
    ortz::placement::dialog_put_name(dialog, shown);
    return instance;
}

void AddLoop::follow_parent_item() {
    // PARENT is read as a part number, encoded for the manager and looked up among loaded parts.
    // An empty item, a refused encoding or a part that is not loaded leaves parent as it was.
    std::string parent_name = read_text(dialog, "PARENT");
    char encoded[257] = "";
    std::string number = ortz::part_number_of_name(parent_name);
    if (!parent_name.empty() && zb_encode_part_file_name(number.c_str(), encoded) == 0) {
        tag_t found = ortz::loaded_part_of_name(encoded);
        if (found != NULL_TAG) {
            parent = found;
            ASSY_set_work_part(found);
        }
    }
}

bool AddLoop::read_first_position() {
    bool ok = false;
    std::string position = read_text(dialog, "POSITION", &ok);
    // An unreadable POSITION leaves code, origin and axes as they were and lets the pass go on.
    if (!ok) return true;
    code = zb_std_position1(position.c_str(), origin, axes, &plane_object);
    // A negative code refuses the position and ends the loop.
    if (code < 0) return false;
    if (code == ZB_POS_OTHER && !confirm_origin_placement()) return false;
    ortz::StringList picked_names, picked_values;
    // The points the data sheet asks for are picked now. Their names and values join the lists
    // that every later sheet update uses, and a missing value is taken as "".
    if (zb_std_pick_sheet_points(sheet, &picked_names.list, &picked_values.list) != 0) return false;
    for (int i = 0; picked_names.list != nullptr && picked_names.list[i] != nullptr; ++i) {
        names.emplace_back(picked_names.list[i]);
        values.emplace_back(
            picked_values.list != nullptr && picked_values.list[i] != nullptr ? picked_values.list[i] : "");
    }
    return true;
}

bool AddLoop::finish_first_copy(tag_t occurrence, tag_t instance, tag_t part, PassUndo& undo,
                                const std::string& shown_before) {
    const int install_type = client != nullptr ? client->install_type : KQ_INSTALL_COPY;
    char part_name[QX_FSPEC_BUFSIZE] = "";
    QX_PART_ask_part_name(part, part_name);
    // The copy's part name replaces both file and current_name, so the update and later passes
    // work on the new part.
    current_name = file = part_name;
    PocketsHeldOff pockets(file);
    // An ejector pin gets the catalog length that reaches the core surface (the key's preset
    // is off: only a site that asks for it gets the recommendation).
    // A pin picked by POINT over the ejector plate stands on it, and is cut to end at the
    // core surface: its catalog length is the next one up, its own length what it needs.
    double pin_length = 0;
    // Pin lengths are worked out only when the site switches the key on and the part carries
    // ZB_EJECTOR.
    if (logical_default("KQ_EjectPinRecommendLength", 0) && has_attr(part, "ZB_EJECTOR")) {
        // HEAD_THK comes from the sheet's worked-out expression; with no such row, the head reads
        // as 0.
        double head = std::atof(sheet_expression_value("HEAD_THK").c_str());
        bool seated = code == ZB_POS_POINT && seat_on_ejector_plate(instance, head);
        int units = QX_PART_UNITS_MM, found = 0;
        QX_PART_ask_units(part, &units);
        char length[10] = "";
        int rc = zb_std_recommend_pin_length(dialog, origin, units, &found, length, client);
        // The recommended catalog length replaces CATALOG_LENGTH only for a POINT position, and
        // only when a length was found.
        if (code == ZB_POS_POINT && found && rc == 0)
            for (std::size_t i = 0; i < names.size(); ++i)
                if (names[i] == "CATALOG_LENGTH") values[i] = length;
        // The needed length is kept only for a copy seated on the plate. A failed length query
        // sets it back to 0, so PIN_LENGTH is not edited.
        if (seated && found && rc == 0 && ortz::ejector_pin_needed_length(origin, &pin_length) != 0)
            pin_length = 0;
    }
    if ((install_type == KQ_INSTALL_COPY || install_type == KQ_INSTALL_RVM_CLONE) &&
        zb_std_change_dimension(dialog, file, sheet, names, values) != 0) {
        // A copy whose sheet update failed is not added: component, part and file are taken
        // back and the loop ends (the update has said why).
        if (occurrence != NULL_TAG && list != nullptr) QX_LIST_delete_item(list, occurrence);
        // made_file is read before the undo, which may take the part away.
        bool new_file = made_file;
        if (undo.take_back()) {
            pockets.taken_back();
            // The new file is deleted only when this pass made it and it is no longer loaded after
            // the undo.
            if (new_file && QX_PART_is_loaded(file.c_str()) == QX_PART_NOT_LOADED)
                QX_FILE_delete(file.c_str(), QX_FILE_TYPE_OTHER);
            // The dialog's name from before the add is put back.
            ortz::placement::dialog_put_name(dialog, shown_before.c_str());
        }
        return false;
    }
    undo.keep();
    if (pin_length > 0) {
        tag_t exp = NULL_TAG;
        char rhs[32];
        // The length is written with three decimals, so 123.4567 becomes "123.457". The part is
        // updated only when the edit took.
        std::snprintf(rhs, sizeof rhs, "%.3f", pin_length);
        if (QX_EXP_ask_tag_of_name(part, "PIN_LENGTH", &exp) == 0 && exp != NULL_TAG &&
            QX_EXP_edit_right_side(exp, rhs) == 0)
            QX_MODL_update_part(part);
    }
    // A screw's clearance hole reaches through the part it clamps, measured here.
    if (occurrence != NULL_TAG) fit_clearance(occurrence, part);
    if (occurrence != NULL_TAG) tell_button_mismatch(occurrence, part);
    if (string_attr(part, "KQ_COMPONENT_NAME") == "COOL_BAFFLE") {
        // The baffle is measured in the assembly it was added to, as when it is edited.
        tag_t above = occurrence != NULL_TAG ? QX_ASSEM_ask_parent_component(occurrence) : NULL_TAG;
        if (above == NULL_TAG) above = QX_ASSEM_ask_root_part_occ(parent);
        // The baffle's assembly falls back from the occurrence's parent, to the root occurrence of
        // parent, to parent itself.
        if (above == NULL_TAG) above = parent;
        if (zb_adjust_baffle_length(above, occurrence != NULL_TAG ? occurrence : part) == 0)
            refresh_attributes(part);
    }
    // Pockets come back on after the pin, clearance and baffle steps.
    pockets.on();
    return true;
}

void AddLoop::measure_other_baffle(tag_t occurrence, tag_t part) {
    // A further copy stands elsewhere: it is measured too (the copies share one length, which
    // the measure keeps short enough for every copy, and says so when they differ).
    tag_t above = QX_ASSEM_ask_parent_component(occurrence);
    if (above == NULL_TAG) above = QX_ASSEM_ask_root_part_occ(parent);
    // A further copy is measured only when some assembly above it is found.
    if (above != NULL_TAG && zb_adjust_baffle_length(above, occurrence) == 0) refresh_attributes(part);
}

void AddLoop::position_placed_copy(tag_t occurrence, tag_t instance) {
    if (code == ZB_POS_MATE && occurrence != NULL_TAG) {
        int active = 0;
        QX_POSN_ask_active(&active);
        // With positioning active, constraints remembered for this component are offered again;
        // without it, a learned mating is applied instead.
        if (active) {
            int n = 0;
            tag_t* constraints = nullptr;
            zb_std_convert_remembered_constraints(occurrence, &n, &constraints);
            // The host's constraints command runs only when nothing is remembered and a user
            // function can be entered; the function is left again afterwards.
            if (n == 0 && QX_SESSION_enter_user_function() == 0) {
                // Nothing remembered to offer: the host's own constraints command.
                int made = 0;
                QX_UI_run_host_command(QX_UI_CONSTRAINTS_COMMAND, &made);
                QX_SESSION_leave_user_function();
            } else if (n > 0) {
                // The highlight is removed before the redefine dialog opens.
                QX_DISP_set_highlight(occurrence, 0);
                QX_UI_redefine_constraints_t setup{};
                setup.component = occurrence;
                setup.n_constraints = n;
                setup.constraints = constraints;
                setup.switches[0] = setup.switches[1] = 1;
                int result = 0;
                QX_UI_run_redefine_constraints(&setup, &result);
            }
            // The constraint array is freed whether or not any was returned.
            QX_free(constraints);
        } else if (zb_std_learned_mating(occurrence)) {
            QX_zb_assem_mate(0);
        }
    } else if (code == ZB_POS_REPOSITION) {
        int response = 0;
        // The instance tag is passed as the dialog's one-element list.
        unsigned int one = instance;
        QX_KQ_create_reposition_dialog(&response, 1, &one);
    }
}

tag_t AddLoop::add_copy(tag_t& part, PassUndo& undo) {
    // The install method is worked out again on every pass, which drops a clone switch made by an
    // earlier pass.
    method_code =
        install_method_code(app, managed, client != nullptr ? client->install_type : KQ_INSTALL_COPY);
    // Only the first copy gets an undo mark, so only its failed sheet update can be taken back.
    if (pass_mode == 0) undo.set();
    return managed ? install_managed(part) : install(part);
}

void AddLoop::after_add(tag_t instance, tag_t part) {
    if (pass_mode == 0) {
        // Custom attributes are taken for the first copy only; names that the sheet itself sets as
        // attributes are excluded.
        std::vector<std::string> excluded;
        char** attribute_names = nullptr;
        sheet_get_keyword_list(sheet, SHEET_KEY_ATTRIBUTE, &attribute_names, nullptr);
        for (char** p = attribute_names; p != nullptr && *p != nullptr; ++p)
            excluded.emplace_back(*p);
        zb_free_str_list(&attribute_names);
        zb_get_customize_attrs(part, excluded);
    }
    // A further ejector pin placed by POINT is seated on the plate using its own HEAD_THK. With no
    // such expression, the head is 0.
    if (pass_mode == 1 && code == ZB_POS_POINT && logical_default("KQ_EjectPinRecommendLength", 0) &&
        has_attr(part, "ZB_EJECTOR")) {
        double head = 0;
        tag_t exp = NULL_TAG;
        if (QX_EXP_ask_tag_of_name(part, "HEAD_THK", &exp) == 0 && exp != NULL_TAG)
            QX_EXP_ask_value(exp, &head);
        seat_on_ejector_plate(instance, head);
    }
}

void AddLoop::before_show(tag_t occurrence, tag_t part) {
    // Trim bodies are moved only for further copies.
    if (pass_mode == 1) move_trim_bodies(part);
    if (occurrence == NULL_TAG) return;
    if (pass_mode == 1) tell_other_clamp(occurrence);
    // The new occurrence is unblanked before it is shown.
    QX_OBJ_set_blank_status(occurrence, 0);
}

void AddLoop::further_copy(tag_t occurrence, tag_t part) {
    // Only a further baffle is measured again; other parts need nothing here.
    if (string_attr(part, "KQ_COMPONENT_NAME") == "COOL_BAFFLE") measure_other_baffle(occurrence, part);
}

bool AddLoop::place_pass(tag_t& occurrence, tag_t& instance, tag_t& part, bool first, bool& last) {
    // With a new component asked for, every pass installs afresh.
    if (tog_int_new) pass_mode = 0;
    // The dialog's PARENT item may change the parent before each pass.
    follow_parent_item();
    // The position is read and the sheet's points are picked on the first pass only.
    if (first && !read_first_position()) return false;
    if (!pick(last)) return false;
    // Only the newest copy stays highlighted.
    if (previous_occurrence != NULL_TAG) QX_DISP_set_highlight(previous_occurrence, 0);
    PassUndo undo;
    // The dialog's name before the add, put back if the first copy is taken back.
    const std::string shown_before = read_text(dialog, "STD_NAME");
    instance = add_copy(part, undo);
    if (instance == NULL_TAG) return false;
    // Every copy is marked as a standard part before after_add runs.
    write_standard_attribute(part, false);
    after_add(instance, part);
    // The occurrence is looked for under parent; if none is found, the list, highlight and dialog
    // steps are skipped.
    occurrence = occurrence_of_instance(instance, parent);
    if (occurrence != NULL_TAG && list != nullptr) QX_LIST_put_item(list, occurrence);
    before_show(occurrence, part);
    if (occurrence != NULL_TAG) {
        QX_DISP_set_highlight(occurrence, 1);
        zb_std_add_occ_to_true_refset(occurrence);
    }
    // Once the first copy is finished, pass_mode becomes 1 and later passes add the same file
    // again. A failed finish ends the loop.
    if (pass_mode == 0) {
        if (!finish_first_copy(occurrence, instance, part, undo, shown_before)) return false;
        pass_mode = 1;
    } else if (occurrence != NULL_TAG) {
        further_copy(occurrence, part);
    }
    if (occurrence != NULL_TAG) {
        char shown[QX_FSPEC_BUFSIZE] = "";
        QX_PART_ask_display_name(part, shown);
        ortz::placement::dialog_put_name(dialog, shown);
        // The new occurrence is added to the dialog's subcomponents and becomes the client's
        // edited occurrence.
        ortz::placement::dialog_add_to_subcomponents(dialog, occurrence);
        if (client != nullptr) client->edited_occurrence = occurrence;
    }
    // The copy is positioned after it has been named and shown.
    position_placed_copy(occurrence, instance);
    // name_mode follows pass_mode so that later steps see the loop as adding instances.
    name_mode = pass_mode;
    return true;
}

void AddLoop::write_component_type(tag_t part) {
    // Only the die application writes the type, and only when client data carries component info.
    if (app != ortz::kDieApp || client == nullptr || client->component_info == nullptr) return;
    int type = *static_cast<int*>(client->component_info);
    QX_ATTR_assign_integer(part, "KQ_COMPONENT_TYPE", type);
    // Every type is written, and types from 42 to 56 also mark the part as an insert group root.
    if (type >= 42 && type <= 56) QX_ATTR_assign_string(part, "SVX_INSERT_GROUP_ROOT", "1");
}

void AddLoop::show_after_pass(tag_t occurrence) {
    if (occurrence != NULL_TAG) QX_OBJ_set_blank_status(occurrence, 0);
}

bool AddLoop::mates_from_sheet() const {
    return app == ortz::kMoldApp || app == ortz::kDieApp;
}

void AddLoop::check_placed(tag_t occurrence) {
    int check = 0;
    // The cooling checks run only when KQ_CoolInterferenceCheck can be read and reads 1.
    if (TOOLING_ask_customer_default("KQ_CoolInterferenceCheck", QX_DEFAULT_LOGICAL, &check, 0) != 0 ||
        check != 1)
        return;
    tag_t named = ortz::loaded_part_of_name(file);
    // Only a loaded part that carries ZB_COOLING_HOLE is checked.
    if (named != NULL_TAG && has_attr(named, "ZB_COOLING_HOLE")) {
        kq_std_cl_ask_intersect(named, occurrence, file.c_str());
        // The distance check uses the occurrence, or the part when there is no occurrence.
        kq_std_judge_dist_with_moldface(occurrence != NULL_TAG ? occurrence : named);
    }
}

bool AddLoop::point_associative() const {
    // The site default, preset off, decides whether a POINT position becomes associative.
    return logical_default("KQ_StandardAssociationPointPosition", 0);
}

bool AddLoop::end_of_pass(tag_t occurrence, tag_t instance, tag_t part) {
    // The dialog's state is saved on the pass's occurrence before the client is told.
    zb_save_standard_ui(dialog, occurrence);
    // The edit pass may run without client data: nobody to tell.
    if (client != nullptr && client->post_add != nullptr) client->post_add(occurrence, client);
    show_after_pass(occurrence);
    if (instance != NULL_TAG) {
        if (client != nullptr) client->edited_instance = instance;
        QX_ATTR_assign_integer(part, "ZB_STANDARD_PART_ROOT", 1);
        write_component_type(part);
        // Mating from the data sheet is skipped for PLANE positions.
        if (mates_from_sheet() && code != ZB_POS_PLANE) SVX_DGN_mate_part01(sheet, instance, part);
    }
    check_placed(occurrence);
    // Kind -1 stands for no plane object.
    int kind = plane_object != NULL_TAG ? zb_std_ask_plane_kind(plane_object) : -1;
    int toggle = (app == ortz::kMoldApp || app == ortz::kDieApp)
                     ? ortz::dialog_item_int(dialog, "PLANE_POSITION_ASSOCIATIVE", 0)
                     : 0;
    // Toggle values above 1 count as off.
    if (toggle > 1) toggle = 0;
    int view = kq_ask_view_opt();
    // An associative plane position is made only for a plane of kind 1 with the toggle on.
    if (code == ZB_POS_PLANE && pass_mode == 1 && toggle == 1 && kind == 1) {
        // Any result but 2 from the associative position ends the loop after this pass.
        if (kq_so_create_plane_position(plane_object, point_object, origin, occurrence, &datum_point,
                                        &view) != 2)
            return false;
    } else if (code == ZB_POS_POINT && pass_mode == 1 && point_associative()) {
        if (kq_so_create_point_position(point_object, origin, occurrence, &datum_point, &view) != 2)
            return false;
    }
    return true;
}

void AddLoop::run() {
    // restore holds the work part that was in force at the start. After a pattern pass has
    // switched the display part, that work part is set again.
    ortz::placement::WorkPartAndWcs restore;
    for (bool first = true;; first = false) {
        tag_t occurrence = NULL_TAG, instance = NULL_TAG, part = NULL_TAG;
        bool last = false;
        // The edit pass runs once and sets last, so the loop ends after it.
        if (name_mode == 2) {
            if (!edit_pass(occurrence)) break;
            last = true;
        } else {
            // The first placing pass starts in the mode chosen at start.
            if (first) pass_mode = name_mode;
            if (!place_pass(occurrence, instance, part, first, last)) break;
        }
        bool go_on = end_of_pass(occurrence, instance, part);
        // The occurrence is kept so the next pass can unhighlight it.
        previous_occurrence = occurrence;
        // The loop ends on a refused pass end or after the last copy.
        if (!go_on || last) break;
        // After a pattern pass displayed the owner part, the former display and work part are set
        // again before the next pass.
        if (saved_display != NULL_TAG) {
            PART_set_displayed_part(saved_display);
            ASSY_set_work_part(restore.work.work_part());
            saved_display = NULL_TAG;
        }
    }
    // If the loop ended while the owner part was displayed, the former display part is set again.
    if (saved_display != NULL_TAG) PART_set_displayed_part(saved_display);
}

} // namespace ortz::placement

extern "C" int zb_add_std_part(int dialog, kq_std_client_data* client, sheet_table* sheet, const char* file,
                               qx_list_p_t list) {
    ortz::placement::AddLoop loop(dialog, client, sheet, list);
    // A refused start returns -1 before anything is placed.
    if (loop.start(file) != 0) return -1;
    loop.run();
    return 0;
}
