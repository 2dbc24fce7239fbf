// The drafting store: drawings, views, model views, section lines, annotation, parts lists,
// tabular notes, ordinates and the drafting preferences of every part, kept as one copyable
// value so that undo marks snapshot and restore all of drafting at once.
#pragma once

#include "model/objects.h"

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qx::draft {

// Object types and subtypes of the drafting objects.
constexpr int kDrawingType = 62;
constexpr int kViewType = 60;
constexpr int kViewModel = 0;    // saved model view of a part
constexpr int kViewImported = 7; // view imported onto a sheet
constexpr int kViewSection = 8;  // section view on a sheet
constexpr int kViewSheet = 10;   // the drawing sheet's own view
constexpr int kAnnotationType = 25;
constexpr int kNoteSubtype = 1;
constexpr int kIdSymbolSubtype = 3;
constexpr int kTabularNoteSubtype = 4;
constexpr int kCentrelineSubtype = 5;
constexpr int kSectionLineSubtype = 6;
constexpr int kSheetLineSubtype = 7; // lines of a sheet's border and title block
constexpr int kGroupType = 15;
constexpr int kTableType = 165;
constexpr int kTableSectionSubtype = 0;
constexpr int kTableRowSubtype = 12;
constexpr int kTableCellSubtype = 13;
constexpr int kPartsListSubtype = 11;
constexpr int kDimensionType = 26;
constexpr int kOrdinateOriginSubtype = 18;
constexpr int kOrdinateMarginSubtype = 19;
constexpr int kOrdinateHorizontalSubtype = 1;
constexpr int kOrdinateVerticalSubtype = 2;
constexpr int kMarkerType = 3; // temporary marker line
constexpr int kMarkerSubtype = 99;

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<double, 9>; // rows: X axis, Y axis, Z axis (view direction)

constexpr Mat3 kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};

// Sizes of the opaque preference arrays.
constexpr int kPrefInts = 64;
constexpr int kPrefDoubles = 32;
constexpr int kPrefSets = 9;
constexpr int kPrefTexts = 4;

struct PreferenceSet {
    std::array<int, kPrefInts> ints{};
    std::array<double, kPrefDoubles> doubles{};
};

struct Drawing {
    Tag part = kNullTag;
    int size_state = 0; // 0 metric sizes, 1 English sizes, 2 custom
    int size_code = 0;
    double width = 297, height = 210;
    double scale = 1;
    int units = 1;      // 1 mm, 2 inch
    int projection = 1; // 1 first angle, 3 third angle
    Tag sheet_view = kNullTag;
    std::vector<Tag> views; // sheet order, without the sheet view
};

struct View {
    Tag part = kNullTag;
    Tag drawing = kNullTag; // 0 for a model view
    std::string base_name;  // model view the view was imported from (upper case)
    Mat3 matrix = kIdentity;
    double scale = 1;
    Vec3 model_ref{};     // model point that lies on the reference point
    Vec3 ref_point{};     // drawing reference point
    double angle = 0;     // view angle in degrees
    std::set<Tag> hidden; // occurrences hidden in this view
    // "": every body; else the bodies the view's part and its components hold in their reference
    // sets of this name (a part without a set of that name shows all of its own).
    std::string reference_set;
    Tag section_line = kNullTag;      // section views: their section line
    int display[5] = {1, 1, 1, 0, 0}; // section display: sheet bodies, background, crosshatch, assembly hatch
    double adjacency_tolerance = 0;
    int update_count = 0;
    int hidden_lines = 0; // hidden edges: 0 not shown, 1 dashed
    // Section views: the crosshatch of their cut faces, from the part's hatch preferences when the
    // view was made (distance in drawing units, angle in degrees on the sheet).
    double hatch_distance = 3;
    double hatch_angle = 45;
    // The frame a template gives the view (x min, y min, x max, y max on the sheet, relative to
    // the reference point so that it moves with the view); its borders while it shows nothing.
    bool framed = false;
    std::array<double, 4> frame{};
};

struct SectionSegment {
    int kind = 2;       // 2 cut, 1 arrow, 3 bend
    int point_kind = 5; // 1 object + view, 5 screen position
    Tag object = kNullTag;
    Tag view = kNullTag;
    int association = 0;
    double x = 0, y = 0;
    // A screen position's model point through the parent view when it was given: the segment stays
    // on that point of the model when the parent view moves.
    bool modelled = false;
    Vec3 model{};
};

struct SectionLine {
    Tag view = kNullTag;   // the section view
    Tag parent = kNullTag; // parent view the line is drawn in
    int kind = 1;          // 1 simple, 2 stepped
    Vec3 direction{};
    Vec3 hinge{};
    std::vector<SectionSegment> segments;
    std::string letter;     // the letter at its arrows ("A", "B" ... in the order made)
    bool displayed = false; // shown in its parent view
    // Section curves: one group (group type 198) for each body the cuts go through, holding the
    // body and the curves where each cut segment's part of the cutting plane meets it.
    std::vector<Tag> curve_groups;
};

struct Note {
    Tag part = kNullTag;
    Tag drawing = kNullTag;
    std::vector<std::string> lines;
    Vec3 origin{};
};

// A line drawn on a sheet itself (a template's border and title block), in drawing coordinates.
struct SheetLine {
    Tag part = kNullTag;
    Tag drawing = kNullTag;
    Vec3 start{}, end{};
    int weight = 1; // 1 thin, 2 thick
};

struct Leader {
    Tag object = kNullTag;
    Tag view = kNullTag;
    int association = 1;
    int modifier = 1;
    std::vector<Vec3> points;
};

struct IdSymbol {
    Tag part = kNullTag;
    Tag drawing = kNullTag;
    int type = 1;
    std::string upper, lower;
    Vec3 origin{};
    int leader_mode = 0, attach = 0;
    std::vector<Leader> leaders;
};

struct Group {
    Tag part = kNullTag;
    int group_type = 0;
    std::vector<Tag> members;
};

struct Centreline {
    Tag part = kNullTag;
    Tag view = kNullTag;
};

struct Cell {
    Tag row = kNullTag;
    std::string text;
    bool merged = false; // merged into the cell before it (a wide cell)
    std::array<int, 16> format_ints{};
    std::array<double, 8> format_doubles{};
    bool changed = false;
};

struct Row {
    Tag note = kNullTag;
    bool heading = false;
    bool changed = false;
    std::vector<Tag> cells;
};

struct TabularNote {
    Tag part = kNullTag;
    Tag drawing = kNullTag;
    Vec3 origin{-1e6, -1e6, 0}; // (-1e6, -1e6): not placed
    int columns = 0;
    std::vector<Tag> sections;
    std::vector<Tag> rows; // heading rows first
    bool changed = false;
    Tag parts_list = kNullTag;
    std::vector<double> widths; // column widths on the sheet (missing ones: default_column_width)
    // Cell settings that rows added below the heading take (from the table's template).
    std::array<int, 16> body_ints{};
    std::array<double, 8> body_doubles{};
    // The tallest a section of the table stands on its sheet (0: no limit): the rows beyond it go on
    // in further sections beside it, each headed by the heading rows, towards `overflow` (-1 the
    // left, +1 the right).
    double max_height = 0;
    int overflow = -1;
};
// How a table's rows fall into its sections: every section starts with the heading rows, then as
// many body rows as the maximum height leaves room for (at least one).
struct TableLayout {
    int headings = 0, body = 0;
    int per_section = 0; // body rows in each full section
    int sections = 1;
    double width = 0, row_height = 0;
};
TableLayout table_layout(const TabularNote& table);
// A table's default column width and row height in its sheet's units: 40 by 8 mm on a metric
// sheet, 1.5 by 0.25 in on an inch sheet (a table off any sheet: its part's units).
double default_column_width(const TabularNote& table);
double default_row_height(const TabularNote& table);
// The rectangle a table covers on its sheet (x low, y low, x high, y high): it hangs down from its
// origin, its top left corner; a parts list stands on its origin, its bottom left corner. Its first
// section stands there, the others beside it.
std::array<double, 4> table_box(const TabularNote& table);
// The rectangle one section of a table covers (0 the first, standing at the table's origin).
std::array<double, 4> section_box(const TabularNote& table, int index);
// The character size of a drawing's notes and labels, in its units.
double lettering_size(const Drawing& drawing);
// The label a view carries under its border (a section view's "SECTION A-A"): its text, centre and
// baseline on the sheet. False for a view without one.
struct ViewLabel {
    std::string text;
    double x = 0, y = 0;
};
bool view_label(const View& view, double text, ViewLabel* label);

struct PlistField {
    std::string label, alt_label, attribute;
    int kind = 0; // 1 key, 2 read-only, 0 plain
    std::string format;
    int i1 = 0, i2 = 0, i3 = 0;
};

struct PlistRow {
    std::string key;
    std::vector<Tag> members;               // occurrences of the row
    std::string part_name;                  // file name of the row's (first) part
    std::vector<std::pair<Tag, int>> parts; // the parts of its members, in order, with their counts
    std::vector<std::string> cells;
};

struct PartsList {
    Tag part = kNullTag;
    Tag note = kNullTag;
    std::vector<PlistField> fields;
    std::vector<Tag> members;
    std::vector<PlistRow> rows;
    std::string display_attribute;
    std::array<int, 6> display_ints{};
    double display_scale = 0;
    int updates = 0;
    bool templated = false;      // its note's heading rows are a template's and keep their texts
    bool placed_by_host = false; // stands where the host put it, kept there as its rows change, until moved
};

struct OrdinateOrigin {
    Tag part = kNullTag;
    Tag drawing = kNullTag;
    Tag view = kNullTag;
    Tag objects[2] = {kNullTag, kNullTag};
    int association = 1; // 1 end point, 2 arc centre, 4 intersection
    int modifiers[2] = {0, 0};
    Vec3 point{}; // origin in drawing coordinates
};

struct OrdinateMargin {
    Tag origin = kNullTag;
    int kind = 1; // 1 X, 2 Y
    double offset = 0;
};

struct OrdinateDimension {
    Tag origin = kNullTag;
    int kind = 1; // 1 horizontal, 2 vertical
    Tag object = kNullTag;
    Tag view = kNullTag;
    int association = 2;
    Vec3 text_position{};
    double value = 0;
};

struct Marker {
    Tag view = kNullTag;
    Tag drawing = kNullTag;
    Vec3 start{}, end{};
};

// Drafting state of one part.
struct PartDraft {
    Tag current_drawing = kNullTag;
    std::vector<Tag> drawings;    // host order
    std::vector<Tag> model_views; // saved model views, host order
    Tag work_view = kNullTag;
    std::array<PreferenceSet, kPrefSets> prefs{};
    Tag parts_list = kNullTag;
    int view_counter = 0;     // the n of the next view name "NAME@n"
    std::vector<Tag> objects; // annotation objects of the part, host order
};

// Parameters of a new drawing (QX_DRAW_ask_default_params and the older application's call).
struct DrawingDefaults {
    std::string name;
    double size[2] = {0, 0}; // height, width
    double scale[2] = {1, 0};
    int units = 1;
    int projection = 1;
};

struct DraftStore {
    std::map<Tag, PartDraft> parts;
    // The session's drafting preference for new drawings, when one was set.
    bool has_drawing_defaults = false;
    DrawingDefaults drawing_defaults;
    std::map<Tag, Drawing> drawings;
    std::map<Tag, View> views;
    std::map<Tag, SectionLine> section_lines;
    std::map<Tag, Note> notes;
    std::map<Tag, IdSymbol> symbols;
    std::map<Tag, Group> groups;
    std::map<Tag, Centreline> centrelines;
    std::map<Tag, TabularNote> tables;
    std::map<Tag, Tag> sections; // section -> tabular note
    std::map<Tag, Row> rows;
    std::map<Tag, Cell> cells;
    std::map<Tag, PartsList> parts_lists;
    std::map<Tag, OrdinateOrigin> origins;
    std::map<Tag, OrdinateMargin> margins;
    std::map<Tag, OrdinateDimension> dimensions;
    std::map<Tag, Marker> markers;
    std::map<Tag, SheetLine> sheet_lines;
    int display_state = 1; // 1 model, 2 drawing
    int cursor_view = 0;   // 0 any view, 1 work view
    // Hole report services of the mold application.
    bool has_hole_prefs = false;
    std::array<int, 7> hole_prefs_ints{};
    std::array<double, 2> hole_prefs_doubles{};
    std::string hole_prefs_fit;
    std::vector<std::pair<std::string, std::string>> hole_descriptions;
    // The descriptions the user chose in the choose-attribute dialog, in their order (none chosen:
    // every description is shown).
    std::vector<std::string> chosen_hole_descriptions;
};

inline DraftStore& store() {
    return state<DraftStore>();
}

// Drafting state of a part, made with the part's default model views and preferences on first use.
PartDraft& part_draft(Tag part);
// The part a drafting call works on when it names none: the displayed part, else the work part.
Tag default_part();

// Lookups of alive objects of a kind; nullptr otherwise.
Drawing* find_drawing(Tag tag);
View* find_view(Tag tag);
Note* find_note(Tag tag);
TabularNote* find_table(Tag tag);
Row* find_row(Tag tag);
Cell* find_cell(Tag tag);
PartsList* find_parts_list(Tag tag);

// Makes a drafting object of the part and lists it with the part's annotation objects.
ObjectHeader& make_object(int type, int subtype, Tag part, const std::string& name = {});
// Deletes a drafting object and what hangs on it (views of a drawing, rows of a table ...).
void delete_drafting_object(Tag tag);
// A drafting object (or a part's drafting) was made, changed or deleted: its part is modified,
// so that saving the changed parts saves it.
void drafting_changed(Tag object_or_part);
// Deletes the section curves of a section line with their groups.
void drop_section_curves(SectionLine& line);

// Copies a text into a fixed buffer of `size` bytes, cut to fit, always ended.
void copy_text(char* buffer, size_t size, const std::string& text);
// A host-memory copy of a tag list (nullptr for none).
Tag* host_tags(const std::vector<Tag>& tags);

// Upper-case copy of an ASCII text.
std::string upper(std::string text);
// The name without its "@n" suffix.
std::string base_of(const std::string& name);

// Factor from the view's model units (its part's) to the units of its drawing: 1 for a model view
// or like units, 1/25.4 for a millimetre part on an inch drawing, 25.4 the other way round.
double units_factor(const View& view);
// Drawing length of one model unit through a view: its scale times its units factor.
inline double sheet_scale(const View& view) {
    return view.scale * units_factor(view);
}
// Model point -> drawing point through a view, and back (z of the drawing point ignored).
Vec3 model_to_drawing(const View& view, const Vec3& model);
Vec3 drawing_to_model(const View& view, const Vec3& drawing);

} // namespace qx::draft
