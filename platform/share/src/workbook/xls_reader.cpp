// Reading legacy binary workbooks: the cells from the stored records (biff_cells), checked against
// FreeXL's reading of the same sheet, found by its index: their places, numbers and texts.
//
// FreeXL is not safe against every damaged file (crafted files can make it read outside its
// buffers), so the read runs in a child process, bounded in time and memory, and the library's
// reading in a process of the child's own: the child parses the file and sends the sheet names or
// the cells back through a pipe. The caller waits on it no longer than its own deadline and ends
// every process the read made (the child leads a process group of its own); a read that runs out
// of time is told as such with its limit, a check reading that does not finish is no agreement,
// and a child that crashes or sends nothing whole leaves the caller with "damaged" and nothing
// else. What the caller takes from the child is bounded in proportion to the file.
#include "workbook/biff_cells.h"
#include "workbook/workbook.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <freexl.h>
#include <fstream>
#include <map>
#include <poll.h>
#include <set>
#include <strings.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Present in sanitizer builds only: a fuzzer's crash handler must not run in the child, whose
// failures are answered as a damaged file.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace ortzshare {

namespace {

// The time one read may take (set_xls_read_seconds), 30 seconds unless a caller sets another.
unsigned& read_seconds() {
    static unsigned seconds = 30;
    return seconds;
}
// The check reading's own time, within the child's: half of it, a second at the least.
unsigned check_seconds() {
    return std::max(1u, read_seconds() / 2);
}
// What the caller waits beyond the child's own limit before it ends the child itself: a child
// stopped, or one whose alarm cannot ring, never keeps the caller waiting longer.
unsigned grace_seconds() {
    return std::min(5u, read_seconds());
}
// What the child may take beyond the address space it starts with: a catalog's records and cells
// take a few MB; a file that makes the reader library ask for more is damaged.
constexpr size_t kChildMemory = size_t(1) << 30;
// Most bytes of cells the caller takes from the child (the sheet's texts and their places).
constexpr size_t kMaxMessages = size_t(256) << 20;

// The bytes of cells a read of a file of `file_bytes` may hand on: a catalog's texts take less
// than its file (each cell record stores a place, a format and its text or a reference to it); a
// few shared texts named in thousands of cells could make hundreds of times the file, which no
// catalog is.
size_t message_budget(uint64_t file_bytes) {
    const uint64_t budget = (uint64_t(16) << 20) + 32 * file_bytes;
    return static_cast<size_t>(std::min<uint64_t>(budget, kMaxMessages));
}

std::string megabytes(size_t bytes) {
    return std::to_string((bytes + (size_t(1) << 20) - 1) >> 20) + " MB";
}

// The write end of the pipe to the caller, in the child: the check reading's process closes it,
// so that the caller's reading ends when the child ends, whatever the check reading does.
int g_caller_pipe = -1;

// How a child of the reader ended, waited for until `deadline` and then ended.
enum class ChildEnd { done, failed, late };

// Reads what a child writes into `fd` (at most `limit` bytes and a read more, `over` telling
// when it wrote more) until the pipe ends or `deadline` passes, closes the pipe, ends the child's
// process group and waits for the child: done when it ended by itself with status 0, late when
// the deadline passed or its alarm ended it.
ChildEnd child_messages(int fd, pid_t pid, std::string& in, std::chrono::steady_clock::time_point deadline,
                        size_t limit, bool* over = nullptr) {
    char buf[65536];
    bool late = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            late = true;
            break;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        if (ready == 0) continue;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        in.append(buf, static_cast<size_t>(n));
        if (in.size() > limit) {
            if (over) *over = true;
            break;
        }
    }
    ::close(fd);
    // The child's group is ended while the child is not yet waited for (its number cannot be
    // another's meanwhile): a child that is late or stopped, and what it started, end here.
    siginfo_t info{};
    if (late || (over && *over)) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
    } else {
        while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
        ::kill(-pid, SIGKILL);
    }
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    if (late || (WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGALRM)) return ChildEnd::late;
    return WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0 ? ChildEnd::done : ChildEnd::failed;
}

class FreeXlHandle {
public:
    explicit FreeXlHandle(const std::string& file) {
        if (freexl_open(file.c_str(), &handle_) != FREEXL_OK) {
            if (handle_) freexl_close(handle_);
            handle_ = nullptr;
        }
    }
    ~FreeXlHandle() {
        if (handle_) freexl_close(handle_);
    }
    FreeXlHandle(const FreeXlHandle&) = delete;
    FreeXlHandle& operator=(const FreeXlHandle&) = delete;
    const void* get() const { return handle_; }

private:
    const void* handle_ = nullptr;
};

bool sheet_names(const void* h, std::vector<std::string>& names) {
    unsigned int count = 0;
    if (freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) return false;
    for (unsigned int i = 0; i < count && i < 65535; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(h, static_cast<unsigned short>(i), &name) != FREEXL_OK) return false;
        names.emplace_back(name ? name : "");
    }
    return true;
}

bool take(const std::string& in, size_t& pos, void* out, size_t n) {
    if (in.size() - pos < n) return false;
    std::memcpy(out, in.data() + pos, n);
    pos += n;
    return true;
}

bool& isolation() {
    static bool on = true;
    return on;
}

// ---- The child's side: messages on the pipe -------------------------------------------------
// 'N' len text: a sheet name; 'R' len text: a sheet name held twice; 'F' len text: what was found
// wrong, or the limit a read ran into; 'C' row col len text: a cell; 'S' status: the end.

// A pipe of fd -1 keeps the messages in memory (`kept`), for a read in the caller's process.
class Pipe {
public:
    explicit Pipe(int fd) : fd_(fd) {}
    void put(const void* data, size_t n) {
        buf_.append(static_cast<const char*>(data), n);
        if (fd_ >= 0 && buf_.size() >= 65536) flush();
    }
    const std::string& kept() const { return buf_; }
    void put_u32(uint32_t v) { put(&v, sizeof v); }
    void put_text(char kind, std::string_view text) {
        put(&kind, 1);
        put_u32(static_cast<uint32_t>(text.size()));
        put(text.data(), text.size());
    }
    void flush() {
        if (fd_ < 0) return;
        size_t off = 0;
        while (off < buf_.size()) {
            ssize_t n = ::write(fd_, buf_.data() + off, buf_.size() - off);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) _exit(3);
            off += static_cast<size_t>(n);
        }
        buf_.clear();
    }

private:
    int fd_;
    std::string buf_;
};

// The file whole, its size checked before it is read; false when it cannot be read or is larger
// than any workbook read here.
bool file_bytes(const std::string& file, std::string& out) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
              static_cast<uint64_t>(st.st_size) <= kMaxPartSize;
    if (ok) {
        out.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (ok && got < out.size()) {
            const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR) continue;
            ok = n > 0;
            if (ok) got += static_cast<size_t>(n);
        }
    }
    ::close(fd);
    return ok;
}

// The reader library's view of a workbook: its sheet count and the cells of one sheet (their
// numbers where it gives numbers, their texts where it gives texts).
struct LibraryCell {
    uint32_t row, col;
    double number;
    char kind; // 'n' a number, 't' a text, 'o' another value (a date it formats, ...)
    std::string text;
};
struct LibraryView {
    bool finished = false; // the check reading ran to its end and sent its view whole
    bool late = false;     // it ran out of its time
    bool opened = false;
    uint32_t sheets = 0;
    bool sheet_read = false;
    std::vector<LibraryCell> cells;
};

void library_view(const std::string& file, size_t index, LibraryView& view) {
    FreeXlHandle h(file);
    if (!h.get()) return;
    std::vector<std::string> names;
    if (!sheet_names(h.get(), names)) return;
    view.opened = true;
    view.sheets = static_cast<uint32_t>(names.size());
    if (index == size_t(-1) || index >= names.size()) return;
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_select_active_worksheet(h.get(), static_cast<unsigned short>(index)) != FREEXL_OK ||
        freexl_worksheet_dimensions(h.get(), &rows, &cols) != FREEXL_OK)
        return;
    for (unsigned int r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(h.get(), r, c, &value) != FREEXL_OK) return;
            if (value.type == FREEXL_CELL_NULL) continue;
            LibraryCell cell{r, c, 0.0, 'o', {}};
            if (value.type == FREEXL_CELL_INT) {
                cell.kind = 'n';
                cell.number = double(value.value.int_value);
            } else if (value.type == FREEXL_CELL_DOUBLE) {
                cell.kind = 'n';
                cell.number = value.value.double_value;
            } else if (value.type == FREEXL_CELL_TEXT || value.type == FREEXL_CELL_SST_TEXT) {
                cell.kind = 't';
                cell.text = value.value.text_value ? value.value.text_value : "";
            }
            view.cells.push_back(std::move(cell));
        }
    view.sheet_read = true;
}

// The view taken in a process of its own: the library writes outside its buffers on some files
// it reads, valid ones among them, and must not touch the memory the stored records' cells are
// kept in. A process that dies, hangs or sends nothing whole leaves the view unfinished; one that
// runs out of its time, late.
LibraryView isolated_library_view(const std::string& file, size_t index) {
    LibraryView view;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return view;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return view;
    }
    if (pid == 0) {
        ::close(fds[0]);
        // It holds nothing of the caller's pipe, and ends with the child and past its own time.
        if (g_caller_pipe >= 0) ::close(g_caller_pipe);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) _exit(1);
        ::alarm(check_seconds());
        LibraryView mine;
        library_view(file, index, mine);
        Pipe out(fds[1]);
        const char flags[2] = {mine.opened, mine.sheet_read};
        out.put(flags, 2);
        out.put_u32(mine.sheets);
        out.put_u32(static_cast<uint32_t>(mine.cells.size()));
        for (const LibraryCell& c : mine.cells) {
            out.put_u32(c.row);
            out.put_u32(c.col);
            out.put(&c.number, sizeof c.number);
            out.put(&c.kind, 1);
            out.put_u32(static_cast<uint32_t>(c.text.size()));
            out.put(c.text.data(), c.text.size());
        }
        out.flush();
        _exit(0);
    }
    ::close(fds[1]);
    std::string in;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds((check_seconds() + read_seconds()) / 2);
    const ChildEnd end = child_messages(fds[0], pid, in, deadline, kMaxMessages);
    view.late = end == ChildEnd::late;
    if (end != ChildEnd::done) return view;
    size_t pos = 0;
    char flags[2];
    uint32_t count = 0;
    LibraryView got;
    if (!take(in, pos, flags, 2) || !take(in, pos, &got.sheets, 4) || !take(in, pos, &count, 4) ||
        count > (in.size() - pos) / 21)
        return view;
    got.opened = flags[0];
    got.sheet_read = flags[1];
    got.cells.resize(count);
    for (LibraryCell& c : got.cells) {
        uint32_t length = 0;
        if (!take(in, pos, &c.row, 4) || !take(in, pos, &c.col, 4) || !take(in, pos, &c.number, 8) ||
            !take(in, pos, &c.kind, 1) || !take(in, pos, &length, 4) || in.size() - pos < length)
            return view;
        c.text.assign(in, pos, length);
        pos += length;
    }
    if (pos != in.size()) return view;
    got.finished = true;
    return got;
}

// The reader library's reading of the sheet at `index` against the stored records': "" when they
// agree, else what differs. A cell one of them has where the other has none, a number or a text
// they read differently refuses the sheet; so does a check reading that did not finish. The
// library reads no RSTRING record and no formula, and refuses some valid files whole (strings
// that run on into CONTINUE records, cells outside a sheet's stated dimensions): where it cannot
// open the file, the stored records stand alone.
std::string library_disagrees(const LibraryView& view, size_t index, size_t sheet_count,
                              const std::vector<BiffCell>& cells) {
    if (!view.finished)
        return view.late ? "late"
                         : "its cells cannot be checked: the second reading of the file, which every read "
                           "of this form is checked against, failed on it";
    if (!view.opened) return "";
    if (view.sheets != sheet_count)
        return "its records hold " + std::to_string(sheet_count) + " sheets by one reading and " +
               std::to_string(view.sheets) + " by the other";
    if (index == size_t(-1)) return "";
    if (!view.sheet_read) return "the sheet's cells cannot be read by the second reading of the file";
    std::map<std::pair<uint32_t, uint32_t>, const BiffCell*> stored;
    for (const BiffCell& c : cells)
        stored[{c.row, c.col}] = &c;
    std::set<std::pair<uint32_t, uint32_t>> theirs_at;
    for (const LibraryCell& theirs : view.cells) {
        theirs_at.insert({theirs.row, theirs.col});
        // Anything the library gives is a cell of the stored records (a formula, boolean or error
        // value it gives as a number or nothing).
        const std::string name = cell_name(theirs.row, theirs.col);
        const auto kept = stored.find({theirs.row, theirs.col});
        if (kept == stored.end())
            return "cell " + name + " is read by one reading of its records and missing from the other";
        const BiffCell& mine = *kept->second;
        // The same number, but for the last bits of a number the library divides by 100 otherwise.
        if (mine.kind == BiffCell::Kind::number && theirs.kind == 'n' &&
            std::fabs(mine.number - theirs.number) > 1e-12 * std::max(1.0, std::fabs(theirs.number)))
            return "cell " + name + " reads as " + format_general_number(mine.number) +
                   " by one reading of its " + "records and as " + format_general_number(theirs.number) +
                   " by the other";
        const bool text = mine.kind == BiffCell::Kind::text;
        if ((text && theirs.kind != 't') || (mine.kind == BiffCell::Kind::number && theirs.kind == 't') ||
            (text && theirs.text != mine.text))
            return "cell " + name + " reads as another value by each of two readings of its records";
    }
    // Numbers and plain texts of the stored records: the library reads them all.
    for (const BiffCell& c : cells)
        if ((c.kind == BiffCell::Kind::number || c.kind == BiffCell::Kind::text) &&
            !theirs_at.count({c.row, c.col}))
            return "cell " + cell_name(c.row, c.col) +
                   " is read by one reading of its records and missing from the other";
    return "";
}

// A refusal with what was found: `why` goes to the caller before the status.
ReadStatus refuse(Pipe& out, ReadStatus status, const std::string& why) {
    if (!why.empty()) out.put_text('F', why);
    return status;
}

// The check reading's answer on a read: a check that ran out of its time tells the limit; one
// that failed or disagrees, what it found.
ReadStatus refuse_unchecked(Pipe& out, const std::string& why) {
    if (why == "late")
        return refuse(out, ReadStatus::too_slow,
                      "the second reading of the file, which every read of this form is checked against, "
                      "took longer than the " +
                          std::to_string(check_seconds()) + " seconds it may take");
    return refuse(out, ReadStatus::damaged, why);
}

ReadStatus child_read(const std::string& file, const std::string* sheet, Pipe& out) {
    std::string bytes;
    if (!file_bytes(file, bytes)) return ReadStatus::damaged;
    const size_t file_size = bytes.size();
    BiffBook book;
    if (!book.open(bytes))
        return book.older_form() ? ReadStatus::older_form : refuse(out, ReadStatus::damaged, book.fault());
    bytes.clear();
    bytes.shrink_to_fit();
    const std::vector<std::string>& names = book.names();
    // Two sheets of one name make no workbook (which of them a name means cannot be told).
    if (std::string repeated = repeated_name(names); !repeated.empty()) {
        out.put_text('R', repeated);
        return ReadStatus::repeated_sheet;
    }
    if (!sheet) {
        if (isolation())
            if (std::string why =
                    library_disagrees(isolated_library_view(file, size_t(-1)), size_t(-1), names.size(), {});
                !why.empty())
                return refuse_unchecked(out, why);
        for (const std::string& n : names)
            out.put_text('N', n);
        return ReadStatus::ok;
    }
    if (names.empty()) return ReadStatus::damaged;
    long index = sheet->empty() ? 0 : -1;
    for (size_t i = 0; index < 0 && i < names.size(); ++i)
        if (names[i] == *sheet) index = static_cast<long>(i);
    for (size_t i = 0; index < 0 && i < names.size(); ++i)
        if (strcasecmp(names[i].c_str(), sheet->c_str()) == 0) index = static_cast<long>(i);
    if (index < 0) return ReadStatus::no_sheet;
    std::vector<BiffCell> cells;
    // The cells' texts are bounded by the file's size before anything is handed on or checked.
    const size_t budget = message_budget(file_size);
    if (!book.sheet_cells(static_cast<size_t>(index), cells, budget)) {
        if (!book.over_budget()) return refuse(out, ReadStatus::damaged, book.fault());
        return refuse(out, ReadStatus::too_large,
                      "its cells hold more than " + megabytes(budget) + " of text, from a file of " +
                          std::to_string(file_size / 1024 + 1) +
                          " KB: more than a file of that size may give (its shared texts are named in many "
                          "cells)");
    }
    if (isolation())
        if (std::string why = library_disagrees(isolated_library_view(file, static_cast<size_t>(index)),
                                                static_cast<size_t>(index), names.size(), cells);
            !why.empty())
            return refuse_unchecked(out, why);
    size_t written = 0;
    for (const BiffCell& cell : cells) {
        if (cell.text.empty()) continue;
        char kind = 'C';
        out.put(&kind, 1);
        out.put_u32(cell.row);
        out.put_u32(cell.col);
        out.put_u32(static_cast<uint32_t>(cell.text.size()));
        out.put(cell.text.data(), cell.text.size());
        ++written;
    }
    return written ? ReadStatus::ok : ReadStatus::empty;
}

// ---- The parent's side -----------------------------------------------------------------------

ReadStatus deliver(const std::string& in, std::vector<std::string>* names, CellSink* sink);

// The read's messages, ended by its status. Memory running out in the read is the sheet's size.
void run_read(const std::string& file, const std::string* sheet, Pipe& out) {
    ReadStatus st = ReadStatus::damaged;
    try {
        st = child_read(file, sheet, out);
    } catch (const std::bad_alloc&) {
        st = refuse(out, ReadStatus::too_large,
                    "reading it takes more than the " + megabytes(kChildMemory) +
                        " of memory one read may take");
    }
    char kind = 'S';
    int32_t code = static_cast<int32_t>(st);
    out.put(&kind, 1);
    out.put(&code, sizeof code);
}

// The read and the messages it makes, in this process.
ReadStatus direct_read(const std::string& file, const std::string* sheet, std::vector<std::string>* names,
                       CellSink* sink) {
    Pipe out(-1);
    run_read(file, sheet, out);
    return deliver(out.kept(), names, sink);
}

// Bounds the child's address space to what it has now and kChildMemory more. A sanitizer build
// reserves its shadow memory as address space and is left unbounded.
void limit_memory() {
    if (__sanitizer_set_death_callback) return;
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    if (!(statm >> pages)) return;
    const size_t now = pages * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    struct rlimit limit {};
    limit.rlim_cur = limit.rlim_max = now + kChildMemory;
    ::setrlimit(RLIMIT_AS, &limit);
}

// Runs the read in a child. `sheet` null: the sheet names into `names`; else the cells to `sink`.
ReadStatus isolated_read(const std::string& file, const std::string* sheet, std::vector<std::string>* names,
                         CellSink* sink) {
    if (!isolation()) return direct_read(file, sheet, names, sink);
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return ReadStatus::no_file;
    const size_t limit = message_budget(static_cast<uint64_t>(std::max<off_t>(st.st_size, 0))) + 4096;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return ReadStatus::damaged;
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return ReadStatus::damaged;
    }
    if (pid == 0) {
        ::close(fds[0]);
        // A process group of its own, which the caller ends with it.
        ::setpgid(0, 0);
        g_caller_pipe = fds[1];
        if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(nullptr);
        ::alarm(read_seconds());
        limit_memory();
        Pipe out(fds[1]);
        run_read(file, sheet, out);
        out.flush();
        _exit(0);
    }
    ::setpgid(pid, pid);
    ::close(fds[1]);
    std::string in;
    bool over = false;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(read_seconds() + grace_seconds());
    switch (child_messages(fds[0], pid, in, deadline, limit, &over)) {
    case ChildEnd::done:
        return deliver(in, names, sink);
    case ChildEnd::late:
        set_read_fault("reading it took longer than the " + std::to_string(read_seconds()) +
                       " seconds one read of a workbook may take");
        return ReadStatus::too_slow;
    case ChildEnd::failed:
        break;
    }
    if (over) {
        set_read_fault("its cells hold more text than the " + megabytes(limit) +
                       " a file of its size may give");
        return ReadStatus::too_large;
    }
    set_read_fault("the process reading it ended before it finished");
    return ReadStatus::damaged;
}

// The messages of a read handed on: nothing unless they are whole and end with the status.
ReadStatus deliver(const std::string& in, std::vector<std::string>* names, CellSink* sink) {
    // The whole message must be there and end with the status before anything is handed on.
    size_t pos = 0;
    std::vector<size_t> starts;
    int32_t status = 1;
    while (pos < in.size()) {
        char kind = in[pos++];
        starts.push_back(pos);
        uint32_t skip = 0, len = 0;
        if (kind == 'S') {
            if (!take(in, pos, &status, sizeof status) || pos != in.size()) return ReadStatus::damaged;
        } else if (kind == 'N' || kind == 'R' || kind == 'F') {
            if (!take(in, pos, &len, 4) || in.size() - pos < len) return ReadStatus::damaged;
            pos += len;
        } else if (kind == 'C') {
            if (!take(in, pos, &skip, 4) || !take(in, pos, &skip, 4) || !take(in, pos, &len, 4) ||
                in.size() - pos < len)
                return ReadStatus::damaged;
            pos += len;
        } else {
            return ReadStatus::damaged;
        }
    }
    if (status == 1) return ReadStatus::damaged;
    for (size_t start : starts) {
        char kind = in[start - 1];
        size_t p = start;
        uint32_t row = 0, col = 0, len = 0;
        if (kind == 'N' && names) {
            take(in, p, &len, 4);
            names->emplace_back(in.data() + p, len);
        } else if (kind == 'R') {
            take(in, p, &len, 4);
            refuse_repeated_sheet(std::string(in.data() + p, len));
        } else if (kind == 'F') {
            take(in, p, &len, 4);
            set_read_fault(std::string(in.data() + p, len));
        } else if (kind == 'C' && sink) {
            take(in, p, &row, 4);
            take(in, p, &col, 4);
            take(in, p, &len, 4);
            sink->cell(row, col, std::string_view(in.data() + p, len));
        }
    }
    return static_cast<ReadStatus>(status);
}

} // namespace

ReadStatus read_xls_sheet_names(const std::string& file, std::vector<std::string>& names) {
    return isolated_read(file, nullptr, &names, nullptr);
}

ReadStatus read_xls_sheet(const std::string& file, const std::string& sheet, CellSink& sink) {
    return isolated_read(file, &sheet, nullptr, &sink);
}

void set_xls_read_seconds(unsigned seconds) {
    read_seconds() = std::max(1u, seconds);
}

void set_xls_isolation(bool isolated) {
    isolation() = isolated;
}

} // namespace ortzshare
