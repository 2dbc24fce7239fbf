// The list of what a Finish is about to make, kept in the library root while it runs, and the
// clean-up at a later start of what a run that was killed made and never registered.
#include "wizard.h"

#include "core/text_files.h"
#include "ortzcomint/library_paths.h"
#include "ortzshare/datafile.h"
#include "ortzshare/sheet.h"
#include "qx/files.h"
#include "qx/path.h"
#include "qx/whole_files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace ortz::reg {

namespace {

// The first line of a list: its paths below the library root are written relative to it, so
// that a library moved or mounted elsewhere is still put right. Lists of the older first line name
// every path as it was (absolute): only those below the root as it is now are acted on.
constexpr const char* kJournalHeader = "! registration journal 2";
constexpr const char* kOldJournalHeader = "! registration journal";
constexpr const char* kJournalMark = "registration.journal";

std::string journal_key(const std::string& path) {
    return path_key(path);
}

// The lists this process has open (as path_key gives them): a later start's settling, under the
// library's turn, takes every other list for a stopped run's, whatever process id its name holds.
std::set<std::string>& open_journals() {
    static std::set<std::string> journals;
    return journals;
}

// The lists of this process that are open, to be told what their writers make.
std::set<CreationJournal*>& live_journals() {
    static std::set<CreationJournal*> journals;
    return journals;
}

// The names of a path, split at either separator (empty names dropped).
std::vector<std::string> path_names(const std::string& path) {
    std::vector<std::string> names;
    size_t at = 0;
    while (at <= path.size()) {
        const size_t cut = std::min(path.find_first_of("\\/", at), path.size());
        if (cut > at) names.push_back(path.substr(at, cut - at));
        at = cut + 1;
    }
    return names;
}

bool rooted(const std::string& path) {
    return !path.empty() && (path[0] == '\\' || path[0] == '/' || (path.size() > 1 && path[1] == ':'));
}

// A path as a list keeps it: relative to the root when it lies below it, else as it is.
std::string as_listed(const std::string& path, const std::string& root) {
    const std::vector<std::string> names = path_names(path), top = path_names(root);
    if (names.size() <= top.size() || top.empty() || !rooted(path)) return path;
    for (size_t i = 0; i < top.size(); ++i)
        if (lower_text(names[i]) != lower_text(top[i])) return path;
    std::string relative;
    for (size_t i = top.size(); i < names.size(); ++i)
        relative += (relative.empty() ? "" : "\\") + names[i];
    return relative;
}

// A listed path as it lies now: a relative one below the root as it is now.
std::string as_found(const std::string& listed, const std::string& root) {
    return rooted(listed) ? listed : root + "\\" + listed;
}

std::string library_root() {
    char root[LIBRARY_PATH_BUFSIZE] = "";
    if (zb_ask_default_path(1, root) != 0) return {};
    std::string top = root;
    while (!top.empty() && (top.back() == '\\' || top.back() == '/'))
        top.pop_back();
    return top;
}

// 0 missing, 1 a file (or anything not a folder), 2 a folder, -1 cannot be told.
int path_kind(const std::string& path) {
    int kind = 0;
    if (QX_FILE_ask_exists(path.c_str(), &kind) != 0) return -1;
    return kind;
}

// The process id of a list's file name "registration.journal<pid>_<n>"; 0 for any other name.
long journal_owner(const std::string& name) {
    const std::string mark = kJournalMark;
    if (name.size() <= mark.size() || lower_text(name.substr(0, mark.size())) != mark) return 0;
    return mark_owner(name.substr(mark.size()));
}

// A path below the library root that climbs nowhere: only such a path of a list is ever removed.
bool below_root(const std::string& key, const std::string& root_key) {
    if (key.size() <= root_key.size() + 1 || key.compare(0, root_key.size(), root_key) != 0 ||
        key[root_key.size()] != '\\')
        return false;
    const std::string rest = key.substr(root_key.size()) + "\\";
    return rest.find("\\..\\") == std::string::npos && rest.find("\\.\\") == std::string::npos;
}

// The workbook of a register or data sheet specification ("<file>.xs4::<sheet>" or a file).
std::string workbook_of(const std::string& spec) {
    return replace_first(spec.substr(0, spec.find("::")), ".xs4", ".xls");
}

// Adds the data sheets and models the rows of a register name (as keys). False when the
// register is there and cannot be read.
bool add_named_by_rows(const std::string& spec, std::set<std::string>& named) {
    const std::string workbook = workbook_of(spec);
    if (workbook.empty()) return true;
    const int kind = path_kind(workbook);
    if (kind == 0) return true;
    if (kind != 1) return false;
    const size_t at = spec.find("::");
    const std::string read = at == std::string::npos ? workbook : workbook + spec.substr(at);
    sheet_table table{};
    int rc = ORTZSHARE_read_spreadsheet(application(), read.c_str(), &table);
    // A register without the sheet (a new catalog's, before its block was carried out) names
    // nothing.
    if (rc == SHEET_ERR_NO_SHEET) rc = 0;
    if (rc == 0)
        for (int r = 0; r < table.row_count; ++r) {
            if (table.rows[r] == nullptr || table.col_count < 5) continue;
            auto cell = [&](int c) {
                return table.rows[r][c] != nullptr ? trim(table.rows[r][c]) : std::string();
            };
            for (int c : {1, 3}) {
                if (cell(c).empty() || cell(c + 1).empty()) continue;
                const std::string path = to_absolute(cell(c) + "/" + cell(c + 1));
                if (!path.empty()) named.insert(journal_key(workbook_of(path)));
            }
        }
    sheet_release_memo(&table);
    return rc == 0;
}

// What a file or folder of a list was when its run made it.
struct MadeAs {
    unsigned long long dev = 0, ino = 0, size = 0;
};

struct JournalEntries {
    std::vector<std::string> registers, files, folders;
    std::string catalog;                // "NAME<TAB>list folder<TAB>register specification"
    std::map<std::string, MadeAs> made; // by journal_key
};

bool made_number(const std::string& text, unsigned long long* value) {
    if (text.empty() || text.size() > 20 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    errno = 0;
    *value = std::strtoull(text.c_str(), nullptr, 10);
    return errno == 0;
}

// A path of the host's form as the system names it.
std::string native_of(const std::string& path) {
    return qx::Path::From(path).ToNative().string();
}

// The real path of a folder (links resolved); empty when it cannot be told.
std::string real_folder(const std::string& native) {
    char buffer[PATH_MAX];
    if (::realpath(native.c_str(), buffer) == nullptr) return {};
    return buffer;
}

// A folder at or below the real root by its own real path.
bool real_below(const std::string& folder, const std::string& real_root) {
    const std::string real = real_folder(native_of(folder));
    return !real.empty() && !real_root.empty() && real.compare(0, real_root.size(), real_root) == 0 &&
           (real.size() == real_root.size() || real[real_root.size()] == '/');
}

// A plain file (not a link) whose folder lies at or below the real root.
bool plain_below(const std::string& path, const std::string& real_root) {
    struct stat st {};
    return ::lstat(native_of(path).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           real_below(ortz::path_folder(path), real_root);
}

// A file (or folder) a list may remove: not a link, lying below the real root by its real path,
// and, as it is now, what the list noted when its run made it.
bool proven_made(const std::string& path, bool folder, const std::string& real_root,
                 const JournalEntries& entries) {
    const auto made = entries.made.find(journal_key(path));
    if (made == entries.made.end() || real_root.empty()) return false;
    const std::string native = native_of(path);
    struct stat st {};
    if (::lstat(native.c_str(), &st) != 0 || (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)))
        return false;
    const size_t cut = native.find_last_of('/');
    if (cut == std::string::npos || cut + 1 == native.size()) return false;
    const std::string leaf = native.substr(cut + 1);
    if (leaf == "." || leaf == "..") return false;
    const std::string real = real_folder(native.substr(0, cut == 0 ? 1 : cut));
    // The folder it lies in is the root or below it, whatever links the way there passes.
    if (real.empty() || real.compare(0, real_root.size(), real_root) != 0 ||
        (real.size() > real_root.size() && real[real_root.size()] != '/'))
        return false;
    return made->second.dev == static_cast<unsigned long long>(st.st_dev) &&
           made->second.ino == static_cast<unsigned long long>(st.st_ino) &&
           (folder || made->second.size == static_cast<unsigned long long>(st.st_size));
}

bool parse_journal(const std::vector<std::string>& lines, const std::string& root, JournalEntries& out) {
    if (lines.empty() || (lines[0] != kJournalHeader && lines[0] != kOldJournalHeader)) return false;
    // An older list names absolute paths only: a relative one there is not taken from the root.
    const bool relative = lines[0] == kJournalHeader;
    auto found = [&](const std::string& path) {
        return relative ? as_found(path, root) : rooted(path) ? path : std::string();
    };
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const size_t gap = line.find(' ');
        if (gap == std::string::npos || gap + 1 == line.size()) continue;
        const std::string what = line.substr(0, gap), path = line.substr(gap + 1);
        if (what == "catalog") {
            // "NAME<TAB>list folder<TAB>register specification": the folder as a path of the list.
            const size_t tab = path.find('\t');
            const size_t tab2 = tab == std::string::npos ? tab : path.find('\t', tab + 1);
            if (tab2 != std::string::npos)
                out.catalog =
                    path.substr(0, tab + 1) + found(path.substr(tab + 1, tab2 - tab - 1)) + path.substr(tab2);
            continue;
        }
        if (what == "made") {
            // "<device><TAB><inode><TAB><size><TAB>path": a line cut short by a kill proves nothing.
            std::vector<std::string> f;
            size_t from = 0;
            for (int n = 0; n < 3; ++n) {
                const size_t tab = path.find('\t', from);
                if (tab == std::string::npos) break;
                f.push_back(path.substr(from, tab - from));
                from = tab + 1;
            }
            MadeAs as;
            if (f.size() != 3 || from >= path.size() || !made_number(f[0], &as.dev) ||
                !made_number(f[1], &as.ino) || !made_number(f[2], &as.size))
                continue;
            if (const std::string at = found(path.substr(from)); !at.empty()) out.made[journal_key(at)] = as;
            continue;
        }
        const std::string at = found(path);
        if (at.empty()) continue;
        if (what == "register")
            out.registers.push_back(at);
        else if (what == "file")
            out.files.push_back(at);
        else if (what == "folder")
            out.folders.push_back(at);
    }
    return true;
}

} // namespace

std::string mirror_of(const std::string& workbook) {
    std::string base = workbook;
    if (size_t at = base.find(".xls"); at != std::string::npos) base.erase(at);
    return base + "_of_reg.txt";
}

bool CreationJournal::open(const std::vector<std::string>& files, const std::vector<std::string>& folders,
                           const std::vector<std::string>& registers,
                           const std::vector<std::string>& catalog) {
    close();
    const std::string root = library_root();
    std::string text = std::string(kJournalHeader) + "\n";
    std::set<std::string> seen;
    std::vector<std::string> listed;
    bool any = false;
    for (const auto& [what, paths] : {std::pair{"folder", &folders}, std::pair{"file", &files}})
        for (const std::string& path : *paths) {
            if (path.empty() || !seen.insert(journal_key(path)).second || path_kind(path) != 0) continue;
            if (path.find_first_of("\r\n\t") != std::string::npos) {
                message_with("The path %s holds a line break or a tab; nothing was written.", path);
                return false;
            }
            text += std::string(what) + " " + as_listed(path, root) + "\n";
            listed.push_back(path);
            any = true;
        }
    // Nothing new is made: there is nothing a later start would have to remove.
    if (!any) return true;
    for (const std::string& spec : registers)
        if (!spec.empty() && spec.find_first_of("\r\n") == std::string::npos)
            text += "register " + as_listed(spec.substr(0, spec.find("::")), root) +
                    (spec.find("::") == std::string::npos ? "" : spec.substr(spec.find("::"))) + "\n";
    if (catalog.size() == 3 && std::none_of(catalog.begin(), catalog.end(), [](const std::string& t) {
            return t.empty() || t.find_first_of("\t\r\n") != std::string::npos;
        }))
        text += "catalog " + catalog[0] + "\t" + as_listed(catalog[1], root) + "\t" + catalog[2] + "\n";
    static unsigned counter = 0;
    if (root.empty()) {
        ortz::show_message("Cannot find the library folder; nothing was written.");
        return false;
    }
    const std::string path =
        root + "\\" + kJournalMark + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    std::string reason;
    if (ortz::write_text_file(path, text, &reason) != ortz::TextFileStatus::ok) {
        message_with("The list of the files a registration makes cannot be kept in %s; nothing was written.",
                     ortz::shown_path(root));
        if (!reason.empty()) ortz::show_message(reason);
        return false;
    }
    path_ = path;
    root_ = root;
    listed_ = std::move(listed);
    open_journals().insert(journal_key(path_));
    live_journals().insert(this);
    return true;
}

void CreationJournal::note_made() {
    if (path_.empty() || listed_.empty()) return;
    std::string text;
    std::map<std::string, std::string> now;
    for (const std::string& path : listed_) {
        struct stat st {};
        if (::lstat(native_of(path).c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
            continue;
        const std::string as = std::to_string(st.st_dev) + "\t" + std::to_string(st.st_ino) + "\t" +
                               std::to_string(S_ISDIR(st.st_mode) ? 0 : st.st_size);
        if (auto it = noted_.find(path); it != noted_.end() && it->second == as) continue;
        now[path] = as;
        text += "made " + as + "\t" + as_listed(path, root_) + "\n";
    }
    if (text.empty()) return;
    // Added at the end, and on the disk before the next step: a line a kill cuts short is not read.
    const int fd = ::open(native_of(path_).c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    bool written = fd >= 0;
    for (size_t done = 0; written && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        done += n > 0 ? static_cast<size_t>(n) : 0;
    }
    if (written) written = ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    // Not noted, a file is left by a later start (and told): nothing is lost by going on.
    if (written)
        for (auto& [path, as] : now)
            noted_[path] = as;
}

void note_made_in_open_journals() {
    for (CreationJournal* journal : live_journals())
        journal->note_made();
}

void CreationJournal::close() {
    if (path_.empty()) return;
    remove_working_file(path_);
    open_journals().erase(journal_key(path_));
    live_journals().erase(this);
    path_.clear();
    root_.clear();
    listed_.clear();
    noted_.clear();
}

int remove_leftovers_of_killed_finishes(const std::string& root, const kq_std_client_data* client,
                                        std::vector<std::string>* kept) {
    std::vector<std::string> names;
    if (root.empty() || !folder_files(root, names)) return 0;
    const std::string root_key = journal_key(root);
    const std::string real_root = real_folder(native_of(root));
    int removed = 0;
    for (const std::string& name : names) {
        // Every writer of the library holds its turn, as this settling does: a list found now
        // that this process does not have open is a stopped run's, whatever process has its id.
        const std::string journal = root + "\\" + name;
        if (journal_owner(name) == 0 || open_journals().count(journal_key(journal)) != 0) continue;
        auto keep = [&](const std::string& what) {
            if (kept != nullptr) kept->push_back(what);
        };
        std::vector<std::string> lines;
        std::string reason;
        JournalEntries entries;
        if (ortz::read_text_lines(journal, lines, &reason, {std::size_t(1) << 20, 4096, false}) !=
                ortz::TextFileStatus::ok ||
            !parse_journal(lines, root, entries)) {
            keep(journal + (reason.empty() ? "" : " (" + reason + ")"));
            continue;
        }
        // What the registers name: of every catalog of the library, and those the run wrote into.
        std::set<std::string> named;
        bool readable = true;
        for (int i = 0;
             client != nullptr && client->catalog_specs != nullptr && client->catalog_specs[i] != nullptr;
             ++i)
            readable = add_named_by_rows(to_absolute(trim(client->catalog_specs[i])), named) && readable;
        for (const std::string& spec : entries.registers)
            readable = add_named_by_rows(spec, named) && readable;
        if (!readable) {
            // Without every register it cannot be told what is registered: nothing goes.
            keep(journal + " (a register cannot be read)");
            continue;
        }
        // A register of the library is never one of a run's files.
        for (int i = 0;
             client != nullptr && client->catalog_specs != nullptr && client->catalog_specs[i] != nullptr;
             ++i)
            named.insert(journal_key(workbook_of(to_absolute(trim(client->catalog_specs[i])))));
        // The working files of the host's whole-file writes the run left in the folders it wrote.
        std::set<std::string> written;
        for (const std::string& folder : entries.folders)
            written.insert(folder);
        for (const std::string& file : entries.files)
            written.insert(ortz::path_folder(file));
        for (const std::string& spec : entries.registers)
            written.insert(ortz::path_folder(spec.substr(0, spec.find("::"))));
        // A replacement of several files there that the run cut short is rolled back, and told.
        std::vector<std::string> settled;
        for (const std::string& folder : written)
            if (below_root(journal_key(folder), root_key) && path_kind(folder) == 2 &&
                real_below(folder, real_root))
                removed += qx::remove_left_working_files(qx::Path::From(folder).ToNative(), &settled);
        for (const std::string& line : settled)
            ortz::show_message(line);
        // A row names one of the run's files: the entry was registered, and all the run made is its.
        const bool registered =
            std::any_of(entries.files.begin(), entries.files.end(), [&](const std::string& f) {
                return named.count(journal_key(workbook_of(f))) != 0 || named.count(journal_key(f)) != 0;
            });
        bool all_gone = true;
        // A new catalog whose rows were written but whose list line was not: the line is added,
        // as its Finish would have, so that the catalog is found (and its name not taken in vain).
        const size_t tab = entries.catalog.find('\t');
        const size_t tab2 = tab == std::string::npos ? tab : entries.catalog.find('\t', tab + 1);
        if (registered && tab2 != std::string::npos) {
            const std::string name = entries.catalog.substr(0, tab),
                              folder = entries.catalog.substr(tab + 1, tab2 - tab - 1),
                              spec = entries.catalog.substr(tab2 + 1);
            if (below_root(journal_key(folder), root_key) && path_kind(folder) == 2 &&
                real_below(folder, real_root) && !catalog_listed(folder, name)) {
                if (zb_reg_write_catalog_file(folder, name, spec) == 0) {
                    message_with("The catalog %s that an earlier registration did not finish is listed now.",
                                 name);
                } else {
                    keep(journal + " (the catalog " + name + " cannot be listed)");
                    continue;
                }
            }
        }
        std::vector<std::string> rolled_back; // what the run made that went again (below the root)
        std::vector<std::string> unproven;    // what the list names and cannot show its run made
        if (!registered) {
            // The text mirrors of the run's workbooks are working files of its writes, named for them.
            std::set<std::string> mirrors;
            for (const std::string& file : entries.files)
                mirrors.insert(journal_key(mirror_of(workbook_of(file))));
            for (const std::string& file : entries.files) {
                if (path_kind(file) == 0) continue;
                const bool mirror = mirrors.count(journal_key(file)) != 0;
                // Only what the run made goes: the file as its list noted it, below the root by its
                // real path, named by no register and not a register or catalog list itself.
                const std::string leaf = lower_text(ortz::path_file_name(file));
                if (!below_root(journal_key(file), root_key) ||
                    !(mirror ? plain_below(file, real_root) : proven_made(file, false, real_root, entries)) ||
                    named.count(journal_key(file)) != 0 || named.count(journal_key(workbook_of(file))) != 0 ||
                    (!catalog_file_name().empty() && leaf == lower_text(catalog_file_name()))) {
                    unproven.push_back(as_listed(file, root));
                    continue;
                }
                const int rc = QX_FILE_delete(file.c_str(), QX_FILE_TYPE_OTHER);
                if (rc == 0) {
                    ++removed;
                    rolled_back.push_back(as_listed(file, root));
                } else if (rc != QX_ERR_FILE_NOT_FOUND) {
                    keep(file);
                    all_gone = false;
                }
            }
            // Deeper folders first; a folder that holds anything stays, and so does one the list
            // cannot show its run made.
            std::vector<std::string> folders = entries.folders;
            std::stable_sort(folders.begin(), folders.end(),
                             [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
            for (const std::string& folder : folders) {
                if (!below_root(journal_key(folder), root_key) ||
                    !proven_made(folder, true, real_root, entries))
                    continue;
                // The host refuses to delete a folder that is not empty.
                if (QX_FILE_delete_folder(folder.c_str()) == 0) {
                    ++removed;
                    rolled_back.push_back(as_listed(folder, root));
                }
            }
        }
        auto listing = [](const std::vector<std::string>& paths) {
            std::string names;
            for (size_t i = 0; i < paths.size() && i < 20; ++i)
                names += (i == 0 ? "" : ", ") + paths[i];
            if (paths.size() > 20) names += " and " + std::to_string(paths.size() - 20) + " more";
            return names;
        };
        // A rollback is told, as one of a project folder is: what went, and that nothing else did.
        if (!rolled_back.empty())
            ortz::show_message("A registration that a stopped run cut short was rolled back in the library " +
                               ortz::shown_path(root) + ": what it made and no register names was removed (" +
                               listing(rolled_back) + ")" +
                               (all_gone ? "" : "; what could not be removed is named below"));
        // What the list cannot prove stays as it is, told once: the list goes.
        if (!unproven.empty())
            ortz::show_message("The list " + name +
                               " of a registration that a stopped run cut short names files in the library " +
                               ortz::shown_path(root) +
                               " that it cannot show that run made; they were left as they are (" +
                               listing(unproven) + "): remove those that are not wanted by hand.");
        // The text mirrors of the run's register writes are working files: they never stay.
        for (const std::string& spec : entries.registers) {
            const std::string mirror = mirror_of(spec.substr(0, spec.find("::")));
            if (!below_root(journal_key(mirror), root_key) || path_kind(mirror) != 1 ||
                !real_below(ortz::path_folder(mirror), real_root))
                continue;
            if (const int rc = QX_FILE_delete(mirror.c_str(), QX_FILE_TYPE_OTHER); rc == 0)
                ++removed;
            else if (rc != QX_ERR_FILE_NOT_FOUND)
                keep(mirror);
        }
        if (!all_gone) continue;
        if (const int rc = QX_FILE_delete(journal.c_str(), QX_FILE_TYPE_OTHER);
            rc != 0 && rc != QX_ERR_FILE_NOT_FOUND)
            keep(journal);
    }
    return removed;
}

} // namespace ortz::reg
