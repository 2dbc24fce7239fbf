// Reading a legacy binary workbook from its stored records. The compound document is followed
// sector by sector through its allocation table, each chain bounded by the file's sector count and
// never visiting a sector twice; the workbook stream is walked record by record, each record inside
// the stream, the sheets' substreams where the sheet list puts them, each cell record of its fixed
// length. Anything else refuses the file: a cell is never read from records out of step.
#include "workbook/biff_cells.h"
#include "workbook/workbook.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace ortzshare {

namespace {

uint16_t u16(std::string_view b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1])
                                                                         << 8);
}

uint32_t u32(std::string_view b, size_t at) {
    return static_cast<uint32_t>(u16(b, at)) | static_cast<uint32_t>(u16(b, at + 2)) << 16;
}

double f64(std::string_view b, size_t at) {
    double v = 0;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr size_t kMaxRecord = 8224;

// ---- The compound document --------------------------------------------------------------------

class Compound {
public:
    // False for anything but a sound compound document.
    bool open(std::string_view bytes);
    // The stream named `name` (case ignored), whole; false when it is missing or damaged.
    bool stream(std::string_view name, std::string& out) const;
    // The document holds a stream named `name` (case ignored), whatever its sectors hold.
    bool has(std::string_view name) const { return find(name) != nullptr; }

private:
    struct Entry {
        std::string name; // ASCII letters only; other characters as '?'
        unsigned type;
        uint32_t start;
        uint64_t size;
    };
    const Entry* find(std::string_view name) const;
    size_t offset(uint32_t s) const { return (size_t(s) + 1) * sector_; }
    bool whole_sector(uint32_t s) const { return s < sectors_ && offset(s) + sector_ <= b_.size(); }
    // Follows the chain from `first` through `table` in `data` of sectors of `size` bytes (the
    // mini stream's from its start), up to `length` bytes (all of it when -1).
    bool chain(uint32_t first, const std::vector<uint32_t>& table, std::string_view data, size_t size,
               bool mini, uint64_t length, std::string& out) const;

    std::string_view b_;
    size_t sector_ = 512;
    uint32_t sectors_ = 0; // sectors the file holds (a last one cut short counts)
    uint32_t cutoff_ = 4096;
    bool v4_ = false;
    std::vector<uint32_t> fat_;
    std::vector<Entry> entries_;
    uint32_t minifat_start_ = kEndOfChain;
};

bool Compound::open(std::string_view bytes) {
    b_ = bytes;
    if (b_.size() < 512 || !looks_like_compound(b_)) return false;
    const unsigned shift = u16(b_, 0x1E), mini_shift = u16(b_, 0x20);
    if ((shift != 9 && shift != 12) || mini_shift != 6 || u16(b_, 0x1C) != 0xFFFE) return false;
    v4_ = shift == 12;
    sector_ = size_t(1) << shift;
    if (b_.size() < sector_) return false;
    const size_t body = b_.size() - sector_;
    if (body / sector_ >= kEndOfChain) return false;
    sectors_ = static_cast<uint32_t>((body + sector_ - 1) / sector_);
    cutoff_ = u32(b_, 0x38);
    minifat_start_ = u32(b_, 0x3C);
    // The allocation table's sectors: 109 in the header, the rest in a chain of their own; each
    // sector once.
    const uint32_t fat_count = u32(b_, 0x2C);
    if (fat_count == 0 || fat_count > sectors_) return false;
    std::vector<uint32_t> fat_sectors;
    std::vector<bool> seen(sectors_, false);
    auto take = [&](uint32_t s) {
        if (!whole_sector(s) || seen[s]) return false;
        seen[s] = true;
        fat_sectors.push_back(s);
        return true;
    };
    for (size_t i = 0; i < 109 && fat_sectors.size() < fat_count; ++i)
        if (!take(u32(b_, 0x4C + 4 * i))) return false;
    uint32_t difat = u32(b_, 0x44);
    while (fat_sectors.size() < fat_count) {
        if (!whole_sector(difat) || seen[difat]) return false;
        seen[difat] = true;
        const size_t at = offset(difat);
        for (size_t i = 0; i + 1 < sector_ / 4 && fat_sectors.size() < fat_count; ++i)
            if (!take(u32(b_, at + 4 * i))) return false;
        difat = u32(b_, at + sector_ - 4);
    }
    fat_.reserve(fat_sectors.size() * (sector_ / 4));
    for (uint32_t s : fat_sectors)
        for (size_t i = 0; i < sector_ / 4; ++i)
            fat_.push_back(u32(b_, offset(s) + 4 * i));
    std::string dir;
    if (!chain(u32(b_, 0x30), fat_, b_, sector_, false, uint64_t(-1), dir)) return false;
    for (size_t at = 0; at + 128 <= dir.size(); at += 128) {
        const uint16_t name_bytes = u16(dir, at + 64);
        if (name_bytes > 64 || name_bytes % 2) return false;
        std::string name;
        for (size_t i = 0; i + 2 <= name_bytes; i += 2) {
            const uint16_t ch = u16(dir, at + i);
            if (ch == 0) break;
            name += ch < 0x80 ? static_cast<char>(ch) : '?';
        }
        uint64_t size = u32(dir, at + 120);
        if (v4_) size |= uint64_t(u32(dir, at + 124)) << 32;
        entries_.push_back({name, static_cast<unsigned char>(dir[at + 66]), u32(dir, at + 116), size});
    }
    return !entries_.empty() && entries_[0].type == 5;
}

bool Compound::chain(uint32_t first, const std::vector<uint32_t>& table, std::string_view data, size_t size,
                     bool mini, uint64_t length, std::string& out) const {
    out.clear();
    // Sectors that exist: those of the file, or of the mini stream.
    const size_t count = mini ? data.size() / size : sectors_;
    const size_t limit = std::min(count, table.size());
    // A declared size the chain's sectors could not hold is refused before anything is read.
    if (length != uint64_t(-1) && length > uint64_t(limit) * size) return false;
    if (length != uint64_t(-1)) out.reserve(static_cast<size_t>(length));
    std::vector<bool> seen(limit, false);
    uint32_t s = first;
    while (s != kEndOfChain && (length == uint64_t(-1) || out.size() < length)) {
        if (s >= limit || seen[s]) return false; // outside the file, or a loop
        seen[s] = true;
        const size_t at = mini ? size_t(s) * size : offset(s);
        if (at >= data.size()) return false;
        out.append(data.substr(at, size));
        if (at + size > data.size()) {
            // The file's last sector, cut short: it must end the stream.
            if (length == uint64_t(-1) || out.size() < length) return false;
            break;
        }
        s = table[s];
    }
    if (length != uint64_t(-1)) {
        if (out.size() < length) return false; // a chain cut short, or sectors missing at the end
        out.resize(static_cast<size_t>(length));
    } else if (out.size() % size) {
        return false;
    }
    return true;
}

const Compound::Entry* Compound::find(std::string_view name) const {
    for (const Entry& e : entries_) {
        if (e.type != 2 || e.name.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < name.size(); ++i)
            same = same && std::tolower(static_cast<unsigned char>(e.name[i])) ==
                               std::tolower(static_cast<unsigned char>(name[i]));
        if (same) return &e;
    }
    return nullptr;
}

bool Compound::stream(std::string_view name, std::string& out) const {
    if (const Entry* found = find(name)) {
        const Entry& e = *found;
        if (e.size >= cutoff_) return chain(e.start, fat_, b_, sector_, false, e.size, out);
        // A small stream lives in the mini stream, in sectors of 64 bytes.
        std::string mini, minifat_bytes;
        if (!chain(entries_[0].start, fat_, b_, sector_, false, entries_[0].size, mini)) return false;
        if (!chain(minifat_start_, fat_, b_, sector_, false, uint64_t(-1), minifat_bytes)) return false;
        std::vector<uint32_t> minifat(minifat_bytes.size() / 4);
        for (size_t i = 0; i < minifat.size(); ++i)
            minifat[i] = u32(minifat_bytes, 4 * i);
        return chain(e.start, minifat, mini, 64, true, e.size, out);
    }
    return false;
}

// ---- Text -------------------------------------------------------------------------------------

void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// UTF-16 code units as UTF-8, pairs joined; false for half a pair.
bool utf8_of(const std::u16string& units, std::string& out) {
    out.clear();
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        const uint32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            return false;
        } else {
            append_utf8(out, u);
        }
    }
    return true;
}

// A record's body followed by its CONTINUE records' bodies, read as one: plain bytes run on across
// the bodies; characters of a string that run on start the next body with a byte giving their
// width there (a string may switch from 8-bit to 16-bit characters, or back, at that point). One
// sheet program continues a formula's text result without that byte, its characters of one width
// throughout: `width_bytes` false reads them so.
class Segments {
public:
    explicit Segments(std::vector<std::string_view> parts, bool width_bytes = true)
        : parts_(std::move(parts)), width_bytes_(width_bytes) {}

    bool at_end() {
        settle();
        return part_ >= parts_.size();
    }
    bool bytes(size_t n, std::string* out = nullptr) {
        while (n > 0) {
            settle();
            if (part_ >= parts_.size()) return false;
            const size_t k = std::min(n, parts_[part_].size() - at_);
            if (out) out->append(parts_[part_].substr(at_, k));
            at_ += k;
            n -= k;
        }
        return true;
    }
    bool u8(uint8_t& v) {
        std::string b;
        if (!bytes(1, &b)) return false;
        v = static_cast<uint8_t>(b[0]);
        return true;
    }
    bool u16v(uint16_t& v) {
        std::string b;
        if (!bytes(2, &b)) return false;
        v = u16(b, 0);
        return true;
    }
    bool u32v(uint32_t& v) {
        std::string b;
        if (!bytes(4, &b)) return false;
        v = u32(b, 0);
        return true;
    }
    // `count` characters, 8-bit first when `wide` is false.
    bool chars(size_t count, bool wide, std::u16string& out) {
        out.clear();
        while (out.size() < count) {
            if (part_ >= parts_.size()) return false;
            const std::string_view p = parts_[part_];
            const size_t step = wide ? 2 : 1;
            const size_t fit = std::min(count - out.size(), (p.size() - at_) / step);
            for (size_t i = 0; i < fit; ++i)
                out += wide ? static_cast<char16_t>(u16(p, at_ + 2 * i))
                            : static_cast<char16_t>(static_cast<unsigned char>(p[at_ + i]));
            at_ += fit * step;
            if (out.size() == count) break;
            // The characters run on in the next body, behind their width byte.
            if (at_ != p.size()) return false; // half a 16-bit character left behind
            ++part_;
            at_ = 0;
            if (part_ >= parts_.size() || parts_[part_].empty()) return false;
            if (!width_bytes_) continue;
            const auto flags = static_cast<unsigned char>(parts_[part_][0]);
            if (flags & 0xFE) return false;
            wide = flags & 1;
            at_ = 1;
        }
        return true;
    }

private:
    void settle() {
        while (part_ < parts_.size() && at_ >= parts_[part_].size()) {
            ++part_;
            at_ = 0;
        }
    }
    std::vector<std::string_view> parts_;
    bool width_bytes_;
    size_t part_ = 0, at_ = 0;
};

// A string of the shared-string table or a STRING record: 16-bit count, flags, the optional run
// and extension counts, the characters, then the runs and the extension (skipped).
bool unicode_string(Segments& s, bool rich_allowed, std::string& out) {
    uint16_t count = 0;
    uint8_t flags = 0;
    if (!s.u16v(count) || !s.u8(flags)) return false;
    if (flags & 0xF2) return false;
    if (!rich_allowed && (flags & 0x0C)) return false;
    uint16_t runs = 0;
    uint32_t ext = 0;
    if ((flags & 0x08) && !s.u16v(runs)) return false;
    if ((flags & 0x04) && !s.u32v(ext)) return false;
    std::u16string units;
    if (!s.chars(count, flags & 1, units)) return false;
    if (!s.bytes(size_t(runs) * 4) || !s.bytes(ext)) return false;
    return utf8_of(units, out);
}

const char* error_text(unsigned code) {
    switch (code) {
    case 0x00:
        return "#NULL!";
    case 0x07:
        return "#DIV/0!";
    case 0x0F:
        return "#VALUE!";
    case 0x17:
        return "#REF!";
    case 0x1D:
        return "#NAME?";
    case 0x24:
        return "#NUM!";
    case 0x2A:
        return "#N/A";
    default:
        return nullptr;
    }
}

// ---- Formulas without a stored result, spelled for the refusal ---------------------------------

std::string column_name(unsigned col) {
    std::string name;
    for (unsigned c = col + 1; c > 0; c = (c - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (c - 1) % 26));
    return name;
}

// A reference of a formula token: row and column with their relative flags (absolute ones get
// "$"); `base_row`/`base_col` shift the relative parts of a shared formula's references.
std::string cell_ref(uint16_t row, uint16_t col_flags, bool relative_to_cell, uint32_t base_row,
                     uint32_t base_col) {
    const bool row_rel = col_flags & 0x8000, col_rel = col_flags & 0x4000;
    long r = row, c = col_flags & 0x00FF;
    if (relative_to_cell) {
        if (row_rel) r = static_cast<long>(base_row) + static_cast<int16_t>(row);
        if (col_rel) c = static_cast<long>(base_col) + static_cast<int8_t>(col_flags & 0xFF);
    }
    if (r < 0 || c < 0 || r > 65535 || c > 255) return "#REF!";
    return (col_rel ? "" : "$") + column_name(static_cast<unsigned>(c)) + (row_rel ? "" : "$") +
           std::to_string(r + 1);
}

const char* function_name(unsigned index) {
    switch (index) {
    case 0:
        return "COUNT";
    case 1:
        return "IF";
    case 4:
        return "SUM";
    case 5:
        return "AVERAGE";
    case 6:
        return "MIN";
    case 7:
        return "MAX";
    case 15:
        return "SIN";
    case 16:
        return "COS";
    case 17:
        return "TAN";
    case 19:
        return "PI";
    case 20:
        return "SQRT";
    case 24:
        return "ABS";
    case 25:
        return "INT";
    case 27:
        return "ROUND";
    case 36:
        return "AND";
    case 37:
        return "OR";
    case 38:
        return "NOT";
    case 39:
        return "MOD";
    case 212:
        return "ROUNDUP";
    case 213:
        return "ROUNDDOWN";
    case 285:
        return "FLOOR";
    case 288:
        return "CEILING";
    case 336:
        return "CONCATENATE";
    case 337:
        return "POWER";
    default:
        return nullptr;
    }
}

// Fixed argument counts of the functions above called through ptgFunc.
int fixed_arguments(unsigned index) {
    switch (index) {
    case 19:
        return 0;
    case 15:
    case 16:
    case 17:
    case 20:
    case 24:
    case 25:
    case 38:
        return 1;
    case 27:
    case 39:
    case 212:
    case 213:
    case 285:
    case 288:
    case 337:
        return 2;
    default:
        return -1;
    }
}

// The formula of parsed tokens `rgce`, as a formula bar shows it ("=A4*2"); "" when it holds a
// token not spelled here.
std::string formula_text(std::string_view rgce, uint32_t row, uint32_t col) {
    std::vector<std::string> stack;
    size_t i = 0;
    auto pop = [&](std::string& out) {
        if (stack.empty()) return false;
        out = std::move(stack.back());
        stack.pop_back();
        return true;
    };
    auto need = [&](size_t n) { return i + n <= rgce.size(); };
    while (i < rgce.size()) {
        const auto ptg = static_cast<unsigned char>(rgce[i++]);
        const unsigned base = ptg >= 0x20 ? (ptg & 0x1F) | 0x20 : ptg;
        static const char* const kBinary[] = {"+", "-", "*", "/", "^", "&", "<", "<=", "=", ">=", ">", "<>"};
        if (ptg >= 0x03 && ptg <= 0x0E) {
            std::string a, b;
            if (!pop(b) || !pop(a)) return "";
            stack.push_back(a + kBinary[ptg - 0x03] + b);
        } else if (ptg == 0x12 || ptg == 0x13 || ptg == 0x14) {
            std::string a;
            if (!pop(a)) return "";
            stack.push_back(ptg == 0x14 ? a + "%" : (ptg == 0x12 ? "+" : "-") + a);
        } else if (ptg == 0x15) {
            std::string a;
            if (!pop(a)) return "";
            stack.push_back("(" + a + ")");
        } else if (ptg == 0x16) {
            stack.emplace_back();
        } else if (ptg == 0x17) {
            if (!need(2)) return "";
            const size_t n = static_cast<unsigned char>(rgce[i]);
            const bool wide = rgce[i + 1] & 1;
            i += 2;
            if (!need(n * (wide ? 2 : 1))) return "";
            std::u16string units;
            for (size_t k = 0; k < n; ++k)
                units += wide ? static_cast<char16_t>(u16(rgce, i + 2 * k))
                              : static_cast<char16_t>(static_cast<unsigned char>(rgce[i + k]));
            i += n * (wide ? 2 : 1);
            std::string text;
            if (!utf8_of(units, text)) return "";
            stack.push_back("\"" + text + "\"");
        } else if (ptg == 0x19) {
            if (!need(3)) return "";
            const auto kind = static_cast<unsigned char>(rgce[i]);
            const uint16_t data = u16(rgce, i + 1);
            i += 3;
            if (kind & 0x04) { // a choice's jump table
                if (!need((size_t(data) + 1) * 2)) return "";
                i += (size_t(data) + 1) * 2;
            } else if (kind & 0x10) { // SUM of one argument
                std::string a;
                if (!pop(a)) return "";
                stack.push_back("SUM(" + a + ")");
            }
        } else if (ptg == 0x1C) {
            if (!need(1)) return "";
            const char* e = error_text(static_cast<unsigned char>(rgce[i++]));
            stack.emplace_back(e ? e : "#N/A");
        } else if (ptg == 0x1D) {
            if (!need(1)) return "";
            stack.emplace_back(rgce[i++] ? "TRUE" : "FALSE");
        } else if (ptg == 0x1E) {
            if (!need(2)) return "";
            stack.push_back(std::to_string(u16(rgce, i)));
            i += 2;
        } else if (ptg == 0x1F) {
            if (!need(8)) return "";
            stack.push_back(format_general_number(f64(rgce, i)));
            i += 8;
        } else if (base == 0x24 || base == 0x2C) {
            if (!need(4)) return "";
            stack.push_back(cell_ref(u16(rgce, i), u16(rgce, i + 2), base == 0x2C, row, col));
            i += 4;
        } else if (base == 0x25 || base == 0x2D) {
            if (!need(8)) return "";
            stack.push_back(cell_ref(u16(rgce, i), u16(rgce, i + 4), base == 0x2D, row, col) + ":" +
                            cell_ref(u16(rgce, i + 2), u16(rgce, i + 6), base == 0x2D, row, col));
            i += 8;
        } else if (base == 0x21 || base == 0x22) {
            size_t args = 0;
            unsigned index = 0;
            if (base == 0x21) {
                if (!need(2)) return "";
                index = u16(rgce, i);
                i += 2;
                const int fixed = fixed_arguments(index);
                if (fixed < 0) return "";
                args = static_cast<size_t>(fixed);
            } else {
                if (!need(3)) return "";
                args = static_cast<unsigned char>(rgce[i]) & 0x7F;
                index = u16(rgce, i + 1) & 0x7FFF;
                i += 3;
            }
            const char* name = function_name(index);
            if (!name || stack.size() < args) return "";
            std::string call = std::string(name) + "(";
            for (size_t k = stack.size() - args; k < stack.size(); ++k)
                call += (k + args == stack.size() ? "" : ",") + stack[k];
            stack.resize(stack.size() - args);
            stack.push_back(call + ")");
        } else {
            return "";
        }
    }
    return stack.size() == 1 ? "=" + stack[0] : "";
}

struct Record {
    uint16_t type;
    std::string_view data;
};

// Records of one length only, as every sheet program writes them; a record of such a type with
// another length is records read out of step (a length cut or grown), or damage. 0: any length.
size_t fixed_length(uint16_t type) {
    switch (type) {
    case 0x000A:           // EOF
    case 0x00E2:           // INTERFACEEND
    case 0x01C0:           // a later writer's mark, empty
        return size_t(-2); // empty
    case 0x000C:           // CALCCOUNT
    case 0x000D:           // CALCMODE
    case 0x000E:           // PRECISION
    case 0x000F:           // REFMODE
    case 0x0011:           // ITERATION
    case 0x0012:           // PROTECT
    case 0x0013:           // PASSWORD
    case 0x0019:           // WINDOWPROTECT
    case 0x0022:           // DATEMODE
    case 0x002A:           // PRINTHEADERS
    case 0x002B:           // PRINTGRIDLINES
    case 0x0040:           // BACKUP
    case 0x0042:           // CODEPAGE
    case 0x0055:           // DEFCOLWIDTH
    case 0x005F:           // SAVERECALC
    case 0x0081:           // WSBOOL
    case 0x0082:           // GRIDSET
    case 0x0083:           // HCENTER
    case 0x0084:           // VCENTER
    case 0x008D:           // HIDEOBJ
    case 0x009C:           // FNGROUPCOUNT
    case 0x00C1:           // MMS
    case 0x00DA:           // BOOKBOOL
    case 0x0160:           // USESELFS
    case 0x0161:           // DSF
    case 0x01AF:           // PROT4REV
    case 0x01B7:           // REFRESHALL
    case 0x01BC:           // PROT4REVPASS
        return 2;
    case 0x008C: // COUNTRY
    case 0x0225: // DEFAULTROWHEIGHT
        return 4;
    case 0x0010: // DELTA
    case 0x0026: // LEFTMARGIN
    case 0x0027: // RIGHTMARGIN
    case 0x0028: // TOPMARGIN
    case 0x0029: // BOTTOMMARGIN
    case 0x0080: // GUTS
        return 8;
    case 0x0200: // DIMENSION
        return 14;
    case 0x0208: // ROW
        return 16;
    case 0x003D: // WINDOW1
        return 18;
    case 0x00E0: // XF
        return 20;
    case 0x00A1: // SETUP
        return 34;
    default:
        return 0;
    }
}

bool length_fits(uint16_t type, size_t length) {
    const size_t fixed = fixed_length(type);
    if (fixed == size_t(-2)) return length == 0;
    if (type == 0x007D) return length == 12 || length == 11; // COLINFO, its last byte left out by some
    if (type == 0x023E) return length == 18 || length == 10; // WINDOW2, the short form of charts
    return fixed == 0 || length == fixed;
}

// Records of a sheet's table of cells: its rows, its cells and what follows a formula, and the
// DBCELL record ending each block of rows. Nothing else stands among them.
bool cell_table_record(uint16_t type) {
    switch (type) {
    case 0x0208: // ROW
    case 0x00D7: // DBCELL
    case 0x0203: // NUMBER
    case 0x027E: // RK
    case 0x00BD: // MULRK
    case 0x00FD: // LABELSST
    case 0x0204: // LABEL
    case 0x00D6: // RSTRING
    case 0x0205: // BOOLERR
    case 0x0006: // FORMULA
    case 0x0207: // STRING
    case 0x04BC: // SHRFMLA
    case 0x0221: // ARRAY
    case 0x0236: // TABLE
    case 0x0201: // BLANK
    case 0x00BE: // MULBLANK
        return true;
    default:
        return false;
    }
}

std::string hex_type(uint16_t type) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "0x";
    for (int shift = 12; shift >= 0; shift -= 4)
        text += digits[(type >> shift) & 0xF];
    return text;
}

} // namespace

std::string cell_name(uint32_t row, uint32_t col) {
    std::string letters;
    for (uint32_t c = col + 1; c > 0; c = (c - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
    return letters + std::to_string(row + 1);
}

bool BiffBook::open(std::string_view bytes) {
    names_.clear();
    offsets_.clear();
    sst_.clear();
    stream_.clear();
    older_form_ = false;
    fault_.clear();
    Compound doc;
    if (!doc.open(bytes)) return false;
    if (!doc.stream("Workbook", stream_)) {
        // The binary forms before BIFF8 keep their records in a stream named "Book".
        older_form_ = !doc.has("Workbook") && doc.has("Book");
        return false;
    }
    const std::string_view s = stream_;
    // Every record inside the stream and no longer than a record may be; the substreams nested
    // as BOF and EOF records pair; outside them nothing but padding.
    std::set<uint32_t> substreams; // where each substream of the top level starts
    std::vector<Record> globals;
    int depth = 0;
    bool globals_done = false;
    size_t at = 0;
    while (at < s.size()) {
        if (s.size() - at < 4) {
            if (depth == 0 && s.substr(at).find_first_not_of('\0') == std::string_view::npos) break;
            return false;
        }
        const uint16_t type = u16(s, at), length = u16(s, at + 2);
        if (length > kMaxRecord || s.size() - at - 4 < length) return false;
        const std::string_view data = s.substr(at + 4, length);
        if (type == 0x0809) {
            if (at == 0 && length == 8 && u16(data, 0) == 0x0500) {
                older_form_ = true; // a workbook of an older form in a stream named as BIFF8's
                return false;
            }
            if (length < 16 || u16(data, 0) != 0x0600) return false; // only BIFF8
            if (depth == 0) {
                if (at == 0 ? u16(data, 2) != 0x0005 : u16(data, 2) == 0x0005) return false;
                substreams.insert(static_cast<uint32_t>(at));
            }
            if (++depth > 4) return false;
        } else if (depth == 0) {
            if (type != 0 || length != 0) return false; // records out of step
        } else if (type == 0 || !length_fits(type, length)) {
            return false; // records out of step, or damaged
        } else if (type == 0x000A) {
            if (--depth == 0) globals_done = true;
        }
        if (depth > 0 && !globals_done) globals.push_back({type, data});
        at += 4 + size_t(length);
    }
    if (depth != 0 || !globals_done || substreams.empty() || *substreams.begin() != 0) return false;

    for (size_t i = 0; i < globals.size(); ++i) {
        const Record& r = globals[i];
        if (r.type == 0x0085) {
            if (r.data.size() < 8) return false;
            const uint32_t offset = u32(r.data, 0);
            if (offset == 0 || !substreams.count(offset)) return false;
            const size_t count = static_cast<unsigned char>(r.data[6]);
            const bool wide = r.data[7] & 1;
            if ((r.data[7] & 0xFE) || r.data.size() < 8 + count * (wide ? 2 : 1)) return false;
            std::u16string units;
            for (size_t k = 0; k < count; ++k)
                units += wide ? static_cast<char16_t>(u16(r.data, 8 + 2 * k))
                              : static_cast<char16_t>(static_cast<unsigned char>(r.data[8 + k]));
            std::string name;
            if (!utf8_of(units, name)) return false;
            if (std::find(offsets_.begin(), offsets_.end(), offset) != offsets_.end()) return false;
            names_.push_back(std::move(name));
            offsets_.push_back(offset);
        } else if (r.type == 0x00FC) {
            if (!sst_.empty() || r.data.size() < 8) return false;
            std::vector<std::string_view> parts{r.data.substr(8)};
            size_t total = r.data.size() - 8;
            for (size_t k = i + 1; k < globals.size() && globals[k].type == 0x003C; ++k) {
                parts.push_back(globals[k].data);
                total += globals[k].data.size();
            }
            const uint32_t unique = u32(r.data, 4);
            // The table is read whole: its count of strings and its bytes (the record's and its
            // CONTINUE records') must agree, every byte belonging to a string. Bytes left over, or
            // a count the bytes run out before, are a table damaged (a sector of it zeroed reads
            // as a run of empty strings, and the strings after it out of step).
            const auto table_fault = [&] {
                fault_ = "its table of shared texts is damaged: it counts " + std::to_string(unique) +
                         " texts, and its bytes hold another number of them";
                return false;
            };
            // Each string takes three bytes at the least: a count past that is no table.
            if (unique > total / 3) return table_fault();
            Segments seg(std::move(parts));
            sst_.reserve(unique);
            for (uint32_t k = 0; k < unique; ++k) {
                std::string text;
                if (!unicode_string(seg, true, text)) return table_fault();
                // No sheet program stores a NUL character in a cell: zeroed bytes of the table.
                if (text.find('\0') != std::string::npos) {
                    fault_ = "its table of shared texts is damaged: text " + std::to_string(k + 1) + " of " +
                             std::to_string(unique) + " holds NUL characters";
                    return false;
                }
                sst_.push_back(std::move(text));
            }
            if (!seg.at_end()) return table_fault();
        }
    }
    return true;
}

bool BiffBook::sheet_cells(size_t index, std::vector<BiffCell>& cells, size_t text_budget) const {
    cells.clear();
    over_budget_ = false;
    fault_.clear();
    if (index >= offsets_.size()) return false;
    const std::string_view s = stream_;
    std::vector<Record> recs;
    std::vector<size_t> starts; // where each record starts in the stream
    int depth = 0;
    for (size_t at = offsets_[index]; at + 4 <= s.size();) {
        const uint16_t type = u16(s, at), length = u16(s, at + 2);
        recs.push_back({type, s.substr(at + 4, length)}); // inside the stream: checked on opening
        starts.push_back(at);
        at += 4 + size_t(length);
        if (type == 0x0809) ++depth;
        if (type == 0x000A && --depth == 0) break;
    }
    // A chart sheet, or another sheet without cells of its own.
    if (recs.empty() || u16(recs[0].data, 2) != 0x0010) return true;
    // The sheet's index, where its writer keeps one, names where each block of rows ends (a DBCELL
    // record) and each of those where the block's first row is: records read out of step do not
    // start there.
    auto record_at = [&](size_t at) -> long {
        const auto it = std::lower_bound(starts.begin(), starts.end(), at);
        return it != starts.end() && *it == at ? static_cast<long>(it - starts.begin()) : -1;
    };
    for (size_t i = 0; i < recs.size(); ++i) {
        const std::string_view d = recs[i].data;
        if (recs[i].type == 0x020B) { // INDEX
            if (d.size() < 16 || d.size() % 4) return false;
            for (size_t k = 16; k < d.size(); k += 4) {
                const long at = record_at(u32(d, k));
                if (at < 0 || recs[static_cast<size_t>(at)].type != 0x00D7) return false;
            }
        } else if (recs[i].type == 0x00D7) { // DBCELL
            if (d.size() < 4 || d.size() % 2) return false;
            const uint32_t back = u32(d, 0);
            if (back != 0) {
                const long at = back <= starts[i] ? record_at(starts[i] - back) : -1;
                if (at < 0 || recs[static_cast<size_t>(at)].type != 0x0208) return false;
            }
        }
    }
    const std::string sheet_named = "the sheet \"" + names_[index] + "\"";
    // The table of cells is one run of records: a record of another type among them is a cell
    // record whose type was damaged (its cell would be lost), or records out of step.
    {
        size_t first = recs.size(), last = 0, dimensions = recs.size();
        int level = 0;
        for (size_t i = 0; i < recs.size(); ++i) {
            if (recs[i].type == 0x0809) ++level;
            if (level == 1 && recs[i].type == 0x0200 && dimensions == recs.size()) dimensions = i;
            if (level == 1 && cell_table_record(recs[i].type)) {
                first = std::min(first, i);
                last = i;
            }
            if (recs[i].type == 0x000A) --level;
        }
        // The table begins right after the sheet's dimensions and is followed by its drawings, notes
        // or window: a writer that gives its rows no ROW or DBCELL records leaves its first and last
        // cells outside the run of cell records, so a record that stands there is one too.
        if (first < recs.size()) {
            if (dimensions < first) first = dimensions + 1;
            auto follows_table = [](uint16_t type) {
                switch (type) {
                case 0x00EC: // MSODRAWING
                case 0x005D: // OBJ
                case 0x01B6: // TXO
                case 0x001C: // NOTE
                case 0x023E: // WINDOW2
                case 0x0809: // BOF of an embedded substream
                case 0x000A: // EOF
                    return true;
                default:
                    return false;
                }
            };
            size_t next = last + 1;
            while (next < recs.size() && !follows_table(recs[next].type))
                ++next;
            if (next < recs.size()) last = next - 1;
        }
        level = 0;
        for (size_t i = first; i < recs.size() && i <= last; ++i) {
            const uint16_t type = recs[i].type;
            if (type == 0x0809) ++level;
            if (level == 0 && !cell_table_record(type) && type != 0x003C) {
                uint32_t after_row = 0;
                for (size_t k = i; k-- > first;)
                    if (recs[k].data.size() >= 2 && recs[k].type != 0x00D7 && recs[k].type != 0x003C) {
                        after_row = u16(recs[k].data, 0) + 1u;
                        break;
                    }
                fault_ = sheet_named + " is damaged: a record of unknown type " + hex_type(type) +
                         " stands among its cells (" +
                         (after_row == 0 ? std::string("before the first of them")
                                         : "after row " + std::to_string(after_row)) +
                         "), where a cell of the sheet is lost";
                return false;
            }
            if (type == 0x000A) --level;
        }
    }
    // Each row's own record gives the columns its cells span: the first and the one past the
    // last (one sheet program gives every row the span of the whole sheet).
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> row_spans;  // by ROW records
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> cell_spans; // by the cell records read
    auto spans = [&](uint32_t row, uint32_t from, uint32_t to) {
        auto [it, fresh] = cell_spans.emplace(row, std::make_pair(from, to));
        if (!fresh) it->second = {std::min(it->second.first, from), std::max(it->second.second, to)};
    };
    std::set<std::pair<uint32_t, uint32_t>> seen;
    // No sheet program stores a NUL character in a cell: zeroed bytes of a damaged file.
    auto nul_free = [&](uint32_t row, uint32_t col, const std::string& text) {
        if (text.find('\0') == std::string::npos) return true;
        fault_ = sheet_named + " is damaged: cell " + cell_name(row, col) + " holds NUL characters";
        return false;
    };
    size_t text_bytes = 0;
    auto within_budget = [&](const std::string& text) {
        text_bytes += text.empty() ? 0 : 13 + text.size();
        over_budget_ = text_bytes > text_budget;
        return !over_budget_;
    };
    auto add = [&](uint32_t row, uint32_t col, BiffCell::Kind kind, double number, std::string text) {
        if (col > 255 || !seen.insert({row, col}).second || !nul_free(row, col, text) || !within_budget(text))
            return false;
        cells.push_back({row, col, kind, number, std::move(text)});
        return true;
    };
    auto number_cell = [&](uint32_t row, uint32_t col, double v) {
        // A sheet program stores no infinity and no "not a number".
        return std::isfinite(v) && add(row, col, BiffCell::Kind::number, v, format_general_number(v));
    };
    auto rk = [](uint32_t v) {
        double d = 0;
        if (v & 2) {
            d = static_cast<double>(static_cast<int32_t>(v) >> 2);
        } else {
            const uint64_t bits = uint64_t(v & 0xFFFFFFFC) << 32;
            std::memcpy(&d, &bits, sizeof d);
        }
        return (v & 1) ? d / 100 : d;
    };
    depth = 0;
    std::array<uint32_t, 4> dimension{}; // first row, row past the last, first column, column past
    bool has_dimension = false;
    bool string_due = false; // a formula's text result is to follow in a STRING record
    size_t formula_at = 0;   // that formula's cell in `cells`
    for (size_t i = 0; i < recs.size(); ++i) {
        const uint16_t type = recs[i].type;
        const std::string_view d = recs[i].data;
        const size_t n = d.size();
        if (string_due && type != 0x0207 && type != 0x04BC && type != 0x0221 && type != 0x0236) {
            // A formula whose text result is not stored: shown as its formula, which the caller
            // refuses by its cell.
            BiffCell& c = cells[formula_at];
            if (c.text.empty()) c.text = "=";
            string_due = false;
        }
        if (type == 0x0809) ++depth;
        if (type == 0x000A) --depth;
        if (depth != 1 || type == 0x0809) continue; // an embedded chart's records are no cells
        const uint32_t row = n >= 4 ? u16(d, 0) : 0, col = n >= 4 ? u16(d, 2) : 0;
        if (cell_table_record(type) && type != 0x0208 && type != 0x00D7 && type != 0x0207 && type != 0x04BC &&
            type != 0x0221 && type != 0x0236 && n >= 6) {
            const uint32_t past = type == 0x00BD || type == 0x00BE ? u16(d, n - 2) + 1u : col + 1;
            spans(row, col, past);
        }
        switch (type) {
        case 0x0208: // ROW
            if (n != 16 || u16(d, 2) > u16(d, 4) || u16(d, 4) > 256 ||
                !row_spans.emplace(row, std::make_pair(u16(d, 2), u16(d, 4))).second)
                return false;
            break;
        case 0x0203: // NUMBER
            if (n != 14 || !number_cell(row, col, f64(d, 6))) return false;
            break;
        case 0x027E: // RK
            if (n != 10 || !number_cell(row, col, rk(u32(d, 6)))) return false;
            break;
        case 0x00BD: { // MULRK
            if (n < 12 || (n - 6) % 6 != 0) return false;
            const size_t count = (n - 6) / 6;
            if (u16(d, n - 2) != col + count - 1) return false;
            for (size_t k = 0; k < count; ++k)
                if (!number_cell(row, static_cast<uint32_t>(col + k), rk(u32(d, 4 + 6 * k + 2))))
                    return false;
            break;
        }
        case 0x00FD: // LABELSST
            if (n != 10 || u32(d, 6) >= sst_.size()) return false;
            if (!add(row, col, BiffCell::Kind::text, 0, sst_[u32(d, 6)])) return false;
            break;
        case 0x0204:   // LABEL
        case 0x00D6: { // RSTRING: the text, then its formatting runs
            if (n < 9) return false;
            const size_t count = u16(d, 6);
            const bool wide = d[8] & 1;
            if (d[8] & 0xFE) return false;
            const size_t end = 9 + count * (wide ? 2 : 1);
            if (type == 0x0204 ? n != end : (n < end + 2 || n != end + 2 + 4 * size_t(u16(d, end))))
                return false;
            std::u16string units;
            for (size_t k = 0; k < count; ++k)
                units += wide ? static_cast<char16_t>(u16(d, 9 + 2 * k))
                              : static_cast<char16_t>(static_cast<unsigned char>(d[9 + k]));
            std::string text;
            if (!utf8_of(units, text) ||
                !add(row, col, type == 0x0204 ? BiffCell::Kind::text : BiffCell::Kind::rich, 0,
                     std::move(text)))
                return false;
            break;
        }
        case 0x0205: { // BOOLERR
            if (n != 8) return false;
            const auto value = static_cast<unsigned char>(d[6]), error = static_cast<unsigned char>(d[7]);
            const char* text = error == 1                 ? error_text(value)
                               : error == 0 && value <= 1 ? (value ? "TRUE" : "FALSE")
                                                          : nullptr;
            if (!text || !add(row, col, BiffCell::Kind::boolerr, 0, text)) return false;
            break;
        }
        case 0x0006: { // FORMULA: the stored result, then the parsed formula
            if (n < 22 || 22 + size_t(u16(d, 20)) > n) return false;
            const std::string_view result = d.substr(6, 8);
            if (u16(result, 6) != 0xFFFF) {
                if (!std::isfinite(f64(result, 0)) ||
                    !add(row, col, BiffCell::Kind::formula, 0, format_general_number(f64(result, 0))))
                    return false;
                break;
            }
            const auto kind = static_cast<unsigned char>(result[0]);
            const auto value = static_cast<unsigned char>(result[2]);
            if (kind == 3) { // the empty text: no cell
                if (!seen.insert({row, col}).second || col > 255) return false;
            } else if (kind == 1 && value <= 1) {
                if (!add(row, col, BiffCell::Kind::formula, 0, value ? "TRUE" : "FALSE")) return false;
            } else if (kind == 2 && error_text(value)) {
                if (!add(row, col, BiffCell::Kind::formula, 0, error_text(value))) return false;
            } else if (kind == 0) {
                // Its formula kept, for the refusal of a result that does not follow.
                if (!add(row, col, BiffCell::Kind::formula, 0,
                         formula_text(d.substr(22, u16(d, 20)), row, col)))
                    return false;
                string_due = true;
                formula_at = cells.size() - 1;
            } else {
                return false;
            }
            break;
        }
        case 0x0207: { // STRING: a formula's text result, its characters possibly continued
            if (!string_due) return false;
            std::vector<std::string_view> parts{d};
            size_t k = i + 1;
            for (; k < recs.size() && recs[k].type == 0x003C; ++k)
                parts.push_back(recs[k].data);
            // Continued characters as the programs write them: behind their width byte, or (one
            // program) without it; the reading that takes every byte stands.
            std::string text;
            Segments seg(parts);
            if (!unicode_string(seg, false, text) || !seg.at_end()) {
                Segments plain(parts, false);
                if (parts.size() < 2 || !unicode_string(plain, false, text) || !plain.at_end()) return false;
            }
            i = k - 1;
            if (!nul_free(cells[formula_at].row, cells[formula_at].col, text) || !within_budget(text))
                return false;
            cells[formula_at].text = std::move(text);
            if (cells[formula_at].text.empty()) cells.erase(cells.begin() + static_cast<long>(formula_at));
            string_due = false;
            break;
        }
        case 0x0201: // BLANK
            if (n != 6 || col > 255) return false;
            break;
        case 0x00BE: // MULBLANK
            if (n < 8 || n % 2 || u16(d, n - 2) != col + (n - 6) / 2 - 1 || u16(d, n - 2) > 255) return false;
            break;
        case 0x0200: // DIMENSION
            if (n != 14) return false;
            dimension = {u32(d, 0), u32(d, 4), u16(d, 8), u16(d, 10)};
            has_dimension = true;
            // No sheet of this form is larger than 65,536 rows of 256 columns.
            if (dimension[0] > dimension[1] || dimension[1] > 65536 || dimension[2] > dimension[3] ||
                dimension[3] > 256)
                return false;
            break;
        case 0x0001: // the cell records of the older forms have no place in this one
        case 0x0002:
        case 0x0003:
        case 0x0004:
        case 0x0005:
        case 0x0007:
        case 0x0206:
        case 0x0406:
            return false;
        default:
            break;
        }
    }
    // Every row with cells has its own record where the sheet has any, and the cells lie in its
    // span; the span starts and ends at the row's first and last cell, or spans the sheet's
    // columns as one program writes it. A row whose record gives a span of its own but holds no
    // cell has lost its cells.
    if (!row_spans.empty()) {
        for (const auto& [row, span] : cell_spans) {
            const auto own = row_spans.find(row);
            if (own == row_spans.end()) {
                fault_ = sheet_named + " is damaged: row " + std::to_string(row + 1) +
                         " holds cells but has no record of its own";
                return false;
            }
            const auto [from, past] = own->second;
            const bool sheet_wide = has_dimension && from == dimension[2] && past == dimension[3];
            if (span.first < from || span.second > past ||
                (!sheet_wide && (span.first != from || span.second != past))) {
                fault_ = sheet_named + " is damaged: the record of row " + std::to_string(row + 1) +
                         " gives its cells as " + cell_name(row, from) + " to " +
                         cell_name(row, past > 0 ? past - 1 : 0) + ", but they are read as " +
                         cell_name(row, span.first) + " to " + cell_name(row, span.second - 1);
                return false;
            }
        }
        for (const auto& [row, span] : row_spans) {
            const bool sheet_wide =
                has_dimension && span.first == dimension[2] && span.second == dimension[3];
            if (span.second > span.first && !sheet_wide && !cell_spans.count(row)) {
                fault_ = sheet_named + " is damaged: the record of row " + std::to_string(row + 1) +
                         " gives it cells in " + cell_name(row, span.first) + " to " +
                         cell_name(row, span.second - 1) + ", but none is read";
                return false;
            }
        }
    }
    // The sheet's dimensions, as its writer gave them, hold every cell (a last row or column
    // given as the last one used rather than the one past it is taken too).
    if (has_dimension)
        for (const BiffCell& c : cells)
            if (c.row < dimension[0] || c.row > dimension[1] || c.col < dimension[2] || c.col > dimension[3])
                return false;
    std::sort(cells.begin(), cells.end(), [](const BiffCell& a, const BiffCell& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    return true;
}

} // namespace ortzshare
