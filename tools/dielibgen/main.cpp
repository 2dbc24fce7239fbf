// dielibgen: writes the die standard-part library of the die application: the model parts through
// the host's part calls and the data sheets (workbook sources) that drive them.
//
//   dielibgen DATA_DIR
//
// DATA_DIR is the source data folder (holding stamvex/). Every die standard part is a small
// assembly: the standard part itself (the sizes the data sheet drives, its catalog attributes and
// its "TRUE"/"FALSE" reference sets) and one body component. The body component holds the part's
// solid in "TRUE" and, in "FALSE", the tool body that the pocket command cuts into the plates; the
// tool body's faces carry the plate clearances (SVX_POCKET_CLEARANCE). The body component follows
// the standard part through the sheet's inter-part section: its own sheet takes its sizes from the
// standard part (<PARENT>). The faces the mating section names ("TOP", "BOTTOM") are faces of the
// body component, so that the mating finds them under the inserted standard part.
//
// Run it again after changing the lists below and commit the written ".prt" and ".tsv" files.
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/expressions.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/refsets.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Row = std::vector<std::string>;
using Table = std::vector<Row>;

int failures = 0;

bool ok(int rc, const std::string& what) {
    if (rc != 0) {
        std::fprintf(stderr, "dielibgen: %s: host code %d\n", what.c_str(), rc);
        ++failures;
    }
    return rc == 0;
}

// One primitive of a body, built in the work part from the part's expressions. Cylinders stand on
// z = `at` along +Z (dir 1) or -Z (dir -1); a hole is a cylinder subtracted from the body so far; a
// relief is a cylinder of the tool body only (the die button's slug hole, from the die plate's top
// face down through the plates below it to the die's bottom face, as deep as the die's stack
// reaches there); a land hole is the die button's bore, made last: bored from the body's lower end
// (`height` below z 0) up through it, `diameter` wide over the land at the top, relieved below it to
// `relief` wide over `relief_depth` from the lower end. A nose is the lead-in of the solid's end
// `height` from `at`, `diameter` wide (a pilot's tip): tapered over `relief_depth` down to `relief`
// wide at the end; the pocket's tool body keeps the straight end. A height or a relief given as
// "mm|inch" differs between the units.
struct Shape {
    enum Kind { Cylinder, Hole, Block, Relief, LandHole, Nose } kind;
    int dir;
    double at;
    std::string height, diameter;               // Block: height, and diameter as "W,T"
    std::string relief = "", relief_depth = ""; // LandHole and Nose only
};

std::string in_units(const std::string& text, bool metric) {
    const std::size_t bar = text.find('|');
    if (bar == std::string::npos) return text;
    return metric ? text.substr(0, bar) : text.substr(bar + 1);
}

// What one die standard part is.
struct Family {
    std::string folder;    // below standard/<unit>/
    std::string file;      // model file without ".prt"; its body component is <file>_body.prt
    std::string sheet;     // the data sheet's sheet name
    std::string comment;   // the sheet's COMMENT
    std::string component; // KQ_COMPONENT_NAME
    std::string catalog;   // the CATALOG attribute, with its <tokens>
    Row columns;           // PARAMETERS columns
    Table metric, english; // records
    std::vector<std::pair<std::string, std::string>> expressions; // expression, sheet text
    Table mating;                                                 // the MATING rows
    std::string clearance;    // the tool body's SVX_POCKET_CLEARANCE text in mm ("" none)
    std::string clearance_in; // the same clearances per side in inch
    std::vector<Shape> shapes;
    std::string key;  // the column the body component's record is chosen by
    std::string side; // the die half it belongs to: "Top" (upper die) or "Bottom" (lower die)
};

// A punch's length in the die: its head seated on the punch plate's top, its tip the die's punch
// penetration below the die plate's top, whatever catalog length (the blank) it was ground from.
const char* const kGroundLength = "<SVX_VAR>::PUNCH_SEAT_HEIGHT+<SVX_VAR>::PUNCH_PENETRATION";
// A pilot's length in the die: seated as a punch, its tip the die's pilot penetration below the
// die plate's top, through the strip's pierced hole into its clearance hole in the die plate.
const char* const kPilotLength = "<SVX_VAR>::PUNCH_SEAT_HEIGHT+<SVX_VAR>::PILOT_PENETRATION";

const std::vector<Family> kFamilies = {
    {"punch",
     "round_punch",
     "ROUND_PUNCH",
     "Round punch with a head: its head sits flush with the punch plate's top face; ground from its "
     "catalog length L so that it enters the die by the die's punch penetration",
     "ROUND_PUNCH",
     "RP-<D>x<L>",
     {"CATALOG", "D", "HEAD_D", "HEAD_T", "L"},
     {{"RP", "6", "10", "5", "80,90,100"},
      {"RP", "8", "12", "5", "80,90,100"},
      {"RP", "10", "14", "5", "80,90,100"},
      {"RP", "13", "17", "6", "80,90,100"},
      {"RP", "16", "20", "6", "80,90,100"}},
     {{"RP", "0.25", "0.375", "0.1875", "3,3.5,4"},
      {"RP", "0.375", "0.5", "0.1875", "3,3.5,4"},
      {"RP", "0.5", "0.625", "0.25", "3,3.5,4"}},
     {{"P_DIA", "<D>"}, {"P_LEN", kGroundLength}, {"HEAD_DIA", "<HEAD_D>"}, {"HEAD_THK", "<HEAD_T>"}},
     {{"head", "ALIGN", "<THIS>::TOP", "<PUNCH_PLATE>::TOP"}},
     "PP::0.02;BP::0.1;SP::0.2",
     "PP::0.0008;BP::0.004;SP::0.008",
     {{Shape::Cylinder, -1, 0, "P_LEN", "P_DIA"}, {Shape::Cylinder, -1, 0, "HEAD_THK", "HEAD_DIA"}},
     "D",
     "Top"},
    {"punch",
     "shaped_punch",
     "SHAPED_PUNCH",
     "Rectangular punch with a head: its head sits flush with the punch plate's top face; ground from "
     "its catalog length L so that it enters the die by the die's punch penetration",
     "SHAPED_PUNCH",
     "SP-<W>x<T>x<L>",
     {"CATALOG", "W", "T", "HEAD_T", "L"},
     {{"SP", "10", "6", "5", "80,90,100"},
      {"SP", "12", "8", "5", "80,90,100"},
      {"SP", "16", "10", "6", "80,90,100"}},
     {{"SP", "0.375", "0.25", "0.1875", "3,3.5,4"}, {"SP", "0.5", "0.3125", "0.25", "3,3.5,4"}},
     {{"P_WIDTH", "<W>"}, {"P_THK", "<T>"}, {"P_LEN", kGroundLength}, {"HEAD_THK", "<HEAD_T>"}},
     {{"head", "ALIGN", "<THIS>::TOP", "<PUNCH_PLATE>::TOP"}},
     "PP::0.02;BP::0.1;SP::0.2",
     "PP::0.0008;BP::0.004;SP::0.008",
     {{Shape::Block, -1, 0, "P_LEN", "P_WIDTH,P_THK"},
      {Shape::Block, -1, 0, "HEAD_THK", "P_WIDTH+HEAD_THK,P_THK+HEAD_THK"}},
     "W",
     "Top"},
    {"pilot",
     "pilot",
     "PILOT",
     "Pilot with a head, held in the punch plate like a punch; ground from its catalog length L so that "
     "it enters the strip and the die plate's clearance hole by the die's pilot penetration",
     "PILOT",
     "PL-<D>x<L>",
     {"CATALOG", "D", "HEAD_D", "HEAD_T", "L"},
     {{"PL", "5", "8", "4", "60,70,80"},
      {"PL", "6", "10", "5", "60,70,80"},
      {"PL", "8", "12", "5", "60,70,80"},
      {"PL", "10", "14", "5", "60,70,80"}},
     {{"PL", "0.1875", "0.3125", "0.1875", "2.5,2.75,3"}, {"PL", "0.25", "0.375", "0.1875", "2.5,2.75,3"}},
     {{"P_DIA", "<D>"}, {"P_LEN", kPilotLength}, {"HEAD_DIA", "<HEAD_D>"}, {"HEAD_THK", "<HEAD_T>"}},
     {{"head", "ALIGN", "<THIS>::TOP", "<PUNCH_PLATE>::TOP"}},
     "PP::0.02;BP::0.1;SP::0.2;DP::0.1",
     "PP::0.0008;BP::0.004;SP::0.008;DP::0.004",
     // Its tip tapers over a quarter of its diameter down to half of it, so that it enters the
     // strip's hole even where the strip lies up to a quarter of its diameter off.
     {{Shape::Cylinder, -1, 0, "P_LEN", "P_DIA"},
      {Shape::Cylinder, -1, 0, "HEAD_THK", "HEAD_DIA"},
      {Shape::Nose, -1, 0, "P_LEN", "P_DIA", "P_DIA/2", "P_DIA/4"}},
     "D",
     "Top"},
    {"button",
     "die_button",
     "DIE_BUTTON",
     "Die button: its top flush with the die plate's top face, its hole the punch size plus the die's "
     "punch-to-die clearance on each side; below it the slug hole through the plates underneath",
     "DIE_BUTTON",
     "DB-<P>x<OD>x<L>",
     {"CATALOG", "P", "OD", "L"},
     {{"DB", "6", "13", "20,25"},
      {"DB", "8", "16", "20,25"},
      {"DB", "10", "20", "20,25"},
      {"DB", "13", "25", "20,25"},
      {"DB", "16", "30", "20,25"}},
     {{"DB", "0.25", "0.5", "0.75,1"}, {"DB", "0.375", "0.625", "0.75,1"}, {"DB", "0.5", "0.75", "0.75,1"}},
     {{"PUNCH_DIA", "<P>"},
      {"BUTTON_DIA", "<OD>"},
      {"BUTTON_LEN", "<L>"},
      {"HOLE_DIA", "<P>+2*<SVX_VAR>::PUNCH_DIE_CLEARANCE"},
      // The slug path below the button: down to the die's bottom face, wherever the stack puts it.
      {"RELIEF_LEN", "<SVX_VAR>::DIE_DEPTH"}},
     {{"seat", "ALIGN", "<THIS>::TOP", "<DIE_PLATE>::TOP"}},
     // Pressed into the die plate, located by its seat: the cutting clearance lies between punch
     // and button alone, and a pocket's play would add to it.
     "",
     "",
     // Its bore cuts at the hole's size over a land of 3 (0.12 in) at the top and is relieved by
     // 0.5 (0.02 in) a side below it, so that the slugs fall free into the slug hole.
     {{Shape::Cylinder, -1, 0, "BUTTON_LEN", "BUTTON_DIA"},
      {Shape::Relief, -1, 0, "RELIEF_LEN", "1.2*HOLE_DIA"},
      {Shape::LandHole, -1, 0, "BUTTON_LEN", "HOLE_DIA", "HOLE_DIA+1|HOLE_DIA+0.04",
       "BUTTON_LEN-3|BUTTON_LEN-0.12"}},
     "P",
     "Bottom"},
    {"stripper",
     "stripper_bolt",
     "STRIPPER_BOLT",
     "Stripper bolt: its head in the punch plate, its shoulder through to the stripper plate",
     "STRIPPER_BOLT",
     "SB-<D>x<L>",
     {"CATALOG", "D", "HEAD_D", "HEAD_T", "L"},
     {{"SB", "6", "10", "6", "40,50,60"},
      {"SB", "8", "13", "8", "40,50,60"},
      {"SB", "10", "16", "10", "40,50,60"}},
     {{"SB", "0.25", "0.375", "0.25", "1.5,2,2.5"}, {"SB", "0.3125", "0.5", "0.3125", "1.5,2,2.5"}},
     {{"BOLT_DIA", "<D>"}, {"BOLT_LEN", "<L>"}, {"HEAD_DIA", "<HEAD_D>"}, {"HEAD_THK", "<HEAD_T>"}},
     {{"head", "ALIGN", "<THIS>::TOP", "<PUNCH_PLATE>::TOP"}},
     "PP::0.2;BP::0.2",
     "PP::0.008;BP::0.008",
     {{Shape::Cylinder, -1, 0, "BOLT_LEN", "BOLT_DIA"}, {Shape::Cylinder, -1, 0, "HEAD_THK", "HEAD_DIA"}},
     "D",
     "Top"},
    {"stripper",
     "die_spring",
     "DIE_SPRING",
     "Die spring: it stands on the stripper backing plate's top face",
     "DIE_SPRING",
     "DSP-<OD>x<L>",
     {"CATALOG", "OD", "ID", "L"},
     {{"DSP", "16", "8", "25,32,38"}, {"DSP", "20", "10", "25,32,38"}, {"DSP", "25", "12.5", "25,32,38"}},
     {{"DSP", "0.625", "0.3125", "1,1.25,1.5"}, {"DSP", "0.75", "0.375", "1,1.25,1.5"}},
     {{"SPRING_OD", "<OD>"}, {"SPRING_ID", "<ID>"}, {"SPRING_LEN", "<L>"}},
     {{"seat", "MATE", "<THIS>::BOTTOM", "<STRIPPER_BACKING_PLATE>::TOP"}},
     "",
     "",
     {{Shape::Cylinder, 1, 0, "SPRING_LEN", "SPRING_OD"}, {Shape::Hole, 1, 0, "SPRING_LEN", "SPRING_ID"}},
     "OD",
     "Top"},
    {"guide",
     "guide_post",
     "GUIDE_POST",
     "Guide post: pressed into the die shoe, flush with its bottom face, reaching into the bushing",
     "GUIDE_POST",
     "GP-<D>x<L>",
     {"CATALOG", "D", "L"},
     {{"GP", "19", "180,200,220"}, {"GP", "25", "180,200,220"}, {"GP", "32", "180,200,220"}},
     {{"GP", "0.75", "7.5,8,8.5"}, {"GP", "1", "7.5,8,8.5"}},
     {{"POST_DIA", "<D>"}, {"POST_LEN", "<L>"}},
     {{"seat", "ALIGN", "<THIS>::BOTTOM", "<DIE_SHOE>::BOTTOM"}},
     "",
     "",
     {{Shape::Cylinder, 1, 0, "POST_LEN", "POST_DIA"}},
     "D",
     "Bottom"},
    {"guide",
     "guide_bushing",
     "GUIDE_BUSHING",
     "Guide bushing: pressed into the top shoe, flush with its top face",
     "GUIDE_BUSHING",
     "GB-<D>x<L>",
     {"CATALOG", "D", "OD", "L"},
     {{"GB", "19", "28", "50,63"}, {"GB", "25", "35", "50,63"}, {"GB", "32", "44", "63,80"}},
     {{"GB", "0.75", "1.125", "2,2.5"}, {"GB", "1", "1.375", "2,2.5"}},
     {{"BUSHING_ID", "<D>"}, {"BUSHING_OD", "<OD>"}, {"BUSHING_LEN", "<L>"}},
     {{"seat", "ALIGN", "<THIS>::TOP", "<TOP_SHOE>::TOP"}},
     "",
     "",
     {{Shape::Cylinder, -1, 0, "BUSHING_LEN", "BUSHING_OD"},
      {Shape::Hole, -1, 0, "BUSHING_LEN", "BUSHING_ID"}},
     "D",
     "Top"},
};

// The value of a sheet text for the model's own default record: tokens replaced by the first
// record's values (the first entry of a list), die tokens by the sample die's values.
std::string default_value(const Family& f, const Row& record, std::string text, bool metric) {
    for (std::size_t c = 0; c < f.columns.size(); ++c) {
        const std::string token = "<" + f.columns[c] + ">";
        const std::string value = record[c].substr(0, record[c].find(','));
        for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token))
            text.replace(at, token.size(), value);
    }
    // The sample die's process values, in the library's units.
    const std::pair<const char*, const char*> die[] = {
        {"<SVX_VAR>::PUNCH_DIE_CLEARANCE", metric ? "0.05" : "0.002"},
        {"<SVX_VAR>::PUNCH_SEAT_HEIGHT", metric ? "71.2" : "2.8"},
        {"<SVX_VAR>::PUNCH_PENETRATION", metric ? "2" : "0.08"},
        {"<SVX_VAR>::PILOT_PENETRATION", metric ? "4" : "0.16"},
        {"<SVX_VAR>::DIE_DEPTH", metric ? "95" : "3.75"}};
    for (const auto& [token, value] : die)
        for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token))
            text.replace(at, std::string(token).size(), value);
    return text;
}

std::string tsv(const Table& rows) {
    std::string out;
    for (const Row& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i)
            out += (i ? "\t" : "") + row[i];
        out += "\n";
    }
    return out;
}

void write_text(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) {
        std::fprintf(stderr, "dielibgen: cannot write %s\n", path.string().c_str());
        ++failures;
    }
}

std::string body_node(const Family& f) {
    return "SVX_" + f.component + "_BODY";
}

// The data sheet of the standard part and the sheet of its body component.
void write_sheets(const std::filesystem::path& folder, const Family& f, bool metric) {
    // The dialog offers the columns in order: the size first, then the length list, then the rest.
    const Table& records = metric ? f.metric : f.english;
    std::vector<std::size_t> order = {1};
    for (std::size_t c = 2; c < f.columns.size(); ++c)
        if (records.front()[c].find(',') != std::string::npos) order.push_back(c);
    for (std::size_t c = 2; c < f.columns.size(); ++c)
        if (records.front()[c].find(',') == std::string::npos) order.push_back(c);
    Table rows = {{"COMMENT", f.comment}, {"PARAMETERS"}, {}};
    for (std::size_t c : order)
        rows.back().push_back(f.columns[c]);
    for (const Row& record : records) {
        rows.push_back({});
        for (std::size_t c : order)
            rows.back().push_back(record[c]);
    }
    rows.push_back({"END"});
    rows.push_back({"EXPRESSIONS"});
    for (const auto& [name, text] : f.expressions)
        rows.push_back({name, text});
    rows.push_back({"ATTRIBUTES"});
    rows.push_back({"CATALOG", f.catalog});
    rows.push_back({"KQ_COMPONENT_NAME", f.component});
    rows.push_back({"KQ_SIDE", f.side});
    rows.push_back({"MATING"});
    for (const Row& m : f.mating)
        rows.push_back(m);
    rows.push_back({"INTER_PART"});
    rows.push_back({body_node(f), "./" + f.file + "_body.xls", f.key + "=" + f.key});
    // How the tool body's pockets are made: bored with its clearance, or wire cut (the die
    // button's seat in the die plate).
    rows.push_back({"FALSE_ATTRIBUTES"});
    rows.push_back(
        {body_node(f) + "::" + f.component + "_TOOL", f.folder == "button" ? "WIRE_CUT" : "CLEARANCE_CUT"});
    write_text(folder / (f.file + ".xls.d") / (f.sheet + ".tsv"), tsv(rows));

    // The body component: its record by the key column, its sizes from the standard part.
    std::size_t key = 0;
    for (std::size_t c = 0; c < f.columns.size(); ++c)
        if (f.columns[c] == f.key) key = c;
    Table body = {
        {"COMMENT", "The body of the " + f.comment.substr(0, f.comment.find(':'))}, {"PARAMETERS"}, {f.key}};
    for (const Row& record : metric ? f.metric : f.english)
        body.push_back({record[key]});
    body.push_back({"END"});
    body.push_back({"EXPRESSIONS"});
    for (const auto& [name, text] : f.expressions)
        body.push_back({name, text.find("SVX_VAR") != std::string::npos ? text : "<PARENT>::" + name});
    write_text(folder / (f.file + "_body.xls.d") / (f.sheet + "_BODY.tsv"), tsv(body));
}

// The planar face of a body whose outward normal is +Z (up) or -Z, farthest along it.
tag_t end_face(tag_t body, int up) {
    int n = 0;
    tag_t* faces = nullptr;
    tag_t found = NULL_TAG;
    double best = 0;
    if (QX_MODL_ask_body_faces(body, &n, &faces) != 0) return NULL_TAG;
    for (int i = 0; i < n; ++i) {
        int type = 0;
        QX_MODL_ask_face_type(faces[i], &type);
        if (type != QX_MODL_PLANAR_FACE) continue;
        double range[4], uv[2], point[3], normal[3];
        QX_MODL_ask_face_uv_minmax(faces[i], range);
        uv[0] = (range[0] + range[1]) / 2, uv[1] = (range[2] + range[3]) / 2;
        QX_MODL_ask_face_props(faces[i], uv, point, normal);
        if (std::fabs(normal[2] - up) > 1e-9) continue;
        if (found == NULL_TAG || point[2] * up > best * up) found = faces[i], best = point[2];
    }
    QX_free(faces);
    return found;
}

// One body of the shapes in the work part; the tool body of a pocket has no holes.
tag_t make_body(const Family& f, bool tool, bool metric) {
    tag_t body = NULL_TAG;
    std::vector<tag_t> unite, holes;
    for (const Shape& s : f.shapes) {
        if (s.kind == Shape::LandHole || s.kind == Shape::Nose) continue;
        if (tool && s.kind == Shape::Hole) continue;
        if (!tool && s.kind == Shape::Relief) continue;
        tag_t feature = NULL_TAG, b = NULL_TAG;
        if (s.kind == Shape::Block) {
            // Centred on the axis: four quarter blocks, each with a corner on the axis, so that a
            // size change grows the block on every side alike. Each quarter runs along a (half its
            // width or thickness), along z x a and along z from the end at `at`.
            std::string w = s.diameter.substr(0, s.diameter.find(',')),
                        t = s.diameter.substr(s.diameter.find(',') + 1);
            const std::string half_w = "(" + w + ")/2", half_t = "(" + t + ")/2";
            const double corner[3] = {0, 0, s.at};
            const double along[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
            for (const auto& a : along) {
                const double orientation[9] = {a[0], a[1], 0, -s.dir * a[1], s.dir * a[0],
                                               0,    0,    0, double(s.dir)};
                const bool x_first = a[0] != 0;
                const char* lengths[3] = {x_first ? half_w.c_str() : half_t.c_str(),
                                          x_first ? half_t.c_str() : half_w.c_str(), s.height.c_str()};
                if (!ok(QX_MODL_create_block(corner, orientation, lengths, &feature), f.file))
                    return NULL_TAG;
                if (!ok(QX_MODL_ask_feat_body(feature, &b), f.file)) return NULL_TAG;
                if (body == NULL_TAG)
                    body = b;
                else
                    unite.push_back(b);
            }
            continue;
        } else {
            double origin[3] = {0, 0, s.at}, direction[3] = {0, 0, double(s.dir)};
            const std::string height = in_units(s.height, metric);
            if (!ok(QX_MODL_create_cylinder(origin, direction, height.c_str(), s.diameter.c_str(), &feature),
                    f.file))
                return NULL_TAG;
        }
        if (!ok(QX_MODL_ask_feat_body(feature, &b), f.file)) return NULL_TAG;
        if (body == NULL_TAG)
            body = b;
        else
            (s.kind == Shape::Hole ? holes : unite).push_back(b);
    }
    tag_t feature = NULL_TAG;
    if (!unite.empty())
        ok(QX_MODL_create_unite(body, int(unite.size()), unite.data(), &feature), f.file + " unite");
    if (!holes.empty())
        ok(QX_MODL_create_subtract(body, int(holes.size()), holes.data(), &feature), f.file + " subtract");
    for (const Shape& s : f.shapes) {
        if (tool || s.kind != Shape::Nose || body == NULL_TAG) continue;
        // The nose is the solid within a cone through the end's point diameter, widening at the
        // nose's taper up to `at`: the cone and the sleeve around the end stand on `at` and reach
        // the end at its length, so the nose stays at the end whatever length the die grinds it
        // to. What the sleeve holds outside the cone is cut from the solid.
        const std::string point = "(" + s.relief + ")", length = "(" + s.relief_depth + ")";
        const std::string base = point + "+((" + s.diameter + ")-" + point + ")*(" + s.height + ")/" + length;
        const std::string sleeve_dia = "2*(" + s.diameter + ")";
        double origin[3] = {0, 0, s.at}, direction[3] = {0, 0, double(s.dir)};
        tag_t sleeve = NULL_TAG, cone = NULL_TAG;
        if (!ok(QX_MODL_create_cylinder(origin, direction, s.height.c_str(), sleeve_dia.c_str(), &feature),
                f.file + " nose") ||
            !ok(QX_MODL_ask_feat_body(feature, &sleeve), f.file + " nose") ||
            !ok(QX_MODL_create_cone(origin, direction, base.c_str(), point.c_str(), s.height.c_str(),
                                    &feature),
                f.file + " nose") ||
            !ok(QX_MODL_ask_feat_body(feature, &cone), f.file + " nose") ||
            !ok(QX_MODL_create_subtract(sleeve, 1, &cone, &feature), f.file + " nose"))
            return NULL_TAG;
        if (ok(QX_MODL_create_subtract(body, 1, &sleeve, &feature), f.file + " nose"))
            ok(QX_MODL_set_feat_name(feature, "NOSE"), f.file + " nose");
    }
    for (const Shape& s : f.shapes) {
        if (tool || s.kind != Shape::LandHole || body == NULL_TAG) continue;
        const std::string relief = in_units(s.relief, metric), depth = in_units(s.relief_depth, metric);
        QX_MODL_hole_t hole{};
        hole.target = body;
        hole.kind = QX_MODL_COUNTERBORE_HOLE;
        hole.through = 1;
        hole.direction[2] = -s.dir;
        hole.diameter = s.diameter.c_str();
        hole.tip_angle = "0";
        hole.counter_diameter = relief.c_str();
        hole.counter_depth = depth.c_str();
        const std::string lower_end = "-(" + s.height + ")";
        const char* const place[3] = {"0", "0", lower_end.c_str()};
        ok(QX_MODL_create_positioned_hole(&hole, place, &feature), f.file + " land hole");
    }
    return body;
}

tag_t new_part(const std::string& path, int units, const Family& f, const Row& record, bool metric) {
    tag_t part = NULL_TAG;
    if (!ok(QX_PART_new(path.c_str(), units, &part), path)) return NULL_TAG;
    for (const auto& [name, text] : f.expressions) {
        tag_t exp = NULL_TAG;
        ok(QX_EXP_create_in_part(part, (name + "=" + default_value(f, record, text, metric)).c_str(), &exp),
           name);
    }
    return part;
}

void write_models(const std::filesystem::path& folder, const Family& f, bool metric) {
    const int units = metric ? QX_PART_UNITS_MM : QX_PART_UNITS_INCH;
    const Row& record = (metric ? f.metric : f.english).front();
    std::filesystem::create_directories(folder);

    // The body component.
    const std::string body_file = f.file + "_body.prt";
    tag_t part = new_part((folder / body_file).string(), units, f, record, metric);
    if (part == NULL_TAG) return;
    ok(QX_ATTR_assign_string(part, body_node(f).c_str(), "1"), body_file);
    ok(QX_ATTR_assign_integer(part, "ZB_STANDARD_PART", 1), body_file);
    ok(QX_ATTR_assign_string(part, "KQ_COMPONENT_NAME", (f.component + "_BODY").c_str()), body_file);
    // The body stands in its part's half of the die; the parts list lists the part, not its body.
    ok(QX_ATTR_assign_string(part, "KQ_SIDE", f.side.c_str()), body_file);
    ok(QX_ATTR_assign_string(part, "PLIST_IGNORE_MEMBER", "1"), body_file);
    tag_t solid = make_body(f, false, metric);
    tag_t tool = make_body(f, true, metric);
    if (solid != NULL_TAG && tool != NULL_TAG) {
        ok(QX_OBJ_set_name(solid, f.component.c_str()), "body name");
        ok(QX_OBJ_set_name(tool, (f.component + "_TOOL").c_str()), "tool name");
        ok(QX_OBJ_set_name(end_face(solid, 1), "TOP"), f.file + " TOP");
        ok(QX_OBJ_set_name(end_face(solid, -1), "BOTTOM"), f.file + " BOTTOM");
        // The clearances are lengths of the part's own units.
        const std::string& clearance = metric ? f.clearance : f.clearance_in;
        if (!clearance.empty()) {
            int n = 0;
            tag_t* faces = nullptr;
            if (ok(QX_MODL_ask_body_faces(tool, &n, &faces), "tool faces"))
                for (int i = 0; i < n; ++i)
                    ok(QX_ATTR_assign_string(faces[i], "SVX_POCKET_CLEARANCE", clearance.c_str()),
                       "clearance");
            QX_free(faces);
        }
        tag_t set = NULL_TAG;
        ok(QX_ASSEM_create_ref_set("TRUE", nullptr, nullptr, &solid, 1, &set), "TRUE");
        ok(QX_ASSEM_create_ref_set("FALSE", nullptr, nullptr, &tool, 1, &set), "FALSE");
    }
    ok(QX_PART_save(part), body_file);

    // The standard part, the body component at its origin in both of its sets.
    const std::string file = f.file + ".prt";
    tag_t root = new_part((folder / file).string(), units, f, record, metric);
    if (root == NULL_TAG) return;
    tag_t exp = NULL_TAG;
    ok(QX_EXP_create_in_part(root, "supp_pock=0", &exp), "supp_pock");
    ok(QX_ATTR_assign_string(root, "KQ_COMPONENT_NAME", f.component.c_str()), file);
    ok(QX_ATTR_assign_string(root, "KQ_COMPONENT_TYPE", "2"), file);
    ok(QX_ATTR_assign_string(root, "CATALOG", ""), file);
    ok(QX_ATTR_assign_string(root, "KQ_SIDE", f.side.c_str()), file);
    double origin[3] = {0, 0, 0}, axes[6] = {1, 0, 0, 0, 1, 0};
    tag_t instance = NULL_TAG;
    if (ok(QX_ASSEM_add_part_to_assembly(root, body_file.c_str(), "", "", origin, axes, -1, &instance,
                                         nullptr),
           file)) {
        for (const char* name : {"TRUE", "FALSE"}) {
            tag_t set = NULL_TAG;
            ok(QX_ASSEM_create_ref_set(name, nullptr, nullptr, &instance, 1, &set), name);
        }
    }
    ok(QX_PART_save(root), file);
    QX_PART_close(root, 0);
    QX_PART_close(part, 0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dielibgen DATA_DIR\n");
        return 2;
    }
    const std::filesystem::path data = std::filesystem::absolute(argv[1]);
    const std::filesystem::path before = std::filesystem::current_path();
    for (bool metric : {true, false}) {
        for (const Family& f : kFamilies) {
            const std::filesystem::path folder =
                data / "stamvex" / "standard" / (metric ? "metric" : "english") / f.folder;
            write_sheets(folder, f, metric);
            // Written from inside their folder, so the assembly names its component by file name only.
            std::filesystem::create_directories(folder);
            std::filesystem::current_path(folder);
            write_models(folder, f, metric);
            std::filesystem::current_path(before);
        }
    }
    return failures ? 1 : 0;
}
