// Session script commands for drafting and the bill of materials: the application module the user
// is in, copying a shipped project into the project folder, and the behaviour of the host's
// bill-of-materials dialog class.
#include "session_drafting.h"

#include "core/text_files.h"
#include "ortzcomint/bom.h"
#include "ortzshare/strlist.h"
#include "qx/command_class.h"
#include "qx/drafting.h"
#include "qx/memory.h"
#include "qx/objects.h"
#include "qx/parts.h"
#include "qx/session.h"
#include "qx/transcript.h"
#include "qx/whole_files.h"

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <strings.h>
#include <unistd.h>

namespace ortzhost {

namespace {

// The class whose behaviour "bom-dialog" installs; kBomTitle heads each listing entry that
// run_bom_dialog writes.
constexpr const char* kBomClass = "OKV::ToolingUI::UICompBom";
constexpr const char* kBomTitle = "Bill of Material";

// Exactly one word, drafting or modeling. The handler treats every word but "drafting" as
// modeling, so it relies on this check having passed first.
std::string check_module(const Line& l) {
    return l.args.size() == 1 && (l.args[0] == "drafting" || l.args[0] == "modeling")
               ? ""
               : "usage: module drafting|modeling";
}

// Two words, the first "copy"; the second names a folder under the options' data tree, not a path
// of its own.
std::string check_project(const Line& l) {
    return l.args.size() == 2 && l.args[0] == "copy" ? "" : "usage: project copy FOLDER";
}

// A file and an optional sheet name; with no name the handler passes NULL_TAG as the sheet to the
// host's writer.
std::string check_sheet_svg(const Line& l) {
    return l.args.size() == 1 || l.args.size() == 2 ? "" : "usage: sheet-svg FILE [SHEET]";
}

// The drawing sheet of the displayed part named `name` (any case); 0 when it has none. `names`
// gets the names of its sheets.
tag_t sheet_named(const std::string& name, std::string& names) {
    // A failed drawing query answers NULL_TAG with `names` left as it was, so the caller's message
    // then lists no sheets.
    int n = 0;
    tag_t* drawings = nullptr;
    if (QX_DRAW_ask_drawings(QX_PART_ask_display_part(), &n, &drawings) != 0) return NULL_TAG;
    tag_t found = NULL_TAG;
    for (int i = 0; i < n; ++i) {
        char text[QX_NAME_BUFSIZE] = "";
        // A drawing whose name cannot be read is neither listed nor matched.
        if (QX_OBJ_ask_name(drawings[i], text) != 0) continue;
        names += (names.empty() ? "" : ", ") + std::string(text);
        // Only the first case-insensitive match is kept: with sheets "Sheet1" and "SHEET1", asking
        // for "sheet1" returns the earlier one, yet both still go into `names`.
        if (found == NULL_TAG && strcasecmp(text, name.c_str()) == 0) found = drawings[i];
    }
    QX_free(drawings);
    return found;
}

std::string check_bom_dialog(const Line& l) {
    // Words come in pairs, and no words at all is allowed and gives no actions. "hide A show B"
    // passes, while "hide A B" fails on its odd count; the handler reads args[i + 1] and so
    // depends on this.
    if (l.args.size() % 2 != 0) return "usage: bom-dialog [hide PART | show PART]...";
    for (std::size_t i = 0; i < l.args.size(); i += 2) {
        if (l.args[i] != "hide" && l.args[i] != "show") return "usage: bom-dialog [hide PART | show PART]...";
    }
    return "";
}

void listing(const std::string& text) {
    qx::transcript_add(qx::TranscriptKind::Listing, kBomTitle, text);
}

std::string joined(char** list) {
    // Stops at the first null entry and gives "" for a null list: {"a", "b", null} becomes "a |
    // b".
    std::string out;
    for (char** p = list; p != nullptr && *p != nullptr; ++p)
        out += (out.empty() ? "" : " | ") + std::string(*p);
    return out;
}

// The library's parts-list services, found by name as the host's dialog class finds them.
struct BomServices {
    // Resolved by name in find(), which answers true only when all six are present, so
    // run_bom_dialog calls them without checking for null.
    int (*field_info)(tag_t, dataTrans*) = nullptr;
    int (*cells)(tag_t, dataTrans*) = nullptr;
    int (*hide)(const char*) = nullptr;
    int (*show)(const char*) = nullptr;
    int (*filter)(dataTrans*, char***) = nullptr;
    void (*free_data)(dataTrans*) = nullptr;

    bool find(const Library& library) {
        field_info = reinterpret_cast<decltype(field_info)>(library.find("zb_get_plist_field_info"));
        cells = reinterpret_cast<decltype(cells)>(library.find("zb_get_tabnot_cell_text"));
        hide = reinterpret_cast<decltype(hide)>(library.find("zb_bom_attribute_assign"));
        show = reinterpret_cast<decltype(show)>(library.find("zb_bom_attribute_delete"));
        filter = reinterpret_cast<decltype(filter)>(library.find("zb_bom_filter_unqualified_component"));
        free_data = reinterpret_cast<decltype(free_data)>(library.find("zb_bom_free_data_trans"));
        return field_info && cells && hide && show && filter && free_data;
    }
};

struct BomAction {
    // True for "hide", false for "show".
    bool hide = true;
    std::string part;
};

// What the bill-of-materials dialog does when the command starts it: it reads the columns of the
// parts list and the hidden members, hides and shows the parts the user chose, then reads the
// updated rows. What it shows goes to the listing window.
int run_bom_dialog(const BomServices& bom, const std::vector<BomAction>& actions) {
    tag_t plist = NULL_TAG;
    // Without a parts list nothing is read or changed, and the class answers 1.
    if (KQDES_BOM_get_plist(&plist) != 0 || plist == NULL_TAG) {
        listing("no parts list");
        return 1;
    }
    dataTrans data{};
    // The columns, the hidden members and every hide or show are listed whatever this answers;
    // only the reading of cells waits for rc == 0.
    int rc = bom.field_info(plist, &data);
    listing("columns: " + joined(data.titles));
    char** hidden = nullptr;
    bom.filter(&data, &hidden);
    listing("hidden: " + (hidden == nullptr ? std::string("none") : joined(hidden)));
    zb_free_str_list(&hidden);
    for (const BomAction& a : actions) {
        int status = a.hide ? bom.hide(a.part.c_str()) : bom.show(a.part.c_str());
        listing(std::string(a.hide ? "hide " : "show ") + a.part + ": " + std::to_string(status));
    }
    // The cells reader is given the parts list inside `data` as well as by argument.
    data.plist = plist;
    if (rc == 0) rc = bom.cells(plist, &data);
    if (rc == 0) {
        int shown = 0;
        // Cells are indexed column first, then row. Rows whose cells are all empty are skipped and
        // not counted, so with three rows and a blank second one the listing shows "row 1", "row
        // 2", "rows: 2".
        for (int r = 0; r < data.row_count; ++r) {
            std::string row;
            bool empty = true;
            for (int c = 0; c < data.col_count; ++c) {
                const char* cell =
                    data.cells != nullptr && data.cells[c] != nullptr ? data.cells[c][r] : nullptr;
                std::string text = cell != nullptr ? cell : "";
                if (!text.empty()) empty = false;
                row += (c == 0 ? "" : " | ") + text;
            }
            if (!empty) listing("row " + std::to_string(++shown) + ": " + row);
        }
        listing("rows: " + std::to_string(shown));
    } else {
        listing("rows not read: " + std::to_string(rc));
    }
    // Called on both paths, after a failed cells read too.
    bom.free_data(&data);
    return rc;
}

} // namespace

void add_drafting_commands(Session& session) {
    session.add_command(
        "module",
        [&session](const Line& l) {
            // The module's host code is reported through host_failure, so the script fails with
            // the host's own text for it.
            int module = l.args[0] == "drafting" ? QX_APP_DRAFTING : QX_APP_MODELING;
            if (int rc = QX_APP_set_current_module(module))
                return session.host_failure(l, "module " + l.args[0], rc);
            session.out() << "module " << l.args[0] << "\n";
            return int(kExitOk);
        },
        check_module);

    session.add_command(
        "project",
        [&session](const Line& l) {
            namespace fs = std::filesystem;
            const Options& o = session.options();
            // The source is DATA_DIR/FOLDER; the target is the project folder, or the working
            // directory when none is set.
            fs::path from = fs::path(o.data_dir) / l.args[1];
            fs::path to = o.project_dir.empty() ? fs::current_path() : fs::path(o.project_dir);
            std::error_code ec;
            if (o.data_dir.empty() || !fs::is_directory(from, ec))
                return session.fail(l, "no folder " + from.string() + " in the data tree", kExitScriptFailed);
            fs::create_directories(to, ec);
            // Bounded as the library's copies are: a data file past the limit is refused by name,
            // before anything is copied.
            std::vector<fs::directory_entry> files;
            // Only regular files directly in the folder are taken, not subfolders. Every size is
            // checked in this first pass, so one file over the limit stops the command before any
            // copy; the shift by 20 turns the byte limit into whole megabytes, rounded down.
            for (const fs::directory_entry& e : fs::directory_iterator(from, ec)) {
                if (!e.is_regular_file()) continue;
                if (const auto size = e.file_size(ec); ec || size > ortz::kMaxCopiedFileBytes)
                    return session.fail(l,
                                        "cannot copy " + e.path().string() + ": " +
                                            (ec ? std::string("its size cannot be read")
                                                : "it is larger than " +
                                                      std::to_string(ortz::kMaxCopiedFileBytes >> 20) +
                                                      " MB"),
                                        kExitScriptFailed);
                files.push_back(e);
            }
            int copied = 0;
            for (const fs::directory_entry& e : files) {
                // Copied beside the target, then renamed over it: a session reading the project
                // at the same time sees the old file or the new one, never half of one.
                const fs::path target = to / e.path().filename();
                // The callback writes to the sibling path it is handed and answers 0 or a file
                // code derived from the errno value.
                const int rc = qx::write_whole_file_with(target, [&](const fs::path& part) {
                    fs::copy_file(e.path(), part, fs::copy_options::overwrite_existing, ec);
                    return ec ? qx::file_code_of_errno(ec.value()) : 0;
                });
                // The command stops at the first failed copy; files copied before it stay in the
                // project folder.
                if (rc != 0) {
                    return session.fail(l, "cannot copy " + e.path().string() + " to " + target.string(),
                                        kExitScriptFailed);
                }
                ++copied;
            }
            session.out() << "project: " << copied << " files of " << l.args[1] << " copied\n";
            return int(kExitOk);
        },
        check_project);

    session.add_command(
        "sheet-svg",
        [&session](const Line& l) {
            namespace fs = std::filesystem;
            const Options& o = session.options();
            fs::path file(l.args[0]);
            // A relative FILE is placed in the project folder, or the working directory when none
            // is set; an absolute one is used as given.
            if (file.is_relative())
                file = (o.project_dir.empty() ? fs::current_path() : fs::path(o.project_dir)) / file;
            tag_t sheet = NULL_TAG;
            if (l.args.size() == 2) {
                std::string names;
                sheet = sheet_named(l.args[1], names);
                if (sheet == NULL_TAG)
                    return session.fail(l, "no drawing sheet " + l.args[1] + " (sheets: " + names + ")",
                                        kExitScriptFailed);
            }
            if (int rc = QX_DRAW_write_svg(sheet, file.string().c_str()))
                return session.host_failure(l, "sheet-svg " + l.args[0], rc);
            session.out() << "sheet picture " << file.filename().string() << " written\n";
            return int(kExitOk);
        },
        check_sheet_svg);

    session.add_command(
        "bom-dialog",
        [&session](const Line& l) {
            BomServices bom;
            // The services are looked up when the line runs, so a library without them fails with
            // kExitLibrary before any behaviour is installed.
            if (!bom.find(session.library()))
                return session.fail(l, "the library has no parts-list services", kExitLibrary);
            std::vector<BomAction> actions;
            for (std::size_t i = 0; i < l.args.size(); i += 2)
                actions.push_back({l.args[i] == "hide", l.args[i + 1]});
            // The lambda holds copies of the services and actions and runs only when the host
            // starts the class; this handler answers kExitOk at once, and the dialog's code is not
            // the script's.
            qx::install_command_behaviour(kBomClass, [bom, actions](const qx::CommandContext&) {
                return run_bom_dialog(bom, actions);
            });
            return int(kExitOk);
        },
        check_bom_dialog);
}

} // namespace ortzhost
