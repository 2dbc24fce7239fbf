// Writing files whole or not at all: the one way the host, the library, the sibling and the
// headless host replace a file.
//
// A writer fills a working file in the target's folder, named
//
//     .~<process id>.<number><kind>~<head of the target's name>
//
// (kind "w" for a working file, "b" for the old file kept while several files are replaced
// together, "j" for the note of such a replacement, "c" for a claim file, below). The head is cut at a
// character boundary so that the name stays within 255 bytes whatever the target's name. The working file is
// flushed to the disk, renamed over the target and the folder flushed: a kill or a power loss at any point
// leaves the old file or the new one, never a part of either. A link in the target's place is replaced by the
// new file; the file it led to is not touched.
//
// Working files, kept old files and notes left by a writer that was killed are settled by the
// next writer into that folder (remove_left_working_files) under the folder's lock: a note
// is only written, and a kept file only made, under that lock, so a note found under it has no
// writer at work; a working file made outside it is locked by its writer while it lives, so one
// whose lock can be taken has none (whatever process ids say: another PID namespace, a reused id).
// A replacement of several files that a kill cut short is undone there, so that they stay
// together; the note records what each working and kept file was, and only files that are still
// so are acted on (a file that is not there is never one the note recorded): a target changed
// since is left as it stands, and a note naming anything but its own run's files changes nothing
// (the user is told either, once: such a note is left where it is and not read again by this
// process while it stays as it is). A note is at most 16 MiB; no writer makes a larger one.
// Another user's files are settled where users share the folder and may rename each other's
// names (group or others may write into it, no sticky bit); elsewhere they are told, not touched.
// The new file of a replacement takes the old one's permissions and group (for a writer allowed
// to, its owner too).
//
// The folder is flushed after the renames; when the disk does not confirm that, the files stand
// renamed but the write answers QX_ERR_FILE_NOT_FLUSHED, so that the caller does not take them
// as safe on the disk.
//
// Results are 0 or host codes of qx/files.h. Tests make the renames fail through
// QX_TEST_fail_call("QX_FILE_put_in_place", ...), and the flushes of the folder through
// QX_TEST_fail_call("QX_FILE_flush_folder", ...).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

// A working file for `target` in its folder: a name nobody held, taken by making it (empty);
// an empty path when no name could be made.
std::filesystem::path working_file_for(const std::filesystem::path& target);

// Removes a working file of this process that will not be put in place.
void remove_working_file(const std::filesystem::path& working);

// The process that made a working file of the naming scheme above, or 0 for any other name.
long working_file_owner(std::string_view name);

// A file this run put into a folder that no saved file there may use yet (a part file installed
// into a project and not yet saved into its assembly) is claimed while this process lives: its
// name is written into a claim file of the naming scheme (kind "c", one a folder) that this
// process keeps locked and removes at its end, so that another session's clean-up of the folder
// leaves the file. A killed run's claims end with its lock, and its claim file is settled as a
// working file is.
void claim_new_file(const std::filesystem::path& file);
// Whether a running session other than this one claims `file`. A claim file this user cannot read
// whole (another user's) is taken as a claim of it.
bool claimed_by_other_session(const std::filesystem::path& file);

// Whether another running session has the part file `file` loaded (it holds the file's lock while
// the part is loaded; a run that ended holds nothing). A file that cannot be opened is not.
bool part_file_loaded_elsewhere(const std::filesystem::path& file);

// Whether `target` may be replaced: 0 (missing, a plain file that may be written, or a link),
// QX_ERR_FOLDER_NOT_FOUND, QX_ERR_FILE_IS_FOLDER, QX_ERR_FILE_NOT_PLAIN (a pipe, a device, a
// socket) or QX_ERR_FILE_READ_ONLY.
int check_replaceable(const std::filesystem::path& target);

// Puts a filled working file in the target's place: takes the old file's permissions, flushes it,
// renames it over the target and flushes the folder. On failure the working file is removed and
// the target kept.
int put_in_place(const std::filesystem::path& working, const std::filesystem::path& target);

// Replaces (or creates) `target` with `bytes`. A working file of this process (a writer's own
// working file filled in steps) is written in place instead; it is flushed once, when it is put in
// place.
int write_whole_file(const std::filesystem::path& target, std::string_view bytes);

// The same for a writer that fills a file by its name: `fill` writes the file it is given and
// answers 0 or a host code.
int write_whole_file_with(const std::filesystem::path& target,
                          const std::function<int(const std::filesystem::path&)>& fill);

// Several filled working files of one folder put in their targets' places together: every
// target is checked first, and when one cannot be replaced (or a kill cuts the replacement short)
// none is.
struct Replacement {
    std::filesystem::path working;
    std::filesystem::path target;
};
int put_in_place_together(const std::vector<Replacement>& files);

// Removes from `folder` what writers no longer running left (working files, kept old files) and
// undoes their unfinished replacements (see above for other users' files); what was rolled back
// or left is told to the user. Answers the number of names removed.
int remove_left_working_files(const std::filesystem::path& folder);
// The same, with a line in `settled` for each replacement of several files that a stopped writer
// cut short: its files, and whether it was finished or rolled back (for the user).
int remove_left_working_files(const std::filesystem::path& folder, std::vector<std::string>* settled);

// Whether a working or claim file of the naming scheme was left by a run that no longer runs: it is
// not this process's own, and the lock its writer holds while it runs can be taken. A working file
// made under the folder's lock is not locked on its own: only a caller that holds the folder's
// lock (so that no such writer is at work) may take it as left.
bool working_file_left(const std::filesystem::path& file);

// The host code of a system error of a write (ENOSPC: QX_ERR_FILE_DISK_FULL, ...).
int file_code_of_errno(int error);

// The writers of one folder take turns: a save from its check of the files on disk to its last
// rename, and every writer that replaces several files together (or settles what a killed one
// left), holds the folder's write lock: an advisory lock on a lock file in the folder (".~lock~",
// made by the holder and removed when it lets go; a killed holder's lock ends with its process).
// Only a session that may write into the folder takes it: the file is opened for writing, and
// only those who may write into the folder may open it. The file a session makes takes the
// folder's group, and write for the group and others as the folder gives it, so that every user who may write
// into the folder may take the lock after it; it is never opened through a link nor given access when another
// made it. Taken again by the same process it only counts; while another process holds it (another user's
// too, and a lock file of another user this one may not open), it is waited for up to a limit (30 s; the user
// is told once that it is waited for), then refused: status() is QX_ERR_FOLDER_BUSY and the user told which
// folder (or which user's lock file to remove once no session of that user writes there). Whatever stands in
// its place that no session makes (a folder, a pipe, a link, a second name of another file, a file nobody may
// write) refuses it at once: QX_ERR_FOLDER_LOCK_FILE, the user told the lock file's name and to remove it. A
// folder this session may not write into is not locked (nothing can be written into it either), nor is one on
// a file system without such locks.
class FolderWriteLock {
public:
    explicit FolderWriteLock(const std::filesystem::path& folder);
    // Waiting at most `wait_ms` (0: not at all, told nothing; below 0: the limit).
    FolderWriteLock(const std::filesystem::path& folder, int wait_ms);
    ~FolderWriteLock();
    FolderWriteLock(const FolderWriteLock&) = delete;
    FolderWriteLock& operator=(const FolderWriteLock&) = delete;
    int status() const { return status_; }

private:
    int status_ = 0;
    bool held_ = false;
    unsigned long long dev_ = 0, ino_ = 0;
};

// Test side: how long a FolderWriteLock waits for another process (milliseconds).
void set_folder_lock_wait(int milliseconds);

} // namespace qx
