// Ordinate origins, margins and dimensions.
#include "draft/draft_adapters.h"
#include "draft/draft_api.h"

#include <cmath>

using namespace qx;
using namespace qx::draft;

// Makes an ordinate origin by checking the view and objects, resolving one model point from the
// association and storing it in drawing coordinates. fixed1, fixed2 and fixed3 are ignored. After
// the origin pointer is checked, any later failed check leaves *origin as kNullTag.
extern "C" int QX_DRF_create_ordorigin(tag_t object1, tag_t object2, tag_t view, int assoc_type,
                                       int assoc_modifier, int fixed1, int fixed2, int fixed3,
                                       const char* name, tag_t* origin) {
    QX_CHECK_FAIL("QX_DRF_create_ordorigin");
    (void)fixed1;
    (void)fixed2;
    (void)fixed3;
    DRAFT_REQUIRE(origin != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    *origin = kNullTag;
    // Only association types 1, 2 and 4 are accepted. Type 4 is the only one that also requires
    // object2 to be a live object (see the check below).
    DRAFT_REQUIRE(assoc_type == 1 || assoc_type == 2 || assoc_type == 4, QX_DRAFT_ERR_BAD_ARGUMENT);
    const View* v = find_view(view);
    // The view must have a drawing, because the point is kept in that drawing's coordinates and
    // QX_KQ_get_all_ord_origins_in_dwg finds origins by their drawing.
    DRAFT_REQUIRE(v != nullptr && v->drawing != kNullTag && alive_object(object1) != nullptr,
                  QX_DRAFT_ERR_BAD_TAG);
    DRAFT_REQUIRE(assoc_type != 4 || alive_object(object2) != nullptr, QX_DRAFT_ERR_BAD_TAG);
    Vec3 model;
    // adapter_object_point derives the model point from both objects and the association type. A
    // false return is reported as a bad argument, not a bad tag.
    DRAFT_REQUIRE(adapter_object_point(object1, object2, assoc_type, assoc_modifier, &model),
                  QX_DRAFT_ERR_BAD_ARGUMENT);
    OrdinateOrigin made;
    made.part = v->part;
    made.drawing = v->drawing;
    made.view = view;
    made.objects[0] = object1;
    made.objects[1] = object2;
    made.association = assoc_type;
    made.modifiers[0] = assoc_modifier;
    // The point is stored already converted to drawing space, so QX_DRF_create_orddim can subtract
    // it directly from a drawing-space point.
    made.point = model_to_drawing(*v, model);
    Tag tag = make_object(kDimensionType, kOrdinateOriginSubtype, v->part, text_or_empty(name)).tag;
    store().origins[tag] = made;
    *origin = tag;
    return 0;
}

// A tag passes only if it is a live object and also has an origins record, so a deleted origin
// whose record still exists is rejected.
extern "C" int ANN_ask_origin(tag_t origin, double point[3]) {
    QX_CHECK_FAIL("ANN_ask_origin");
    DRAFT_REQUIRE(point != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    auto it = store().origins.find(origin);
    DRAFT_REQUIRE(alive_object(origin) != nullptr && it != store().origins.end(), QX_DRAFT_ERR_BAD_TAG);
    put(point, it->second.point);
    return 0;
}

// Makes a margin that refers to an origin, in the origin's part. kind must be 1 or 2 and
// assoc_type is ignored. The offset is stored, but nothing in this file reads it.
extern "C" int QX_DRF_create_ordmargin(tag_t origin, int kind, int assoc_type, double offset, tag_t* margin) {
    QX_CHECK_FAIL("QX_DRF_create_ordmargin");
    DRAFT_REQUIRE(margin != nullptr && (kind == 1 || kind == 2), QX_DRAFT_ERR_BAD_ARGUMENT);
    (void)assoc_type;
    *margin = kNullTag;
    auto it = store().origins.find(origin);
    DRAFT_REQUIRE(alive_object(origin) != nullptr && it != store().origins.end(), QX_DRAFT_ERR_BAD_TAG);
    Tag tag = make_object(kDimensionType, kOrdinateMarginSubtype, it->second.part).tag;
    store().margins[tag] = {origin, kind, offset};
    *margin = tag;
    return 0;
}

extern "C" int QX_DRF_create_orddim(tag_t margin, int kind, const QX_DRF_object_t* object,
                                    const double point[3], const double text_position[3], tag_t* dimension) {
    QX_CHECK_FAIL("QX_DRF_create_orddim");
    DRAFT_REQUIRE(dimension != nullptr && text_position != nullptr && object != nullptr,
                  QX_DRAFT_ERR_BAD_ARGUMENT);
    DRAFT_REQUIRE(kind == 1 || kind == 2, QX_DRAFT_ERR_BAD_ARGUMENT);
    *dimension = kNullTag;
    auto m = store().margins.find(margin);
    DRAFT_REQUIRE(alive_object(margin) != nullptr && m != store().margins.end(), QX_DRAFT_ERR_BAD_TAG);
    const OrdinateOrigin& o = store().origins.at(m->second.origin);
    // The object's own view is used when one is given; otherwise the dimension falls back to the
    // origin's view.
    const View* v = find_view(object->object_view_tag != kNullTag ? object->object_view_tag : o.view);
    DRAFT_REQUIRE(v != nullptr, QX_DRAFT_ERR_BAD_TAG);
    Vec3 at;
    // An explicit point is taken as already being in drawing coordinates. Without one, the point
    // is derived from the object: association 2 is kept and any other value is treated as 1.
    if (point != nullptr) {
        at = vec(point);
    } else {
        Vec3 model;
        DRAFT_REQUIRE(adapter_object_point(object->object_tag, kNullTag,
                                           object->object_assoc_type == 2 ? 2 : 1,
                                           object->object_assoc_modifier, &model),
                      QX_DRAFT_ERR_BAD_ARGUMENT);
        at = model_to_drawing(*v, model);
    }
    OrdinateDimension made;
    made.origin = m->second.origin;
    made.kind = kind;
    made.object = object->object_tag;
    // v is non-null at this point, so this stores the object's view tag, which stays kNullTag when
    // the origin's view was used instead.
    made.view = v == nullptr ? kNullTag : object->object_view_tag;
    made.association = object->object_assoc_type;
    made.text_position = vec(text_position);
    // Kind 1 measures along drawing x and kind 2 along y, and a zero view scale counts as 1.
    // Example: at x 150, origin x 50, scale 2 gives (150 - 50) / 2 = 50.
    made.value =
        std::fabs(at[kind == 1 ? 0 : 1] - o.point[kind == 1 ? 0 : 1]) / (v->scale != 0 ? v->scale : 1);
    Tag tag =
        make_object(kDimensionType, kind == 1 ? kOrdinateHorizontalSubtype : kOrdinateVerticalSubtype, o.part)
            .tag;
    store().dimensions[tag] = made;
    *dimension = tag;
    return 0;
}

// Returns the values stored when the dimension was made. Nothing is recomputed, so a later move of
// the origin is not reflected here.
extern "C" int QX_DRF_ask_orddim(tag_t dimension, tag_t* origin, int* kind, double* value,
                                 double text_position[3]) {
    QX_CHECK_FAIL("QX_DRF_ask_orddim");
    DRAFT_REQUIRE(origin != nullptr && kind != nullptr && value != nullptr && text_position != nullptr,
                  QX_DRAFT_ERR_BAD_ARGUMENT);
    auto it = store().dimensions.find(dimension);
    DRAFT_REQUIRE(alive_object(dimension) != nullptr && it != store().dimensions.end(), QX_DRAFT_ERR_BAD_TAG);
    *origin = it->second.origin;
    *kind = it->second.kind;
    *value = it->second.value;
    put(text_position, it->second.text_position);
    return 0;
}

// Walks the drawing's part objects in order and keeps each live origin whose stored drawing
// matches. The outputs are reset first, so a drawing with no origins returns count 0 and null
// arrays.
extern "C" int QX_KQ_get_all_ord_origins_in_dwg(tag_t drawing, int* count, tag_t** origins, char*** names) {
    QX_CHECK_FAIL("QX_KQ_get_all_ord_origins_in_dwg");
    DRAFT_REQUIRE(count != nullptr && origins != nullptr && names != nullptr, QX_DRAFT_ERR_BAD_ARGUMENT);
    *count = 0;
    *origins = nullptr;
    *names = nullptr;
    const Drawing* d = find_drawing(drawing);
    DRAFT_REQUIRE(d != nullptr, QX_DRAFT_ERR_BAD_TAG);
    std::vector<Tag> found;
    std::vector<std::string> found_names;
    for (Tag t : part_draft(d->part).objects) {
        auto it = store().origins.find(t);
        if (it == store().origins.end() || it->second.drawing != drawing || alive_object(t) == nullptr)
            continue;
        found.push_back(t);
        found_names.push_back(find_object(t)->name);
    }
    *count = static_cast<int>(found.size());
    if (!found.empty()) {
        *origins = host_tags(found);
        *names = host_strings(found_names);
    }
    return 0;
}
