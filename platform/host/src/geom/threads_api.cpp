// Symbolic threads: a recorded feature on a cylindrical face with its parameters; the geometry of
// the face does not change.
#include "geom/api_util.h"
#include "geom/kernel_guard.h"

#include "model/faults.h"

#include <BRepAdaptor_Surface.hxx>

using namespace qx;
using namespace qx::geom;

namespace {

// The nine fields in one fixed order. text_slot and text_of list the same members in the same
// order, so index i names the same field in all three. Adding or moving a field means changing all
// of them.
const char* const kTextFields[] = {"length",    "form",       "method", "callout", "major_dia",
                                   "minor_dia", "tapped_dia", "pitch",  "angle"};
// The texts that are sizes of the part (expressions); the others are plain texts.
bool is_size(const std::string& name) {
    // Six of the nine names are sizes and go to the feature's exprs. form, method and callout go
    // to its texts, and the ask call uses the same test to read each one back from the matching
    // map.
    return name == "length" || name == "major_dia" || name == "minor_dia" || name == "tapped_dia" ||
           name == "pitch" || name == "angle";
}

// Returns the address of the record's i-th pointer, so callers can store a new string or free one
// and reset it. i must be 0 to 8, since nothing checks it.
char** text_slot(QX_MODL_symb_thread_data_t* d, int i) {
    char** slots[] = {&d->length,    &d->form,       &d->method, &d->callout, &d->major_dia,
                      &d->minor_dia, &d->tapped_dia, &d->pitch,  &d->angle};
    return slots[i];
}

// A null field reads as an empty text, so fill stores an empty string for any field the caller
// left unset.
const char* text_of(const QX_MODL_symb_thread_data_t* d, int i) {
    const char* const texts[] = {d->length,    d->form,       d->method, d->callout, d->major_dia,
                                 d->minor_dia, d->tapped_dia, d->pitch,  d->angle};
    return texts[i] == nullptr ? "" : texts[i];
}

// Writes the record into the feature; 0 or a host code (nothing changed then).
int fill(Feature& f, const QX_MODL_symb_thread_data_t* data) {
    // Builds first so the face look-ups see current faces. A tag that is alive but not a face
    // gives NOT_A_FACE, and a dead one gives NO_OBJECT. The face must also belong to f's part and
    // lie on a cylinder. The start face, when given, is only checked to be a face.
    ensure_built(f.part);
    FaceRec* face = find_face(data->cyl_face);
    if (face == nullptr) return alive_object(data->cyl_face) ? QX_MODL_ERR_NOT_A_FACE : QX_MODL_ERR_NO_OBJECT;
    if (owning_part(data->cyl_face) != f.part) return QX_MODL_ERR_WRONG_PART;
    if (BRepAdaptor_Surface(face->face).GetType() != GeomAbs_Cylinder) return QX_MODL_ERR_NOT_A_FACE;
    if (data->start_face != kNullTag && find_face(data->start_face) == nullptr) return QX_MODL_ERR_NOT_A_FACE;
    // Every change goes to a copy that replaces f only at the end, so any error return leaves f as
    // it was.
    Feature trial = f;
    for (int i = 0; i < 9; ++i) {
        std::string name = kTextFields[i];
        std::string text = text_of(data, i);
        if (is_size(name)) {
            double v = 0;
            // An empty size is stored without evaluation. A non-empty one must evaluate in the
            // part; its value serves only as a check and is then dropped.
            if (!text.empty() && !geom_eval_size(f.part, text, v)) return QX_MODL_ERR_BAD_EXPRESSION;
            trial.exprs[name] = text;
        } else {
            trial.texts[name] = text;
        }
    }
    trial.refs["face"] = {data->cyl_face};
    // A null start face removes the reference, so a later ask reads kNullTag and an edit can clear
    // a start face set earlier.
    if (data->start_face != kNullTag)
        trial.refs["start_face"] = {data->start_face};
    else
        trial.refs.erase("start_face");
    // Copies exactly three doubles, with no check of length or direction.
    trial.vecs["axis"].assign(data->axis_direction, data->axis_direction + 3);
    trial.flags["include_instances"] = data->include_instances;
    trial.flags["rotation"] = data->rotation;
    trial.flags["length_flag"] = data->length_flag;
    trial.flags["tapered"] = data->tapered;
    trial.flags["num_starts"] = data->num_starts;
    f = std::move(trial);
    return 0;
}

} // namespace

extern "C" {

// Fills a detached probe first, so a failed check adds nothing to the part; the feature is added
// only after fill succeeds.
int QX_MODL_create_symb_thread(const QX_MODL_symb_thread_data_t* data, tag_t* feature) try {
    QX_CHECK_FAIL("QX_MODL_create_symb_thread");
    if (data == nullptr || feature == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    Tag part = work_part();
    if (part == kNullTag) return QX_MODL_ERR_NO_WORK_PART;
    ensure_built(part);
    Feature probe;
    // fill compares the face's owning part with this value, so it must be set before the call.
    probe.part = part;
    if (int rc = fill(probe, data)) return rc;
    Feature& f = add_feature(part, FeatureKind::Thread);
    Tag tag = f.tag;
    int serial = f.serial;
    // Copying the probe would overwrite the tag and serial that add_feature gave the new feature,
    // so both were saved above and are put back here.
    f = probe;
    f.tag = tag;
    f.serial = serial;
    f.kind = FeatureKind::Thread;
    // fill has already found this face, so the look-up is not null here.
    f.body = find_face(data->cyl_face)->body;
    *feature = tag;
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_ask_symb_thread_parms(tag_t feature, QX_MODL_symb_thread_data_t* data) try {
    QX_CHECK_FAIL("QX_MODL_ask_symb_thread_parms");
    // Past this check the record is zeroed before any other return, so every text pointer stays
    // null unless it is duplicated below.
    if (data == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *data = QX_MODL_symb_thread_data_t{};
    Feature* f = find_feature(feature);
    if (f == nullptr || f->kind != FeatureKind::Thread) return QX_MODL_ERR_NOT_A_FEATURE;
    auto ref = [&](const char* name) {
        auto it = f->refs.find(name);
        return it == f->refs.end() || it->second.empty() ? kNullTag : it->second.front();
    };
    data->cyl_face = ref("face");
    data->start_face = ref("start_face");
    // operator[] adds an empty entry for a missing key. A missing axis therefore leaves the
    // direction zero, and a missing flag reads as its default value.
    const std::vector<double>& axis = f->vecs["axis"];
    for (size_t i = 0; i < 3 && i < axis.size(); ++i)
        data->axis_direction[i] = axis[i];
    data->include_instances = f->flags["include_instances"];
    data->rotation = f->flags["rotation"];
    data->length_flag = f->flags["length_flag"];
    data->tapered = f->flags["tapered"];
    data->num_starts = f->flags["num_starts"];
    // Each text is duplicated for the caller, who releases them with
    // QX_MODL_free_symb_thread_data.
    for (int i = 0; i < 9; ++i) {
        std::string name = kTextFields[i];
        const std::string& text = is_size(name) ? f->exprs[name] : f->texts[name];
        *text_slot(data, i) = host_strdup(text.c_str());
        // On a failed copy, the strings already duplicated are freed; the slots from i on are
        // still null from the zeroing.
        if (*text_slot(data, i) == nullptr) {
            QX_MODL_free_symb_thread_data(data);
            return QX_MODL_ERR_NO_MEMORY;
        }
    }
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

int QX_MODL_edit_symb_thread(tag_t feature, const QX_MODL_symb_thread_data_t* data) try {
    QX_CHECK_FAIL("QX_MODL_edit_symb_thread");
    if (data == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    Feature* f = find_feature(feature);
    if (f == nullptr || f->kind != FeatureKind::Thread) return QX_MODL_ERR_NOT_A_FEATURE;
    // fill changes the live feature only on success. The body is then taken again from the face,
    // which the edit may have changed.
    if (int rc = fill(*f, data)) return rc;
    f->body = find_face(data->cyl_face)->body;
    push_sizes(*f);
    mark_dirty(f->part);
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

void QX_MODL_free_symb_thread_data(QX_MODL_symb_thread_data_t* data) {
    if (data == nullptr) return;
    // Releases the nine text pointers and resets each to null; the other fields are left as they
    // are.
    for (int i = 0; i < 9; ++i) {
        QX_free(*text_slot(data, i));
        *text_slot(data, i) = nullptr;
    }
}

int QX_MODL_ask_face_thread(tag_t face, tag_t* feature) try {
    QX_CHECK_FAIL("QX_MODL_ask_face_thread");
    if (feature == nullptr) return QX_MODL_ERR_BAD_ARGUMENT;
    *feature = kNullTag;
    // The output was reset just above, so a dead face returns NO_OBJECT with the feature set to
    // kNullTag.
    if (alive_object(face) == nullptr) return QX_MODL_ERR_NO_OBJECT;
    // A face seen through a component carries the thread of its prototype.
    Tag prototype = kNullTag;
    if (geom_object_occurrence(face, &prototype, nullptr)) face = prototype;
    Tag part = owning_part(face);
    ensure_built(part);
    // Scans the part's features in order and returns the first thread whose face reference is this
    // face. No match still returns 0, with the feature left kNullTag.
    for (Tag t : store().parts[part].features) {
        Feature* f = find_feature(t);
        if (f == nullptr || f->kind != FeatureKind::Thread) continue;
        auto it = f->refs.find("face");
        if (it != f->refs.end() && !it->second.empty() && it->second.front() == face) {
            *feature = t;
            return 0;
        }
    }
    return 0;
} catch (...) {
    return kernel_failure(__func__);
}

} // extern "C"
