// Reading legacy binary workbooks whole and bounded: files damaged as a disk damages them (a
// sector zeroed, a record's type changed) are refused by what was found or read as stored, never
// with cells lost; the forms the programs write are read (a long formula text continued without
// its width byte) or named (an older binary form); the reader's processes stopped or killed
// leave the caller waiting no longer than its limit, and nothing of theirs behind.
#include "ortzshare/ktdb.h"
#include "ortzshare/sheet.h"
#include "support/temp_dir.h"
#include "support/workbook_fixture.h"
#include "util/share_store.h"
#include "workbook/workbook.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>
#include <unistd.h>

namespace {

using ortz::test::TempDir;

struct Read {
    int status;
    std::string fault;
    std::vector<std::string> cells; // "row,col=text"
};

Read read(const std::string& spec) {
    sheet_table t{};
    Read r{ORTZSHARE_read_spreadsheet(1, spec.c_str(), &t), sheet_read_fault(), {}};
    for (int row = 0; row < t.row_count; ++row)
        for (int col = 0; col < t.col_count && t.rows[row]; ++col)
            if (t.rows[row][col])
                r.cells.push_back(std::to_string(row) + "," + std::to_string(col) + "=" + t.rows[row][col]);
    sheet_release_memo(&t);
    return r;
}

std::string bytes_of(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::filesystem::path data_dir() {
    return ortz::test::source_dir() / "tests/share/data";
}

// The workbook stream's records where they lie in a file whose sectors its program wrote in order:
// from the globals' BOF record to the `ends`th top-level EOF record.
std::vector<size_t> stream_records(const std::string& bytes, int ends_wanted = 2) {
    std::vector<size_t> records;
    size_t at = bytes.find(std::string("\x09\x08\x10\x00\x00\x06\x05\x00", 8));
    for (int depth = 0, ends = 0; at != std::string::npos && ends < ends_wanted && at + 4 <= bytes.size();) {
        const unsigned type = uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8;
        const unsigned length = uint8_t(bytes[at + 2]) | uint8_t(bytes[at + 3]) << 8;
        records.push_back(at);
        if (type == 0x0809) ++depth;
        if (type == 0x000A && --depth == 0) ++ends;
        at += 4 + length;
    }
    return records;
}

unsigned record_type(const std::string& bytes, size_t at) {
    return uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8;
}

struct Fixture {
    const char* name;
    std::string sheet; // "" for the first
};

const Fixture kFixtures[] = {
    {"sheet_program_pin.xls", ""},
    {"sheet_program2_pin.xls", ""},
    {"sheet_program_pin_long.xls", "PIN \xF0\x9D\x84\x9E.csv"},
    {"sheet_program2_pin_long.xls", ""},
    {"sheet_program_rich.xls", ""},
    {"sheet_program2_rich.xls", ""},
    {"sheet_program_long_result.xls", ""},
};

// Every sector of each program's file zeroed in turn (what a disk's bad sector leaves), and each
// record's type changed in turn (a byte of a type flipped): the file is refused, or reads the same
// cells. Never fewer, never other ones.
TEST(ShareXlsReader, ZeroedSectorsAndChangedRecordTypesAreRefusedOrReadAsStored) {
    TempDir dir("share-xls-damage");
    for (const Fixture& file : kFixtures) {
        SCOPED_TRACE(file.name);
        const std::string suffix = file.sheet.empty() ? "" : "::" + file.sheet;
        const Read whole = read((data_dir() / file.name).string() + suffix);
        ASSERT_EQ(whole.status, 0);
        const std::string bytes = bytes_of(data_dir() / file.name);
        const std::string damaged = (dir / "damaged.xls").string() + suffix;
        int refused = 0;
        for (size_t sector = 512; sector < bytes.size(); sector += 512) {
            std::string changed = bytes;
            std::fill(changed.begin() + long(sector),
                      changed.begin() + long(std::min(bytes.size(), sector + 512)), '\0');
            dir.write("damaged.xls", changed);
            const Read r = read(damaged);
            if (r.status == 0) {
                EXPECT_EQ(r.cells, whole.cells) << "sector at " << sector << " zeroed";
            } else {
                ++refused;
            }
        }
        EXPECT_GT(refused, 0);
        // The reader alone, without the check reading: it must hold by itself.
        ortzshare::set_xls_isolation(false);
        for (size_t record : stream_records(bytes))
            for (auto [at, mask] : {std::pair{0, 0x01}, {0, 0x10}, {0, 0x80}, {1, 0x01}, {1, 0x04}}) {
                std::string changed = bytes;
                changed[record + at] = char(changed[record + at] ^ mask);
                dir.write("damaged.xls", changed);
                const Read r = read(damaged);
                if (r.status == 0) {
                    EXPECT_EQ(r.cells, whole.cells)
                        << "record at " << record << " of type " << std::hex << record_type(bytes, record);
                }
            }
        ortzshare::set_xls_isolation(true);
    }
}

// The string table of a register whose sector inside it was zeroed, and a header cell whose record
// type was changed, are refused by what was found, and told so with what to do.
TEST(ShareXlsReader, ALostStringTableOrCellIsRefusedByName) {
    TempDir dir("share-xls-named");
    const std::string bytes = bytes_of(data_dir() / "sheet_program2_pin_long.xls");
    const std::vector<size_t> records = stream_records(bytes);
    size_t sst = 0, header = 0;
    for (size_t at : records) {
        if (record_type(bytes, at) == 0x00FC) sst = at;
        if (record_type(bytes, at) == 0x00FD && header == 0) header = at;
    }
    ASSERT_GT(sst, 0u);
    ASSERT_GT(header, 0u);
    // A sector in the middle of the table's 8,224 bytes: the texts after it read out of step.
    std::string changed = bytes;
    const size_t sector = (sst + 2048) / 512 * 512;
    std::fill(changed.begin() + long(sector), changed.begin() + long(sector + 512), '\0');
    dir.write("sst.xls", changed);
    Read r = read((dir / "sst.xls").string());
    EXPECT_EQ(r.status, SHEET_ERR_DAMAGED);
    EXPECT_NE(r.fault.find("its table of shared texts is damaged"), std::string::npos) << r.fault;
    // Its first header cell's type changed (LABELSST to a type no record has).
    changed = bytes;
    changed[header + 1] = char(changed[header + 1] ^ 0x10);
    dir.write("cell.xls", changed);
    r = read((dir / "cell.xls").string());
    EXPECT_EQ(r.status, SHEET_ERR_DAMAGED);
    EXPECT_NE(r.fault.find("a record of unknown type 0x10FD stands among its cells"), std::string::npos)
        << r.fault;
}

// A formula's long text result as one program continues it (no width byte) reads whole; a
// workbook of the binary form before the legacy one is named as such, by the reader and by the
// register writer (once), a bare stream of the earliest forms too.
TEST(ShareXlsReader, LongFormulaTextsReadAndOlderFormsAreNamed) {
    Read r = read((data_dir() / "sheet_program_long_result.xls").string());
    ASSERT_EQ(r.status, 0) << r.fault;
    std::string ab;
    for (int i = 0; i < 5000; ++i)
        ab += "ab";
    EXPECT_NE(std::find(r.cells.begin(), r.cells.end(), "1,1=" + ab), r.cells.end());
    EXPECT_NE(std::find(r.cells.begin(), r.cells.end(), "2,1=3"), r.cells.end());

    TempDir dir("share-xls-older");
    const std::filesystem::path older = dir / "older.xls";
    std::filesystem::copy_file(data_dir() / "sheet_program_older_form.xls", older);
    EXPECT_EQ(read(older.string()).status, SHEET_ERR_OLDER_FORM);
    std::vector<std::string> names;
    EXPECT_EQ(ortzshare::read_sheet_names(older.string(), names), ortzshare::ReadStatus::older_form);
    dir.write("bare.xls", std::string("\x09\x04\x06\x00\x00\x00\x10\x00\x00\x00", 10));
    EXPECT_EQ(read((dir / "bare.xls").string()).status, SHEET_ERR_OLDER_FORM);

    ortzshare::share_store().shown.clear();
    EXPECT_EQ(KTDB_Connect_RW_Mode(older.c_str(), 1), KTDB_ERR_WRITE);
    ASSERT_EQ(ortzshare::share_store().shown.size(), 1u);
    const std::string told = ortzshare::share_store().shown.back();
    EXPECT_NE(told.find("older.xls is a workbook of a binary form older than the 97-2003 form read here"),
              std::string::npos)
        << told;
    EXPECT_NE(told.find("save it again under the same name"), std::string::npos) << told;
    EXPECT_EQ(bytes_of(older), bytes_of(data_dir() / "sheet_program_older_form.xls"));
}

// A small file whose one long text is named in thousands of cells (hundreds of megabytes of
// cells) is refused as too large, with the limit, before the caller takes that memory.
TEST(ShareXlsReader, TextsManyTimesTheFileAreRefusedAsTooLarge) {
    TempDir dir("share-xls-large");
    ortz::test::Table rows;
    const std::string text(65535, 'x');
    for (int i = 0; i < 6000; ++i)
        rows.push_back({text});
    ortz::test::write_legacy_workbook(dir / "large.xls", {{"Data", rows}});
    EXPECT_LT(std::filesystem::file_size(dir / "large.xls"), size_t(1) << 20);
    const Read r = read((dir / "large.xls").string());
    EXPECT_EQ(r.status, SHEET_ERR_MEMORY);
    EXPECT_NE(r.fault.find("MB of text, from a file of"), std::string::npos) << r.fault;
}

// ---- The reader's processes stopped and killed ------------------------------------------------

// A process's state, parent and group from its stat line.
struct ProcessStat {
    pid_t pid;
    char state;
    pid_t parent, group;
};

std::vector<ProcessStat> processes() {
    std::vector<ProcessStat> found;
    DIR* proc = ::opendir("/proc");
    if (!proc) return found;
    while (const dirent* e = ::readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        ProcessStat p{pid, 0, 0, 0};
        if (std::sscanf(line.c_str() + close + 1, " %c %d %d", &p.state, &p.parent, &p.group) == 3)
            found.push_back(p);
    }
    ::closedir(proc);
    return found;
}

// The processes whose parent is `parent`.
std::vector<pid_t> children_of(pid_t parent) {
    std::vector<pid_t> found;
    for (const ProcessStat& p : processes())
        if (p.parent == parent) found.push_back(p.pid);
    return found;
}

// Whether a process of group `group` still runs or is stopped (one ended and not yet waited for by
// the system's first process is no longer there to run).
bool group_alive(pid_t group) {
    for (const ProcessStat& p : processes())
        if (p.group == group && p.state != 'Z' && p.state != 'X') return true;
    return false;
}

// A read of a large sheet while `act` is done to the reader's child (depth 1) or to its check
// reading's process (depth 2) as soon as it is seen: the read's result and time, and whether any
// process of the read is left.
struct Outcome {
    Read read;
    double seconds;
    bool left_behind;
};

Outcome read_while(const std::string& spec, int depth, int signal) {
    std::atomic<bool> done{false};
    std::atomic<pid_t> child{0};
    std::thread watcher([&] {
        while (!done) {
            for (pid_t c : children_of(::getpid())) {
                if (depth == 1) {
                    child = c;
                    ::kill(c, signal);
                    return;
                }
                for (pid_t g : children_of(c)) {
                    child = c;
                    ::kill(g, signal);
                    return;
                }
            }
        }
    });
    const auto start = std::chrono::steady_clock::now();
    Outcome out{read(spec), 0, false};
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    done = true;
    watcher.join();
    // A process killed last is gone a moment after its group was ended.
    for (int i = 0; i < 100 && child && group_alive(child); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    out.left_behind = (child && group_alive(child)) || !children_of(::getpid()).empty();
    return out;
}

TEST(ShareXlsReader, StoppedOrKilledReadersAreEndedInTimeAndNeverTrusted) {
    TempDir dir("share-xls-stopped");
    ortz::test::Table rows;
    for (int r = 0; r < 20000; ++r)
        rows.push_back({"PIN_" + std::to_string(r), std::to_string(r), std::to_string(r * 2), "steel"});
    ortz::test::write_legacy_workbook(dir / "big.xls", {{"Data", rows}});
    const std::string spec = (dir / "big.xls").string();
    ortzshare::set_xls_read_seconds(2);
    struct Case {
        const char* name;
        int depth, signal;
        int status;
        const char* fault;
    } cases[] = {
        {"the reader stopped", 1, SIGSTOP, SHEET_ERR_TOO_SLOW, "longer than the 2 seconds"},
        {"the check reading stopped", 2, SIGSTOP, SHEET_ERR_TOO_SLOW, "took longer than the 1 seconds"},
        {"the reader killed", 1, SIGKILL, SHEET_ERR_DAMAGED,
         "the process reading it ended before it finished"},
        {"the check reading killed", 2, SIGKILL, SHEET_ERR_DAMAGED, "its cells cannot be checked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome out = read_while(spec, c.depth, c.signal);
        EXPECT_EQ(out.read.status, c.status) << out.read.fault;
        EXPECT_TRUE(out.read.cells.empty());
        EXPECT_NE(out.read.fault.find(c.fault), std::string::npos) << out.read.fault;
        // The read's own limit and the caller's grace past it, with room for a loaded machine.
        EXPECT_LT(out.seconds, 2 + 2 + 3);
        EXPECT_FALSE(out.left_behind);
    }
    ortzshare::set_xls_read_seconds(30);
    EXPECT_EQ(read(spec).status, 0);
}

} // namespace
