// What the registration wizard's pages share: the module state, dialog item access, messages,
// the name rules and the library path helpers.
#include "wizard.h"

#include "core/host_helpers.h"
#include "core/text_copy.h"
#include "core/text_files.h"
#include "ortzcomint/library_paths.h"
#include "ortzcomint/std_engine.h"
#include "ortzshare/dialog_items.h"
#include "ortzshare/dialogs.h"
#include "ortzshare/ktdb.h"
#include "ortzshare/libneeds_engine.h"
#include "ortzshare/module.h"
#include "ortzshare/strlist.h"
#include "qx/files.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/path.h"
#include "qx/styler.h"
#include "qx/ui.h"
#include "qx/whole_files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <unistd.h>

namespace ortz::reg {

Wizard& wizard() {
    static Wizard state;
    return state;
}

std::string item_text(int dialog, const char* item) {
    // Text fields, the chosen entry of menus and lists, labels.
    std::vector<char> text(2048, '\0');
    if (ORTZSHARE_UI_ask_item_text(dialog, item, text.data(), static_cast<int>(text.size())) != 0) return {};
    return text.data();
}

int set_item_text(int dialog, const char* item, const std::string& text) {
    QX_STYLER_item_value_type_t v = item_record(item, QX_STYLER_VALUE);
    v.value.string = const_cast<char*>(text.c_str());
    return QX_STYLER_set_value(dialog, &v);
}

int item_index(int dialog, const char* item) {
    QX_STYLER_item_value_type_t v = item_record(item, QX_STYLER_VALUE);
    v.indicator = QX_STYLER_SELECTED_INDEX;
    if (QX_STYLER_ask_value(dialog, &v) != 0) return -1;
    int index = v.value_type == QX_STYLER_INTEGER_VALUE ? v.value.integer : -1;
    QX_STYLER_free_value(&v);
    return index;
}

int set_item_index(int dialog, const char* item, int index) {
    QX_STYLER_item_value_type_t v = item_record(item, QX_STYLER_VALUE);
    v.subitem_index = index;
    return QX_STYLER_set_value(dialog, &v);
}

int set_sensitive(int dialog, const char* item, bool on, int subitem) {
    return set_item_int(dialog, item, QX_STYLER_SENSITIVITY, on ? 1 : 0, subitem);
}

int set_visible(int dialog, const char* item, bool on) {
    return set_item_int(dialog, item, QX_STYLER_VISIBILITY, on ? 1 : 0);
}

int set_label(int dialog, const char* item, const std::string& text) {
    QX_STYLER_item_value_type_t v = item_record(item, QX_STYLER_LABEL);
    v.value.string = const_cast<char*>(text.c_str());
    return QX_STYLER_set_value(dialog, &v);
}

int set_focus(int dialog, const char* item) {
    return set_item_int(dialog, item, QX_STYLER_FOCUS, 1);
}

std::vector<std::string> item_entries(int dialog, const char* item) {
    QX_STYLER_item_value_type_t v = item_record(item, QX_STYLER_SUBITEM_VALUES);
    std::vector<std::string> entries;
    if (QX_STYLER_ask_value(dialog, &v) != 0) return entries;
    if (v.value_type == QX_STYLER_STRINGS_VALUE)
        for (int i = 0; i < v.count; ++i)
            entries.emplace_back(v.value.strings[i] ? v.value.strings[i] : "");
    QX_STYLER_free_value(&v);
    return entries;
}

int set_item_entries(int dialog, const char* item, const std::vector<std::string>& entries) {
    std::vector<char*> texts;
    for (const std::string& e : entries)
        texts.push_back(const_cast<char*>(e.c_str()));
    QX_STYLER_item_value_type_t v = item_record(item, QX_STYLER_SUBITEM_VALUES);
    v.count = static_cast<int>(texts.size());
    v.value.strings = texts.empty() ? nullptr : texts.data();
    if (texts.empty()) {
        QX_STYLER_item_value_type_t del = item_record(item, QX_STYLER_DELETE);
        return QX_STYLER_set_value(dialog, &del);
    }
    return QX_STYLER_set_value(dialog, &v);
}

std::vector<int> item_selection(int dialog, const char* item) {
    QX_STYLER_item_value_type_t v = item_record(item, QX_STYLER_VALUE);
    v.indicator = QX_STYLER_SELECTED_INDICES;
    std::vector<int> chosen;
    if (QX_STYLER_ask_value(dialog, &v) != 0) return chosen;
    if (v.value_type == QX_STYLER_INTEGERS_VALUE)
        for (int i = 0; i < v.count; ++i)
            chosen.push_back(v.value.integers[i]);
    else if (v.value_type == QX_STYLER_INTEGER_VALUE && v.value.integer >= 0)
        chosen.push_back(v.value.integer);
    QX_STYLER_free_value(&v);
    return chosen;
}

int set_item_selection(int dialog, const char* item, const std::vector<int>& indices) {
    QX_STYLER_item_value_type_t v = item_record(item, QX_STYLER_VALUE);
    v.indicator = QX_STYLER_SELECTED_INDICES;
    v.count = static_cast<int>(indices.size());
    v.value.integers = const_cast<int*>(indices.data());
    if (indices.empty()) {
        v.indicator = 0;
        v.subitem_index = -1;
    }
    return QX_STYLER_set_value(dialog, &v);
}

int fill_option(int dialog, const char* item, const std::vector<std::string>& entries, int index) {
    std::vector<char*> texts;
    for (const std::string& e : entries)
        texts.push_back(const_cast<char*>(e.c_str()));
    texts.push_back(nullptr);
    return zb_change_option_items1(dialog, item, nullptr, texts.data(), index);
}

void set_nav(int dialog, bool back, bool next, bool finish) {
    set_sensitive(dialog, "BLO_NAV", back, 0);
    set_sensitive(dialog, "BLO_NAV", next, 1);
    set_sensitive(dialog, "BLO_NAV", finish, 2);
}

void message_with(const std::string& format, const std::string& argument) {
    std::string text = QX_MSG_translate(format.c_str());
    size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, argument);
    uc1601(text.c_str(), 1);
}

void warning(const std::string& text) {
    const char* lines[] = {QX_MSG_translate(text.c_str())};
    QX_UI_warning_dialog("Warning", 1, lines);
}

int ask_question(const std::string& title, const std::string& text, const char* no_label) {
    const char* lines[] = {text.c_str()};
#ifdef ORTZ_LEGACY_BUILD
    (void)no_label;
    const char* labels[] = {"Yes ", "No"};
#else
    const char* labels[] = {"Yes ", no_label};
#endif
    return ORTZSHARE_question_dialog(title.c_str(), 3, 1, lines, 2, labels);
}

std::string lower_text(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool same_name(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

std::string name_refusal(const std::string& name, int level) {
    static const char* const kLevel[] = {"catalog", "classification", "part"};
    const std::string what = kLevel[level < 0 || level > 2 ? 2 : level];
    if (name == kNewName) return "Cannot use \"New_Name\" as " + what + " name.";
    if (name.empty()) return "The " + what + " name is empty.";
    // The name goes into workbooks and list files as UTF-8 text: bytes of another encoding would
    // break them (and are not shown here as they are).
    if (!ortz::valid_utf8(name))
        return "The " + what +
               " name cannot be used: it holds characters that are not UTF-8 text; type it again.";
    const std::string head = "The name \"" + name + "\" cannot be used: ";
    if (level == 0 && name.find_first_of(" \t") != std::string::npos)
        return "Catalog string can not include space";
    // A catalog name becomes a folder, a workbook and a sheet; a part name the data sheet's and
    // bitmap's file names; a classification name a header row between dashes.
    if (name[0] == '-' || name[0] == '!') return head + "it may not begin with - or !.";
    if (level >= 1 && name.back() == '-') return head + "it may not end with -.";
    if (name.find("..") != std::string::npos) return head + "it may not hold \"..\".";
    for (unsigned char c : name)
        if (c < 32 || std::strchr("/\\:*?\"<>|[]=", c) != nullptr)
            return head + "it may not hold any of / \\ : * ? \" < > | [ ] =.";
    if (level != 1 && (name.back() == '.' || name.back() == ' '))
        return head + "a file name may not end with a dot or a blank.";
    if (level != 1) {
        std::string stem = lower_text(name.substr(0, name.find('.')));
        static const char* const kDevices[] = {"con",  "prn",  "aux",  "nul",  "com1", "com2", "com3", "com4",
                                               "com5", "com6", "com7", "com8", "com9", "lpt1", "lpt2", "lpt3",
                                               "lpt4", "lpt5", "lpt6", "lpt7", "lpt8", "lpt9"};
        for (const char* device : kDevices)
            if (stem == device) return head + "the host keeps it for a device.";
    }
    // A sheet name holds at most 31 characters; a header "------ %s ------" at most 133; a
    // name at most 132.
    const size_t most = level == 0 ? 31 : level == 1 ? 119 : 132;
    if (name.size() > most)
        return head + "a " + what + " name holds at most " + std::to_string(most) + " characters.";
    return {};
}

bool inside_library(const std::string& logical) {
    std::string text = logical.substr(0, logical.find("::"));
    size_t start = 0;
    for (;;) {
        size_t end = text.find_first_of("/\\", start);
        std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (trim(part) == ".." || trim(part) == ".") return false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    char root[LIBRARY_PATH_BUFSIZE] = "";
    if (zb_ask_default_path(1, root) != 0 || root[0] == '\0') return false;
    std::string absolute = lower_text(to_absolute(logical));
    std::string base = lower_text(root);
    for (std::string* p : {&absolute, &base})
        for (char& c : *p)
            if (c == '/') c = '\\';
    return absolute.size() > base.size() + 1 && absolute.compare(0, base.size(), base) == 0 &&
           absolute[base.size()] == '\\';
}

void remove_working_file(const std::string& path) {
    if (path.empty()) return;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int rc = QX_FILE_delete(path.c_str(), QX_FILE_TYPE_OTHER);
        if (rc == 0 || rc == QX_ERR_FILE_NOT_FOUND) return;
    }
}

namespace {
std::vector<WorkbookUndo*>& open_undos() {
    static std::vector<WorkbookUndo*> undos;
    return undos;
}
} // namespace

WorkbookUndo::WorkbookUndo(const std::string& workbook) : file_(workbook) {
    static unsigned counter = 0;
    // The workbook is copied once: an undo of it that is open already keeps that copy.
    for (WorkbookUndo* open : open_undos())
        if (same_name(open->file_, file_)) outer_ = open;
    open_undos().push_back(this);
    if (outer_ != nullptr) {
        existed_ = outer_->existed_;
        return;
    }
    int kind = 0;
    // A workbook whose presence cannot be asked counts as there: it is never removed.
    existed_ = QX_FILE_ask_exists(file_.c_str(), &kind) != 0 || kind != 0;
    if (!existed_) return;
    // Named after this run, so that a later start knows the copy of a run that was killed.
    copy_ = file_ + ".undo" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    if (QX_FILE_copy(file_.c_str(), copy_.c_str(), QX_FILE_COPY_REPLACE, QX_FILE_TYPE_OTHER,
                     QX_FILE_TYPE_OTHER) != 0)
        copy_.clear();
}

WorkbookUndo::~WorkbookUndo() {
    if (!done_) undo();
    auto& undos = open_undos();
    undos.erase(std::remove(undos.begin(), undos.end(), this), undos.end());
}

bool WorkbookUndo::ready() const {
    if (outer_ != nullptr) return outer_->ready();
    if (!existed_ || !copy_.empty()) return true;
    message_with("Cannot keep a copy of %s while it is written; nothing was written.",
                 ortz::shown_path(file_));
    return false;
}

void WorkbookUndo::commit() {
    done_ = true;
    remove_working_file(copy_);
}

void WorkbookUndo::undo() {
    if (done_) return;
    done_ = true;
    if (outer_ != nullptr) {
        outer_->undo();
        return;
    }
    if (!existed_) {
        remove_working_file(file_);
        return;
    }
    if (copy_.empty()) return;
    // The kept copy goes back over the workbook; a refused move is tried once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QX_FILE_make_writable(file_.c_str());
        if (QX_FILE_move(copy_.c_str(), file_.c_str(), QX_FILE_COPY_REPLACE, QX_FILE_TYPE_OTHER,
                         QX_FILE_TYPE_OTHER) == 0)
            return;
    }
}

namespace {

// The files of a folder; false when it cannot be listed.
bool files_of(const std::string& folder, std::vector<std::string>& files) {
    int scan = QX_FILE_scan_begin(folder.c_str(), "*.*", 0);
    if (scan <= 0) return false;
    char name[QX_FILE_SPEC_BUFSIZE];
    int type = 0;
    int rc = 0;
    while ((rc = QX_FILE_scan_next(scan, name, &type)) == 0 && type != -1 && name[0] != '\0')
        files.emplace_back(name);
    QX_FILE_scan_end(scan);
    return rc == 0;
}

} // namespace

void Leftovers::watch(const std::string& folder) {
    if (folder.empty()) return;
    for (const Folder& f : folders_)
        if (same_name(f.path, folder)) return;
    // Only a folder known to be missing, or listed whole, is watched: what cannot be told
    // apart from the files that were there is never removed.
    int kind = 0;
    if (QX_FILE_ask_exists(folder.c_str(), &kind) != 0) return;
    Folder f;
    f.path = folder;
    f.made = kind == 0;
    if (kind != 0 && !files_of(folder, f.files)) return;
    folders_.push_back(std::move(f));
    // The missing folders above a missing one are made with it: they go again too (a new
    // catalog's own folder above its model and data folders).
    if (kind == 0) {
        const size_t cut = folder.find_last_of("\\/");
        if (cut != std::string::npos && cut > 0 && !(cut == 2 && folder[1] == ':'))
            watch(folder.substr(0, cut));
    }
}

void Leftovers::expect(const std::vector<std::string>& files) {
    for (const std::string& file : files)
        if (!file.empty()) expected_.push_back(path_key(file));
}

void Leftovers::remove_new() {
    // Deeper folders first, so that a folder made inside another made one is gone before it.
    std::stable_sort(folders_.begin(), folders_.end(),
                     [](const Folder& a, const Folder& b) { return a.path.size() > b.path.size(); });
    for (const Folder& f : folders_) {
        std::vector<std::string> now;
        files_of(f.path, now);
        for (const std::string& name : now) {
            bool old = false;
            for (const std::string& had : f.files)
                old = old || same_name(had, name);
            const std::string file = f.path + "\\" + name;
            // A file another run made in the folder meanwhile is not this creation's.
            const bool ours = own_working_name(name) || std::find(expected_.begin(), expected_.end(),
                                                                  path_key(file)) != expected_.end();
            if (!old && ours) remove_working_file(file);
        }
        // A folder the creation made goes again when nothing else was put there.
        if (f.made) QX_FILE_delete_folder(f.path.c_str());
    }
    folders_.clear();
    expected_.clear();
}

namespace {

// The process id of a working-file name "<file>.part<pid>_<n>" or "<file>.undo<pid>_<n>", with
// the file it stood for and whether it is an undo copy; 0 for any other name.
long working_file_owner(const std::string& name, std::string& file, bool& undo_copy) {
    for (const char* mark : {".part", ".undo"}) {
        const size_t at = name.rfind(mark);
        if (at == std::string::npos || at == 0) continue;
        const long pid = mark_owner(name.substr(at + 5));
        if (pid == 0) continue;
        file = name.substr(0, at);
        undo_copy = mark[1] == 'u';
        return pid;
    }
    return 0;
}

// Whether a workbook holds the table an instruction block is written into before the
// spreadsheet program carries it out (and removes it).
bool holds_unfinished_block(const std::string& workbook) {
    if (!ortz::file_exists(workbook) || KTDB_Connect(workbook.c_str()) != 0) return false;
    char** tables = nullptr;
    KTDB_Query_Table_Names(&tables);
    bool found = false;
    for (int i = 0; tables != nullptr && tables[i] != nullptr; ++i)
        found = found || strcasecmp(tables[i], "Temporary_Format") == 0;
    zb_free_str_list(&tables);
    KTDB_Disconnect_RW_Mode(0);
    return found;
}

} // namespace

std::string path_key(const std::string& path) {
    std::string key;
    for (char c : lower_text(path)) {
        if (c == '/') c = '\\';
        if (c == '\\' && !key.empty() && key.back() == '\\') continue;
        key.push_back(c);
    }
    while (key.size() > 1 && key.back() == '\\')
        key.pop_back();
    return key;
}

bool own_working_name(const std::string& name) {
    const long self = static_cast<long>(::getpid());
    std::string file;
    bool undo_copy = false;
    return qx::working_file_owner(name) == self || working_file_owner(name, file, undo_copy) == self;
}

long mark_owner(const std::string& tail) {
    const size_t bar = tail.find('_');
    if (bar == std::string::npos || bar == 0 || bar > 9 || bar + 1 == tail.size() ||
        tail.find_first_not_of("0123456789_") != std::string::npos ||
        tail.find('_', bar + 1) != std::string::npos)
        return 0;
    return std::stol(tail.substr(0, bar));
}

bool own_undo_copy(const std::string& path) {
    for (const WorkbookUndo* open : open_undos())
        if (!open->copy_.empty() && path_key(open->copy_) == path_key(path)) return true;
    return false;
}

bool folder_files(const std::string& folder, std::vector<std::string>& files) {
    return files_of(folder, files);
}

int remove_leftovers_of_killed_runs(const std::string& folder, std::vector<std::string>* kept) {
    std::vector<std::string> names;
    if (folder.empty() || !files_of(folder, names)) return 0;
    int removed = 0;
    // Every writer of the library holds its turn, as the caller does: what a run of the
    // registration left here that this process is not writing is a stopped run's, whatever
    // process has its id now. A working file of a stopped run's write of a workbook (or of its undo
    // copy) says the run was writing that workbook: the text mirror of its instruction block is
    // left too.
    for (const std::string& name : names) {
        if (qx::working_file_owner(name) == 0 ||
            !qx::working_file_left(qx::Path::From(folder + "\\" + name).ToNative()))
            continue;
        std::string file = name.substr(name.find('~', 2) + 1);
        if (const size_t undo = file.find(".undo"); undo != std::string::npos) file.erase(undo);
        if (file.size() <= 4 || strcasecmp(file.c_str() + file.size() - 4, ".xls") != 0) continue;
        const std::string mirror = file.substr(0, file.size() - 4) + "_of_reg.txt";
        for (const std::string& other : names)
            if (same_name(other, mirror) &&
                QX_FILE_delete((folder + "\\" + other).c_str(), QX_FILE_TYPE_OTHER) == 0)
                ++removed;
    }
    // The working files of the host's whole-file writes that run left; a replacement of several
    // files it cut short is rolled back, and told.
    std::vector<std::string> settled;
    removed += qx::remove_left_working_files(qx::Path::From(folder).ToNative(), &settled);
    for (const std::string& line : settled)
        ortz::show_message(line);
    auto remove = [&](const std::string& path) {
        const int rc = QX_FILE_delete(path.c_str(), QX_FILE_TYPE_OTHER);
        if (rc == 0) {
            ++removed;
        } else if (rc != QX_ERR_FILE_NOT_FOUND && kept != nullptr) {
            kept->push_back(path);
        }
    };
    for (const std::string& name : names) {
        std::string file;
        bool undo_copy = false;
        if (working_file_owner(name, file, undo_copy) == 0 || own_undo_copy(folder + "\\" + name)) continue;
        // A workbook that still holds the instruction block of the write that was cut off is
        // half written: the copy kept for its undo goes back over it, and the user is told.
        const std::string workbook = folder + "\\" + file;
        if (undo_copy && holds_unfinished_block(workbook)) {
            QX_FILE_make_writable(workbook.c_str());
            if (QX_FILE_move((folder + "\\" + name).c_str(), workbook.c_str(), QX_FILE_COPY_REPLACE,
                             QX_FILE_TYPE_OTHER, QX_FILE_TYPE_OTHER) == 0) {
                ++removed;
                message_with("A write of the register %s that a stopped run cut short was rolled back: the "
                             "register is as it was before that write.",
                             ortz::shown_path(workbook));
            } else if (kept != nullptr)
                kept->push_back(workbook);
        } else {
            remove(folder + "\\" + name);
        }
        // The text mirror of a register write of that run.
        if (undo_copy && file.size() > 4 && strcasecmp(file.c_str() + file.size() - 4, ".xls") == 0) {
            const std::string mirror = file.substr(0, file.size() - 4) + "_of_reg.txt";
            for (const std::string& other : names)
                if (same_name(other, mirror)) remove(folder + "\\" + other);
        }
    }
    return removed;
}

std::string to_absolute(const std::string& logical) {
    char buffer[LIBRARY_PATH_BUFSIZE];
    ortz::copy_text(buffer, logical);
    zb_ask_standard_path(buffer, buffer);
    std::string path = buffer;
    // Without the library root (a failed lookup) the path would be taken relative to the
    // current folder: no library file is ever read or written there.
    const bool rooted =
        !path.empty() && (path[0] == '\\' || path[0] == '/' || (path.size() > 1 && path[1] == ':'));
    return rooted ? path : std::string();
}

std::string to_logical(const std::string& absolute) {
    char buffer[LIBRARY_PATH_BUFSIZE];
    ortz::copy_text(buffer, absolute);
    zb_set_standard_path(buffer, buffer);
    return buffer;
}

std::string unit_folder_logical() {
    char folder[LIBRARY_PATH_BUFSIZE] = "";
    zb_ask_default_path(1, folder);
    std::string unit = folder;
    switch (zb_ask_proj_unit()) {
    case 2:
        unit += "\\english";
        break;
    case 1:
        unit += "\\metric";
        break;
    default:
        break;
    }
    return to_logical(unit);
}

std::string replace_first(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::string display_part_path() {
    tag_t display = QX_PART_ask_display_part();
    if (display == 0) return {};
    char spec[QX_FSPEC_BUFSIZE] = "";
    QX_PART_ask_part_name(display, spec);
    return spec;
}

std::string display_part_file() {
    char name[LIBRARY_PATH_BUFSIZE] = "";
    if (zb_ask_display_part_name(name) != 0) return {};
    std::string file = name;
    if (file.size() < 4 || file.compare(file.size() - 4, 4, ".prt") != 0) file += ".prt";
    return file;
}

int application() {
    return KVLSHARE_get_wizard_type();
}

std::vector<std::string> split_blanks(const std::string& text) {
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        size_t start = i;
        while (i < text.size() && text[i] != ' ')
            ++i;
        if (i > start) tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

std::string class_header(const std::string& name) {
    return "------ " + name + " ------";
}

} // namespace ortz::reg
