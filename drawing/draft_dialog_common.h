// What the drafting dialogs and commands share: opening a dialog file with its callback table,
// reading the texts of a list item, the drawing and view names their menus and lists offer, and
// whether a part lies in an assembly.
#pragma once

#include "core/diagnostics.h"
#include "core/host_helpers.h"
#include "ortzcomint/drafting.h"
#include "qx/assemblies.h"
#include "qx/draw.h"
#include "qx/memory.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/styler.h"
#include "qx/ui.h"
#include "qx/view.h"

#include <cstdio>
#include <string>
#include <vector>

namespace ortz::draft {

// Opens a dialog and answers the host's status. When it cannot be opened, the host's message goes
// to the status line and, unless `print_failure` is false, to the standard output too.
inline int open_dialog(const char* file, QX_STYLER_callback_info_t* table, int count, void* client_data,
                       int* response, bool print_failure = true) {
    const int rc = QX_STYLER_create_dialog(file, table, count, client_data, response);
    if (rc != 0) {
        const std::string message = ortz::fail_text(rc);
        QX_UI_set_status(message.c_str());
        if (print_failure) ortz::diagnostic_line(message);
    }
    return rc;
}

// The texts of a list item: the selected ones or all; none when they cannot be read.
inline std::vector<std::string> list_texts(int dialog_id, const char* item, bool selected_only) {
    int count = 0;
    char** texts = nullptr;
    std::vector<std::string> out;
    const int rc = selected_only ? KQ_DR_UI_DLG_get_sel_list_values(dialog_id, item, &count, &texts)
                                 : KQ_DR_UI_DLG_get_list_values(dialog_id, item, &count, &texts);
    if (rc == 0 && texts != nullptr) {
        for (int i = 0; i < count; ++i)
            out.emplace_back(texts[i] != nullptr ? texts[i] : "");
        QX_free_string_array(count, texts);
    }
    return out;
}

// The names of a part's drawings (0: the displayed part), up to 30 characters each, in the host's
// order; answers the host's status of asking the drawings.
inline int drawing_names(tag_t part, std::vector<std::string>* names) {
    names->clear();
    int count = 0;
    tag_t* drawings = nullptr;
    if (int rc = QX_DRAW_ask_drawings(part, &count, &drawings)) return rc;
    for (int i = 0; i < count; ++i) {
        char name[QX_NAME_BUFSIZE] = "";
        QX_OBJ_ask_name(drawings[i], name);
        names->push_back(std::string(name).substr(0, 30));
    }
    QX_free(drawings);
    return 0;
}

// With the drawing shown, the current drawing's name is chosen in a drawing menu.
inline void choose_current_drawing(int dialog_id, const char* item) {
    int state = 0;
    char current[31] = "";
    if (QX_DRAW_ask_display_state(&state) == 0 && state == 2 && uc6492(current) == 0)
        KQ_DR_UI_DLG_set_option_str(dialog_id, item, current);
}

// A view's name ("" when it cannot be read).
inline std::string view_name(tag_t view) {
    char name[QX_NAME_BUFSIZE] = "";
    QX_VIEW_ask_name(view, name);
    return name;
}

// Puts texts into a list item, or into an option menu's entries; answers the host's status.
inline int set_list_texts(int dialog_id, const char* item, const std::vector<std::string>& texts,
                          bool option_menu = false) {
    std::vector<std::string> copies = texts;
    std::vector<char*> raw;
    for (std::string& t : copies)
        raw.push_back(t.data());
    return option_menu
               ? KQ_DR_UI_DLG_set_items_for_opt_menu(dialog_id, item, static_cast<int>(raw.size()),
                                                     raw.data())
               : KQ_DR_UI_DLG_set_sel_list_values(dialog_id, item, static_cast<int>(raw.size()), raw.data());
}

// The names of the views of the current drawing (none without one), in the host's order; answers
// the host's status.
inline int current_drawing_view_names(std::vector<std::string>* names) {
    names->clear();
    tag_t drawing = 0;
    if (int rc = QX_DRAW_ask_current_drawing(&drawing)) return rc;
    int count = 0;
    tag_t* views = nullptr;
    if (drawing != 0) {
        if (int rc = QX_DRAW_ask_views(drawing, &count, &views)) return rc;
    }
    for (int i = 0; i < count; ++i)
        names->push_back(view_name(views[i]));
    QX_free(views);
    return 0;
}

// Tells the user that the work part has no drawing open (the command works on the current drawing).
inline void tell_no_drawing(const char* command) {
    char part[QX_FSPEC_BUFSIZE] = "";
    const tag_t work = CONTEXT_ask_work_part();
    if (work != 0) QX_PART_ask_simple_name(work, part);
    const std::string text = std::string(QX_MSG_translate(command)) + ": " +
                             QX_MSG_translate("no drawing is open") +
                             (part[0] != '\0' ? " (" + std::string(part) + ")" : "") + ". " +
                             QX_MSG_translate("Open one of the part's drawings, or make one, first.");
    uc1601(text.c_str(), 1);
}

// Whether a view lies on the current drawing (a view of another drawing, or of another part's,
// has no place on this sheet).
inline bool view_on_current_drawing(tag_t view) {
    tag_t drawing = 0, of = 0;
    return view != 0 && QX_DRAW_ask_current_drawing(&drawing) == 0 && drawing != 0 &&
           QX_DRAW_ask_drawing_of_view(view, &of) == 0 && of == drawing;
}

// Whether `part` lies below `assembly` in its tree.
inline bool part_lies_below(tag_t part, tag_t assembly) {
    int n = 0;
    tag_t* occurrences = nullptr;
    if (QX_ASSEM_ask_occs_of_part(assembly, part, &n, &occurrences) != 0) return false;
    QX_free(occurrences);
    return n > 0;
}

} // namespace ortz::draft
