// Session script commands for the project tools: what the host's stock-size dialog class does
// when the library starts it, the export button of the host's bill-of-materials dialog, and the
// list of unused part files of the project. The library's operations are found by name.
#include "session_project_tools.h"

#include "ortzcomint/stock_size.h"
#include "ortzshare/strlist.h"
#include "qx/command_class.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/parts.h"
#include "qx/plist.h"
#include "qx/scripted_user.h"
#include "qx/transcript.h"
#include "workbook/workbook.h"

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace ortzhost {

namespace {

// Name of the host's stock-size command class. "stock-size" installs a behaviour under it just
// before starting the class and removes it right after the start returns, so the behaviour covers
// that one start only.
constexpr const char* kStockClass = "OKV::ToolingUI::UICompStockSize";

// A precision: a small whole number.
bool parse_precision(const std::string& s, int& out) {
    // Accepts one or two decimal digits only, so stoi can neither throw nor overflow. For example,
    // "3" gives 3 and "04" gives 4, while "", "-1", "100" and "1.5" are rejected.
    if (s.empty() || s.size() > 2 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::stoi(s);
    return true;
}

// An empty string accepts the line. The "stock-size" handler indexes args[0] and args[1] and takes
// part names from args[2] on without checking them again.
std::string check_stock_size(const Line& l) {
    int precision = 0;
    if (l.args.size() < 3 || (l.args[0] != "block" && l.args[0] != "cylinder") ||
        !parse_precision(l.args[1], precision))
        return "usage: stock-size block|cylinder PRECISION PART...";
    return "";
}

// Accepts "bom-export FILE" alone, or with exactly one of the words fresh or overwrite as a second
// argument.
std::string check_export(const Line& l) {
    return l.args.size() == 1 || (l.args.size() == 2 && (l.args[1] == "fresh" || l.args[1] == "overwrite"))
               ? ""
               : "usage: bom-export FILE [fresh|overwrite]";
}

// Each call appends one entry to the host transcript. "unused-parts" later reads transcript
// entries back by index to find the messages the library added.
void listing(const char* title, const std::string& text) {
    qx::transcript_add(qx::TranscriptKind::Listing, title, text);
}

// The stock-size class's callbacks of the current build, found by name.
struct StockServices {
    // The casts are unchecked, so each pointer type has to match the library's own signature for
    // the calls below to be valid.
    int (*start)(StockStru*, int, int, int, int*, int*) = nullptr;
    int (*select)(int, int, int, double, tag_t*, int, MTX3_t, OKV::Math::Point3*, char**) = nullptr;
    int (*update_block)(int, int, tag_t*, MTX3_t, tag_t*, char**) = nullptr;
    int (*update_cylinder)(int, int, int, tag_t*, MTX3_t, tag_t*, char**) = nullptr;
    // run_stock_dialog passes 3 here when both callbacks succeeded and 1 otherwise.
    void (*set_status)(int) = nullptr;

    // Looks up all five names on every call and succeeds only when every one resolves. On a
    // partial set, the members that were found stay set but false is returned.
    bool find(const Library& library) {
        start = reinterpret_cast<decltype(start)>(library.find("StockSize"));
        select = reinterpret_cast<decltype(select)>(library.find("Stock_body_select_cb"));
        update_block = reinterpret_cast<decltype(update_block)>(library.find("kq_stock_update_block"));
        update_cylinder =
            reinterpret_cast<decltype(update_cylinder)>(library.find("kq_stock_update_cylinder"));
        set_status = reinterpret_cast<decltype(set_status)>(library.find("Stock_set_UI_status"));
        return start && select && update_block && update_cylinder && set_status;
    }
};

// The bodies of the named loaded parts.
bool bodies_of(const std::vector<std::string>& parts, std::vector<tag_t>& bodies, std::string& missing) {
    // Appends each part's bodies in the order of `parts`. The first part that is not loaded, fails
    // the body query or has no bodies stops the loop and is named in `missing`. `bodies` then
    // keeps whatever earlier parts added.
    for (const std::string& name : parts) {
        tag_t part = NULL_TAG;
        PART_ask_part_of_filename(name.c_str(), &part);
        int n = 0;
        tag_t* list = nullptr;
        if (part == NULL_TAG || QX_MODL_ask_bodies_of_part(part, &n, &list) != 0 || n == 0) {
            QX_free(list);
            missing = name;
            return false;
        }
        bodies.insert(bodies.end(), list, list + n);
        QX_free(list);
    }
    return true;
}

// The dialog class: the user picks the bodies, the stock is fitted around them in the absolute
// orientation, the size is shown and OK is pressed, which commits the class's builder.
int run_stock_dialog(const StockServices& stock, int type, int precision, std::vector<tag_t> bodies,
                     qx::StockSizeBuilder* builder) {
    // Identity rotation, nine values row by row: the stock is fitted in the absolute orientation.
    const MTX3_t absolute{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    char* text = nullptr;
    OKV::Math::Point3 point;
    // `type` is 0 for a block and 1 for a cylinder, as chosen in the handler. Only one body list
    // is passed, with its count taken from the vector.
    int rc = stock.select(type, 1, precision, 0.0, bodies.data(), static_cast<int>(bodies.size()), absolute,
                          &point, &text);
    if (rc == 0) {
        // The update runs only after a successful selection. update_cylinder takes an extra
        // leading 1 that update_block does not.
        rc = type == 0 ? stock.update_block(precision, static_cast<int>(bodies.size()), bodies.data(),
                                            absolute, nullptr, &text)
                       : stock.update_cylinder(1, precision, static_cast<int>(bodies.size()), bodies.data(),
                                               absolute, nullptr, &text);
    }
    // The size is listed even when selection or update failed; a null text lists as "size: ".
    listing("Stock Size", std::string("size: ") + (text != nullptr ? text : ""));
    QX_free(text);
    // The builder is set and committed only when both callbacks returned 0 and the context carried
    // a methodic object. A HostError is listed, not propagated, so rc stays what the callbacks
    // returned.
    if (rc == 0 && builder != nullptr) {
        try {
            builder->SetBodies(bodies);
            builder->Commit();
            listing("Stock Size", "builder: " + builder->SizeText());
        } catch (const qx::HostError& e) {
            listing("Stock Size", std::string("builder: ") + e.what());
        }
    }
    stock.set_status(rc == 0 ? 3 : 1);
    return rc;
}

} // namespace

void add_project_tools_commands(Session& session) {
    session.add_command(
        "stock-size",
        [&session](const Line& l) {
            // Without all five callbacks, the command prints a note and still exits OK, so a
            // script carries on.
            StockServices stock;
            if (!stock.find(session.library())) {
                // The older build chooses stock sizes in its classic dialog instead.
                session.out() << "stock-size: the library has no stock-size command class callbacks\n";
                return int(kExitOk);
            }
            std::vector<tag_t> bodies;
            std::string missing;
            // Part names start at args[2]. For example, "stock-size block 2 a.prt b.prt" collects
            // the bodies of a.prt, then b.prt.
            if (!bodies_of({l.args.begin() + 2, l.args.end()}, bodies, missing))
                return session.fail(l, "no loaded part with bodies: " + missing, kExitScriptFailed);
            // "block" maps to 0; any other value maps to 1, and the usage check admits only
            // "cylinder" besides "block".
            const int type = l.args[0] == "block" ? 0 : 1;
            int precision = 0;
            // The result is ignored because the usage check has already accepted this precision.
            parse_precision(l.args[1], precision);
            // The lambda captures copies of stock, type, precision and bodies, so its data stays
            // valid however long the class keeps it. It is installed before `start`, so starting
            // the class runs run_stock_dialog with the context's methodic object taken as the
            // builder.
            qx::install_command_behaviour(
                kStockClass, [stock, type, precision, bodies](const qx::CommandContext& c) {
                    return run_stock_dialog(stock, type, precision, bodies,
                                            static_cast<qx::StockSizeBuilder*>(c.methodic_object));
                });
            // The record points into the local `bodies`, which lives until the handler returns,
            // past the start call.
            StockStru record{};
            record.count = static_cast<int>(bodies.size());
            record.bodies = bodies.data();
            int status = -1;
            // `status` starts at -1, and that value is printed and stored if start leaves it
            // untouched.
            stock.start(&record, type, 1, precision, nullptr, &status);
            qx::install_command_behaviour(kStockClass, nullptr);
            // The class's status becomes the output and the last result, while the command itself
            // always returns kExitOk here.
            session.out() << "StockSize status " << status << "\n";
            session.set_last_result(status);
            return int(kExitOk);
        },
        check_stock_size);

    session.add_command(
        "bom-export",
        [&session](const Line& l) {
            namespace fs = std::filesystem;
            auto* export_table =
                reinterpret_cast<int (*)(void*)>(session.library().find("zb_bom_export_to_excel"));
            if (export_table == nullptr) return session.fail(l, "the library has no export", kExitLibrary);
            tag_t plist = NULL_TAG;
            // A failing call and a null list both count as no parts list.
            if (KQDES_BOM_get_plist(&plist) != 0 || plist == NULL_TAG)
                return session.fail(l, "the work part has no parts list", kExitScriptFailed);
            // The user types the file's name into the export's file box. A workbook of that name
            // is kept: the export asks whether to overwrite it, and "overwrite" answers so; "fresh"
            // removes it and its mirror first.
            const Options& o = session.options();
            // The file goes in the project folder, or in the current folder when none is set. For
            // example, "bom-export parts fresh" with project_dir "/p" targets "/p/parts.xls" and
            // first removes "/p/parts.xls" and "/p/parts_of_bom.txt".
            fs::path file = o.project_dir.empty() ? fs::current_path() : fs::path(o.project_dir);
            file /= l.args[0] + ".xls";
            if (l.args.size() == 2 && l.args[1] == "fresh") {
                // With the error_code overloads, a file that is not there is neither an error nor
                // an exception.
                std::error_code ec;
                fs::remove(file, ec);
                fs::remove(file.parent_path() / (l.args[0] + "_of_bom.txt"), ec);
            }
            // The scripted file choice and the overwrite answer are set before export_table is
            // called.
            qx::scripted_user().choose_file(file.string());
            if (l.args.size() == 2 && l.args[1] == "overwrite") qx::scripted_user().answer_question(1);
            // The list is updated before BomData is built from it.
            QX_PLIST_update(plist);
            // `data` owns the table and lives past the export call that receives its raw pointer.
            std::unique_ptr<OKV::Tooling::BomData> data = OKV::Tooling::BomData::FromPartsList(plist);
            const int rc = export_table(data.get());
            session.out() << "zb_bom_export_to_excel returned " << rc << "\n";
            session.set_last_result(rc);
            return int(kExitOk);
        },
        check_export);

    // workbook-rows FILE: the rows of every sheet of a workbook in the project folder, as the
    // spreadsheet program shows them.
    session.add_command(
        "workbook-rows",
        [&session](const Line& l) {
            const Options& o = session.options();
            std::filesystem::path file = o.project_dir.empty() ? std::filesystem::current_path()
                                                               : std::filesystem::path(o.project_dir);
            // FILE is joined to the same folder as in bom-export, taken as given with its
            // extension.
            file /= l.args[0];
            ortzshare::Workbook book;
            if (ortzshare::load_workbook(file.string(), book) != ortzshare::ReadStatus::ok)
                return session.fail(l, "cannot read the workbook " + l.args[0], kExitScriptFailed);
            for (const ortzshare::Sheet& sheet : book.sheets) {
                for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
                    // Rows are numbered from 1 and cells are joined by " | ", with empty cells as
                    // "". For example, sheet "BOM" with cells "A" and an empty one lists "BOM row
                    // 1: A | ".
                    std::string text = sheet.name + " row " + std::to_string(r + 1) + ":";
                    for (std::size_t c = 0; c < sheet.rows[r].size(); ++c)
                        text += (c == 0 ? " " : " | ") + sheet.rows[r][c].value_or("");
                    listing("Workbook", text);
                }
                listing("Workbook", sheet.name + " rows: " + std::to_string(sheet.rows.size()));
            }
            return int(kExitOk);
        },
        [](const Line& l) -> std::string { return l.args.size() == 1 ? "" : "usage: workbook-rows FILE"; });

    session.add_command(
        "unused-parts",
        [&session](const Line& l) {
            void* entry = session.library().find("SVX_clear_unused_parts_entry");
            if (entry == nullptr) return session.fail(l, "the library has no clean-up entry", kExitLibrary);
            int rc = 0;
            // The presence of SVX_CLEARPART_open_dialog picks the calling convention. With it, the
            // entry takes no arguments, no list is read here, and "delete" has no effect.
            if (session.library().find("SVX_CLEARPART_open_dialog") != nullptr) {
                // The older build opens its clean-up dialog on the list itself.
                rc = reinterpret_cast<int (*)(void)>(entry)();
            } else {
                char** unused = nullptr;
                // Otherwise the entry fills a null-terminated string list; a null list lists
                // nothing besides the count line.
                rc = reinterpret_cast<int (*)(char***)>(entry)(&unused);
                for (char** p = unused; p != nullptr && *p != nullptr; ++p)
                    listing("Delete Files", std::string("unused: ") + *p);
                listing("Delete Files", "count: " + std::to_string(zb_str_list_count(unused)));
                // "delete": the user selects every file listed and presses Delete, which deletes
                // them from the project folder through the library.
                auto* remove = reinterpret_cast<int (*)(const char*, char**)>(
                    session.library().find("SVX_CLEARPART_delete_part_list"));
                // Deletion runs only when the entry returned 0, "delete" was given and a list came
                // back. Only in that case is a missing delete function an error.
                if (rc == 0 && !l.args.empty() && unused != nullptr) {
                    if (remove == nullptr)
                        return session.fail(l, "the library cannot delete part files", kExitLibrary);
                    const Options& o = session.options();
                    const std::string folder =
                        o.project_dir.empty() ? std::filesystem::current_path().string() : o.project_dir;
                    // The transcript size is taken before the delete, so only entries added from
                    // here on are scanned.
                    const std::size_t from = qx::transcript().size();
                    rc = remove(folder.c_str(), unused);
                    // What the library says it did not delete ("name.prt: reason" lines of its
                    // message); every other name it deleted.
                    std::map<std::string, std::string> kept;
                    const std::string head = "These files were not deleted:";
                    for (std::size_t i = from; i < qx::transcript().size(); ++i) {
                        const std::string& text = qx::transcript()[i].text;
                        if (text.find(head) == std::string::npos) continue;
                        // Lines after the head are split at ".prt: ". For example, "a.prt: locked"
                        // stores kept["a"] = "locked"; cut + 6 skips the six characters of ".prt:
                        // ".
                        std::istringstream lines(text.substr(text.find(head) + head.size()));
                        for (std::string line; std::getline(lines, line);)
                            if (const std::size_t cut = line.find(".prt: "); cut != std::string::npos)
                                kept[line.substr(0, cut)] = line.substr(cut + 6);
                    }
                    // Each listed name found as a key of `kept` is shown as kept with its reason;
                    // every other name is shown as deleted.
                    for (char** p = unused; p != nullptr && *p != nullptr; ++p) {
                        const auto it = kept.find(*p);
                        listing("Delete Files", it == kept.end()
                                                    ? std::string("deleted: ") + *p
                                                    : std::string("kept: ") + *p + " (" + it->second + ")");
                    }
                }
                zb_free_str_list(&unused);
            }
            // rc is the entry's result, or the delete's result when deletion ran.
            session.out() << "SVX_clear_unused_parts_entry returned " << rc << "\n";
            session.set_last_result(rc);
            return int(kExitOk);
        },
        [](const Line& l) -> std::string {
            // Accepts no argument, or "delete" alone.
            return l.args.empty() || (l.args.size() == 1 && l.args[0] == "delete")
                       ? ""
                       : "usage: unused-parts [delete]";
        });
}

} // namespace ortzhost
