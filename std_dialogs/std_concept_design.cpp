// Concept design from the standard-part dialog: the information of the chosen part, concept points
// and symbols placed at a position or updated in place, the names a cloned standard part gets,
// and the command of the concept-design process.
#include "ortzcomint/std_concept_design.h"
#include "std_dialogs/std_concept_design_internal.h"

#ifndef ORTZ_LEGACY_BUILD

#include "core/host_helpers.h"
#include "core/std_names.h"
#include "core/text_copy.h"
#include "core/tolerances.h"
#include "core/vec3.h"
#include "ortzcomint/bom.h"
#include "ortzcomint/std_data_layer.h"
#include "ortzcomint/std_engine.h"
#include "ortzcomint/std_saved_choices.h"
#include "ortzshare/datafile.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/module.h"
#include "ortzshare/project.h"
#include "ortzshare/strlist.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/command_class.h"
#include "qx/csys.h"
#include "qx/environment.h"
#include "qx/expressions.h"
#include "qx/files.h"
#include "qx/journal.h"
#include "qx/journal_tooling.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/tooling.h"
#include "qx/ui.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Title of the information dialogs shown by zb_std_concept_design_add.
constexpr const char* kConceptTitle = "Standard Part Management";

// Reads an integer attribute of a dialog item; returns the fallback when the ask fails, and frees
// the value in every case.
int item_int(int dialog, const char* item, int attr, int fallback) {
    QX_STYLER_item_value_type_t v{};
    v.item_id = item;
    v.item_attr = attr;
    v.subitem_index = -1;
    int value = fallback;
    if (QX_STYLER_ask_value(dialog, &v) == 0) value = v.value.integer;
    QX_STYLER_free_value(&v);
    return value;
}

void information(const char* title, const std::string& text) {
    const char* line = text.c_str();
    QX_UI_information_dialog(title, 1, &line);
}

// Copies a string into host-allocated memory that the caller releases with QX_free; nullptr when
// allocation fails.
char* host_text(const std::string& text) {
    int error = 0;
    auto* out = static_cast<char*>(QX_allocate_memory(static_cast<unsigned int>(text.size() + 1), &error));
    if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// Bare file name without its last extension, e.g. "C:\\parts\\pin.a.prt" gives "pin.a"; a leading
// dot alone is not taken as an extension. The spec is returned as given when it cannot be split.
std::string simple_of(const std::string& file) {
    char folder[QX_FILE_SPEC_BUFSIZE] = "", name[QX_FILE_SPEC_BUFSIZE] = "";
    if (QX_FILE_split_spec(file.c_str(), QX_FILE_TYPE_OTHER, folder, name) != 0) return file;
    std::string out = name;
    std::size_t dot = out.rfind('.');
    if (dot != std::string::npos && dot > 0) out.resize(dot);
    return out;
}

// File name with its extension, or the spec as given when it cannot be split.
std::string file_of(const std::string& spec) {
    char folder[QX_FILE_SPEC_BUFSIZE] = "", name[QX_FILE_SPEC_BUFSIZE] = "";
    if (QX_FILE_split_spec(spec.c_str(), QX_FILE_TYPE_OTHER, folder, name) != 0) return spec;
    return name;
}

// The name rule of a clone: the settings' name text, else the project's name.
std::string clone_name_rule(const qx::CloneObject& clone, int application) {
    std::string text = clone.SettingNameText();
    // A single space counts as no text.
    if (!text.empty() && text != " ") return text;
    const char* title = application == ortz::kMoldApp        ? "ZB_PROJECT"
                        : application == ortz::kDieApp       ? "SVX_PROJECT"
                        : application == ortz::kElectrodeApp ? "JQ_TOP"
                                                             : nullptr;
    // Applications other than these three fall back to "proj", as does a project attribute that is
    // missing or empty.
    if (title == nullptr) return "proj";
    tag_t part = NULL_TAG;
    char value[QX_NAME_BUFSIZE] = "";
    int found = 0;
    if (TOOLING_ask_attribute_part(title, &part) != 0 || part == NULL_TAG ||
        QX_ATTR_ask_string(part, title, value, &found) != 0 || !found || value[0] == '\0')
        return "proj";
    return value;
}

// Assembly options and part-modification messages of the clone naming, put back on every way out.
struct CloneNamingState {
    QX_ASSEM_options_t options{};
    bool options_set = false;
    int messages = 0;
    bool messages_off = false;
    qx::AddReusablePartBuilder* builder = nullptr;
    qx::CloneObject* clone = nullptr;
    ~CloneNamingState() {
        if (messages_off) QX_SESSION_set_part_messages(1);
        if (options_set) QX_ASSEM_set_assem_options(&options);
        if (clone != nullptr) clone->Destroy();
        if (builder != nullptr) builder->Destroy();
    }
};

// Generates clone names for the source part, optionally letting the user edit them in a dialog,
// and splits the result into the part's own name data and its children's; host failures leave as
// qx::HostError.
int read_names(int application, int method, const char* source, const char* folder, int show_dialog,
               int in_user_function, std::string& name, std::string& number, std::string& type,
               std::vector<std::string>& children) {
    CloneNamingState state;
    qx::Session* session = qx::Session::GetSession();
    auto* builders = session->Collection<qx::AddReusablePartCollection>("Tooling.AddReusablePartCollection");
    try {
        // A missing collection is turned into a host error, so every failure leaves through the
        // same catch.
        if (builders == nullptr) qx::ThrowIfError(QX_ERR_not_found, "Tooling.AddReusablePartCollection");
        state.builder = builders->CreateBuilder(CONTEXT_ask_work_part());
    } catch (const qx::HostError& e) {
        ORTZSHARE_printf("%s (%d)\n", QX_MSG_translate("Failed to create Adding Reusable Part Builder."),
                         e.Code());
        throw;
    }
    // The options are restored by the state's destructor only when this call succeeded.
    state.options_set = TOOLING_ASSY_set_kq_assem_options(&state.options) == 0;
    auto* parts = session->Collection<qx::AddReusablePart>("Tooling.AddReusablePart");
    if (parts == nullptr) qx::ThrowIfError(QX_ERR_not_found, "Tooling.AddReusablePart");
    state.clone = parts->CreateCloneObject(state.builder, application);
    state.clone->SetCloneMethod(method);
    state.clone->SetNameRule(clone_name_rule(*state.clone, application));
    std::string output = folder != nullptr ? folder : "";
    // In PDM the output folder comes from the manager, and the caller's folder is not used.
    if (zb_is_in_vork()) {
        char manager[QX_FSPEC_BUFSIZE] = "";
        qx::ThrowIfError(QX_PDM_ask_folder(manager), "QX_PDM_ask_folder");
        output = manager;
    }
    state.clone->SetOutputFolder(output);
    state.clone->SetSourcePart(source);
    // Part-modification messages are silenced during name generation and the dialog, and only when
    // they were on.
    if (QX_SESSION_ask_part_messages(&state.messages) == 0 && state.messages) {
        QX_SESSION_set_part_messages(0);
        state.messages_off = true;
    }
    state.clone->GenerateNames();
    if (show_dialog) {
        // When asked to, the dialog runs inside a user function; if entering fails the dialog is
        // skipped and the generated names are used.
        bool entered = !in_user_function || QX_SESSION_enter_user_function() == 0;
        if (entered) {
            int answer = UIFW_run_command_on_object("OKV::ToolingUI::UICompClonePartNaming", state.clone);
            if (in_user_function) QX_SESSION_leave_user_function();
            // An answer of -2 is treated like 0; any other nonzero answer ends the reading with
            // that code and no names.
            if (answer == -2) answer = 0;
            if (answer != 0) return answer;
        }
    }
    const std::string own = simple_of(source);
    bool first = true;
    // Only the first item whose source name equals the source file's bare name becomes the part
    // itself; every other item, including later ones of that name, goes to children.
    for (const qx::ClonePartItem& item : state.clone->PartItems()) {
        if (first && item.source_simple_name == own) {
            first = false;
            name = item.new_name;
            number = item.part_number;
            type = item.item_type;
            continue;
        }
        // Children are flat: source name and new name for each child, plus part number and item
        // type in PDM, the same layout zb_std_read_child_names builds.
        children.push_back(item.source_simple_name);
        children.push_back(item.new_name);
        if (zb_is_in_vork()) {
            children.push_back(item.part_number);
            children.push_back(item.item_type);
        }
    }
    return 0;
}

// The path of a file below the data tree from the tree's root (the separator before it kept).
std::string below_data_root(int application, const std::string& path) {
    char root[ORTZSHARE_PATH_SIZE] = "";
    if (ORTZSHARE_ask_mold_fspec(application, "/", root) != 0 || root[0] == '\0') return path;
    std::string prefix = root;
    while (!prefix.empty() && (prefix.back() == '/' || prefix.back() == '\\'))
        prefix.pop_back();
    // The path must be longer than the root so the character after it can be checked.
    if (prefix.empty() || path.size() <= prefix.size()) return path;
    auto same = [](char a, char b) {
        if ((a == '/' || a == '\\') && (b == '/' || b == '\\')) return true;
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (!same(prefix[i], path[i])) return path;
    if (path[prefix.size()] != '/' && path[prefix.size()] != '\\') return path;
    return path.substr(prefix.size());
}

void put_pair(TOOLING_std_part_info_t* info, int slot, const char* name, const std::string& value) {
    ortz::copy_text(info->names[slot], name);
    ortz::copy_text(info->values[slot], value.c_str());
}

// Rows of the dimension list, each with everything from "//" on cut away; empty when the list
// cannot be read.
std::vector<std::string> dimension_rows(int dialog) {
    std::vector<std::string> rows;
    QX_STYLER_item_value_type_t v{};
    v.item_id = "LIST_DIM";
    v.item_attr = QX_STYLER_SUBITEM_VALUES;
    v.subitem_index = -1;
    if (QX_STYLER_ask_value(dialog, &v) != 0) return rows;
    if (v.value_type == QX_STYLER_STRINGS_VALUE)
        for (int i = 0; i < v.count; ++i) {
            std::string row = v.value.strings[i] != nullptr ? v.value.strings[i] : "";
            std::size_t cut = row.find("//");
            if (cut != std::string::npos) row.resize(cut);
            rows.push_back(row);
        }
    QX_STYLER_free_value(&v);
    return rows;
}

// Replaces the list's contents with the texts, freeing the old entries first.
void put_list(char*** list, const std::vector<std::string>& texts) {
    zb_free_str_list(list);
    for (const std::string& t : texts)
        zb_add_str_list(list, t.c_str());
}

// Updates one concept point (or symbol) of the environment's point set from the information.
void update_concept_object(tag_t object, TOOLING_std_part_info_t* info, int pdm, int rename_dialog) {
    // Without the rename dialog, the object's own stored names replace those just generated, so an
    // update keeps the names the object already had.
    if (!rename_dialog) zb_std_read_child_names(object, info, pdm);
    int n = 0;
    QX_ATTR_info_t* attributes = nullptr;
    QX_ATTR_ask_attributes(object, &n, &attributes);
    bool matrix = false;
    for (int i = 0; i < n; ++i)
        matrix = matrix || std::strstr(attributes[i].title, "MATRIX_VALUE") != nullptr;
    // Points placed at the WCS carry MATRIX_VALUE attributes holding their frame; these are kept
    // while every other user attribute is removed before the information is assigned again.
    if (matrix) {
        for (int i = 0; i < n; ++i)
            if (std::strstr(attributes[i].title, "MATRIX_VALUE") == nullptr)
                QX_ATTR_delete(object, QX_ATTR_user, attributes[i].title);
    } else {
        QX_ATTR_delete_all(object, QX_ATTR_user);
    }
    QX_free(attributes);
    int is_symbol = 0;
    if (TOOLING_CD_is_symbol(object, &is_symbol) == 0 && is_symbol)
        TOOLING_CD_update_symbol_expressions(object, info);
    TOOLING_CD_assign_info_attributes(object, info, pdm);
}

// These positions are placed through the concept-position builder's command; any other position
// inserts a symbol directly.
bool concept_placed_by_builder(const std::string& position) {
    return position == "POINT" || position == "PLANE";
}

// Places the part's concept stand-in in the work part, inside the host's user function.
void place_concept(int dialog, const TOOLING_std_part_info_t& info, int pdm, tag_t work_occurrence) {
    // Nothing is placed if the user function cannot be entered.
    if (QX_SESSION_enter_user_function() != 0) return;
    int app = KVLSHARE_get_wizard_type();
    int layer = 1;
    // The die application reads its own default; layer 1 stays when the default cannot be read.
    TOOLING_ask_customer_default(app == ortz::kDieApp ? "SVX_CONCEPTDESIGNLAYER" : "KQ_ConceptDesignLayer",
                                 QX_DEFAULT_INTEGER, &layer, 0);
    int previous_layer = 1;
    QX_LAYER_ask_work_layer(&previous_layer);
    QX_LAYER_set_work_layer(layer);
    std::string position = ortz::dialog_item_text(dialog, "POSITION");
    // Host errors during placement are logged and not passed on, so the layer, the work occurrence
    // and the user function below are always restored.
    try {
        if (concept_placed_by_builder(position)) {
            auto* builders = qx::Session::GetSession()->Collection<qx::ConceptPositionCollection>(
                "Tooling.ConceptPositionCollection");
            if (builders == nullptr) qx::ThrowIfError(QX_ERR_not_found, "Tooling.ConceptPositionCollection");
            qx::ConceptPositionBuilder* builder = builders->CreateBuilder(CONTEXT_ask_work_part());
            // The builder is destroyed on both the normal and the failing path.
            try {
                builder->SetInformation(info);
                UIFW_run_command_on_object("OKV::ToolingUI::UICompConceptPosition", builder);
            } catch (...) {
                builder->Destroy();
                throw;
            }
            builder->Destroy();
        } else {
            zb_std_insert_concept_symbol(position.c_str(), pdm, &info);
        }
    } catch (const qx::HostError& e) {
        ORTZSHARE_printf("Concept design: host error %d in %s\n", e.Code(), e.Source().c_str());
    }
    // Restores the work occurrence held when the add began, which zb_std_find_layout_occurrence
    // may have changed.
    if (work_occurrence != NULL_TAG) QX_ASSEM_set_work_occurrence(work_occurrence);
    QX_LAYER_set_work_layer(previous_layer);
    QX_SESSION_leave_user_function();
}

} // namespace

// Returns clone names as host strings the caller frees with QX_free and appends the children to
// child_names; nonzero on failure, with the three name outputs left null.
extern "C" int KQ_STD_ReadStandardPartNames(int application, int method, const char* source,
                                            const char* folder, const char* rule, int show_dialog,
                                            int in_user_function, char** part_name, char** part_number,
                                            char** item_type, char*** child_names) {
    (void)rule; // the rule comes from the clone settings or the project
    if (part_name != nullptr) *part_name = nullptr;
    if (part_number != nullptr) *part_number = nullptr;
    if (item_type != nullptr) *item_type = nullptr;
    // The outputs are nulled before the checks so they never hold stale pointers after a failure.
    if (source == nullptr || part_name == nullptr || part_number == nullptr || item_type == nullptr ||
        child_names == nullptr)
        return -1;
    std::string name, number, type;
    std::vector<std::string> children;
    int rc = 0;
    try {
        rc = read_names(application, method, source, folder, show_dialog, in_user_function, name, number,
                        type, children);
    } catch (const qx::HostError& e) {
        ORTZSHARE_printf("KQ_STD_ReadStandardPartNames: host error %d in %s\n", e.Code(), e.Source().c_str());
        return e.Code() != 0 ? e.Code() : -1;
    }
    if (rc != 0) return rc;
    *part_name = host_text(name);
    *part_number = host_text(number);
    *item_type = host_text(type);
    // Appends to whatever child_names already holds.
    for (const std::string& child : children)
        zb_add_str_list(child_names, child.c_str());
    return 0;
}

// Runs the concept-design process command in a temporary environment and puts the previous
// environment back when it returns.
extern "C" void KQ_STANDARD_BATCHES_entry(void) {
    if (CONTEXT_ask_root_part() == NULL_TAG) {
        information("Concept Design", QX_MSG_translate("No active part"));
        return;
    }
    int environment = 0;
    RTENV_ask_env(&environment);
    RTENV_set_env(5);
    UIFW_set_command_class("OKV::ToolingUI::UICompMoldProcess");
    TQUI_enter_global_da2(nullptr, nullptr, kq_accept_cb, kq_command_exit_cb);
    RTENV_set_env(environment);
}

// Appends the saved standard-part occurrence to a host-allocated int list, growing it by one; -1,
// with the list unchanged, when there is no occurrence, an argument is bad or the reallocation
// fails.
extern "C" int zb_std_add_occ_to_list(int* count, int** list) {
    tag_t occurrence = kq_ask_std_occ_save();
    if (count == nullptr || list == nullptr || occurrence == NULL_TAG || *count < 0) return -1;
    int error = 0;
    auto* grown = static_cast<int*>(
        QX_reallocate_memory(*list, static_cast<unsigned int>((*count + 1) * sizeof(int)), &error));
    if (grown == nullptr) return -1;
    grown[(*count)++] = static_cast<int>(occurrence);
    *list = grown;
    return 0;
}

// Makes the nearest layout or product node the work occurrence, searching up from the current work
// occurrence and then over parts carrying ZB_LAYOUT; -1 when none is found.
extern "C" int zb_std_find_layout_occurrence(void) {
    auto is_node = [](tag_t occurrence) {
        tag_t part = QX_ASSEM_ask_prototype_of_occ(occurrence);
        int type = 0;
        // A nonzero type means the attribute exists on the prototype.
        return part != NULL_TAG &&
               ((QX_ATTR_find_attribute(part, QX_ATTR_any, "ZB_PROD", &type) == 0 && type != 0) ||
                (QX_ATTR_find_attribute(part, QX_ATTR_any, "ZB_LAYOUT", &type) == 0 && type != 0));
    };
    for (tag_t occ = QX_ASSEM_ask_work_occurrence(); occ != NULL_TAG;
         occ = QX_ASSEM_ask_parent_component(occ))
        if (is_node(occ)) return QX_ASSEM_set_work_occurrence(occ) == 0 ? 0 : -1;
    tag_t root = CONTEXT_ask_root_part();
    tag_t layout = NULL_TAG;
    // Layout parts with no occurrence under the root part are passed over.
    while (QX_ATTR_cycle_parts_by_title("ZB_LAYOUT", &layout) == 0 && layout != NULL_TAG) {
        tag_t occ = QX_ASSEM_ask_first_occ_of_part(root, layout);
        if (occ != NULL_TAG) return QX_ASSEM_set_work_occurrence(occ) == 0 ? 0 : -1;
    }
    return -1;
}

// Frees the three lists the info owns; the fixed text pairs need no freeing.
extern "C" void zb_std_free_part_info(TOOLING_std_part_info_t* info) {
    if (info == nullptr) return;
    zb_free_str_list(&info->dimension_list);
    zb_free_str_list(&info->option_list);
    zb_free_str_list(&info->clone_names);
}

// Fills info from the dialog and the client data for placing or updating a concept: clone names,
// the name/value pairs, the dimension and option lists, and the symbol name; -1 when the model
// cannot be used.
extern "C" int zb_std_build_part_info(int dialog, kq_std_client_data* client, TOOLING_std_part_info_t* info) {
    if (client == nullptr || info == nullptr) return -1;
    int app = KVLSHARE_get_wizard_type();
    bool pdm = zb_is_in_vork() != 0;
    std::string model = client->model_path;
    int kind = 0;
    QX_FILE_ask_exists(model.c_str(), &kind);
    // Clone method: 2 by default and 0 for an existing file under PDM; the PDM clone and reference
    // install types keep 2 but pass the encoded manager name as the source.
    int method = 2;
    if (pdm &&
        (client->install_type == KQ_INSTALL_RVM_CLONE || client->install_type == KQ_INSTALL_RVM_REFER)) {
        char encoded[257] = "";
        char number[QX_NAME_BUFSIZE] = "", revision[QX_NAME_BUFSIZE] = "";
        int decoded = 0;
        if (zb_encode_part_file_name(model.c_str(), encoded) == 0)
            QX_PDM_decode_part_filename(encoded, number, revision, &decoded);
        // The decoded part number must exist in the manager under "master"; otherwise the user is
        // told and nothing is filled.
        if (!decoded || KQ_TQMGR_ask_part_exists(number, "master") != 1) {
            char text[600];
            std::snprintf(text, sizeof text, QX_MSG_translate("Part [%s] does not exist"), model.c_str());
            information("Add Component", text);
            return -1;
        }
        model = encoded;
    } else if (pdm && kind == 1) {
        method = 0;
    } else if (kind != 1) {
        information("",
                    QX_MSG_translate("The standard part is registered with incorrect format or keywords."));
        return -1;
    }
    int rename_dialog = 1;
    // The rename dialog is taken as shown when the item cannot be read.
    if (ORTZSHARE_UI_ask_item_int(dialog, "DISP_RENAME_DLG", &rename_dialog) != 0) rename_dialog = 1;
    char *name = nullptr, *number = nullptr, *type = nullptr;
    char** children = nullptr;
    int rc = KQ_STD_ReadStandardPartNames(app, method, model.c_str(), "", "", rename_dialog, 1, &name,
                                          &number, &type, &children);
    if (rc != 0) {
        zb_free_str_list(&children);
        return rc;
    }
    // All pair texts are cleared first, so pairs 11 and 12 stay empty outside PDM.
    for (int i = 0; i < TOOLING_STD_PART_INFO_PAIRS; ++i)
        info->names[i][0] = info->values[i][0] = '\0';
    put_pair(info, 0, "ORIGINAL_NAME", file_of(client->model_path));
    put_pair(info, 1, "CURRENT_NAME", name != nullptr ? name : "");
    put_pair(info, 2, "STANDARD_CATALOG", ortz::dialog_item_text(dialog, "CAT"));
    put_pair(info, 3, "STANDARD_CLASSIFICATION", ortz::dialog_item_text(dialog, "CLASS"));
    put_pair(info, 4, "STANDARD_TITLE", ortz::dialog_item_text(dialog, "PARTLIST"));
    char parent[257] = "";
    KQ_STD_ask_part_number_from_part_name(ortz::dialog_item_text(dialog, "PARENT").c_str(), parent);
    put_pair(info, 5, "STANDARD_PARENT", parent);
    put_pair(info, 6, "STANDARD_POSITION", ortz::dialog_item_text(dialog, "POSITION"));
    int refset = item_int(dialog, "REFSET", QX_STYLER_VALUE, -1);
    // Example: choice 0 writes "TRUE", 1 writes "FALSE", and an unreadable item (-1) writes an
    // empty value.
    put_pair(info, 7, "STANDARD_REFSET", refset == 0 ? "TRUE" : refset == 1 ? "FALSE" : "");
    put_pair(info, 8, "TEMPLATE_PART_FILE", below_data_root(app, client->model_path));
    put_pair(info, 9, "TEMPLATE_DATA_FILE", below_data_root(app, client->data_sheet_path));
    TOOLING_CD_entry_record_t record{};
    int present = 0;
    TOOLING_CD_ask_entry_record(&present, &record);
    std::string entry = present ? record.entry : "";
    // Component type from the current entry: "8" for sliders, "6" for cooling, and "2" for any
    // other entry or none.
    put_pair(info, 10, "KQ_COMPONENT_TYPE",
             entry == "TQMOLD_SLIDER" ? "8"
             : entry == "TQMOLD_COOL" ? "6"
                                      : "2");
    if (pdm) {
        put_pair(info, 11, "PART_NUMBER", number != nullptr ? number : "");
        put_pair(info, 12, "ITEM_TYPE", type != nullptr ? type : "");
    }
    QX_free(name);
    QX_free(number);
    QX_free(type);
    put_list(&info->dimension_list, dimension_rows(dialog));
    zb_free_str_list(&info->option_list);
    zb_save_option_string_list(dialog, &info->option_list);
    zb_free_str_list(&info->clone_names);
    // The children list moves into info, and zb_std_free_part_info frees it with the rest.
    info->clone_names = children;
    char symbol[QX_NAME_BUFSIZE] = "";
    int found = 0;
    info->symbol_name[0] = '\0';
    if (TOOLING_CD_ask_symbol_name(client->data_sheet_path, symbol, &found) == 0 && found)
        ortz::copy_text(info->symbol_name, symbol);
    return 0;
}

// Replaces name values in info with those stored on a concept object and rebuilds the child list
// from its CHILD_ attributes; -1 for a null object or info.
extern "C" int zb_std_read_child_names(tag_t object, TOOLING_std_part_info_t* info, int pdm) {
    if (object == NULL_TAG || info == nullptr) return -1;
    // Only a pair already carrying this title is overwritten; a missing attribute leaves the value
    // as built.
    auto replace = [&](const char* title) {
        char value[QX_NAME_BUFSIZE] = "";
        int found = 0;
        if (QX_ATTR_ask_string(object, title, value, &found) != 0 || !found) return;
        for (int i = 0; i < TOOLING_STD_PART_INFO_PAIRS; ++i)
            if (std::strcmp(info->names[i], title) == 0) ortz::copy_text(info->values[i], value);
    };
    replace("CURRENT_NAME");
    if (pdm) {
        replace("PART_NUMBER");
        replace("ITEM_TYPE");
    }
    std::vector<std::string> names;
    // Children are numbered from 0 and read until the first missing CHILD_CURRENT_NAMEn: names 0
    // and 1 present and 2 missing gives two children. A missing original name reads as empty.
    for (int n = 0;; ++n) {
        char title[64], value[QX_NAME_BUFSIZE] = "", original[QX_NAME_BUFSIZE] = "";
        int found = 0, found_original = 0;
        std::snprintf(title, sizeof title, "%s%d", "CHILD_CURRENT_NAME", n);
        if (QX_ATTR_ask_string(object, title, value, &found) != 0 || !found) break;
        std::snprintf(title, sizeof title, "%s%d", "CHILD_ORIGINAL_NAME", n);
        QX_ATTR_ask_string(object, title, original, &found_original);
        names.emplace_back(original);
        names.emplace_back(value);
        // Missing PDM attributes read as empty strings, which keeps four entries per child.
        if (pdm) {
            char part_number[QX_NAME_BUFSIZE] = "", item_type[QX_NAME_BUFSIZE] = "";
            std::snprintf(title, sizeof title, "%s%d", "CHILD_CURRENT_PART_NUMBER", n);
            QX_ATTR_ask_string(object, title, part_number, &found);
            std::snprintf(title, sizeof title, "%s%d", "CHILD_CURRENT_ITEM_TYPE", n);
            QX_ATTR_ask_string(object, title, item_type, &found);
            names.emplace_back(part_number);
            names.emplace_back(item_type);
        }
    }
    put_list(&info->clone_names, names);
    return 0;
}

// Creates a concept point at the absolute origin, or at the WCS for "WCS" and "WCS_XY", inserts
// the info's symbol on it when it can, and tags the point with the info; returns the point, or
// NULL_TAG when the frame or the point cannot be made.
extern "C" tag_t zb_std_insert_concept_symbol(const char* position, int pdm,
                                              const TOOLING_std_part_info_t* info) {
    if (info == nullptr) return NULL_TAG;
    std::string where = position != nullptr ? position : "";
    bool wcs = where == "WCS" || where == "WCS_XY";
    double origin[3] = {0, 0, 0};
    double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (wcs) {
        double wcs_origin[3], wcs_matrix[9];
        if (QX_CSYS_ask_wcs_info(wcs_origin, wcs_matrix) != 0) return NULL_TAG;
        // "WCS_XY" drops the origin onto z = 0 before mapping.
        if (where == "WCS_XY") wcs_origin[2] = 0;
        double x_end[3], y_end[3];
        // End points one unit along the WCS x and y axes; they are mapped together with the origin
        // and turned back into directions below.
        for (int i = 0; i < 3; ++i) {
            x_end[i] = wcs_origin[i] + wcs_matrix[i];
            y_end[i] = wcs_origin[i] + wcs_matrix[3 + i];
        }
        double o[3], xe[3], ye[3];
        // The WCS's values are absolute already: they go from the displayed part's absolute
        // coordinates to the model's.
        QX_CSYS_map_point(QX_CSYS_ROOT_COORDS, wcs_origin, QX_CSYS_MODEL_COORDS, o);
        QX_CSYS_map_point(QX_CSYS_ROOT_COORDS, x_end, QX_CSYS_MODEL_COORDS, xe);
        QX_CSYS_map_point(QX_CSYS_ROOT_COORDS, y_end, QX_CSYS_MODEL_COORDS, ye);
        double x[3], y[3];
        for (int i = 0; i < 3; ++i) {
            x[i] = xe[i] - o[i];
            y[i] = ye[i] - o[i];
        }
        // Degenerate axes stop the insert before any point is made.
        if (!ortz::unit3(x, x, ortz::tol::kFrameAxis) || !ortz::unit3(y, y, ortz::tol::kFrameAxis))
            return NULL_TAG;
        double z[3];
        ortz::cross3(x, y, z);
        if (!ortz::unit3(z, z, ortz::tol::kFrameAxis)) return NULL_TAG;
        // y is rebuilt as z × x, so the frame is orthonormal even if the mapped axes were not
        // exactly perpendicular.
        ortz::cross3(z, x, y);
        for (int i = 0; i < 3; ++i) {
            origin[i] = o[i];
            matrix[i] = x[i];
            matrix[3 + i] = y[i];
            matrix[6 + i] = z[i];
        }
    }
    tag_t point = NULL_TAG;
    if (QX_CURVE_create_point(origin, &point) != 0 || point == NULL_TAG) return NULL_TAG;
    // The new point is made visible.
    QX_OBJ_set_blank_status(point, 0);
    tag_t symbol = NULL_TAG;
    // A failed symbol insert still leaves the point, with its attributes assigned below.
    if (TOOLING_CD_insert_symbol(point, matrix, info->symbol_name, &symbol) == 0 && symbol != NULL_TAG) {
        TOOLING_CD_show_symbols();
        TOOLING_CD_update_symbol_expressions(symbol, info);
    }
    TOOLING_CD_assign_info_attributes(point, info, pdm);
    // Only WCS placements record the x and y axes as MATRIX_VALUE0 to MATRIX_VALUE5, the
    // attributes update_concept_object keeps.
    if (wcs)
        for (int i = 0; i < 6; ++i) {
            char title[32], value[64];
            std::snprintf(title, sizeof title, "%s%d", "MATRIX_VALUE", i);
            std::snprintf(value, sizeof value, "%12.6f", matrix[i]);
            QX_ATTR_assign_string(point, title, value);
        }
    QX_DISP_regenerate_display();
    return point;
}

// Adds a concept for the chosen part or, when the dialog's CONCEPT_DESIGN item is insensitive,
// updates every existing concept point with the new information.
extern "C" int zb_std_concept_design_add(int dialog, kq_std_client_data* client) {
    int pdm = zb_is_in_vork();
    tag_t work_occurrence = QX_ASSEM_ask_work_occurrence();
    // Sensitivity decides the mode; when it cannot be read it is taken as 1, which means a new
    // concept.
    bool new_concept = item_int(dialog, "CONCEPT_DESIGN", QX_STYLER_SENSITIVITY, 1) != 0;
    int rename_dialog = 1;
    if (ORTZSHARE_UI_ask_item_int(dialog, "DISP_RENAME_DLG", &rename_dialog) != 0) rename_dialog = 1;
    // A new concept needs a layout or product occurrence, which becomes the work occurrence.
    if (new_concept && zb_std_find_layout_occurrence() != 0) {
        information(kConceptTitle, QX_MSG_translate("Cannot add concept part without layout or prod part."));
        return -1;
    }
    TOOLING_std_part_info_t info{};
    if (zb_std_build_part_info(dialog, client, &info) != 0) {
        zb_std_free_part_info(&info);
        // On failure the work occurrence changed by the layout search is put back.
        if (work_occurrence != NULL_TAG) QX_ASSEM_set_work_occurrence(work_occurrence);
        return -1;
    }
    if (!new_concept) {
        int n = 0;
        tag_t* points = nullptr;
        TOOLING_CD_ask_points(&n, &points);
        for (int i = 0; i < n; ++i)
            update_concept_object(points[i], &info, pdm, rename_dialog);
        QX_free(points);
        QX_MODL_update();
    } else {
        // Placement errors are logged inside, so the add still returns 0.
        place_concept(dialog, info, pdm, work_occurrence);
    }
    zb_std_free_part_info(&info);
    return 0;
}

#endif
