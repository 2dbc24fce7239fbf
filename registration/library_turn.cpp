// The library's writers taking turns (LibraryTurn in wizard.h).
#include "wizard.h"

#include "core/text_copy.h"
#include "core/text_edit.h"
#include "core/text_files.h"
#include "ortzcomint/library_paths.h"
#include "qx/files.h"
#include "qx/path.h"
#include "qx/whole_files.h"

namespace ortz::reg {

namespace {

// How many turns this run holds now: only the outermost one settles.
int& turn_depth() {
    static int depth = 0;
    return depth;
}

// The nearest folder of `folder` or above it that exists ("" when none does).
std::string existing_folder(std::string folder) {
    for (;;) {
        while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/'))
            folder.pop_back();
        if (folder.empty()) return {};
        int kind = 0;
        if (QX_FILE_ask_exists(folder.c_str(), &kind) == 0 && kind == 2) return folder;
        const size_t cut = folder.find_last_of("\\/");
        if (cut == std::string::npos || cut == 0) return {};
        folder.erase(cut);
    }
}

} // namespace

LibraryTurn::LibraryTurn(const std::string& workbook, const char* busy) {
    char root[LIBRARY_PATH_BUFSIZE] = "";
    std::vector<std::string> folders;
    if (zb_ask_default_path(1, root) == 0 && root[0] != '\0') folders.push_back(existing_folder(root));
    if (!workbook.empty()) {
        const std::string plain = workbook.substr(0, workbook.find("::"));
        folders.push_back(existing_folder(ortz::path_folder(plain)));
    }
    // The root first, then the register's folder: every writer takes them in this order.
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        auto lock = std::make_unique<qx::FolderWriteLock>(qx::Path::From(folder).ToNative());
        if (const int rc = lock->status()) {
            if (rc == QX_ERR_FOLDER_BUSY)
                message_with(busy != nullptr
                                 ? busy
                                 : "Another session is writing into the library folder %s; nothing "
                                   "was written. Try again when it has finished.",
                             ortz::shown_path(folder));
            else
                message_with("The library folder %s cannot be locked for writing; nothing was written.",
                             ortz::shown_path(folder));
            locks_.clear();
            return;
        }
        locks_.push_back(std::move(lock));
    }
    ok_ = true;
    // What a killed writer of this register left (a block it never carried out) is put right
    // before anything is read: nobody else writes there while the turn is held, so whatever a
    // writer left is a stopped one's. A rollback is told there; what cannot be removed here.
    if (turn_depth()++ == 0 && folders.size() > 1 && !folders.back().empty()) {
        std::vector<std::string> kept;
        remove_leftovers_of_killed_runs(folders.back(), &kept);
        std::string names;
        for (const std::string& k : kept)
            names += "\n" + k;
        if (!names.empty())
            ortz::show_message(
                "Working files of an earlier registration that did not end could not be removed:" + names);
    }
}

LibraryTurn::~LibraryTurn() {
    if (ok_) --turn_depth();
}

} // namespace ortz::reg
