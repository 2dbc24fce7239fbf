// The cells of a legacy binary workbook that the reader library does not give as stored: formulas
// (their last computed result), booleans and error values. Read from the workbook stream of the
// compound document directly; everything is bounds-checked, a damaged file gives no cells.
#include "workbook/biff_cells.h"
#include "workbook/workbook.h"

#include <cstring>
#include <fstream>

namespace ortzshare {

namespace {

uint16_t u16(std::string_view b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1])
                                                                         << 8);
}

uint32_t u32(std::string_view b, size_t at) {
    return static_cast<uint32_t>(u16(b, at)) | static_cast<uint32_t>(u16(b, at + 2)) << 16;
}

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;

// One stream of a compound document: its sectors followed through the allocation table.
class Compound {
public:
    explicit Compound(std::string_view bytes) : b_(bytes) {
        if (b_.size() < 512 || !looks_like_compound(b_)) return;
        const unsigned shift = u16(b_, 0x1E), mini_shift = u16(b_, 0x20);
        if ((shift != 9 && shift != 12) || mini_shift != 6) return;
        sector_ = size_t(1) << shift;
        cutoff_ = u32(b_, 0x38);
        // The allocation table's sectors: 109 in the header, the rest in a chain of their own.
        std::vector<uint32_t> fat_sectors;
        const uint32_t fat_count = u32(b_, 0x2C);
        for (size_t i = 0; i < 109 && fat_sectors.size() < fat_count; ++i)
            fat_sectors.push_back(u32(b_, 0x4C + 4 * i));
        uint32_t difat = u32(b_, 0x44);
        for (size_t guard = 0; difat < kEndOfChain && fat_sectors.size() < fat_count && guard < 65536;
             ++guard) {
            if (!sector_at(difat)) return;
            const size_t at = offset(difat);
            for (size_t i = 0; i + 1 < sector_ / 4 && fat_sectors.size() < fat_count; ++i)
                fat_sectors.push_back(u32(b_, at + 4 * i));
            difat = u32(b_, at + sector_ - 4);
        }
        for (uint32_t s : fat_sectors) {
            if (!sector_at(s)) return;
            for (size_t i = 0; i < sector_ / 4; ++i)
                fat_.push_back(u32(b_, offset(s) + 4 * i));
        }
        std::string dir;
        if (!chain(u32(b_, 0x30), dir, fat_, sector_, b_, size_t(-1))) return;
        for (size_t at = 0; at + 128 <= dir.size(); at += 128) {
            const uint16_t name_bytes = u16(dir, at + 64);
            std::string name;
            for (size_t i = 0; i + 2 <= name_bytes && i < 62 && dir[at + i] != '\0'; i += 2)
                name += static_cast<char>(dir[at + i]);
            Entry e{name, static_cast<unsigned char>(dir[at + 66]), u32(dir, at + 116), u32(dir, at + 120)};
            entries_.push_back(e);
        }
        if (entries_.empty() || entries_[0].type != 5) return;
        ok_ = true;
    }

    // The stream named `name`, whole; false when it is missing or damaged.
    bool stream(const std::string& name, std::string& out) {
        if (!ok_) return false;
        for (const Entry& e : entries_) {
            if (e.type != 2 || e.name != name) continue;
            if (e.size >= cutoff_) return chain(e.start, out, fat_, sector_, b_, e.size);
            // A small stream lives in the mini stream, in sectors of 64 bytes.
            std::string mini, minifat_bytes;
            if (!chain(entries_[0].start, mini, fat_, sector_, b_, entries_[0].size)) return false;
            if (!chain(u32(b_, 0x3C), minifat_bytes, fat_, sector_, b_, size_t(-1))) return false;
            std::vector<uint32_t> minifat;
            for (size_t i = 0; i + 4 <= minifat_bytes.size(); i += 4)
                minifat.push_back(u32(minifat_bytes, i));
            return chain(e.start, out, minifat, 64, mini, e.size, true);
        }
        return false;
    }

private:
    struct Entry {
        std::string name;
        unsigned type;
        uint32_t start;
        uint32_t size;
    };
    size_t offset(uint32_t s) const { return (size_t(s) + 1) * sector_; }
    bool sector_at(uint32_t s) const { return s < kEndOfChain && offset(s) + sector_ <= b_.size(); }

    // Follows a chain of sectors of `size` bytes in `data` (the mini stream's from its start).
    static bool chain(uint32_t first, std::string& out, const std::vector<uint32_t>& table, size_t size,
                      std::string_view data, size_t length, bool mini = false) {
        out.clear();
        uint32_t s = first;
        for (size_t guard = 0; s < kEndOfChain && out.size() < length; ++guard) {
            if (guard > table.size()) return false; // a loop
            const size_t at = mini ? size_t(s) * size : (size_t(s) + 1) * size;
            if (at + size > data.size() || s >= table.size()) return false;
            out.append(data.substr(at, size));
            s = table[s];
        }
        if (length != size_t(-1)) {
            if (out.size() < length) return false;
            out.resize(length);
        }
        return true;
    }

    std::string_view b_;
    size_t sector_ = 512;
    uint32_t cutoff_ = 4096;
    std::vector<uint32_t> fat_;
    std::vector<Entry> entries_;
    bool ok_ = false;
};

void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Characters of a BIFF8 string body: `count` characters, 8-bit (high byte 0) or 16-bit.
bool biff_chars(std::string_view data, size_t& at, size_t count, bool wide, std::string& out) {
    const size_t bytes = count * (wide ? 2 : 1);
    if (at + bytes > data.size()) return false;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t cp = wide ? u16(data, at + 2 * i) : static_cast<unsigned char>(data[at + i]);
        if (cp >= 0xD800 && cp <= 0xDFFF) continue; // halves of pairs are not joined here
        append_utf8(out, cp);
    }
    at += bytes;
    return true;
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
        return "#N/A";
    }
}

struct Record {
    uint16_t type;
    std::string_view data;
};

// The records of the stream from `at` up to the end of the substream (EOF) or of the stream.
std::vector<Record> records(std::string_view s, size_t at) {
    std::vector<Record> out;
    while (at + 4 <= s.size()) {
        const uint16_t type = u16(s, at), length = u16(s, at + 2);
        if (at + 4 + length > s.size()) break;
        out.push_back({type, s.substr(at + 4, length)});
        at += 4 + size_t(length);
        if (type == 0x000A) break;
    }
    return out;
}

} // namespace

bool biff_stored_cells(const std::string& file, const std::string& sheet, std::vector<BiffCell>& cells) {
    cells.clear();
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > kMaxPartSize) return false;
    Compound doc(bytes);
    std::string stream;
    if (!doc.stream("Workbook", stream)) return false;
    // The sheet's substream, found by its name in the globals' sheet list.
    size_t sheet_at = 0;
    bool found = false;
    for (const Record& r : records(stream, 0)) {
        if (r.type != 0x0085 || r.data.size() < 8) continue;
        size_t at = 8;
        const size_t count = static_cast<unsigned char>(r.data[6]);
        const bool wide = (r.data[7] & 1) != 0;
        std::string name;
        if (!biff_chars(r.data, at, count, wide, name)) continue;
        if (name == sheet) {
            sheet_at = u32(r.data, 0);
            found = true;
            break;
        }
    }
    if (!found || sheet_at >= stream.size()) return false;
    const std::vector<Record> recs = records(stream, sheet_at);
    for (size_t i = 0; i < recs.size(); ++i) {
        const Record& r = recs[i];
        if (r.type == 0x0205 && r.data.size() >= 8) {
            const unsigned value = static_cast<unsigned char>(r.data[6]);
            const bool error = r.data[7] != 0;
            cells.push_back({u16(r.data, 0), u16(r.data, 2),
                             error   ? error_text(value)
                             : value ? "TRUE"
                                     : "FALSE"});
        } else if (r.type == 0x0006 && r.data.size() >= 20) {
            BiffCell cell{u16(r.data, 0), u16(r.data, 2), ""};
            const std::string_view result = r.data.substr(6, 8);
            if (u16(result, 6) != 0xFFFF) {
                double v = 0;
                std::memcpy(&v, result.data(), sizeof v);
                cell.text = format_general_number(v);
            } else if (result[0] == 1) {
                cell.text = result[2] ? "TRUE" : "FALSE";
            } else if (result[0] == 2) {
                cell.text = error_text(static_cast<unsigned char>(result[2]));
            } else if (result[0] == 0) {
                // The text result follows in a STRING record (after a shared or array formula's
                // own record, when there is one), its characters possibly continued.
                size_t k = i + 1;
                while (k < recs.size() && (recs[k].type == 0x04BC || recs[k].type == 0x0221))
                    ++k;
                if (k < recs.size() && recs[k].type == 0x0207 && recs[k].data.size() >= 3) {
                    const std::string_view d = recs[k].data;
                    size_t left = u16(d, 0);
                    size_t at = 3;
                    bool wide = (d[2] & 1) != 0;
                    size_t fits = std::min(left, (d.size() - at) / (wide ? 2 : 1));
                    biff_chars(d, at, fits, wide, cell.text);
                    left -= fits;
                    for (size_t c = k + 1;
                         left > 0 && c < recs.size() && recs[c].type == 0x003C && !recs[c].data.empty();
                         ++c) {
                        const std::string_view more = recs[c].data;
                        at = 1;
                        wide = (more[0] & 1) != 0;
                        fits = std::min(left, (more.size() - at) / (wide ? 2 : 1));
                        biff_chars(more, at, fits, wide, cell.text);
                        left -= fits;
                    }
                }
            }
            cells.push_back(std::move(cell));
        }
    }
    return true;
}

} // namespace ortzshare
