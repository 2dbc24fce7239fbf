// Session script commands that list what the drawing commands made, so that scripts can check it:
// "views" (the views of the current drawing with their scales, tags and hidden components, and the
// bodies each section view crosshatches),
// "table-rows" (the place and the rows of the tabular notes of the displayed part), "drawings" (the
// drawings of a loaded part with their views) and "id-symbols" (the ID symbols with their texts and
// the views their leaders point into); "plist-move", the drafter dragging the parts list to its
// place on the sheet; and "update-views", the host's view update of the current drawing.
#include "session_drawing_lists.h"

#include "qx/assemblies.h"
#include "qx/draw.h"
#include "qx/drf.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/plist.h"
#include "qx/plist_rows.h"
#include "qx/tabnote.h"
#include "qx/transcript.h"
#include "qx/vecmat.h"
#include "qx/view.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace ortzhost {

namespace {

std::string check_no_arguments(const Line& l) {
    return l.args.empty() ? "" : "usage: " + l.command;
}

void list_line(const char* title, const std::string& text) {
    qx::transcript_add(qx::TranscriptKind::Listing, title, text);
}

std::string instance_name(tag_t occurrence) {
    char file[QX_FSPEC_BUFSIZE] = "", refset[QX_NAME_BUFSIZE] = "", name[QX_NAME_BUFSIZE] = "";
    double origin[3], matrix[9], transform[4][4];
    if (QX_ASSEM_ask_component_data(occurrence, file, refset, name, origin, matrix, transform) != 0)
        return "?";
    return name;
}

// The bodies a section view cuts that it shows: the section-curve groups of its visible curves
// that hold a solid.
int hatched_bodies(tag_t view) {
    int n_visible = 0, n_hidden = 0;
    tag_t *visible = nullptr, *hidden = nullptr;
    if (QX_VIEW_ask_visible_objects(view, &n_visible, &visible, &n_hidden, &hidden) != 0) return 0;
    std::set<tag_t> groups;
    for (int i = 0; i < n_visible; ++i) {
        tag_t group = NULL_TAG, solid = NULL_TAG;
        int type = 0, subtype = 0;
        if (QX_DRAW_ask_group_of_curve(visible[i], &group, &type, &subtype) != 0 || group == NULL_TAG ||
            groups.count(group))
            continue;
        if (QX_DRAW_ask_solid_of_section(group, &solid) == 0 && solid != NULL_TAG) groups.insert(group);
    }
    QX_free(visible);
    QX_free(hidden);
    return int(groups.size());
}

// The part of the component an object belongs to (an edge of an occurrence's body, or a section
// curve cut from one), by its simple name; "" when none or the object is gone.
// A section curve stands for the solid it cuts; anything else for itself.
tag_t object_of_section(tag_t object) {
    int type = 0, subtype = 0;
    QX_OBJ_ask_type_and_subtype(object, &type, &subtype);
    if (type == 3) {
        tag_t group = NULL_TAG, solid = NULL_TAG;
        int group_type = 0, group_subtype = 0;
        if (QX_DRAW_ask_group_of_curve(object, &group, &group_type, &group_subtype) == 0 &&
            group != NULL_TAG && QX_DRAW_ask_solid_of_section(group, &solid) == 0 && solid != NULL_TAG)
            return solid;
    }
    return object;
}

std::string component_of(tag_t object) {
    if (object == NULL_TAG || QX_OBJ_ask_status(object) != QX_OBJ_ALIVE) return {};
    object = object_of_section(object);
    if (!QX_ASSEM_is_occurrence(object)) return {};
    const tag_t occurrence = QX_ASSEM_ask_part_occurrence(object);
    char name[QX_FSPEC_BUFSIZE] = "";
    if (occurrence == NULL_TAG ||
        QX_PART_ask_simple_name(QX_ASSEM_ask_prototype_of_occ(occurrence), name) != 0)
        return {};
    return name;
}

// The parts list's row (1 on) that holds the part of that simple name; 0 when none does.
int row_of_part(tag_t plist, const std::string& part) {
    int rows = 0;
    if (plist == NULL_TAG || QX_PLIST_ask_row_count(plist, &rows) != 0) return 0;
    for (int r = 0; r < rows; ++r) {
        int n = 0;
        char** names = nullptr;
        if (QX_PLIST_ask_row_part_names(plist, r, &n, &names) != 0) continue;
        bool found = false;
        for (int k = 0; k < n && !found; ++k) {
            std::string simple = names[k];
            const size_t slash = simple.find_last_of("/\\");
            if (slash != std::string::npos) simple = simple.substr(slash + 1);
            const size_t dot = simple.rfind('.');
            if (dot != std::string::npos) simple = simple.substr(0, dot);
            found = simple == part;
        }
        QX_free_string_array(n, names);
        if (found) return r + 1;
    }
    return 0;
}

// A component below the occurrence has a row of its own (the occurrence is a frame of listed
// parts, such as a mold base, whose row does not stand for what it holds).
bool holds_listed(tag_t plist, tag_t occurrence) {
    tag_t* children = nullptr;
    const int n = QX_ASSEM_ask_part_occ_children(occurrence, &children);
    bool found = false;
    for (int i = 0; i < n && !found; ++i) {
        char name[QX_FSPEC_BUFSIZE] = "";
        found = (QX_PART_ask_simple_name(QX_ASSEM_ask_prototype_of_occ(children[i]), name) == 0 &&
                 row_of_part(plist, name) > 0) ||
                holds_listed(plist, children[i]);
    }
    QX_free(children);
    return found;
}

std::string format_number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// The component occurrence an object is of (a section curve's, that of the solid it cuts); null
// for an object of the displayed part's own.
tag_t occurrence_of(tag_t object) {
    object = object_of_section(object);
    return QX_ASSEM_is_occurrence(object) ? QX_ASSEM_ask_part_occurrence(object) : NULL_TAG;
}

// True when a leader's end (on the sheet) lies on the object it points at as its view maps it
// (half a millimetre, 0.02 in on an inch sheet), and on a stroke the view draws as visible there
// of that object's own component: another part's edge drawn over or beside it is not.
bool ends_on_drawn_stroke(tag_t view, tag_t object, const double end[3]) {
    tag_t drawing = NULL_TAG;
    QX_DRAW_info_t sheet{};
    const double near = QX_DRAW_ask_drawing_of_view(view, &drawing) == 0 &&
                                QX_DRAW_ask_drawing_info(drawing, &sheet) == 0 && sheet.units == 2
                            ? 0.02
                            : 0.5;
    // A leader to an edge or curve ends on it; one to a body, on whatever the view draws of it.
    int type = 0, subtype = 0;
    const bool body = QX_OBJ_ask_type_and_subtype(object, &type, &subtype) == 0 &&
                      type == QX_MODL_BODY_TYPE && subtype == QX_MODL_BODY_SUBTYPE;
    double distance = 0;
    if (!body) {
        std::vector<double> own;
        constexpr int kSamples = 64;
        for (int i = 0; i <= kSamples; ++i) {
            double p[3], tangent[3], normal[3], r = 0, at[2];
            if (QX_MODL_ask_curve_props(object, static_cast<double>(i) / kSamples, p, tangent, normal, &r) !=
                    0 ||
                QX_VIEW_map_model_to_drawing(view, p, at) != 0)
                return false;
            own.insert(own.end(), {at[0], at[1]});
        }
        QX_VEC2_distance_to_polyline(end, kSamples + 1, own.data(), &distance);
        if (distance > near) return false;
    }
    // On a visible stroke: within the host's drawing of curves as strokes (a tenth of a millimetre
    // on the sheet) and a little more.
    const double on = near * 0.3;
    const tag_t component = occurrence_of(object);
    int count = 0;
    int* sizes = nullptr;
    double* xy = nullptr;
    tag_t* bodies = nullptr;
    if (QX_VIEW_ask_visible_strokes(view, &count, &sizes, &xy, &bodies) != 0) return false;
    bool drawn = false;
    size_t k = 0;
    for (int i = 0; i < count && !drawn; ++i) {
        if (occurrence_of(bodies[i]) == component) {
            QX_VEC2_distance_to_polyline(end, sizes[i], xy + k, &distance);
            drawn = distance <= on;
        }
        k += static_cast<size_t>(sizes[i]) * 2;
    }
    QX_free(sizes);
    QX_free(xy);
    QX_free(bodies);
    return drawn;
}

} // namespace

void add_drawing_list_commands(Session& session) {
    // The host's drafting menu "Update Views": every view of the current drawing is brought up to
    // the model as it is now (section views cut again).
    session.add_command(
        "update-views",
        [&session](const Line& l) {
            tag_t drawing = NULL_TAG;
            QX_DRAW_ask_current_drawing(&drawing);
            if (drawing == NULL_TAG) return session.fail(l, "no current drawing", kExitScriptFailed);
            int n = 0;
            tag_t* views = nullptr;
            QX_DRAW_ask_views(drawing, &n, &views);
            int failed = 0;
            for (int i = 0; i < n; ++i) {
                char name[133] = "";
                QX_VIEW_ask_name(views[i], name);
                const int rc = QX_DRAW_update_one_view(drawing, views[i]);
                if (rc != 0) ++failed;
                list_line("Update Views",
                          std::string(name) + (rc == 0 ? " updated" : " failed: " + std::to_string(rc)));
            }
            QX_free(views);
            session.set_last_result(failed);
            return int(kExitOk);
        },
        check_no_arguments);

    session.add_command(
        "views",
        [&session](const Line& l) {
            tag_t drawing = NULL_TAG;
            QX_DRAW_ask_current_drawing(&drawing);
            if (drawing == NULL_TAG) return session.fail(l, "no current drawing", kExitScriptFailed);
            int n = 0;
            tag_t* views = nullptr;
            QX_DRAW_ask_views(drawing, &n, &views);
            for (int i = 0; i < n; ++i) {
                char name[133] = "";
                QX_VIEW_ask_name(views[i], name);
                double scale = 0;
                QX_VIEW_ask_scale(views[i], &scale);
                int count = 0;
                tag_t* hidden = nullptr;
                QX_VIEW_ask_hidden_components(views[i], &count, &hidden);
                std::string text = std::string(name) + " scale " + format_number(scale) + " tag " +
                                   std::to_string(views[i]) + " hidden:";
                std::string names;
                for (int k = 0; k < count; ++k)
                    names += " " + instance_name(hidden[k]);
                QX_free(hidden);
                list_line("Views", text + names);
                // The same without the tag, which another run gives otherwise: what a later run checks.
                list_line("Views", std::string(name) + " hides:" + names);
                // Where it stands on the sheet: the box of what it draws.
                double b[4] = {0, 0, 0, 0};
                if (QX_DRAW_ask_view_borders(views[i], b) == 0) {
                    char box[160];
                    std::snprintf(box, sizeof box, " borders: (%.3f, %.3f)-(%.3f, %.3f)", b[0], b[1], b[2],
                                  b[3]);
                    list_line("Views", std::string(name) + box);
                }
                // A section view: the bodies its cut crosshatches (each body's group of section curves).
                int type = 0, subtype = 0, crosshatch = 0;
                double distance = 0, angle = 0;
                if (QX_VIEW_ask_type(views[i], &type, &subtype) == 0 && type == QX_VIEW_SECTION &&
                    QX_DRAW_ask_section_hatch(views[i], &crosshatch, &distance, &angle) == 0)
                    list_line("Views", std::string(name) + " hatched: " +
                                           std::to_string(crosshatch != 0 ? hatched_bodies(views[i]) : 0));
                // Its section line: how many cuts it runs through (a stepped line steps between them).
                tag_t line = NULL_TAG, parent = NULL_TAG;
                int kind = 0, segments = 0, cuts = 0;
                double direction[3] = {0, 0, 0};
                QX_DRAW_sxline_sxsegs_t* segs = nullptr;
                if (type == QX_VIEW_SECTION &&
                    QX_DRAW_ask_section_line_of_view(views[i], &line, &kind) == 0 &&
                    QX_DRAW_ask_section_line(line, &parent, direction, &segments, &segs) == 0) {
                    for (int k = 0; k < segments; ++k)
                        cuts += segs[k].segment_kind == 2 ? 1 : 0;
                    QX_DRAW_free_sxsegs(segments, segs);
                    list_line("Views", std::string(name) + " cuts: " + std::to_string(cuts));
                }
            }
            list_line("Views", "count: " + std::to_string(n));
            QX_free(views);
            return int(kExitOk);
        },
        check_no_arguments);

    session.add_command(
        "table-rows",
        [&session](const Line&) {
            const tag_t part = QX_PART_ask_display_part();
            tag_t note = NULL_TAG;
            int table = 0;
            while (QX_OBJ_cycle_objs_in_part(part, 25, &note) == 0 && note != NULL_TAG) {
                int type = 0, subtype = 0;
                QX_OBJ_ask_type_and_subtype(note, &type, &subtype);
                if (subtype != 4) continue;
                ++table;
                // Where the table stands on its sheet: its origin and the width of its columns.
                QX_TABNOT_params_t params{};
                QX_TABNOT_ask_parameters(note, &params);
                double width = 0;
                for (int c = 0; c < params.num_columns; ++c) {
                    double w = 0;
                    if (QX_TABNOT_ask_column_width(note, c, &w) == 0) width += w;
                }
                char place[96];
                std::snprintf(place, sizeof place, " origin: (%.3f, %.3f) width: %.3f", params.origin[0],
                              params.origin[1], width);
                list_line("Tables", "table " + std::to_string(table) + place);
                // Its sections by name, as a pick names them (`pick name:NAME`); a table split into
                // sections side by side gives how many and the box they cover together.
                int sections = 0;
                QX_TABNOT_ask_nm_sections(note, &sections);
                double box[4];
                if (sections > 1 && QX_TABNOT_ask_box(note, box) == 0) {
                    std::snprintf(place, sizeof place, " in %d sections: (%.3f, %.3f)-(%.3f, %.3f)", sections,
                                  box[0], box[1], box[2], box[3]);
                    list_line("Tables", "table " + std::to_string(table) + place);
                } else if (sections == 1 && QX_TABNOT_ask_box(note, box) == 0) {
                    // One section: the box it covers, its foot where a table hanging from its origin ends.
                    std::snprintf(place, sizeof place, " box: (%.3f, %.3f)-(%.3f, %.3f)", box[0], box[1],
                                  box[2], box[3]);
                    list_line("Tables", "table " + std::to_string(table) + place);
                }
                for (int k = 0; k < sections; ++k) {
                    tag_t section = NULL_TAG;
                    char name[QX_NAME_BUFSIZE] = "";
                    if (QX_TABNOT_ask_nth_section(note, k, &section) == 0 &&
                        QX_OBJ_ask_name(section, name) == 0 && name[0] != '\0')
                        list_line("Tables", "table " + std::to_string(table) + " section " +
                                                std::to_string(k + 1) + ": " + name);
                }
                int rows = 0;
                QX_TABNOT_ask_nm_rows(note, &rows);
                for (int r = 0; r < rows; ++r) {
                    tag_t row = NULL_TAG;
                    int cells = 0;
                    QX_TABNOT_ask_nth_row(note, r, &row);
                    QX_KQ_tabnote_ask_nm_cells(row, &cells);
                    std::string text = "table " + std::to_string(table) + " row " + std::to_string(r) + ":";
                    for (int c = 0; c < cells; ++c) {
                        tag_t cell = NULL_TAG;
                        char* value = nullptr;
                        QX_KQ_tabnote_ask_ith_cell(row, c, &cell);
                        QX_KQ_tabnote_ask_cell_text(cell, &value);
                        text += (c == 0 ? " " : " | ") + std::string(value != nullptr ? value : "");
                        QX_free(value);
                    }
                    list_line("Tables", text);
                }
            }
            list_line("Tables", "tables: " + std::to_string(table));
            (void)session;
            return int(kExitOk);
        },
        check_no_arguments);

    session.add_command(
        "drawings",
        [&session](const Line& l) {
            tag_t part = NULL_TAG;
            PART_ask_part_of_filename(l.args[0].c_str(), &part);
            if (part == NULL_TAG) PART_ask_part_of_filename((l.args[0] + ".prt").c_str(), &part);
            if (part == NULL_TAG) {
                list_line("Drawings", "no loaded part " + l.args[0]);
                session.set_last_result(-1);
                return int(kExitOk);
            }
            char file[QX_FSPEC_BUFSIZE] = "";
            QX_PART_ask_part_name(part, file);
            std::string simple = file;
            const size_t slash = simple.find_last_of("/\\");
            if (slash != std::string::npos) simple = simple.substr(slash + 1);
            list_line("Drawings", "part " + simple);
            int n = 0;
            tag_t* drawings = nullptr;
            QX_DRAW_ask_drawings(part, &n, &drawings);
            for (int i = 0; i < n; ++i) {
                char name[QX_NAME_BUFSIZE] = "";
                QX_OBJ_ask_name(drawings[i], name);
                int n_views = 0;
                tag_t* views = nullptr;
                QX_DRAW_ask_views(drawings[i], &n_views, &views);
                std::string text = std::string(name) + " views:";
                for (int k = 0; k < n_views; ++k) {
                    char view[133] = "";
                    QX_VIEW_ask_name(views[k], view);
                    text += " " + std::string(view);
                }
                QX_free(views);
                list_line("Drawings", text);
                // Its sheet's size and the notes that lie on it (the title block's texts).
                QX_DRAW_info_t info{};
                if (QX_DRAW_ask_drawing_info(drawings[i], &info) == 0)
                    list_line("Drawings", std::string(name) +
                                              " sheet: " + format_number(info.custom_size[1]) + " x " +
                                              format_number(info.custom_size[0]) + " scale " +
                                              format_number(info.drawing_scale));
                tag_t note = NULL_TAG;
                while (QX_OBJ_cycle_objs_in_part(part, 25, &note) == 0 && note != NULL_TAG) {
                    int type = 0, subtype = 0;
                    QX_OBJ_ask_type_and_subtype(note, &type, &subtype);
                    tag_t on = NULL_TAG;
                    double box[4];
                    if (subtype != 1 || QX_DRF_ask_note_box(note, &on, box) != 0 || on != drawings[i])
                        continue;
                    int lines = 0;
                    char** texts = nullptr;
                    if (QX_DRF_ask_note_text(note, &lines, &texts) != 0) continue;
                    std::string joined;
                    for (int k = 0; k < lines; ++k)
                        joined += (k == 0 ? "" : " / ") + std::string(texts[k]);
                    QX_free_string_array(lines, texts);
                    if (!joined.empty()) list_line("Drawings", std::string(name) + " note: " + joined);
                }
            }
            QX_free(drawings);
            list_line("Drawings", "count: " + std::to_string(n));
            session.set_last_result(0);
            return int(kExitOk);
        },
        [](const Line& l) { return l.args.size() == 1 ? std::string() : "usage: drawings PART"; });

    // id-symbols: the ID symbols of the displayed part: their texts, where they stand and the
    // view each leader points into.
    session.add_command(
        "id-symbols",
        [&session](const Line&) {
            const tag_t part = QX_PART_ask_display_part();
            tag_t symbol = NULL_TAG, plist = NULL_TAG;
            QX_PLIST_ask_tag(part, &plist);
            int count = 0, off_list = 0;
            std::string off, undrawn;
            std::set<int> numbered;
            struct LeaderEnd {
                tag_t view;
                double x, y;
                std::string text;
            };
            std::vector<LeaderEnd> ends;
            while (QX_OBJ_cycle_objs_in_part(part, 25, &symbol) == 0 && symbol != NULL_TAG) {
                int type = 0, subtype = 0;
                QX_OBJ_ask_type_and_subtype(symbol, &type, &subtype);
                QX_DRF_id_symbol_info_t* info = nullptr;
                if (subtype != 3 || QX_DRF_ask_id_symbol_info(symbol, &info) != 0 || info == nullptr)
                    continue;
                ++count;
                std::string text = std::string(info->upper_text) + " at " + format_number(info->origin[0]) +
                                   ", " + format_number(info->origin[1]);
                for (int i = 0; i < info->num_leaders; ++i) {
                    char view[133] = "";
                    QX_VIEW_ask_name(info->leaders[i].leader_view, view);
                    text += std::string(" leader into ") + view;
                }
                // The component the first leader points at, and the parts list's row of its part:
                // the number the symbol should show.
                // A component the list does not hold (a standard part's body) goes by the row of its
                // nearest listed ancestor, when that row stands for all the ancestor holds.
                const tag_t object = info->num_leaders > 0 ? info->leaders[0].leader_object : NULL_TAG;
                std::string component = component_of(object);
                int row = component.empty() ? 0 : row_of_part(plist, component);
                tag_t above =
                    component.empty() ? NULL_TAG : QX_ASSEM_ask_part_occurrence(object_of_section(object));
                while (row == 0 && above != NULL_TAG &&
                       (above = QX_ASSEM_ask_parent_component(above)) != NULL_TAG &&
                       QX_ASSEM_ask_parent_component(above) != NULL_TAG) {
                    char name[QX_FSPEC_BUFSIZE] = "";
                    if (QX_PART_ask_simple_name(QX_ASSEM_ask_prototype_of_occ(above), name) != 0) continue;
                    if (row_of_part(plist, name) == 0) continue;
                    if (!holds_listed(plist, above)) {
                        row = row_of_part(plist, name);
                        component = name;
                    }
                    break;
                }
                if (!component.empty())
                    list_line("ID Symbols", std::string(info->upper_text) + " names " + component + " row " +
                                                (row > 0 ? std::to_string(row) : std::string("none")));
                if (component.empty() || row <= 0 || std::to_string(row) != info->upper_text) {
                    ++off_list;
                    off += " " + std::string(info->upper_text[0] != '\0' ? info->upper_text : "(blank)");
                }
                if (row > 0) numbered.insert(row);
                if (info->num_leaders > 0 && info->leaders[0].num_points > 0) {
                    ends.push_back({info->leaders[0].leader_view, info->leaders[0].points[0],
                                    info->leaders[0].points[1], info->upper_text});
                    if (!ends_on_drawn_stroke(info->leaders[0].leader_view, object, info->leaders[0].points))
                        undrawn += " " + std::string(info->upper_text);
                }
                QX_DRF_free_idsymbol(info);
                list_line("ID Symbols", text);
            }
            list_line("ID Symbols", "count: " + std::to_string(count));
            // Symbols whose text is not their component's row number (or whose component is gone
            // or not listed), and the rows no symbol names.
            list_line("ID Symbols", "not their row: " + std::to_string(off_list) + off);
            // Leaders of one view that end on one point (closer than half a millimetre, or 0.02 in
            // on an inch sheet) name no part plainly.
            std::string together;
            for (size_t i = 0; i < ends.size(); ++i) {
                for (size_t j = i + 1; j < ends.size(); ++j) {
                    if (ends[i].view != ends[j].view) continue;
                    tag_t drawing = NULL_TAG;
                    QX_DRAW_info_t sheet{};
                    const double apart = QX_DRAW_ask_drawing_of_view(ends[i].view, &drawing) == 0 &&
                                                 QX_DRAW_ask_drawing_info(drawing, &sheet) == 0 &&
                                                 sheet.units == 2
                                             ? 0.02
                                             : 0.5;
                    if (std::hypot(ends[i].x - ends[j].x, ends[i].y - ends[j].y) < apart)
                        together += " " + ends[i].text + "+" + ends[j].text;
                }
            }
            list_line("ID Symbols",
                      "leaders ending together:" + (together.empty() ? std::string(" none") : together));
            // Leaders that end off what their view draws of the object they point at: on a hidden
            // edge, or where the object is no more.
            list_line("ID Symbols", "leaders off a drawn stroke of their part:" +
                                        (undrawn.empty() ? std::string(" none") : undrawn));
            if (plist != NULL_TAG) {
                int rows = 0;
                QX_PLIST_ask_row_count(plist, &rows);
                std::string without;
                for (int r = 1; r <= rows; ++r)
                    if (!numbered.count(r)) without += " " + std::to_string(r);
                list_line("ID Symbols",
                          "rows without symbol:" + (without.empty() ? std::string(" none") : without));
            }
            (void)session;
            return int(kExitOk);
        },
        check_no_arguments);

    // plist-move X Y: the displayed part's parts list dragged so that its origin lies at (X, Y) on
    // the sheet.
    session.add_command(
        "plist-move",
        [&session](const Line& l) {
            tag_t plist = NULL_TAG, note = NULL_TAG;
            if (QX_PLIST_ask_tag(QX_PART_ask_display_part(), &plist) != 0 || plist == NULL_TAG ||
                QX_PLIST_ask_note(plist, &note) != 0 || note == NULL_TAG)
                return session.fail(l, "the displayed part has no parts list", kExitScriptFailed);
            const double origin[3] = {std::stod(l.args[0]), std::stod(l.args[1]), 0};
            if (QX_TABNOT_set_origin(note, origin) != 0)
                return session.fail(l, "the parts list cannot be moved", kExitScriptFailed);
            list_line("Parts List", "origin: " + format_number(origin[0]) + ", " + format_number(origin[1]));
            return int(kExitOk);
        },
        [](const Line& l) -> std::string {
            auto number = [](const std::string& text) {
                std::size_t used = 0;
                try {
                    std::stod(text, &used);
                } catch (const std::exception&) {
                    return false;
                }
                return used == text.size();
            };
            return l.args.size() == 2 && number(l.args[0]) && number(l.args[1]) ? ""
                                                                                : "usage: plist-move X Y";
        });
}

} // namespace ortzhost
