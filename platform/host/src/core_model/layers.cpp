// Layers, display properties, blanking, highlighting and the display switch.
#include "qx/layers.h"
#include "core_model/core.h"
#include "model/faults.h"
#include "model/hooks.h"

#include <nlohmann/json.hpp>

namespace qx {

// The record is made on first use: layers 1..QX_LAYER_MAX selectable and layer 1 the work layer.
// Entry 0 of status is not used.
PartLayers& part_layers(Tag part) {
    auto& layers = display_store().layers;
    auto it = layers.find(part);
    if (it == layers.end()) {
        PartLayers fresh;
        for (int i = 1; i <= QX_LAYER_MAX; ++i)
            fresh.status[size_t(i)] = QX_LAYER_SELECTABLE;
        fresh.status[1] = QX_LAYER_WORK;
        it = layers.emplace(part, fresh).first;
    }
    return it->second;
}

namespace {
// Layers are numbered from 1 to QX_LAYER_MAX.
bool valid_layer(int layer) {
    return layer >= 1 && layer <= QX_LAYER_MAX;
}

void on_create(Tag tag) {
    ObjectHeader* h = find_object(tag);
    // Only objects of a known part, excluding the part itself, get a layer.
    if (h == nullptr || h->part == tag || find_part(h->part) == nullptr) return;
    // New objects go on their part's current work layer. This creates the part's layer record if
    // it does not exist yet.
    display_store().props[tag].layer = part_layers(h->part).work_layer;
}

// Erasing the layer record matters only when the deleted tag is a part.
void layers_on_delete(Tag tag) {
    DisplayStore& d = display_store();
    d.props.erase(tag);
    d.highlighted.erase(tag);
    d.layers.erase(tag);
}

void layers_section_save(Tag part, nlohmann::json& out) {
    DisplayStore& d = display_store();
    nlohmann::json props = nlohmann::json::array();
    for (auto& [tag, p] : d.props) {
        // Only objects that have a nonzero file id are written.
        if (std::uint32_t id = file_id_of(tag))
            props.push_back({{"id", id}, {"layer", p.layer}, {"color", p.color}, {"blanked", p.blanked}});
    }
    auto it = d.layers.find(part);
    nlohmann::json layers = nlohmann::json::object();
    if (it != d.layers.end()) {
        layers["work"] = it->second.work_layer;
        // Status is written without the unused entry 0, so QX_LAYER_MAX values.
        std::vector<int> status(it->second.status.begin() + 1, it->second.status.end());
        layers["status"] = status;
    }
    // When there is nothing to write, out is left untouched.
    if (props.empty() && layers.empty()) return;
    out = {{"objects", props}, {"layers", layers}};
}

int layers_section_load(Tag part, const nlohmann::json& in) {
    // A null section means the file had no display data.
    if (in.is_null()) return 0;
    DisplayStore& d = display_store();
    for (const auto& e : in.at("objects")) {
        Tag tag = tag_of_file_id(file_u32(e.at("id")));
        // An unknown id or bad layer stops the load. Entries read before it stay applied.
        if (tag == kNullTag) return QX_ERR_bad_part_file;
        int layer = e.at("layer").get<int>();
        if (!valid_layer(layer)) return QX_ERR_bad_part_file;
        d.props[tag] = {layer, e.at("color").get<int>(), e.at("blanked").get<bool>()};
    }
    const auto& layers = in.at("layers");
    if (!layers.empty()) {
        // This creates the part's layer record if needed. Its values change only after the work
        // layer, the count and every status have been checked.
        PartLayers& pl = part_layers(part);
        int work = layers.at("work").get<int>();
        auto status = layers.at("status").get<std::vector<int>>();
        if (!valid_layer(work) || status.size() != QX_LAYER_MAX) return QX_ERR_bad_part_file;
        for (int s : status)
            if (s < QX_LAYER_WORK || s > QX_LAYER_INVISIBLE) return QX_ERR_bad_part_file;
        pl.work_layer = work;
        for (int i = 0; i < QX_LAYER_MAX; ++i)
            pl.status[size_t(i + 1)] = status[size_t(i)];
    }
    return 0;
}

// Only display properties follow a retag; the highlight set does not.
void layers_on_retag(Tag from, Tag to) {
    DisplayStore& d = display_store();
    auto it = d.props.find(from);
    if (it == d.props.end()) return;
    d.props[to] = it->second;
    d.props.erase(from);
}

Registrar layers_registrar([] {
    register_retag_hook(&layers_on_retag);
    register_create_hook(&on_create);
    register_delete_hook(&layers_on_delete);
    register_part_file_section({"display", 60, &layers_section_save, &layers_section_load});
});

// Null when there is no work part or it is not a known part; every layer call below then returns
// QX_ERR_no_work_part.
PartLayers* work_layers() {
    Tag part = part_store().work_part;
    return find_part(part) != nullptr ? &part_layers(part) : nullptr;
}
} // namespace

} // namespace qx

using namespace qx;

extern "C" int QX_LAYER_set_status(int layer, int status) {
    QX_CHECK_FAIL("QX_LAYER_set_status");
    PartLayers* pl = work_layers();
    if (pl == nullptr) return QX_ERR_no_work_part;
    if (!valid_layer(layer) || status < QX_LAYER_WORK || status > QX_LAYER_INVISIBLE)
        return QX_ERR_bad_argument;
    // Making a layer the work layer is delegated, so the old work layer is demoted there.
    if (status == QX_LAYER_WORK) return QX_LAYER_set_work_layer(layer);
    // The work layer's status changes only by choosing another work layer.
    if (layer == pl->work_layer) return QX_ERR_refused;
    pl->status[size_t(layer)] = status;
    return 0;
}

extern "C" int QX_LAYER_ask_status(int layer, int* status) {
    QX_CHECK_FAIL("QX_LAYER_ask_status");
    PartLayers* pl = work_layers();
    if (pl == nullptr) return QX_ERR_no_work_part;
    if (!valid_layer(layer) || status == nullptr) return QX_ERR_bad_argument;
    *status = pl->status[size_t(layer)];
    return 0;
}

extern "C" int QX_LAYER_ask_work_layer(int* layer) {
    QX_CHECK_FAIL("QX_LAYER_ask_work_layer");
    PartLayers* pl = work_layers();
    if (pl == nullptr) return QX_ERR_no_work_part;
    if (layer == nullptr) return QX_ERR_bad_argument;
    *layer = pl->work_layer;
    return 0;
}

extern "C" int QX_LAYER_set_work_layer(int layer) {
    QX_CHECK_FAIL("QX_LAYER_set_work_layer");
    PartLayers* pl = work_layers();
    if (pl == nullptr) return QX_ERR_no_work_part;
    if (!valid_layer(layer)) return QX_ERR_bad_argument;
    // The old layer is demoted before the new one is set. If both are the same layer, it ends as
    // the work layer.
    pl->status[size_t(pl->work_layer)] = QX_LAYER_SELECTABLE;
    pl->work_layer = layer;
    pl->status[size_t(layer)] = QX_LAYER_WORK;
    return 0;
}

extern "C" int QX_OBJ_ask_display_properties(tag_t object, QX_OBJ_disp_props_t* props) {
    QX_CHECK_FAIL("QX_OBJ_ask_display_properties");
    if (props == nullptr) return QX_ERR_bad_argument;
    if (alive_object(object) == nullptr) return QX_ERR_invalid_tag;
    DisplayStore& d = display_store();
    auto it = d.props.find(object);
    // An object with no entry reports default properties. Highlighting is read from the separate
    // set.
    DisplayProps p = it != d.props.end() ? it->second : DisplayProps{};
    *props = {p.layer, p.color, p.blanked ? 1 : 0, d.highlighted.count(object) ? 1 : 0};
    return 0;
}

extern "C" int QX_OBJ_set_layer(tag_t object, int layer) {
    QX_CHECK_FAIL("QX_OBJ_set_layer");
    if (alive_object(object) == nullptr) return QX_ERR_invalid_tag;
    if (!valid_layer(layer)) return QX_ERR_bad_argument;
    display_store().props[object].layer = layer;
    return 0;
}

extern "C" int QX_OBJ_set_color(tag_t object, int color) {
    QX_CHECK_FAIL("QX_OBJ_set_color");
    if (alive_object(object) == nullptr) return QX_ERR_invalid_tag;
    // Colours 0 through 216 are accepted.
    if (color < 0 || color > 216) return QX_ERR_bad_argument;
    display_store().props[object].color = color;
    return 0;
}

extern "C" int QX_OBJ_set_blank_status(tag_t object, int blanked) {
    QX_CHECK_FAIL("QX_OBJ_set_blank_status");
    if (alive_object(object) == nullptr) return QX_ERR_invalid_tag;
    display_store().props[object].blanked = blanked != 0;
    return 0;
}

extern "C" int QX_OBJ_set_font(tag_t object, int font) {
    QX_CHECK_FAIL("QX_OBJ_set_font");
    if (alive_object(object) == nullptr) return QX_ERR_invalid_tag;
    // Fonts 1 through 7 are accepted. QX_OBJ_ask_font reports 1 for an object with no entry.
    if (font < 1 || font > 7) return QX_ERR_bad_argument;
    display_store().props[object].font = font;
    return 0;
}

extern "C" int QX_OBJ_ask_font(tag_t object, int* font) {
    if (font == nullptr) return QX_ERR_bad_argument;
    if (alive_object(object) == nullptr) return QX_ERR_invalid_tag;
    const DisplayStore& d = display_store();
    auto it = d.props.find(object);
    *font = it != d.props.end() ? it->second.font : 1;
    return 0;
}

extern "C" int QX_DISP_set_highlight(tag_t object, int on) {
    QX_CHECK_FAIL("QX_DISP_set_highlight");
    if (alive_object(object) == nullptr) return QX_ERR_invalid_tag;
    if (on)
        display_store().highlighted.insert(object);
    else
        display_store().highlighted.erase(object);
    return 0;
}

extern "C" int QX_DISP_ask_highlight(tag_t object, int* on) {
    // The tag is not checked; a dead tag simply reads as not highlighted.
    if (on == nullptr) return QX_ERR_bad_argument;
    *on = display_store().highlighted.count(object) ? 1 : 0;
    return 0;
}

extern "C" int QX_DISP_clear_highlights(void) {
    QX_CHECK_FAIL("QX_DISP_clear_highlights");
    display_store().highlighted.clear();
    return 0;
}

extern "C" int QX_DISP_ask_num_highlighted(void) {
    // This returns the count directly, not a status code.
    return int(display_store().highlighted.size());
}

extern "C" int QX_DISP_set_display(int on) {
    QX_CHECK_FAIL("QX_DISP_set_display");
    display_store().display_on = on != 0;
    return 0;
}

extern "C" int QX_DISP_ask_display(int* on) {
    if (on == nullptr) return QX_ERR_bad_argument;
    *on = display_store().display_on ? 1 : 0;
    return 0;
}

extern "C" int QX_DISP_refresh(void) {
    QX_CHECK_FAIL("QX_DISP_refresh");
    // Refresh and regenerate only increase counters, which QX_DISP_ask_refresh_counts reports.
    ++display_store().refresh_count;
    return 0;
}

extern "C" int QX_DISP_regenerate_display(void) {
    QX_CHECK_FAIL("QX_DISP_regenerate_display");
    ++display_store().regenerate_count;
    return 0;
}

extern "C" int QX_VIEW_fit_view(tag_t view, double factor) {
    QX_CHECK_FAIL("QX_VIEW_fit_view");
    // View 0 passes without a check; any other view must be alive.
    if (view != 0 && alive_object(view) == nullptr) return QX_ERR_invalid_tag;
    // The factor must be in (0, 1]. The negated test also refuses NaN.
    if (!(factor > 0 && factor <= 1)) return QX_ERR_bad_argument;
    ++display_store().fit_count;
    display_store().fit_factor = factor;
    return 0;
}

extern "C" int QX_DISP_ask_fit(int* count, double* factor) {
    // Either pointer may be null; that value is then skipped.
    if (count != nullptr) *count = display_store().fit_count;
    if (factor != nullptr) *factor = display_store().fit_factor;
    return 0;
}

extern "C" int QX_DISP_ask_refresh_counts(int* refreshes, int* regenerations) {
    if (refreshes != nullptr) *refreshes = display_store().refresh_count;
    if (regenerations != nullptr) *regenerations = display_store().regenerate_count;
    return 0;
}
