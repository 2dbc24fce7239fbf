// Zip parts from memory, through minizip's file-function table.
#include "workbook/zip_archive.h"
#include "workbook/workbook.h"

#include <cstring>
#include <minizip/unzip.h>

namespace ortzshare {

namespace {

// The in-memory file that minizip reads through: `bytes` is the whole archive, borrowed and never
// copied here, and `pos` is the read cursor. One Stream is passed as the table's opaque value and
// returned as the stream handle, so every callback gets the same object back.
struct Stream {
    std::string_view bytes;
    size_t pos = 0;
};

// Write modes are refused, so only reading can open the archive. Otherwise the cursor is rewound
// and the same Stream is handed back; the file name is ignored.
voidpf ZCALLBACK mem_open(voidpf opaque, const char*, int mode) {
    if (mode & ZLIB_FILEFUNC_MODE_WRITE) return nullptr;
    auto* s = static_cast<Stream*>(opaque);
    s->pos = 0;
    return s;
}

// Copies no more than what lies after `pos`. Example: 100 bytes with pos 90 and size 64 gives left
// 10, so 10 bytes are copied and pos becomes 100. The next read returns 0.
uLong ZCALLBACK mem_read(voidpf, voidpf stream, void* buf, uLong size) {
    auto* s = static_cast<Stream*>(stream);
    size_t left = s->bytes.size() - s->pos;
    size_t n = size < left ? size : left;
    if (n) std::memcpy(buf, s->bytes.data() + s->pos, n);
    s->pos += n;
    return static_cast<uLong>(n);
}

// Nothing is ever written; zero bytes are reported.
uLong ZCALLBACK mem_write(voidpf, voidpf, const void*, uLong) {
    return 0;
}

long ZCALLBACK mem_tell(voidpf, voidpf stream) {
    return static_cast<long>(static_cast<Stream*>(stream)->pos);
}

// The new position is base plus offset, accepted only up to the end. Example: with 100 bytes,
// SEEK_END with offset 0 gives pos 100, while SEEK_CUR from 90 by 20 gives 110, which is refused
// with pos left unchanged.
long ZCALLBACK mem_seek(voidpf, voidpf stream, uLong offset, int origin) {
    auto* s = static_cast<Stream*>(stream);
    size_t base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        base = 0;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = s->pos;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = s->bytes.size();
        break;
    default:
        return -1;
    }
    // Offsets are unsigned here: a seek before the start or past the end is refused.
    if (offset > s->bytes.size() || base + offset > s->bytes.size()) return -1;
    s->pos = base + offset;
    return 0;
}

// Closing leaves the Stream alive; the destructor frees it.
int ZCALLBACK mem_close(voidpf, voidpf) {
    return 0;
}
int ZCALLBACK mem_error(voidpf, voidpf) {
    return 0;
}

} // namespace

// If unzOpen2 fails, the Stream is freed and handle_ stays null, so ok() is false and every method
// returns false or -1. On success handle_ owns a heap pair of the unzip handle and its Stream.
ZipArchive::ZipArchive(std::string_view bytes) {
    auto* stream = new Stream{bytes, 0};
    zlib_filefunc_def fns{};
    fns.zopen_file = mem_open;
    fns.zread_file = mem_read;
    fns.zwrite_file = mem_write;
    fns.ztell_file = mem_tell;
    fns.zseek_file = mem_seek;
    fns.zclose_file = mem_close;
    fns.zerror_file = mem_error;
    fns.opaque = stream;
    unzFile zf = unzOpen2("memory", &fns);
    if (!zf) {
        delete stream;
        return;
    }
    handle_ = new std::pair<unzFile, Stream*>(zf, stream);
}

// The unzip handle is closed before the Stream its callbacks read is freed.
ZipArchive::~ZipArchive() {
    if (!handle_) return;
    auto* h = static_cast<std::pair<unzFile, Stream*>*>(handle_);
    unzClose(h->first);
    delete h->second;
    delete h;
}

// Flag 2 asks minizip for a name match that ignores case.
bool ZipArchive::has(const std::string& name) const {
    if (!handle_) return false;
    auto* h = static_cast<std::pair<unzFile, Stream*>*>(handle_);
    return unzLocateFile(h->first, name.c_str(), 2) == UNZ_OK;
}

// `limit` is checked against the size the part declares before any unpacking, and again on each
// chunk. A part that unpacks to more than it declares still stops at `limit`. `out` is left empty
// on every failure.
bool ZipArchive::read(const std::string& name, std::string& out, size_t limit) const {
    out.clear();
    if (!handle_) return false;
    auto* h = static_cast<std::pair<unzFile, Stream*>*>(handle_);
    unzFile zf = h->first;
    if (unzLocateFile(zf, name.c_str(), 2) != UNZ_OK) return false;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    if (info.uncompressed_size > limit) return false;
    if (unzOpenCurrentFile(zf) != UNZ_OK) return false;
    out.reserve(static_cast<size_t>(info.uncompressed_size));
    // The part is unpacked in 64 KiB chunks.
    char buf[65536];
    bool good = true;
    for (;;) {
        int n = unzReadCurrentFile(zf, buf, sizeof buf);
        if (n < 0) {
            good = false;
            break;
        }
        if (n == 0) break;
        // Example: with limit 100000, out at 98304 and n 4096, the total would be 102400, so the
        // read fails.
        if (out.size() + static_cast<size_t>(n) > limit) {
            good = false;
            break;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    // A bad checksum shows up when the part is closed.
    if (unzCloseCurrentFile(zf) != UNZ_OK) good = false;
    if (!good) out.clear();
    return good;
}

// `unpacked_size` may be null; the size it gets is the one declared in the part's header. The open
// part lives in the single unzip handle that the other methods also move.
bool ZipArchive::open_part(const std::string& name, size_t* unpacked_size) {
    if (!handle_) return false;
    unzFile zf = static_cast<std::pair<unzFile, Stream*>*>(handle_)->first;
    if (unzLocateFile(zf, name.c_str(), 2) != UNZ_OK) return false;
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    if (unpacked_size) *unpacked_size = static_cast<size_t>(info.uncompressed_size);
    return unzOpenCurrentFile(zf) == UNZ_OK;
}

long ZipArchive::read_part(char* buffer, size_t size) {
    if (!handle_) return -1;
    unzFile zf = static_cast<std::pair<unzFile, Stream*>*>(handle_)->first;
    // The request is capped at 1 GiB per call because minizip takes an unsigned length and returns
    // an int count: a 3 GiB buffer reads 1 GiB.
    unsigned n = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
    return unzReadCurrentFile(zf, buffer, n);
}

bool ZipArchive::close_part() {
    if (!handle_) return false;
    unzFile zf = static_cast<std::pair<unzFile, Stream*>*>(handle_)->first;
    return unzCloseCurrentFile(zf) == UNZ_OK;
}

bool ZipArchive::each_raw_part(const std::function<bool(const RawPart&)>& take) const {
    if (!handle_) return false;
    unzFile zf = static_cast<std::pair<unzFile, Stream*>*>(handle_)->first;
    // The last argument 1 in unzOpenCurrentFile2 gives the stored bytes without inflating them,
    // and fills in `method` and `level`.
    for (int rc = unzGoToFirstFile(zf); rc == UNZ_OK; rc = unzGoToNextFile(zf)) {
        char name[1024];
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zf, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            return false;
        if (info.compressed_size > kMaxPartSize || info.uncompressed_size > kMaxPartSize) return false;
        RawPart part;
        part.name = name;
        if (unzOpenCurrentFile2(zf, &part.method, &part.level, 1) != UNZ_OK) return false;
        part.packed.resize(static_cast<size_t>(info.compressed_size));
        const int got = part.packed.empty() ? 0
                                            : unzReadCurrentFile(zf, part.packed.data(),
                                                                 static_cast<unsigned>(part.packed.size()));
        // The close result is not checked; a part is judged whole by whether the byte count read
        // matches the packed size.
        unzCloseCurrentFile(zf);
        if (got != static_cast<int>(part.packed.size())) return false;
        part.crc = static_cast<uint32_t>(info.crc);
        part.unpacked_size = info.uncompressed_size;
        part.dos_date = static_cast<uint32_t>(info.dosDate);
        if (!take(part)) return false;
    }
    return true;
}

} // namespace ortzshare
