// Shared helpers of the drafting C calls.
#pragma once

#include "draft/draft_store.h"
#include "geom/geom_api.h"
#include "model/faults.h"
#include "qx/drafting.h"
#include "qx/memory.h"

#include <string>
#include <vector>

namespace qx::draft {

inline std::string text_or_empty(const char* text) {
    return text == nullptr ? std::string() : std::string(text);
}
inline Vec3 vec(const double* p) {
    return p == nullptr ? Vec3{} : Vec3{p[0], p[1], p[2]};
}
inline void put(double* out, const Vec3& v) {
    out[0] = v[0];
    out[1] = v[1];
    out[2] = v[2];
}
// Host string array of texts.
char** host_strings(const std::vector<std::string>& texts);
// The view's part's bodies, split into those seen and those in hidden components.
void view_objects(const View& view, std::vector<Tag>* visible, std::vector<Tag>* hidden);
// Border rectangle (x min, y min, x max, y max) of what the view shows: the exact extent of its
// visible bodies' geometry seen along the view, on the sheet.
std::array<double, 4> view_borders(const View& view);
// The ends of the ID symbols' leaders into a view moved onto their objects as the model now is.
void reattach_leaders(Tag view);
// A leader's end is associated with a point of the model: while a view moves on its sheet, turns or
// changes scale (or its sheet changes units), the ends of the leaders into it follow that point.
// The ends are read as model points before the change and put back on the sheet after it.
class LeaderEndsKept {
public:
    explicit LeaderEndsKept(const std::vector<Tag>& views);
    ~LeaderEndsKept();
    LeaderEndsKept(const LeaderEndsKept&) = delete;
    LeaderEndsKept& operator=(const LeaderEndsKept&) = delete;

private:
    struct End {
        Tag symbol;
        size_t leader;
        Vec3 model;
    };
    std::vector<End> ends_;
};
// Section curves cut again: a leader that pointed at an old curve (`body_of_old_curve` gives the
// body each was cut from) goes onto the new curve of that body nearest its end; one whose body is
// no longer cut keeps its dead object.
void relink_section_leaders(Tag view, const std::vector<std::pair<Tag, Tag>>& body_of_old_curve);
// The edges a view shows of its visible bodies, from the kernel's hidden-line pass, in sheet
// coordinates (hidden ones too; whether they are drawn is the view's hidden-line display).
std::vector<GeomViewCurve> view_curves(const View& view, bool exact = true);
// A model point of an object from its geometry: the point of the association (1 start point,
// 2 centre of an arc, circular edge or circular face), else the centre of the object's geometry
// (a body's centre of volume); the view's model reference point for an object without geometry.
Vec3 object_model_point(Tag object, int association, const View* view);
// The boundaries of the faces a section view's cut makes through one body (a section-curve group):
// its section curves on the sheet, chained end to end into closed loops, holes included (what the
// sheet picture fills with the view's crosshatch). The group's curves are appended to *curves.
std::vector<std::vector<std::array<double, 2>>> section_cut_loops(const View& view, Tag group,
                                                                  std::vector<Tag>* curves = nullptr);
// The model point a section line's segment stands on, through its parent view.
Vec3 section_segment_model_point(const SectionSegment& seg, const View& parent);
// The cuts of a section line: each cut segment's part of the cutting plane (see build_section_curves).
std::vector<GeomCut> section_cuts(const SectionLine& line);
// An occurrence (or one above it) is hidden in the view.
bool occurrence_hidden_in(const View& view, Tag occurrence);
// Makes the section curves of a section view again from its line (see SectionLine).
void build_section_curves(Tag view);
// The parameters of a new drawing: the session's drafting preference when one was set, else each
// value from its customer default (Drafting_DefaultSheetName, Drafting_DefaultSheetHeight,
// Drafting_DefaultSheetWidth, Drafting_DefaultScale, Drafting_DefaultScaleDenominator,
// Drafting_DefaultUnits, Drafting_DefaultProjection), else from `preset`.
DrawingDefaults drawing_defaults(const DrawingDefaults& preset);
// Next "@n" name of a view of a part.
std::string next_view_name(Tag part, const std::string& base);

} // namespace qx::draft

#define DRAFT_REQUIRE(cond, code)                                                                            \
    do {                                                                                                     \
        if (!(cond)) return (code);                                                                          \
    } while (0)
