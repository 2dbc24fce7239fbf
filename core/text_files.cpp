// Guarded reading and whole-or-nothing writing of the library's text files.
#include "core/text_files.h"

#include "qx/files.h"
#include "qx/path.h"
#include "qx/whole_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace ortz {
namespace {

// An empty spec gives an empty path, which every caller here takes as naming no file; any other
// spec goes through the host's path type to its native spelling.
fs::path native_of(const std::string& spec) {
    if (spec.empty()) return {};
    return qx::Path::From(spec).ToNative();
}

// The message is written only when the caller passed somewhere to put it; with a null reason a
// refusal is silent and only the returned status says why.
void tell(std::string* reason, TextFileStatus status, const std::string& spec) {
    if (reason != nullptr) *reason = text_file_message(status, spec);
}

} // namespace

// Walks the text one encoded character at a time and refuses at the first bad byte. Lead bytes
// 0xC2 to 0xDF start two bytes, 0xE0 to 0xEF three and 0xF0 to 0xF4 four. Any other byte of 0x80
// or more refuses the text: a stray continuation byte, 0xC0, 0xC1 or 0xF5 and above.
bool valid_utf8(std::string_view text) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A byte below 0x80 is a whole character by itself.
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        unsigned min = 0;
        unsigned code = 0;
        // The lead byte gives the sequence length, its own payload bits and the smallest code
        // point that needs this many bytes.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            code = c & 0x1F;
            min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
            code = c & 0x0F;
            min = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            code = c & 0x07;
            min = 0x10000;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text refuses it before any byte past the end is
        // read.
        if (i + length > n) return false;
        // Each following byte must look like 10xxxxxx and adds six bits. For E2 82 AC the code is
        // 0x2, then 0x82, then 0x20AC, which is at least 0x800 and so is accepted.
        for (size_t k = 1; k < length; ++k) {
            const auto t = static_cast<unsigned char>(text[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            code = (code << 6) | (t & 0x3F);
        }
        // Too small a code is an overlong form (E0 80 80 gives 0, below 0x800). ED A0 80 gives the
        // surrogate 0xD800, and F4 90 80 80 gives 0x110000, above the last code point.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

// ok gives an empty text; every other status names the file as the spec was given.
std::string text_file_message(TextFileStatus status, const std::string& spec) {
    switch (status) {
    case TextFileStatus::ok:
        return {};
    case TextFileStatus::missing:
        return "The file " + spec + " does not exist.";
    case TextFileStatus::not_regular:
        return "The file " + spec + " is not a plain file; it was not read.";
    case TextFileStatus::too_large:
        return "The file " + spec + " is too large to be a list file; it was not read.";
    case TextFileStatus::line_too_long:
        return "The file " + spec + " holds a line too long to be read; it was not read.";
    case TextFileStatus::unreadable:
        return "The file " + spec + " cannot be read.";
    case TextFileStatus::unwritable:
        return "The file " + spec + " cannot be written; it was kept as it was.";
    case TextFileStatus::read_only:
        return "The file " + spec + " is read-only; it was kept as it was.";
    case TextFileStatus::disk_full:
        return "The file " + spec + " cannot be written: the disk is full; it was kept as it was.";
    }
    // Reached only by a value outside the enumerators, which also gets an empty text.
    return {};
}

// bytes is cleared on entry and on every refusal, so a caller never sees part of a file. The
// checks run through fstat on the descriptor that is then read, so they apply to the file actually
// read. Reading goes on to end of file, not just to the size that was measured.
TextFileStatus read_text_file(const std::string& spec, std::string& bytes, std::string* reason,
                              size_t max_bytes) {
    bytes.clear();
    const fs::path native = native_of(spec);
    // The single exit for a refusal: it drops any bytes read so far, fills the message and hands
    // the status back.
    auto refuse = [&](TextFileStatus status) {
        bytes.clear();
        tell(reason, status, spec);
        return status;
    };
    // A spec that names no file is reported missing.
    if (native.empty()) return refuse(TextFileStatus::missing);
    // Not blocking on open: a pipe would wait for a writer that never comes.
    int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // ENOENT and ENOTDIR mean there is no such file. Any other open failure, such as a permission
    // refusal, is unreadable.
    if (fd < 0)
        return refuse(errno == ENOENT || errno == ENOTDIR ? TextFileStatus::missing
                                                          : TextFileStatus::unreadable);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return refuse(TextFileStatus::unreadable);
    }
    // A folder, pipe, device or socket is refused before any read can block on it.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(TextFileStatus::not_regular);
    }
    // A size already over the cap is refused without reading anything.
    if (static_cast<unsigned long long>(st.st_size) > max_bytes) {
        ::close(fd);
        return refuse(TextFileStatus::too_large);
    }
    // Room for the measured size to start with; the loop grows the buffer if the file turns out
    // longer.
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t have = 0;
    for (;;) {
        // With the buffer full, a buffer already past the cap refuses; otherwise it grows by 4096.
        // A file measured at 100 bytes that now holds 200 fills 100, grows to 4196, reads the
        // other 100, then reads 0 and stops.
        if (have == bytes.size()) {
            // The file may have grown since it was measured: take at most the cap.
            if (bytes.size() > max_bytes) {
                ::close(fd);
                return refuse(TextFileStatus::too_large);
            }
            bytes.resize(bytes.size() + 4096);
        }
        // Reads into the unfilled tail of the buffer.
        ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
        // A read broken by a signal is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return refuse(TextFileStatus::unreadable);
        }
        // A read of 0 bytes is end of file.
        if (n == 0) break;
        have += static_cast<size_t>(n);
    }
    ::close(fd);
    // Trims the buffer to what was actually read, dropping unused growth room.
    bytes.resize(have);
    // The last growth can let up to 4096 bytes past the cap into the buffer; this check refuses
    // them.
    if (have > max_bytes) return refuse(TextFileStatus::too_large);
    return TextFileStatus::ok;
}

// Runs the same open and fstat checks as read_text_file, reads nothing and closes the descriptor
// before returning. Unlike the reader, it maps an EISDIR failure of open to not_regular.
TextFileStatus check_plain_file(const std::string& spec, size_t max_bytes, std::string* reason) {
    const fs::path native = native_of(spec);
    if (native.empty()) {
        tell(reason, TextFileStatus::missing, spec);
        return TextFileStatus::missing;
    }
    // Not blocking on open: a pipe would wait for a writer that never comes.
    const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    TextFileStatus status = TextFileStatus::ok;
    // The first matching case wins. fstat runs only when open succeeded, because the fd < 0 test
    // comes first.
    if (fd < 0 && (errno == ENOENT || errno == ENOTDIR))
        status = TextFileStatus::missing;
    else if (fd < 0 && errno == EISDIR)
        status = TextFileStatus::not_regular;
    else if (fd < 0 || ::fstat(fd, &st) != 0)
        status = TextFileStatus::unreadable;
    else if (!S_ISREG(st.st_mode))
        status = TextFileStatus::not_regular;
    else if (static_cast<unsigned long long>(st.st_size) > max_bytes)
        status = TextFileStatus::too_large;
    // Closes on every path where the open succeeded.
    if (fd >= 0) ::close(fd);
    // too_large gets general wording here instead of text_file_message's list-file wording; other
    // refusals use the shared message.
    if (status == TextFileStatus::too_large && reason != nullptr)
        *reason = "The file " + spec + " is too large to be read; it was not read.";
    else if (status != TextFileStatus::ok)
        tell(reason, status, spec);
    return status;
}

// Checks with no message, then writes copy-specific wording. kMaxCopiedFileBytes >> 20 turns the
// cap into megabytes: (64 << 20) >> 20 is 64, so the message says larger than 64 MB.
TextFileStatus check_copied_file(const std::string& spec, std::string* reason) {
    const TextFileStatus status = check_plain_file(spec, kMaxCopiedFileBytes, nullptr);
    // With no message slot, or with nothing to refuse, the status alone is returned.
    if (reason == nullptr || status == TextFileStatus::ok) return status;
    if (status == TextFileStatus::not_regular)
        *reason = "The file " + spec + " is not a plain file; it was not copied.";
    else if (status == TextFileStatus::too_large)
        *reason = "The file " + spec + " is larger than " + std::to_string(kMaxCopiedFileBytes >> 20) +
                  " MB; it was not copied.";
    else
        *reason = text_file_message(status, spec);
    return status;
}

// Reads the whole file under the byte cap and then splits it at line feeds. lines is cleared on
// entry and again on a line refusal, so a refused file leaves it empty.
TextFileStatus read_text_lines(const std::string& spec, std::vector<std::string>& lines, std::string* reason,
                               TextLimits limits) {
    lines.clear();
    std::string bytes;
    // A refusal by the reader passes its status and message straight through.
    if (TextFileStatus st = read_text_file(spec, bytes, reason, limits.max_bytes); st != TextFileStatus::ok)
        return st;
    size_t start = 0;
    // A final line feed adds no empty last line. "a\nb\n" gives "a" and "b", "a\n\nb" gives "a",
    // "" and "b", and an empty file gives no lines.
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        const size_t stop = end == std::string::npos ? bytes.size() : end;
        size_t length = stop - start;
        // One carriage return at the end of the piece is dropped before the length is compared
        // with the limit.
        if (length > 0 && bytes[stop - 1] == '\r') --length;
        // Lengths are counted in bytes. When cutting is allowed, the line keeps its first max_line
        // bytes; otherwise one over-long line refuses the whole file.
        if (length > limits.max_line && limits.cut_long_lines) {
            length = limits.max_line;
        } else if (length > limits.max_line) {
            lines.clear();
            tell(reason, TextFileStatus::line_too_long, spec);
            return TextFileStatus::line_too_long;
        }
        lines.emplace_back(bytes, start, length);
        if (end == std::string::npos) break;
        // The next line starts just past this line feed.
        start = end + 1;
    }
    return TextFileStatus::ok;
}

// The host's whole-file writer does the writing. Its 0 is ok and leaves the message untouched; the
// listed host errors map to their own statuses and any other code is unwritable. A spec that names
// no file is unwritable without any write being tried.
TextFileStatus write_text_file(const std::string& spec, std::string_view bytes, std::string* reason) {
    const fs::path native = native_of(spec);
    TextFileStatus st = TextFileStatus::unwritable;
    if (!native.empty()) {
        switch (qx::write_whole_file(native, bytes)) {
        case 0:
            return TextFileStatus::ok;
        case QX_ERR_FILE_IS_FOLDER:
        case QX_ERR_FILE_NOT_PLAIN:
            st = TextFileStatus::not_regular;
            break;
        case QX_ERR_FILE_READ_ONLY:
            st = TextFileStatus::read_only;
            break;
        case QX_ERR_FILE_DISK_FULL:
            st = TextFileStatus::disk_full;
            break;
        default:
            break;
        }
    }
    // Messages use the native spelling when there is one, otherwise the spec as given.
    const std::string shown = native.empty() ? spec : native.string();
    // not_regular gets wording about writing here, since the shared message says the file "was not
    // read".
    if (st == TextFileStatus::not_regular && reason != nullptr)
        *reason = "The file " + shown + " is not a plain file; nothing was written, it was kept as it was.";
    else
        tell(reason, st, shown);
    return st;
}

// Makes the same choice as write_text_file's messages: the native spelling when the spec names a
// file, otherwise the spec itself.
std::string shown_path(const std::string& spec) {
    const fs::path native = native_of(spec);
    return native.empty() ? spec : native.string();
}

} // namespace ortz
