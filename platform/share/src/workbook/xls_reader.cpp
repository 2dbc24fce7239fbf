// Reading legacy binary workbooks through FreeXL.
//
// FreeXL is not safe against every damaged file (crafted files can make it read outside its
// buffers), so it runs in a child process: the child parses the file and sends the sheet names or
// the cells back through a pipe; a child that crashes, hangs or sends nothing whole leaves the
// caller with "damaged" and nothing else.
#include "workbook/biff_cells.h"
#include "workbook/workbook.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <freexl.h>
#include <map>
#include <set>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

// Present in sanitizer builds only: a fuzzer's crash handler must not run in the child, whose
// failures are answered as a damaged file.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace ortzshare {

namespace {

constexpr unsigned kChildSeconds = 30;
// A cell taken from the stored records rather than from the reader library.
constexpr unsigned char kStoredCell = 0xEE;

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

// ---- The child's side: messages on the pipe -------------------------------------------------
// 'N' len text: a sheet name; 'R' len text: a sheet name held twice; 'C' row col len text: a cell; 'S'
// status: the end.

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

ReadStatus child_read(const std::string& file, const std::string* sheet, Pipe& out) {
    FreeXlHandle h(file);
    if (!h.get()) return ReadStatus::damaged;
    std::vector<std::string> names;
    if (!sheet_names(h.get(), names)) return ReadStatus::damaged;
    // Two sheets of one name make no workbook (which of them a name means cannot be told).
    if (std::string repeated = repeated_name(names); !repeated.empty()) {
        out.put_text('R', repeated);
        return ReadStatus::repeated_sheet;
    }
    if (!sheet) {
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
    if (freexl_select_active_worksheet(h.get(), static_cast<unsigned short>(index)) != FREEXL_OK)
        return ReadStatus::damaged;
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (freexl_worksheet_dimensions(h.get(), &rows, &cols) != FREEXL_OK) return ReadStatus::damaged;
    // Formulas, booleans and error values as stored: the reader library gives no formula's result
    // and an error value as a number.
    std::map<std::pair<uint32_t, uint32_t>, std::string> stored;
    std::vector<BiffCell> extra;
    if (biff_stored_cells(file, names[static_cast<size_t>(index)], extra))
        for (BiffCell& cell : extra)
            stored[{cell.row, cell.col}] = std::move(cell.text);
    size_t cells = 0;
    std::string text;
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(h.get(), r, c, &value) != FREEXL_OK) return ReadStatus::damaged;
            const auto kept = stored.find({r, c});
            switch (kept != stored.end() ? kStoredCell : value.type) {
            case kStoredCell:
                text = kept->second;
                break;
            case FREEXL_CELL_INT:
                text = std::to_string(value.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                text = format_general_number(value.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                text = value.value.text_value ? value.value.text_value : "";
                break;
            default:
                text.clear();
                break;
            }
            if (text.empty()) continue;
            char kind = 'C';
            out.put(&kind, 1);
            out.put_u32(r);
            out.put_u32(c);
            out.put_u32(static_cast<uint32_t>(text.size()));
            out.put(text.data(), text.size());
            ++cells;
        }
    }
    return cells ? ReadStatus::ok : ReadStatus::empty;
}

// ---- The parent's side -----------------------------------------------------------------------

bool take(const std::string& in, size_t& pos, void* out, size_t n) {
    if (in.size() - pos < n) return false;
    std::memcpy(out, in.data() + pos, n);
    pos += n;
    return true;
}

ReadStatus deliver(const std::string& in, std::vector<std::string>* names, CellSink* sink);

bool& isolation() {
    static bool on = true;
    return on;
}

// The read's messages, ended by its status.
void run_read(const std::string& file, const std::string* sheet, Pipe& out) {
    ReadStatus st = child_read(file, sheet, out);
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

// Runs the read in a child. `sheet` null: the sheet names into `names`; else the cells to `sink`.
ReadStatus isolated_read(const std::string& file, const std::string* sheet, std::vector<std::string>* names,
                         CellSink* sink) {
    if (!isolation()) return direct_read(file, sheet, names, sink);
    int fds[2];
    if (::pipe(fds) != 0) return ReadStatus::damaged;
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return ReadStatus::damaged;
    }
    if (pid == 0) {
        ::close(fds[0]);
        if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(nullptr);
        ::alarm(kChildSeconds);
        Pipe out(fds[1]);
        run_read(file, sheet, out);
        out.flush();
        _exit(0);
    }
    ::close(fds[1]);
    std::string in;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        in.append(buf, static_cast<size_t>(n));
        if (in.size() > kMaxPartSize) break;
    }
    ::close(fds[0]);
    int wstatus = 0;
    while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0) return ReadStatus::damaged;
    return deliver(in, names, sink);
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
        } else if (kind == 'N' || kind == 'R') {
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

void set_xls_isolation(bool isolated) {
    isolation() = isolated;
}

} // namespace ortzshare
