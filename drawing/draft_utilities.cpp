// Small operations shared by the drawing pages: the components a drawing lists, component names
// and side/type tests, the assembly box and the sheet size it needs, the display state, two
// columns of a spreadsheet, the drawings of a part and the parts of the project.
#include "ortzcomint/drafting.h"

#include "core/host_helpers.h"
#include "core/part_lookup.h"
#include "core/text_edit.h"
#include "core/tolerances.h"
#include "ortzshare/custdef.h"
#include "ortzshare/sheet.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/drafting.h"
#include "qx/files.h"
#include "qx/layers.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/tooling.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Object type codes handed to QX_OBJ_cycle_objs_in_part: components are walked in
// KQ_DR_ask_component_tags_and_names, drawings in KQ_DR_ask_drawings_in_part and bodies in
// KQ_DR_ask_box_of_mold_assy.
constexpr int kUtilComponentType = 63;
constexpr int kUtilDrawingType = 62;
constexpr int kUtilBodyType = 70;
// Cap on how many non-empty comma-separated pieces KQ_DR_UI_get_comp_types_from_def_file keeps
// from the two joined default lists; later pieces are dropped.
constexpr int kMaxComponentTypes = 247;
// Shared slack for the extent comparisons in the box and size routines and for the near-zero test
// on extents.
constexpr double kTolerance = ortz::tol::kValue;

using ortz::application_code;

// Trims whitespace at both ends, then removes at most one trailing dash; whitespace that stood
// before that dash is kept. For example, "  AB - " trims to "AB -" and then becomes "AB ".
std::string strip(std::string text) {
    size_t begin = 0;
    while (begin < text.size() && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    size_t end = text.size();
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    text = text.substr(begin, end - begin);
    if (!text.empty() && text.back() == '-') text.pop_back();
    return text;
}

// Comparison key for component names: the text before the first '>' (the whole name when there is
// none), stripped. For example, "PLATE->2" and "PLATE>7" both give "PLATE".
std::string name_key(const std::string& name) {
    return strip(name.substr(0, name.find('>')));
}

using ortz::lower;

// A string attribute of a component: the occurrence's own, else its part's (attributes live on the
// prototype part). Answers a host status; *found false when neither carries it.
int component_attribute(tag_t component, const char* title, std::string* value, bool* found) {
    *found = false;
    // Looks at the occurrence first, so its own value wins over the part's. For a tag that is not
    // an occurrence, the second slot is NULL_TAG and is skipped.
    tag_t objects[2] = {
        component, QX_ASSEM_is_occurrence(component) ? QX_ASSEM_ask_prototype_of_occ(component) : NULL_TAG};
    for (tag_t object : objects) {
        if (object == NULL_TAG) continue;
        char text[QX_NAME_BUFSIZE] = "";
        int has = 0;
        // A host error ends the search at once, with *found still false and *value untouched.
        if (int rc = QX_ATTR_ask_string(object, title, text, &has)) return rc;
        if (has != 0) {
            *found = true;
            *value = text;
            return 0;
        }
    }
    return 0;
}

const char* component_name_title(int application) {
    return application == ortz::kDieApp ? "SVX_COMPONENT_NAME" : "KQ_COMPONENT_NAME";
}

// Host string array of texts, each in a block of 257 bytes (the names' fixed size).
char** fixed_strings(const std::vector<std::string>& texts) {
    // An empty list gives no array at all, so callers must pair the result with a zero count.
    if (texts.empty()) return nullptr;
    int error = 0;
    auto** array =
        static_cast<char**>(QX_allocate_memory(static_cast<unsigned>(sizeof(char*) * texts.size()), &error));
    if (array == nullptr) return nullptr;
    for (size_t i = 0; i < texts.size(); ++i) {
        array[i] = static_cast<char*>(QX_allocate_memory(KQ_DR_COMPONENT_NAME_BUFSIZE, &error));
        if (array[i] != nullptr) qx::copy_to_buffer(array[i], KQ_DR_COMPONENT_NAME_BUFSIZE, texts[i]);
    }
    return array;
}

// Resizes to count elements, asking for at least one so a zero count still requests a non-zero
// size. Callers replace their pointer only when the result is non-null.
template <typename T> T* grow(T* array, size_t count, int* error) {
    return static_cast<T*>(
        QX_reallocate_memory(array, static_cast<unsigned>(sizeof(T) * (count == 0 ? 1 : count)), error));
}

// Folder of the project's top part, found through the application's tooling attribute, with the
// display part as fallback. Any failure to find the part or split its spec gives an empty string.
std::string project_folder() {
    const char* title = application_code() == ortz::kDieApp ? "SVX_PROJECT" : "ZB_TOP";
    tag_t top = NULL_TAG;
    if (TOOLING_ask_attribute_part(title, &top) != 0 || top == NULL_TAG) top = QX_PART_ask_display_part();
    char spec[QX_FSPEC_BUFSIZE] = "", folder[QX_FILE_SPEC_BUFSIZE] = "", name[QX_FILE_SPEC_BUFSIZE] = "";
    if (top == NULL_TAG || QX_PART_ask_part_name(top, spec) != 0) return {};
    if (QX_FILE_split_spec(spec, QX_FILE_TYPE_PART, folder, name) != 0) return {};
    return folder;
}

} // namespace

extern "C" {

void KQ_DR_strip_lead_and_trail_spaces(char* text) {
    if (text == nullptr) return;
    std::string stripped = strip(text);
    // The copy includes the terminator. Stripping only removes characters, so the result fits in
    // the caller's buffer.
    std::memcpy(text, stripped.c_str(), stripped.size() + 1); // never longer than the text
}

// Matches on name_key, so "A>1" and "A>2" count as the same name. Null entries in the list are
// skipped.
bool kq_dr_name_in_list(const char* name, int count, char** names) {
    if (name == nullptr || names == nullptr) return false;
    const std::string key = name_key(name);
    for (int i = 0; i < count; ++i) {
        if (names[i] != nullptr && name_key(names[i]) == key) return true;
    }
    return false;
}

int KQ_DR_ask_component_name(tag_t component, char* name) {
    if (name == nullptr) return QX_ERR_bad_argument;
    // Cleared first, so a failed lookup or a component with no part name leaves an empty string
    // behind.
    name[0] = '\0';
    char part_name[QX_FSPEC_BUFSIZE] = "", refset[QX_NAME_BUFSIZE], instance[QX_NAME_BUFSIZE];
    double origin[3], axes[9], transform[4][4];
    if (int rc = QX_ASSEM_ask_component_data(component, part_name, refset, instance, origin, axes, transform))
        return rc;
    if (part_name[0] == '\0') return 0;
    // The part spec goes to uc4574 with the part file type, and its status is returned as this
    // function's result.
    return uc4574(part_name, QX_FILE_TYPE_PART, name);
}

// Output arrays are allocated with the host allocator. Callers in this file release them with
// QX_free and QX_free_string_array. On any host error part way through, the outputs stay null and
// zero.
int KQ_DR_ask_component_tags_and_names(tag_t part, int* count, tag_t** tags, char*** names) {
    if (count == nullptr || tags == nullptr || names == nullptr) return QX_ERR_bad_argument;
    *count = 0;
    *tags = nullptr;
    *names = nullptr;
    std::vector<tag_t> components;
    tag_t object = NULL_TAG;
    for (;;) {
        if (int rc = QX_OBJ_cycle_objs_in_part(part, kUtilComponentType, &object)) return rc;
        if (object == NULL_TAG) break;
        // Only components that have a parent component are gathered, so the part's root occurrence
        // is left out.
        if (QX_ASSEM_ask_parent_component(object) != NULL_TAG) components.push_back(object);
    }
    // Components carrying this attribute are left out. Applications other than die and mold
    // exclude nothing.
    const char* excluded = application_code() == ortz::kDieApp    ? "SVX_DB"
                           : application_code() == ortz::kMoldApp ? "ZB_MOLDBASE"
                                                                  : nullptr;
    std::vector<tag_t> kept;
    std::vector<std::string> kept_names;
    std::vector<char*> name_ptrs;
    for (tag_t component : components) {
        char name[KQ_DR_COMPONENT_NAME_BUFSIZE] = "";
        if (KQ_DR_ask_component_name(component, name) != 0 || name[0] == '\0') continue;
        // Duplicates are judged by name_key against the names already kept, so only the first
        // component of each key is listed.
        if (kq_dr_name_in_list(name, static_cast<int>(name_ptrs.size()), name_ptrs.data())) continue;
        int suppressed = 0;
        // A failure to read the suppress state also drops the component, the same as a suppressed
        // one.
        if (QX_ASSEM_ask_suppress_state(component, &suppressed) != 0 || suppressed != 0) continue;
        if (excluded != nullptr) {
            std::string value;
            bool found = false;
            if (component_attribute(component, excluded, &value, &found) != 0 || found) continue;
        }
        kept.push_back(component);
        kept_names.emplace_back(name);
        // kept_names may reallocate on emplace_back, which invalidates earlier data() pointers, so
        // the pointer list is rebuilt after every push.
        name_ptrs.clear();
        for (std::string& n : kept_names)
            name_ptrs.push_back(n.data());
    }
    // When nothing survives the filters, the function answers 0 with count zero and both arrays
    // null.
    if (kept.empty()) return 0;
    int error = 0;
    *tags =
        static_cast<tag_t*>(QX_allocate_memory(static_cast<unsigned>(sizeof(tag_t) * kept.size()), &error));
    if (*tags == nullptr) return error;
    std::copy(kept.begin(), kept.end(), *tags);
    *names = fixed_strings(kept_names);
    *count = static_cast<int>(kept.size());
    return 0;
}

// For each input it appends the component, then every component listed in its part, with child
// names indented by three spaces. Results are appended after any entries already in the caller's
// arrays. *n_names is the shared running count.
int KQ_DR_get_dependent_components(int count, const tag_t* components, int* n_names, tag_t** tags,
                                   char*** names) {
    // Zero input or a missing count pointer returns 0 without touching the outputs.
    if (count == 0 || components == nullptr || n_names == nullptr) return 0;
    // When only tags are gathered, an existing tag array is extended from *n_names. When both are
    // gathered, the tags also start at *n_names, so the two arrays stay index-aligned.
    int n_tags = tags != nullptr && *tags != nullptr && names == nullptr ? *n_names : 0;
    if (tags != nullptr && names != nullptr) n_tags = *n_names;
    int error = 0;
    auto append_tag = [&](tag_t tag) {
        if (tags == nullptr) return true;
        // Grows by one element per append, and *tags is replaced only after a successful grow.
        tag_t* grown = grow(*tags, static_cast<size_t>(n_tags + 1), &error);
        if (grown == nullptr) return false;
        grown[n_tags++] = tag;
        *tags = grown;
        return true;
    };
    auto append_name = [&](const std::string& name) {
        if (names == nullptr) return true;
        char** grown = grow(*names, static_cast<size_t>(*n_names + 1), &error);
        if (grown == nullptr) return false;
        grown[*n_names] = qx::host_strdup(name.c_str());
        ++*n_names;
        *names = grown;
        return true;
    };
    tag_t part = NULL_TAG;
    for (int i = 0; i < count; ++i) {
        tag_t component = components[i];
        char name[KQ_DR_COMPONENT_NAME_BUFSIZE] = "";
        if (component != NULL_TAG) {
            // An occurrence is resolved to its prototype part, and any other tag is used as the
            // part itself. The result is kept for later NULL_TAG entries.
            part = QX_ASSEM_is_occurrence(component) ? QX_ASSEM_ask_prototype_of_occ(component) : component;
            if (int rc = KQ_DR_ask_component_name(component, name)) return rc;
        } else if (part == NULL_TAG) {
            // A NULL_TAG entry appends NULL_TAG with an empty name and then lists the previous
            // part again.
            continue; // a 0 entry reuses the previous part; before any there is none
        }
        int n_listed = 0;
        tag_t* listed = nullptr;
        char** listed_names = nullptr;
        if (int rc = KQ_DR_ask_component_tags_and_names(part, &n_listed, &listed, &listed_names)) return rc;
        // The component comes first, then its children. For example, "BASE" with child "PIN"
        // yields "BASE" followed by "   PIN".
        bool ok = append_tag(component) && append_name(name);
        for (int k = 0; ok && k < n_listed; ++k) {
            ok = append_tag(listed[k]) && append_name(std::string("   ") + listed_names[k]);
        }
        // The child lists are released on every pass, including the pass where an append failed.
        QX_free(listed);
        if (listed_names != nullptr) QX_free_string_array(n_listed, listed_names);
        // A failed grow reports the allocator's error, or QX_ERR_NO_MEMORY if the allocator set
        // none.
        if (!ok) return error != 0 ? error : QX_ERR_NO_MEMORY;
    }
    // Without a name array, *n_names reports how many tags the caller's array now holds.
    if (names == nullptr) *n_names = n_tags;
    return 0;
}

// Appends every occurrence in the work part of each input's prototype to the caller's *tags. Two
// inputs of the same part append its occurrences twice.
int KQ_DR_get_all_component_instances(int count, const tag_t* occurrences, int* n_tags, tag_t** tags) {
    // Missing pointers are accepted only when there is nothing to do.
    if (occurrences == nullptr || n_tags == nullptr || tags == nullptr)
        return count == 0 ? 0 : QX_ERR_bad_argument;
    const tag_t work = CONTEXT_ask_work_part();
    for (int i = 0; i < count; ++i) {
        if (occurrences[i] == NULL_TAG) continue;
        tag_t part = QX_ASSEM_ask_prototype_of_occ(occurrences[i]);
        int n = 0;
        tag_t* found = nullptr;
        if (int rc = QX_ASSEM_ask_occs_of_part(work, part, &n, &found)) return rc;
        int error = 0;
        // A part with no occurrences leaves the array as it was. Otherwise the array grows to the
        // old count plus n before the copy.
        tag_t* grown = n > 0 ? grow(*tags, static_cast<size_t>(*n_tags + n), &error) : *tags;
        if (grown == nullptr) {
            QX_free(found);
            return error;
        }
        std::copy(found, found + n, grown + *n_tags);
        *n_tags += n;
        *tags = grown;
        QX_free(found);
    }
    return 0;
}

// Only side or type filters are supported. The filter is compared, ignoring case, with the first
// value found under a list of equivalent titles, tried in order. *none reports whether that value
// is "none".
bool KQ_DR_find_if_comp_has_attribute(tag_t component, const char* filter_title, const char* filter_value,
                                      bool* none) {
    if (none != nullptr) *none = false;
    // Any other filter title, or a missing filter, answers false with *none left false.
    if (filter_title == nullptr || filter_value == nullptr) return false;
    const int application = application_code();
    std::vector<const char*> titles;
    if (std::strcmp(filter_title, "KQ_SIDE") == 0) {
        titles = {"ZB_SIDE", "SIDE", "KQ_SIDE"};
    } else if (std::strcmp(filter_title, component_name_title(application)) == 0) {
        titles = {"ZB_TYPE", "TYPE", component_name_title(application)};
    } else {
        return false;
    }
    std::string value;
    bool found = false;
    for (const char* title : titles) {
        // An attribute read error answers false at once.
        if (component_attribute(component, title, &value, &found) != 0) return false;
        if (found) break;
    }
    if (!found) return false;
    value = lower(value);
    static const char* const kPlateCodes[] = {"sp",  "bp", "pp",  "tbp", "tbp2", "tp",   "tsb",
                                              "tcp", "pb", "bcp", "dp",  "bbp",  "bbp2", "ds"};
    // In the die application every plate code folds to "plate". For example, a ZB_TYPE of "TBP"
    // lowers to "tbp", becomes "plate", and matches the filter "Plate".
    if (application == ortz::kDieApp) {
        for (const char* code : kPlateCodes) {
            if (value == code) value = "plate";
        }
    }
    if (none != nullptr) *none = value == "none";
    return lower(filter_value) == value;
}

int KQ_DR_UI_get_comp_types_from_def_file(KQ_DR_view_info_t* view_info) {
    if (view_info == nullptr) return QX_ERR_bad_argument;
    const int application = application_code();
    char first[ORTZSHARE_CD_TEXT_SIZE] = "", second[ORTZSHARE_CD_TEXT_SIZE] = "";
    ORTZSHARE_get_customer_default(application, "KQ_Drawing_ComponentTypes1", 0, ORTZSHARE_CD_LIST, first);
    ORTZSHARE_get_customer_default(application, "KQ_Drawing_ComponentTypes2", 0, ORTZSHARE_CD_LIST, second);
    // The lists are joined with a comma and split again. For example, "a, b" and "" give "a, b,",
    // whose pieces are "a" and " b". The empty trailing piece is dropped, and stripping turns
    // these into "a" and "b".
    const std::string joined = std::string(first) + "," + second;
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start <= joined.size() && static_cast<int>(pieces.size()) < kMaxComponentTypes) {
        size_t comma = joined.find(',', start);
        std::string piece =
            joined.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!piece.empty()) pieces.push_back(piece);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // A record already holding types keeps them. The parsed pieces are discarded.
    if (view_info->component_types != nullptr) return 0; // read once per record
    std::vector<std::string> types;
    // Stripping happens after empty pieces are dropped, so a piece of only spaces still yields an
    // empty entry.
    for (const std::string& piece : pieces)
        types.push_back(strip(piece));
    view_info->component_types = fixed_strings(types);
    // If allocation fails, the count is zero, which keeps the record consistent with its null
    // array.
    view_info->type_count = view_info->component_types != nullptr ? static_cast<int>(types.size()) : 0;
    return 0;
}

// Gets the box of an assembly's root occurrence, or of a temporary zone for a part without
// components. In component mode the extent and centre are then replaced by those of one solid
// body. axes receives only the assembly or zone axes.
int KQ_DR_ask_box_of_mold_assy(tag_t part, bool component_mode, tag_t* body, double centre[3],
                               double extent[3], double axes[9]) {
    if (centre == nullptr || extent == nullptr) return QX_ERR_bad_argument;
    tag_t prototype = QX_ASSEM_is_occurrence(part) ? QX_ASSEM_ask_prototype_of_occ(part) : part;
    // Identity axes are the default, in case the box query leaves them unset.
    double box_axes[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    if (tag_t root = QX_ASSEM_ask_root_part_occ(prototype); root != NULL_TAG) {
        if (int rc = QX_MODL_ask_assembly_box_of_occ(root, centre, extent, box_axes)) return rc;
    } else {
        // A part without components: the host's automatic box zone around its bodies.
        int n_zones = 0;
        tag_t* zones = nullptr;
        if (int rc = QX_MODL_create_box_zones(prototype, "ZONE", 1, 1, 1, 1, 0, 0, &n_zones, &zones))
            return rc;
        // With no zones there is no box, so a no-geometry status is reported after cleanup.
        int rc =
            n_zones > 0 ? QX_MODL_ask_zone_box(zones[0], centre, extent, box_axes) : QX_MODL_ERR_NO_GEOMETRY;
        // The temporary zones are deleted before any error is returned, so the part is left
        // unchanged.
        for (int i = 0; i < n_zones; ++i)
            QX_OBJ_delete_object(zones[i]);
        QX_free(zones);
        if (rc != 0) return rc;
    }
    if (axes != nullptr) std::copy(box_axes, box_axes + 9, axes);
    if (!component_mode) return 0;
    // The extent restarts at zero for the body search. If no body qualifies, the extent stays zero
    // and the centre keeps the assembly value.
    extent[0] = extent[1] = extent[2] = 0.0;
    tag_t object = NULL_TAG;
    for (;;) {
        if (int rc = QX_OBJ_cycle_objs_in_part(prototype, kUtilBodyType, &object)) return rc;
        if (object == NULL_TAG) break;
        int body_type = 0;
        if (QX_MODL_ask_body_type(object, &body_type) != 0 || body_type != QX_MODL_SOLID_BODY) continue;
        QX_OBJ_disp_props_t props{};
        if (int rc = QX_OBJ_ask_display_properties(object, &props)) return rc;
        int status = 0;
        // Bodies on a layer whose status reads 4 are skipped.
        if (QX_LAYER_ask_status(props.layer, &status) == 0 && status == 4) continue;
        double b[6];
        if (int rc = QX_MODL_ask_bounding_box(object, b)) return rc;
        // A body wins when both b[3] and b[4] reach the kept values within tolerance, so later
        // bodies win ties. For example, after 50 and 40 are kept, a body with 60 and 30 is
        // rejected.
        if (b[3] > extent[0] - kTolerance && b[4] > extent[1] - kTolerance) {
            for (int i = 0; i < 3; ++i) {
                extent[i] = b[i + 3];
                centre[i] = (b[i] + b[i + 3]) / 2.0;
            }
            if (body != nullptr) *body = object;
        }
    }
    return 0;
}

int KQ_DR_ask_size_of_mold_assy(tag_t part, double width_factor, double height_factor, double* width,
                                double* height) {
    if (width == nullptr || height == nullptr) return QX_ERR_bad_argument;
    const int application = application_code();
    tag_t top = NULL_TAG;
    TOOLING_ask_attribute_part(application == ortz::kDieApp ? "SVX_PROJECT" : "ZB_TOP", &top);
    tag_t prototype = QX_ASSEM_is_occurrence(part) ? QX_ASSEM_ask_prototype_of_occ(part) : part;
    // Any part other than the project top counts as a component. If the top lookup leaves top
    // null, every part does.
    const bool component_mode = prototype != top;
    tag_t body = NULL_TAG;
    double centre[3] = {0, 0, 0}, extent[3] = {0, 0, 0};
    // The box status is kept rather than returned early, so a size is still produced from the
    // defaults.
    int status = KQ_DR_ask_box_of_mold_assy(part, component_mode, &body, centre, extent, nullptr);
    auto usable = [](double x) { return std::fabs(x) > kTolerance && std::fabs(x) < 1e19; };
    // Extents that are zero or huge are unusable, and a dimension of 1 is used in their place.
    double w = usable(extent[0]) ? 2.0 * extent[0] : 1.0;
    double h = usable(extent[1]) ? 2.0 * extent[1] : 1.0;
    double d[3] = {0, 0, 0};
    if (body != NULL_TAG) {
        double b[6];
        int rc = QX_MODL_ask_bounding_box(body, b);
        if (rc == 0) {
            for (int i = 0; i < 3; ++i)
                d[i] = std::fabs(b[i + 3] - b[i]);
        } else if (status == 0) {
            status = rc;
        }
    }
    // Example: with extent {100, 80} and body sizes {250, 120, 300}, w goes from 200 to 500 and h
    // from 160 to 240 and then to 300. The result is width = 650 × width_factor and height = 300 ×
    // height_factor.
    if (d[0] > extent[0] + kTolerance) w = 2.0 * d[0];
    if (status == 0) {
        if (d[1] > extent[1] + kTolerance) h = 2.0 * d[1];
        if (d[2] > h + kTolerance) h = d[2];
    }
    *width = width_factor * 1.3 * w;
    *height = height_factor * h;
    return status;
}

int KQ_DR_set_display_state(int state, const char* view_name, tag_t drawing) {
    if (int rc = QX_DRAW_set_display_state(state)) return rc;
    char layout[31] = "", view[31] = "";
    uc6466(layout, view);
    // Reads the layout and view names through uc6466. The given drawing is opened only for state
    // 2, when the layout name lacks "DRAWING".
    if (std::strstr(layout, "DRAWING") == nullptr && state == 2 && drawing != NULL_TAG) {
        if (int rc = QX_DRAW_open_drawing(drawing)) return rc;
    }
    // A non-empty view name without "DRAWING" is passed on to uc6468, and its status becomes the
    // result.
    if (view_name != nullptr && view_name[0] != '\0' && std::strstr(view_name, "DRAWING") == nullptr) {
        return uc6468(view_name, 1, 0);
    }
    return 0;
}

int KQ_DR_ask_spreadsheet_info(const char* path, int* count, char*** first, char*** second) {
    if (count == nullptr || first == nullptr || second == nullptr) return QX_ERR_bad_argument;
    *count = 0;
    *first = nullptr;
    *second = nullptr;
    sheet_table table{};
    if (int rc = ORTZSHARE_read_spreadsheet(application_code(), path, &table)) {
        // The table is released on failure too, since the read may have filled part of it.
        sheet_release_memo(&table);
        return rc;
    }
    std::vector<std::string> firsts;
    std::vector<const char*> seconds;
    int start = sheet_ask_field_start_no(&table);
    // Rows are read from the field start onward. A negative start reads no rows.
    for (int r = start < 0 ? table.row_count : start; r < table.row_count; ++r) {
        char** row = table.rows[r];
        if (row == nullptr || table.col_count < 1 || row[0] == nullptr) continue;
        firsts.emplace_back(row[0]);
        // The second-column pointers point into the table's rows. They are copied before the table
        // is released below.
        seconds.push_back(table.col_count > 1 ? row[1] : nullptr);
    }
    int n = static_cast<int>(firsts.size());
    if (n > 0) {
        *first = fixed_strings(firsts);
        int error = 0;
        *second = static_cast<char**>(
            QX_allocate_memory(static_cast<unsigned>(sizeof(char*) * firsts.size()), &error));
        for (int i = 0; i < n && *second != nullptr; ++i) {
            // Rows without a second column get no buffer of their own.
            if (seconds[static_cast<size_t>(i)] == nullptr) continue;
            (*second)[i] = static_cast<char*>(QX_allocate_memory(KQ_DR_COMPONENT_NAME_BUFSIZE, &error));
            if ((*second)[i] != nullptr)
                qx::copy_to_buffer((*second)[i], KQ_DR_COMPONENT_NAME_BUFSIZE,
                                   seconds[static_cast<size_t>(i)]);
        }
    }
    *count = n;
    sheet_release_memo(&table);
    return 0;
}

int KQ_DR_ask_drawings_in_part(tag_t part, int* count, tag_t** tags) {
    // Bad input answers 0 and leaves the outputs untouched.
    if (part == NULL_TAG || count == nullptr || tags == nullptr) return 0;
    *count = 0;
    *tags = nullptr;
    tag_t prototype = QX_ASSEM_is_occurrence(part) ? QX_ASSEM_ask_prototype_of_occ(part) : part;
    tag_t object = NULL_TAG;
    for (;;) {
        if (int rc = QX_OBJ_cycle_objs_in_part(prototype, kUtilDrawingType, &object)) return rc;
        if (object == NULL_TAG) break;
        int error = 0;
        // Grows by one per drawing. On a failed grow, *tags and *count keep the drawings found so
        // far.
        tag_t* grown = grow(*tags, static_cast<size_t>(*count + 1), &error);
        if (grown == nullptr) return error;
        grown[(*count)++] = object;
        *tags = grown;
    }
    return 0;
}

int KQ_DR_open_part_in_project(const char* part_name, tag_t* part) {
    if (part_name == nullptr || part == nullptr) return QX_ERR_bad_argument;
    *part = NULL_TAG;
    std::string path;
    int exists = 0;
    // In managed mode, existence is checked by the decoded part number when decoding succeeds, and
    // by the raw name otherwise. The raw name is also the path used to load.
    if (ortz::managed_mode()) {
        char number[QX_NAME_BUFSIZE] = "", revision[QX_NAME_BUFSIZE] = "";
        int decoded = 0;
        QX_PDM_decode_part_filename(part_name, number, revision, &decoded);
        if (int rc = QX_PDM_ask_part_exists(decoded != 0 ? number : part_name, "", &exists)) return rc;
        path = part_name;
    } else {
        char spec[QX_FILE_SPEC_BUFSIZE] = "";
        if (int rc = QX_FILE_join_spec(project_folder().c_str(), part_name, QX_FILE_TYPE_PART, spec))
            return rc;
        path = spec;
        int kind = 0;
        // A failed existence check leaves exists at zero.
        if (QX_FILE_ask_exists(spec, &kind) == 0) exists = kind != 0;
    }
    tag_t loaded = NULL_TAG;
    PART_ask_part_of_filename(path.c_str(), &loaded);
    // An already loaded part is returned as it is. A missing part answers 0 with *part NULL_TAG.
    // Only an existing part that is not yet loaded is opened.
    if (loaded != NULL_TAG || exists == 0) {
        *part = loaded;
        return 0;
    }
    return QX_PART_open_quiet(path.c_str(), part, nullptr);
}

} // extern "C"
