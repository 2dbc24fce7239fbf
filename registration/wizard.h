// The registration wizard's module state and the operations its pages share. One wizard is open
// at a time; its state lives from the constructor to the destructor.
#pragma once

#include "core/host_helpers.h"
#include "core/host_session.h"
#include "ortzcomint/registration.h"
#include "ortzcomint/std_client_data.h"
#include "ortzshare/sheet.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qx {
class FolderWriteLock;
}

namespace ortz::reg {

inline constexpr const char* kNewName = "New_Name";

struct Wizard {
    int dialog = 0; // the open wizard's dialog
    int step = 0;
    std::vector<std::string> catalogs; // "OPT_CAT": "   " and the client data's names, or "None"
    std::vector<std::string> classes;  // "OPT_CLS": "  " and the register's classifications
    std::vector<std::string> parts;    // "OPT_PRT": "  " and the parts of the class
    std::string catalog = kNewName, klass = kNewName, part = kNewName;
    std::string register_file = "noname_reg.xs4";
    std::string data_file = "noname_dat.xs4";
    std::string model_file = "noname_mod.prt";
    std::string bitmap_file = "noname_bit.bmp";
    std::string catalog_folder = kNewName;
    std::vector<std::string> attributes, expressions, interparts; // property page sections 0, 1, 2
    std::vector<std::string> parents, attribute_values;
    int current_list = 0; // 0 "EXP_LIST", 1 "SELE_LIST"
    std::string exp_name, exp_value;
    int chosen_property = -1;
    tag_t opened_part = 0;
    tag_t start_display = 0;
    tag_t listed_part = 0; // the part whose expressions fill the parameter page
    std::string chosen_file;
    // The data and bitmap fields hold names the user gave (typed and entered, or chosen), not
    // the defaults derived from the part.
    bool data_named = false, bitmap_named = false;
};

Wizard& wizard();

// The host session every callback holds while it runs.
using Session = ortz::HostSession;

// Dialog items.
std::string item_text(int dialog, const char* item);
int set_item_text(int dialog, const char* item, const std::string& text);
int item_index(int dialog, const char* item);
int set_item_index(int dialog, const char* item, int index);
int set_sensitive(int dialog, const char* item, bool on, int subitem = -1);
int set_visible(int dialog, const char* item, bool on);
int set_label(int dialog, const char* item, const std::string& text);
int set_focus(int dialog, const char* item);
std::vector<std::string> item_entries(int dialog, const char* item);
int set_item_entries(int dialog, const char* item, const std::vector<std::string>& entries);
std::vector<int> item_selection(int dialog, const char* item);
int set_item_selection(int dialog, const char* item, const std::vector<int>& indices);
int fill_option(int dialog, const char* item, const std::vector<std::string>& entries, int index);
// Navigation buttons of "BLO_NAV": 0 Back, 1 Next, 2 Finish.
void set_nav(int dialog, bool back, bool next, bool finish);

// Texts and messages.
using ortz::trim;
void message_with(const std::string& format, const std::string& argument);
void warning(const std::string& text);
// The sibling's question dialog; the No button's "##NN" number is dropped in the older build.
int ask_question(const std::string& title, const std::string& text, const char* no_label);
// Levels of an entry's names: 0 catalog, 1 classification, 2 part.
// Why a typed name cannot be created at its level; "" when it can.
std::string name_refusal(const std::string& name, int level);
// Names compared as the host compares file names (ignoring case).
bool same_name(const std::string& a, const std::string& b);
std::string lower_text(std::string text);
// A library path field that stays inside the library: no ".." and under the library root.
bool inside_library(const std::string& logical);

// Deletes a working file of a write (a text mirror, a kept copy); a refused delete is tried
// once more, a missing file is no failure.
void remove_working_file(const std::string& path);

// A workbook kept as it was until the write that changes it is committed: a copy is taken
// first and put back (or the new file removed) when the write fails.
class WorkbookUndo {
public:
    explicit WorkbookUndo(const std::string& workbook);
    ~WorkbookUndo();
    WorkbookUndo(const WorkbookUndo&) = delete;
    WorkbookUndo& operator=(const WorkbookUndo&) = delete;
    void commit();
    void undo();
    // False (after a message) when the workbook could not be kept: the write must not start.
    bool ready() const;
    friend bool own_undo_copy(const std::string& path);

private:
    std::string file_, copy_;
    bool existed_ = false, done_ = false;
    // An undo of the same workbook that is already open: it holds the one copy, and this one
    // hands its undo to it.
    WorkbookUndo* outer_ = nullptr;
};

// The library's writers take turns: a registration, a deletion from the library and a change of
// its catalogs hold the library's turn from their first reading of a register to their last
// rename, so that each reads the register as the one before left it and replaces it whole. The
// turn is the host's write lock on the library root and on the register workbook's folder (the
// nearest one that exists), taken in that order by every writer; another session waits for it
// (and is refused, told by name, when it waits too long); a killed holder's turn ends with its
// process. Taken again by the same run it only counts. The outermost turn first settles what a
// killed writer left in the register's folder (see remove_leftovers_of_killed_runs).
class LibraryTurn {
public:
    // `busy` is told (with the folder) when another session holds the turn too long; by default
    // that nothing was written.
    explicit LibraryTurn(const std::string& workbook = {}, const char* busy = nullptr);
    ~LibraryTurn();
    LibraryTurn(const LibraryTurn&) = delete;
    LibraryTurn& operator=(const LibraryTurn&) = delete;
    // False, after a message naming the folder, when the turn could not be taken: nothing may be
    // read for a write nor written then.
    bool ok() const { return ok_; }

private:
    std::vector<std::unique_ptr<qx::FolderWriteLock>> locks_;
    bool ok_ = false;
};

// Working files a run of the registration that was killed left in the folder (copies kept for an
// undo, partial files of a write, text mirrors beside those copies): removed, and each that could
// not be removed named in `kept`. The count removed.
int remove_leftovers_of_killed_runs(const std::string& folder, std::vector<std::string>* kept);

// The text mirror "<workbook>_of_reg.txt" written beside a workbook while its rows are written.
std::string mirror_of(const std::string& workbook);

// Whether a copy kept for an undo is one an undo of this process holds now.
bool own_undo_copy(const std::string& path);
// The process id that a working name's mark ends in: "<pid>_<n>" (a pid of at most nine digits, a
// count of one or more); 0 for any other text.
long mark_owner(const std::string& tail);
// The files of a folder; false when it cannot be listed.
bool folder_files(const std::string& folder, std::vector<std::string>& files);

// The list, in the library root, of what a Finish is about to make: the files and folders that
// are not there yet, and the registers whose rows will name them. Written whole before anything
// is made; it goes when the Finish ends (made or rolled back). A start after a run that was
// killed reads the lists of runs that are gone and removes what they made that no register row
// names (see remove_leftovers_of_killed_finishes).
class CreationJournal {
public:
    CreationJournal() = default;
    ~CreationJournal() { close(); }
    CreationJournal(const CreationJournal&) = delete;
    CreationJournal& operator=(const CreationJournal&) = delete;
    // Notes the files and folders among those given that do not exist now. False, after a
    // message, when the list cannot be written: nothing may be made then.
    // `catalog` ("NAME", list folder and register specification) names the new catalog whose line
    // the Finish adds to the catalog list file last: a run killed after its register rows were
    // written is finished at a later start by adding that line.
    bool open(const std::vector<std::string>& files, const std::vector<std::string>& folders,
              const std::vector<std::string>& registers, const std::vector<std::string>& catalog = {});
    // Adds to the list what each of its files and folders that is there now is (device, inode,
    // size), when that is not what it last noted: a later start removes only what it finds as
    // last noted. Called after each step that makes or replaces some of them.
    void note_made();
    // The list goes (what it names stays as it is).
    void close();

private:
    std::string path_, root_;
    std::vector<std::string> listed_;          // the files and folders of the list (as made)
    std::map<std::string, std::string> noted_; // what each was when last noted
};

// Notes what the lists this process has open name as it is now (see CreationJournal::note_made):
// called by the writers of the library after each file they make or replace.
void note_made_in_open_journals();

// The lists of Finishes of runs that are gone, in the library root `root`: each listed file
// that is still there as the list noted it when it was made, that lies below the root (its real
// path) and that no register row names is removed, then each listed folder so noted left empty,
// then the list. What a list names and cannot prove is left and told. When a register row names one of a
// list's files the entry was registered and all it lists stays. The registers read are those of the client's
// catalogs and those the list names. What could not be removed is named in `kept` (its list stays for a later
// start). The count of files and folders removed.
int remove_leftovers_of_killed_finishes(const std::string& root, const kq_std_client_data* client,
                                        std::vector<std::string>* kept);

// What a creation made on disk (files and folders that were not there before), removed again
// when the creation fails. Only what this run made goes: a new file of a watched folder is
// removed when it is one the creation said it would make (expect) or a working file of this
// run; whatever another run put there meanwhile stays.
class Leftovers {
public:
    Leftovers() = default;
    ~Leftovers() { remove_new(); }
    Leftovers(const Leftovers&) = delete;
    Leftovers& operator=(const Leftovers&) = delete;
    // Notes the files of the folder as they are now.
    void watch(const std::string& folder);
    // The files the creation makes (absolute paths).
    void expect(const std::vector<std::string>& files);
    void remove_new();
    void keep() {
        folders_.clear();
        expected_.clear();
    }

private:
    struct Folder {
        std::string path;
        std::vector<std::string> files;
        bool made = false; // missing when watched: removed again when it is left empty
    };
    std::vector<Folder> folders_;
    std::vector<std::string> expected_; // as path_key gives them
};

// A path as the host compares it: no case, one kind of separator, none doubled or at the end.
std::string path_key(const std::string& path);
// Whether a file name is a working name of this run: of the host's whole-file writes, or a copy
// kept for an undo or a partial file ("<file>.undo<pid>_<n>", "<file>.part<pid>_<n>").
bool own_working_name(const std::string& name);

// Library paths.
std::string to_absolute(const std::string& logical);
std::string to_logical(const std::string& absolute);
std::string unit_folder_logical();
std::string replace_first(std::string text, const std::string& from, const std::string& to);
std::string display_part_file(); // file name of the displayed part
std::string display_part_path();
int application();

// Catalog, class and part choice (first page).
void zb_reg_reset_level(int dialog, int level);
void zb_reg_sync_name_field(int dialog, const char* menu, const std::string& name);
void zb_reg_derive_file_names();
void zb_reg_fill_catalog_list(int dialog, kq_std_client_data* client);
int zb_reg_read_catalog(int dialog, kq_std_client_data* client);
int zb_reg_choose_catalog_by_name(int dialog, const char* item, kq_std_client_data* client);
int zb_reg_fill_class_list(int dialog, sheet_table* table);
int zb_reg_fill_part_list(int dialog, sheet_table* table);
int zb_reg_check_catalog(const std::string& spec);
void zb_reg_take_data_sheet_bitmap(kq_std_client_data* client);
// The catalog folder of an entry file: the folder above its "data", "model" or "bitmap" folder,
// or its own folder where the catalog keeps its files together.
std::string catalog_folder_of(const std::string& logical);
void zb_reg_show_paths(int dialog, const char* item, kq_std_client_data* client);
void fill_first_page(int dialog, kq_std_client_data* client);
void string_activate(int dialog, const char* item, kq_std_client_data* client);
void zb_reg_reset(int dialog, kq_std_client_data* client);

// Files of an entry.
void change_path(int dialog, const char* item);
int zb_reg_copy_model(int dialog, const std::string& model_path);
int zb_reg_clone_model(const std::string& model_path, std::string& new_name);
int zb_reg_create_bitmap(const std::string& bitmap_path);
int zb_reg_create_directories(const std::string& folder);
int zb_reg_set_path_field(int dialog, int kind, const std::string& path);

// New and deleted entries.
int zb_reg_new_catalog(int dialog, kq_std_client_data* client);
int zb_reg_new_class(int dialog, kq_std_client_data* client);
int zb_reg_new_part(int dialog, kq_std_client_data* client);
int zb_reg_write_catalog_file(const std::string& folder, const std::string& name, const std::string& spec);
// Whether the catalog list file of a folder lists the catalog `name` (case ignored).
bool catalog_listed(const std::string& folder, const std::string& name);
std::string catalog_file_name();
// The folder whose catalog list file lists the catalogs of a register folder: the unit folder
// for the master register's folder, else the register's own folder.
std::string catalog_list_folder(const std::string& register_folder);
// Whether a new catalog's name is taken in the register it would join (a sheet of that name)
// or in the list file that lists that register's catalogs, ignoring case: 1 taken (reported),
// -1 the register cannot be read (reported), 0 free.
int catalog_name_in_use(const std::string& register_spec, const std::string& name);
void zb_reg_refresh_after_delete(int dialog, const char* menu, kq_std_client_data* client);

// Parameter and property pages.
int zb_reg_fill_expression_list(int dialog);
int write_data_sheet(int dialog, const std::string& data_path);
void zb_reg_fill_property_page(int dialog);

// Register rows: "------ class ------" and the part row.
std::string class_header(const std::string& name);

// The words of a text, split at runs of blanks.
std::vector<std::string> split_blanks(const std::string& text);

} // namespace ortz::reg
