/* Reading and writing the library's own text files (catalog lists, settings, working files).

   Reading is guarded: only a regular file is read (a pipe, a device, a folder is refused before
   anything blocks on it), the file may hold at most a given number of bytes and each line a given
   number of characters, and a refusal comes with a message that names the file and the reason.

   Writing is whole or nothing: the new text goes into a working file in the same folder, which
   is flushed and then renamed over the old file (the host's whole-file writer). A failure removes
   the working file, keeps the old bytes and says why. A link in the file's place is replaced by
   the new file; what it led to is not touched. */
#ifndef ORTZCOMINT_TEXT_FILES_H
#define ORTZCOMINT_TEXT_FILES_H

#ifdef __cplusplus
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ortz {

enum class TextFileStatus {
    ok = 0,
    missing,       /* no such file */
    not_regular,   /* a folder, a pipe, a device or a socket */
    too_large,     /* more bytes than the reader takes */
    line_too_long, /* a line longer than the reader takes */
    unreadable,    /* the system refused to open or read it */
    unwritable,    /* the new text could not be written; the old file is kept */
    read_only,     /* the file is read-only; it is kept */
    disk_full,     /* the disk is full; the old file is kept */
};

struct TextLimits {
    std::size_t max_bytes = std::size_t(16) << 20;
    std::size_t max_line = 4096;
    /* A longer line is cut to max_line characters (for formats whose lines have that length)
       rather than refusing the file. */
    bool cut_long_lines = false;
};

/* The file's lines (without line feeds; a carriage return before one is dropped). On a refusal
   `lines` is empty and `reason`, when given, holds a message naming the file. */
TextFileStatus read_text_lines(const std::string& spec, std::vector<std::string>& lines,
                               std::string* reason = nullptr, TextLimits limits = {});

/* The whole file's bytes, under the same guards (lines are not counted). */
TextFileStatus read_text_file(const std::string& spec, std::string& bytes, std::string* reason = nullptr,
                              std::size_t max_bytes = std::size_t(16) << 20);

/* Whether `spec` is a plain file of at most `max_bytes` bytes that another reader (a workbook
   reader) may open without blocking or filling the memory; a refusal names the file. */
TextFileStatus check_plain_file(const std::string& spec, std::size_t max_bytes,
                                std::string* reason = nullptr);

/* The most the library copies of a file of the data tree (a template, a seed part, a picture). */
constexpr std::size_t kMaxCopiedFileBytes = std::size_t(64) << 20;

/* Whether `spec` is a plain file of at most kMaxCopiedFileBytes, that a copy reads to its end
   without blocking or filling the disk; a refusal's `reason` names the file and says why. */
TextFileStatus check_copied_file(const std::string& spec, std::string* reason = nullptr);

/* Replaces (or creates) the file with `bytes`, whole or not at all. */
TextFileStatus write_text_file(const std::string& spec, std::string_view bytes,
                               std::string* reason = nullptr);

/* A file specification as the file system spells it (its folders' case as found on disk, "/"
   between them), for messages; the given text itself when it names no file here. */
std::string shown_path(const std::string& spec);

/* True when the text is well-formed UTF-8 (no overlong forms, no surrogates). */
bool valid_utf8(std::string_view text);

/* The message of a status for the file `spec`. */
std::string text_file_message(TextFileStatus status, const std::string& spec);

} // namespace ortz
#endif

#endif
