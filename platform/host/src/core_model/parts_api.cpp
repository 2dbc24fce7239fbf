// Parts: create, open, close, save, names, units, work/displayed/root part, loaded parts, PDM.
#include "core_model/core.h"
#include "expr/store.h"
#include "model/faults.h"
#include "model/hooks.h"
#include "model/long_open.h"
#include "model/reset_hooks.h"
#include "qx/files.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/path.h"
#include "qx/session.h"
#include "qx/testing.h"
#include "qx/transcript.h"
#include "qx/undo.h"
#include "qx/whole_files.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

namespace qx {

namespace {
// Marks a file specification as an item of the product-data manager. split_encoded drops the first
// four characters after checking this prefix, so the prefix and that count must stay in step.
const char* kPdmPrefix = "@DB/";

// Escapes only '/' and '%', so a number or revision can sit between the slashes of
// "@DB/number/revision" and inside a store file name. For example, "A/B%" becomes "A%2FB%25".
// pdm_unescape reverses it.
std::string pdm_escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '/')
            out += "%2F";
        else if (c == '%')
            out += "%25";
        else
            out += c;
    }
    return out;
}

// Reverses pdm_escape. Only the exact upper-case sequences "%2F" and "%25" are turned back, and
// any other '%' is kept as it is. For example, "A%2FB%25" gives "A/B%", while "%2f" and "%41" pass
// through unchanged.
std::string pdm_unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // compare stops at the end of the text, so a trailing "%2" or "%" compares unequal and is
        // copied as plain characters rather than read past the end.
        if (text[i] == '%' && text.compare(i, 3, "%2F") == 0) {
            out += '/';
            // Steps over the two characters after '%'. The loop's own increment then moves past
            // the whole three-character sequence.
            i += 2;
        } else if (text[i] == '%' && text.compare(i, 3, "%25") == 0) {
            out += '%';
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// rfind from position 0 can only match at the start, so this is a prefix test.
bool is_encoded(const std::string& spec) {
    return spec.rfind(kPdmPrefix, 0) == 0;
}

// A name the manager accepts for a part number (1..128) or a revision (1..32, or empty where
// allowed): no control characters, none of \ : * ? " < > |, no blank at either end.
bool pdm_valid_name(const char* text, std::size_t longest, bool empty_ok) {
    if (text == nullptr) return false;
    std::string name = text;
    if (name.empty()) return empty_ok;
    // Lengths are counted in bytes of the text, not characters. A leading or trailing space is
    // refused even when the length fits.
    if (name.size() > longest || name.front() == ' ' || name.back() == ' ') return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || std::strchr("\\:*?\"<>|", c) != nullptr) return false;
    return true;
}

// The file, inside pdm_folder, that holds the registered numbers and their revisions.
// pdm_store_write rewrites it whole and pdm_store_read merges it into the settings.
const char* kPdmStoreFile = "pdm_items.json";

// The item store of the manager's folder: every number with its revisions, in order.
void pdm_store_write() {
    // Nothing is written while no folder is set, so items registered then live only in memory.
    // Otherwise the whole map is written as
    // {"qx_pdm_items":1,"items":[{"number":…,"revisions":[…]}]}.
    const CoreSettings& settings = core_settings();
    if (settings.pdm_folder.empty()) return;
    nlohmann::json items = nlohmann::json::array();
    for (const auto& [number, revisions] : settings.pdm_parts)
        items.push_back({{"number", number}, {"revisions", revisions}});
    write_whole_file(core_real_path(settings.pdm_folder + "/" + kPdmStoreFile),
                     nlohmann::json{{"qx_pdm_items", 1}, {"items", items}}.dump(1) + '\n');
}

// Merges the store file into pdm_parts rather than replacing them. Items already known stay, and
// revisions from the file are appended after theirs when not yet present. A missing file, text
// that does not parse, or a store of the wrong shape leaves the settings as they were.
void pdm_store_read() {
    CoreSettings& settings = core_settings();
    if (settings.pdm_folder.empty()) return;
    std::ifstream in(core_real_path(settings.pdm_folder + "/" + kPdmStoreFile), std::ios::binary);
    if (!in) return;
    std::stringstream text;
    text << in.rdbuf();
    // Parsing with exceptions off: bad text yields a discarded value instead of throwing.
    nlohmann::json store = nlohmann::json::parse(text.str(), nullptr, false);
    if (store.is_discarded() || !store.is_object() || !store.contains("items") || !store["items"].is_array())
        return;
    for (const auto& item : store["items"]) {
        if (!item.is_object() || !item.contains("number") || !item["number"].is_string()) continue;
        std::string number = item["number"].get<std::string>();
        // A number is checked by the same rules QX_PDM_register_part applies, so the file cannot
        // bring in a name registration would refuse.
        if (!pdm_valid_name(number.c_str(), 128, false)) continue;
        // The entry for the number is created before its revisions are checked, so an item with no
        // usable revisions can appear. pdm_item_location treats such an empty list as an unknown
        // item.
        auto& revisions = settings.pdm_parts[number];
        if (!item.contains("revisions") || !item["revisions"].is_array()) continue;
        for (const auto& r : item["revisions"]) {
            if (!r.is_string() || !pdm_valid_name(r.get<std::string>().c_str(), 32, true)) continue;
            // Each revision is kept once, in the order first seen. The last one is what
            // QX_PDM_ask_last_revision and an empty revision in pdm_item_location take.
            if (std::find(revisions.begin(), revisions.end(), r.get<std::string>()) == revisions.end())
                revisions.push_back(r.get<std::string>());
        }
    }
}

// Splits "@DB/number/revision"; false for any other text.
bool split_encoded(const std::string& spec, std::string& number, std::string& revision) {
    if (!is_encoded(spec)) return false;
    // Drops the four-character "@DB/" prefix already checked.
    std::string rest = spec.substr(4);
    size_t cut = rest.find('/');
    // Exactly one slash after the prefix and a non-empty number are required. "@DB/12/A" splits
    // into "12" and "A", while "@DB/12", "@DB//A" and "@DB/12/A/B" are refused. An empty revision,
    // as in "@DB/12/", is accepted. Escaped slashes are "%2F" and so do not count.
    if (cut == std::string::npos || rest.find('/', cut + 1) != std::string::npos || cut == 0) return false;
    number = pdm_unescape(rest.substr(0, cut));
    revision = pdm_unescape(rest.substr(cut + 1));
    return true;
}

// Form 0 is the full specification. Form 1 is the file leaf, or the encoded specification
// unchanged. Form 2 is the simple name, or the number. Any other form is the simple name, or
// "number/revision". For example, "@DB/12/A" gives "12" for form 2 and "12/A" for form 3. Number
// and revision are unescaped here.
std::string name_form(const PartRecord& part, int form) {
    std::string number, revision;
    bool encoded = split_encoded(part.file_spec, number, revision);
    switch (form) {
    case 0:
        return part.file_spec;
    case 1:
        return encoded ? part.file_spec : file_leaf(part.file_spec);
    case 2:
        return encoded ? number : simple_name(part.file_spec);
    default:
        return encoded ? number + "/" + revision : simple_name(part.file_spec);
    }
}

// The name is cleared first, so a failing call still leaves an empty string. The result is copied
// through bounded_copy with QX_FSPEC_BUFSIZE, so callers must pass a buffer of that size.
int ask_name(tag_t part, char* name, int form) {
    if (name == nullptr) return QX_ERR_bad_argument;
    name[0] = '\0';
    PartRecord* record = find_part(part);
    if (record == nullptr) return QX_ERR_not_a_part;
    bounded_copy(name, QX_FSPEC_BUFSIZE, name_form(*record, form).c_str());
    return 0;
}

// The status is zeroed first, so on success callers see failed 0, n_parts 0 and null arrays. With
// failures, file_names and statuses are parallel arrays from the host allocators, which
// QX_PART_free_load_status releases.
void fill_status(QX_PART_load_status_t* status, const std::vector<std::pair<std::string, int>>& failures) {
    if (status == nullptr) return;
    *status = {};
    if (failures.empty()) return;
    status->failed = 1;
    status->n_parts = int(failures.size());
    std::vector<const char*> names;
    for (auto& f : failures)
        names.push_back(f.first.c_str());
    status->file_names = host_string_array(names.data(), int(names.size()));
    status->statuses = static_cast<int*>(host_alloc(sizeof(int) * failures.size(), QX_MEM_OTHER));
    for (size_t i = 0; i < failures.size(); ++i)
        status->statuses[i] = failures[i].second;
}

// Displaying a part also makes it the work part. The work occurrence becomes its root occurrence,
// or null when it has none. ASSY_set_work_part, by contrast, leaves the displayed part alone.
void set_display(Tag part) {
    PartStore& store = part_store();
    store.display_part = part;
    store.work_part = part;
    auto& roots = assembly_store().root_occurrence;
    auto it = roots.find(part);
    store.work_occurrence = it == roots.end() ? kNullTag : it->second;
}

// Once an open has settled, the user is told in one message which links of the parts it loaded
// still wait for what is not there: components whose files could not be read, and the links of
// the geometry (a linked body whose source part or body is missing), each by name.
void tell_waiting_links(const std::string& spec, const std::vector<Tag>& opened,
                        const std::vector<std::pair<std::string, int>>& failures) {
    std::string text;
    // Joins the items of the message with "; ", starting without a separator.
    auto add = [&text](const std::string& item) { text += (text.empty() ? "" : "; ") + item; };
    // Components of one file that failed alike are told once, with their count.
    std::vector<std::pair<std::pair<std::string, int>, int>> components;
    // Failures are grouped by the exact pair of file and code. The same file failing with two
    // different codes is therefore told twice. For example, three failures of ("b.prt", not found)
    // become the single item "3 components b.prt are not there".
    for (const auto& failure : failures) {
        auto same = std::find_if(components.begin(), components.end(),
                                 [&failure](const auto& c) { return c.first == failure; });
        if (same != components.end())
            ++same->second;
        else
            components.push_back({failure, 1});
    }
    for (const auto& [failure, count] : components) {
        const std::string what = failure.second == QX_ERR_file_not_found
                                     ? (count > 1 ? " are not there" : " is not there")
                                     : " could not be read (" + std::to_string(failure.second) + ")";
        add((count > 1 ? std::to_string(count) + " components " : std::string("component ")) +
            file_leaf(failure.first) + what);
    }
    // Each part this open loaded adds its own waiting links, each prefixed with that part's file
    // leaf. Parts no longer found are skipped.
    for (Tag part : opened) {
        const PartRecord* record = find_part(part);
        if (record == nullptr) continue;
        std::vector<std::string> texts;
        append_waiting_links(part, texts);
        for (const std::string& t : texts)
            add(file_leaf(record->file_spec) + ": " + t);
    }
    // When nothing waits, no transcript line is written at all.
    if (!text.empty())
        transcript_add(TranscriptKind::Information, "Open",
                       file_leaf(spec) + ": links still waiting: " + text);
}

// Once an opened assembly stands as its parts place each other, the user is told by name which
// parts it loaded are out of date with it: a part saved in another run than the component its
// linked bodies copy, which then moved relative to it (a plate whose base moved it in a run that
// did not save the plate keeps its pockets where the plate stood).
void tell_misplaced_links(Tag opened, std::size_t loaded_before) {
    // The parts this open loaded are those after loaded_before in load order. The min keeps the
    // slice empty rather than starting past the end if the order has shrunk below that count.
    const std::vector<Tag>& order = part_store().load_order;
    const std::vector<Tag> loaded(order.begin() + std::ptrdiff_t(std::min(loaded_before, order.size())),
                                  order.end());
    std::vector<std::string> texts;
    append_misplaced_links(loaded, texts);
    std::string text;
    for (const std::string& t : texts)
        text += (text.empty() ? "" : "; ") + t;
    if (!text.empty())
        transcript_add(TranscriptKind::Warning, "Open",
                       file_leaf(find_part(opened)->file_spec) +
                           ": parts out of date with this assembly: " + text);
}

// Opens a part file and the components it needs; the part or kNullTag with *code.
Tag open_part(const std::string& spec, QX_PART_load_status_t* status, int* code) {
    *code = 0;
    // A part already loaded under any of its name forms is returned at once, with an empty status
    // and code 0. The file is not read again and no messages are written.
    Tag part = find_part_by_name(spec);
    if (part != kNullTag) {
        fill_status(status, {});
        return part;
    }
    // What a stopped run left in the part's folder is settled before a file of it is read, and a
    // replacement of several files it cut short is told.
    std::vector<std::string> settled;
    // Clean-up happens in the folder of the part's file location, so an item of the manager
    // settles the manager's folder. Each line it reports goes to the transcript before the read.
    remove_left_working_files(core_real_path(part_file_location(spec)).parent_path(), &settled);
    for (const std::string& line : settled)
        transcript_add(TranscriptKind::Information, "Open", line);
    // Everything appended to load order after this count belongs to this open. It is used to
    // unload all of it on a cycle and to build the list of opened parts.
    const std::size_t loaded_before = part_store().load_order.size();
    // An open that runs long is told on the status line while it reads.
    const LongOpen long_open(spec);
    // A failed read returns null with the code load_part_file set. Nothing has been added to load
    // order, so there is nothing to unload.
    part = load_part_file(part_file_location(spec), code);
    if (part == kNullTag) return kNullTag;
    // The record keeps the specification as given, not its location, so an encoded item name stays
    // encoded and name_form can split it.
    set_part_file_spec(part, spec);
    std::vector<std::pair<std::string, int>> failures;
    resolve_instances();
    load_components(part, failures, 0);
    // Resolved again after the components are loaded, so their instances are also linked to loaded
    // parts before the cycle check and the occurrence rebuild.
    resolve_instances();
    // A part that is its own component at some depth never ends: the open is refused.
    if (assembly_has_cycle()) {
        // Every part this open loaded is unloaded, the top part and components alike, leaving load
        // order as it was before.
        unload_parts_after(loaded_before);
        *code = QX_ERR_cycle;
        return kNullTag;
    }
    // Occurrences are rebuilt only once no cycle is found.
    rebuild_occurrences();
    fill_status(status, failures);
    const std::vector<Tag>& order = part_store().load_order;
    // opened holds the top part and every component this open loaded, in load order. Both the
    // expression store and tell_waiting_links report on these.
    const std::vector<Tag> opened(order.begin() + std::ptrdiff_t(loaded_before), order.end());
    expr_tell_waiting_links(opened);
    tell_waiting_links(spec, opened, failures);
    return part;
}
} // namespace

// An encoded item maps to "<folder>/<number>_<revision>.prt", using the escaped forms, so no '/'
// from a name enters the path. For example, "@DB/12/A" with folder "/pdm" gives "/pdm/12_A.prt".
// With no folder set, a "qxhost_pdm" folder under the system temporary directory is used. Any
// other specification is returned unchanged.
std::string part_file_location(const std::string& file_spec) {
    std::string number, revision;
    if (split_encoded(file_spec, number, revision)) {
        std::string folder = core_settings().pdm_folder;
        if (folder.empty()) folder = (std::filesystem::temp_directory_path() / "qxhost_pdm").string();
        return folder + "/" + pdm_escape(number) + "_" + pdm_escape(revision) + ".prt";
    }
    return file_spec;
}

namespace {
// The loaded parts by each of the names a part is found by, the first in load order for each name:
// kept beside the part store, so that finding a part by name is a lookup, not a walk of every
// loaded part. It is made again when a part's file specification, the path layout or the stores
// (an undo, a reset) changed, or a part was unloaded; parts loaded since are added to it.
struct PartNameIndex {
    // These are the versions the index was built for. If any of them differs from the current one,
    // the whole index is discarded and built again.
    std::uint64_t names_version = 0, epoch = 0, layout = 0;
    std::size_t indexed = 0; // the first parts of the load order that are in it
    Tag last = kNullTag;     // the last of them
    // Maps an identity to the first part loaded with it. try_emplace keeps the earlier entry when
    // a later part has the same identity.
    std::unordered_map<std::string, Tag> identity;
    // Every loaded part of a name, in load order: parts of one name in two folders are both kept.
    std::unordered_map<std::string, std::vector<Tag>> file_name, simple_name, leaf;
    std::unordered_map<std::string, std::vector<Tag>> uid; // every loaded part of a part identity
    std::unordered_set<std::string> identity_leaves;       // the last name of each identity
};

// Bumped by note_part_names_changed. It starts at 1 while a new index holds 0, so the first lookup
// always builds the index.
std::uint64_t& part_names_version() {
    static std::uint64_t version = 1;
    return version;
}

// The index is kept and only extended when the versions match and load order has just grown. That
// holds when the part recorded as last still stands at position indexed-1. For example, with A,B,C
// indexed and C last, loading D indexes only D. Unloading B leaves two parts, fewer than the three
// indexed, so everything is rebuilt.
const PartNameIndex& part_name_index() {
    static PartNameIndex index;
    const std::vector<Tag>& order = peek_state<PartStore>().load_order;
    const bool same = index.names_version == part_names_version() && index.epoch == stores_epoch() &&
                      index.layout == path_layout_version();
    const bool grown = same && index.indexed <= order.size() &&
                       (index.indexed == 0 || order[index.indexed - 1] == index.last);
    if (!grown) {
        index = PartNameIndex{};
        index.names_version = part_names_version();
        index.epoch = stores_epoch();
        index.layout = path_layout_version();
    }
    for (std::size_t i = index.indexed; i < order.size(); ++i) {
        // A tag in load order with no loaded record is skipped but still counted in indexed.
        const PartRecord* record = loaded_part(order[i]);
        if (record == nullptr) continue;
        const std::string identity = part_file_identity(record->file_spec);
        // The text after the last slash or backslash. With no separator, npos+1 wraps to 0 and the
        // whole identity is taken.
        index.identity_leaves.insert(identity.substr(identity.find_last_of("/\\") + 1));
        index.identity.try_emplace(identity, record->tag);
        // Keys are normalized once here, and lookups normalize the same way. Each vector keeps
        // load order, so part_of_name falls back to the earliest loaded part.
        index.file_name[normalized_name(name_form(*record, 1))].push_back(record->tag);
        index.simple_name[normalized_name(name_form(*record, 2))].push_back(record->tag);
        // A file specification that names a loaded part's file from another folder form.
        if (!is_encoded(record->file_spec))
            index.leaf[normalized_name(file_leaf(record->file_spec))].push_back(record->tag);
        index.uid[record->uid].push_back(record->tag);
    }
    // After the loop, every part now in load order is covered, and last marks where the next
    // growth check looks.
    index.indexed = order.size();
    index.last = order.empty() ? kNullTag : order.back();
    return index;
}
} // namespace

// Must follow any change to a loaded part's file_spec. Otherwise find_part_by_name keeps answering
// from the old names. set_part_file_spec and QX_PART_save_as both call it.
void note_part_names_changed() {
    ++part_names_version();
}

// Lets other code notice name changes by comparing the number it saw before with the current one.
std::uint64_t part_names_changes() {
    return part_names_version();
}

// An exact identity lookup, with no folder preference: the first part loaded with that identity.
Tag loaded_part_of_identity(const std::string& identity) {
    const PartNameIndex& index = part_name_index();
    auto it = index.identity.find(identity);
    return it == index.identity.end() ? kNullTag : it->second;
}

// Returns a copy of every loaded part with that uid, in load order, or an empty list.
std::vector<Tag> loaded_parts_of_uid(const std::string& uid) {
    const PartNameIndex& index = part_name_index();
    auto it = index.uid.find(uid);
    return it == index.uid.end() ? std::vector<Tag>{} : it->second;
}

// An unchanged specification is a no-op, so the name index is not rebuilt for nothing.
void set_part_file_spec(Tag part, const std::string& file_spec) {
    PartRecord* record = find_part(part);
    if (record == nullptr || record->file_spec == file_spec) return;
    record->file_spec = file_spec;
    note_part_names_changed();
}

namespace {
// The folder of a part's file as an identity ("" for an item of the product-data manager).
std::string part_folder_identity(const PartRecord& record) {
    // Every manager item gets the same empty folder, so items all compare as one folder.
    if (is_encoded(record.file_spec)) return {};
    const std::string identity = part_file_identity(record.file_spec);
    const std::size_t cut = identity.find_last_of("/\\");
    // An identity with no separator also gives an empty folder.
    return cut == std::string::npos ? std::string() : identity.substr(0, cut);
}

// Of the loaded parts of one name, the one in the displayed part's folder (a copy of a project
// opened beside its original names its own parts), else the first loaded.
Tag part_of_name(const std::vector<Tag>& parts) {
    // With no candidates the result is null, and with one it is that part, whatever the folders.
    if (parts.size() < 2) return parts.empty() ? kNullTag : parts.front();
    const PartStore& store = peek_state<PartStore>();
    // The displayed part decides the folder, or the work part when nothing is displayed.
    const Tag shown = store.display_part != kNullTag ? store.display_part : store.work_part;
    const PartRecord* displayed = loaded_part(shown);
    // When neither is loaded, the first loaded part of the name is taken. For example, with
    // "bolt.prt" loaded from /a then /b and the displayed part in /b, the /b one is chosen. With
    // nothing displayed, the /a one is chosen.
    if (displayed == nullptr) return parts.front();
    const std::string folder = part_folder_identity(*displayed);
    for (Tag part : parts)
        if (const PartRecord* record = loaded_part(part);
            record != nullptr && part_folder_identity(*record) == folder)
            return part;
    return parts.front();
}
} // namespace

// Two manager items count as one folder, as do two parts whose identities have no separator.
bool same_part_folder(const PartRecord& a, const PartRecord& b) {
    return part_folder_identity(a) == part_folder_identity(b);
}

Tag find_part_by_name(const std::string& name) {
    if (name.empty()) return kNullTag;
    const PartNameIndex& index = part_name_index();
    auto first = [](const std::unordered_map<std::string, std::vector<Tag>>& names, const std::string& key) {
        auto it = names.find(key);
        return it == names.end() ? kNullTag : part_of_name(it->second);
    };
    // The full name first: one file however its path is spelled; then the file name, the simple
    // name, and the file name of a specification from another folder form.
    // A name relative to the base folder is the identity of no loaded part whose identity ends in
    // another name: then the base folder is not read.
    const std::string relative_leaf = relative_identity_leaf(name);
    if (relative_leaf.empty() || index.identity_leaves.count(relative_leaf) != 0)
        if (auto it = index.identity.find(part_file_identity(name)); it != index.identity.end())
            return it->second;
    // The name is normalized once and tried against file names, then simple names. Each lookup
    // prefers the displayed part's folder.
    const std::string wanted = normalized_name(name);
    if (Tag part = first(index.file_name, wanted)) return part;
    if (Tag part = first(index.simple_name, wanted)) return part;
    const std::string leaf = normalized_name(file_leaf(name));
    // A name that is its own leaf was already tried as a file name, so the search ends there. It
    // also ends when no loaded part has that leaf.
    if (leaf == wanted || index.leaf.count(leaf) == 0) return kNullTag;
    // A file of that name in the folder named is a part of its own, not the loaded one of another
    // folder: it is read as such.
    std::error_code ec;
    // A real file at the named place beats a loaded part of the same leaf in another folder. Null
    // is returned, so the caller reads that file.
    if (std::filesystem::is_regular_file(core_real_path(part_file_location(name)), ec)) return kNullTag;
    return first(index.leaf, leaf);
}

// True only while unload_part runs, so other code can tell an unload from an ordinary delete.
bool& unloading_parts() {
    static bool unloading = false;
    return unloading;
}

void unload_part(Tag part) {
    PartStore& store = part_store();
    // An unknown tag does nothing.
    if (store.parts.count(part) == 0) return;
    struct Flag {
        // The previous value is saved and restored rather than set to false, so a nested unload
        // leaves the flag set until the outermost one returns.
        bool saved = unloading_parts();
        Flag() { unloading_parts() = true; }
        ~Flag() { unloading_parts() = saved; }
    } flag;
    // Objects of the part are deleted first. Then any live object still tagged with the part, such
    // as an occurrence, is deleted. The part object itself goes last.
    for (Tag tag : objects_of_part(part))
        delete_object(tag);
    // Occurrences and other transient objects of the part go with it.
    for (auto& [tag, header] : object_table().objects) {
        if (header.part == part && tag != part && header.status == kStatusAlive) delete_object(tag);
    }
    delete_object(part);
    if (auto it = store.parts.find(part); it != store.parts.end())
        let_go_of_part_file(part_file_location(it->second.file_spec));
    store.parts.erase(part);
    // Removing the part from load order also makes the name index rebuild on its next use.
    store.load_order.erase(std::remove(store.load_order.begin(), store.load_order.end(), part),
                           store.load_order.end());
    // Instances and occurrences are redone without the part, so nothing still points at its
    // occurrences.
    resolve_instances();
    rebuild_occurrences();
    // The display and root settings are cleared if they named this part. The work part falls back
    // to the display part, which may now be null, and loses its occurrence.
    if (store.display_part == part) store.display_part = kNullTag;
    if (store.root_part == part) store.root_part = kNullTag;
    if (store.work_part == part) {
        store.work_part = store.display_part;
        store.work_occurrence = kNullTag;
    }
    // A work occurrence that was deleted along with the part's objects is cleared too, even when
    // the work part stays.
    if (alive_object(store.work_occurrence) == nullptr) store.work_occurrence = kNullTag;
}

// A pre-order depth-first walk from the root's root occurrence, children in order. The first
// occurrence whose prototype is the part is returned, which can be the root occurrence itself. A
// root with no root occurrence gives null.
Tag first_occurrence_under(Tag root, Tag part) {
    AssemblyStore& a = assembly_store();
    auto it = a.root_occurrence.find(root);
    if (it == a.root_occurrence.end()) return kNullTag;
    std::function<Tag(Tag)> walk = [&](Tag occ) -> Tag {
        const OccurrenceRecord& r = a.occurrences.at(occ);
        if (r.prototype == part) return occ;
        for (Tag child : r.children) {
            if (Tag found = walk(child)) return found;
        }
        return kNullTag;
    };
    return walk(it->second);
}

} // namespace qx

using namespace qx;

// Does nothing for null. It frees only the arrays that are set and then zeroes the struct, so
// calling it a second time frees nothing.
extern "C" void QX_PART_free_load_status(QX_PART_load_status_t* status) {
    if (status == nullptr) return;
    if (status->file_names != nullptr) QX_free_string_array(status->n_parts, status->file_names);
    if (status->statuses != nullptr) host_free(status->statuses, QX_MEM_OTHER);
    *status = {};
}

extern "C" int QX_PART_new(const char* file_spec, int units, tag_t* part) {
    QX_CHECK_FAIL("QX_PART_new");
    // The output is cleared before the checks whenever it can be written.
    if (part != nullptr) *part = NULL_TAG;
    if (file_spec == nullptr || *file_spec == '\0' || part == nullptr) return QX_ERR_bad_argument;
    if (units != kUnitsMm && units != kUnitsInch) return QX_ERR_bad_argument;
    // The specification must fit a QX_FSPEC_BUFSIZE buffer with its terminator, as the ask-name
    // calls later fill such buffers with it.
    if (std::string(file_spec).size() >= QX_FSPEC_BUFSIZE) return QX_ERR_bad_argument;
    if (find_part_by_name(file_spec) != kNullTag) return QX_ERR_part_already_loaded;
    std::string number, revision;
    // An encoded name needs the manager to be active, and its number and revision must pass
    // registration, which may rewrite the store file before the part is made.
    if (split_encoded(file_spec, number, revision)) {
        if (!core_settings().pdm_active) return QX_ERR_not_managed;
        if (int rc = QX_PDM_register_part(number.c_str(), revision.c_str())) return rc;
    }
    *part = make_part(file_spec, units, new_part_uid());
    find_part(*part)->modified = true; // a new part: no modification notice
    // The new file is noted by its location, so an encoded name is noted at the manager's file
    // path.
    note_new_part_file(part_file_location(file_spec));
    // The new part becomes both the displayed and the work part.
    set_display(*part);
    return 0;
}

extern "C" int QX_PART_open(const char* file_spec, tag_t* part, QX_PART_load_status_t* status) {
    // The status is zeroed before the fault check, so a caller can always pass it to
    // QX_PART_free_load_status.
    if (status != nullptr) *status = {};
    QX_CHECK_FAIL("QX_PART_open");
    if (part != nullptr) *part = NULL_TAG;
    if (file_spec == nullptr || part == nullptr) return QX_ERR_bad_argument;
    int code = 0;
    // Compared after the open to see whether anything was loaded. Opening a part that is already
    // loaded runs no update and no warning.
    const std::size_t loaded_before = part_store().load_order.size();
    *part = open_part(file_spec, status, &code);
    if (*part == kNullTag) return code;
    set_display(*part);
    // Parts loaded together may disagree with what each was saved with (a component saved on its
    // own after the assembly was): as a host that updates on load, the inter-part update brings
    // the loaded assembly up to date (what reads another part, and the mates on it) before
    // anything measures it.
    if (part_store().load_order.size() > loaded_before) {
        interpart_update_all();
        tell_misplaced_links(*part, loaded_before);
    }
    return 0;
}

// The same open as QX_PART_open. It leaves the displayed and work parts as they were and runs
// neither the inter-part update nor the out-of-date warning.
extern "C" int QX_PART_open_quiet(const char* file_spec, tag_t* part, QX_PART_load_status_t* status) {
    if (status != nullptr) *status = {};
    QX_CHECK_FAIL("QX_PART_open_quiet");
    if (part != nullptr) *part = NULL_TAG;
    if (file_spec == nullptr || part == nullptr) return QX_ERR_bad_argument;
    int code = 0;
    *part = open_part(file_spec, status, &code);
    return *part == kNullTag ? code : 0;
}

extern "C" int QX_PART_close(tag_t part, int with_sub_parts) {
    QX_CHECK_FAIL("QX_PART_close");
    if (find_part(part) == nullptr) return QX_ERR_not_a_part;
    std::set<Tag> closing{part};
    // Gathers every part reachable through instances. operator[] adds an empty entry for a part
    // without instances.
    if (with_sub_parts) {
        AssemblyStore& a = assembly_store();
        std::vector<Tag> todo{part};
        while (!todo.empty()) {
            Tag p = todo.back();
            todo.pop_back();
            for (Tag inst : a.instances_of_part[p]) {
                Tag child = a.instances.at(inst).child_part;
                // insert reports a part already gathered, so shared or repeated components are
                // queued once.
                if (child != kNullTag && closing.insert(child).second) todo.push_back(child);
            }
        }
        // Keep the sub-parts that a part staying loaded still uses.
        bool changed = true;
        // Repeats until nothing changes. A sub-part used by a live instance whose parent is not
        // closing is kept. Keeping it can then keep its own children on the next pass. For
        // example, closing A with B and C below it, while open D also uses B, keeps B and then C
        // under B.
        while (changed) {
            changed = false;
            for (auto& [inst, rec] : a.instances) {
                if (alive_object(inst) == nullptr || closing.count(rec.parent_part) ||
                    !closing.count(rec.child_part))
                    continue;
                // The part asked for is always closed, even when a part staying loaded uses it.
                if (rec.child_part == part) continue;
                closing.erase(rec.child_part);
                changed = true;
            }
        }
    }
    // Parts are unloaded in tag order, the order of the set.
    for (Tag p : closing)
        unload_part(p);
    return 0;
}

extern "C" int QX_PART_close_all(void) {
    QX_CHECK_FAIL("QX_PART_close_all");
    // A copy, because unload_part removes each part from load order while this loop runs.
    std::vector<Tag> parts = part_store().load_order;
    for (Tag p : parts)
        unload_part(p);
    // Nothing is left to undo into: the session's undo history goes with its parts.
    UNDO_TQ_delete_all_marks();
    return 0;
}

namespace {
std::vector<QX_PART_saved_f>& parts_saved_callbacks() {
    // Made on the heap and never deleted. The reset hook registered below empties it instead.
    static auto* callbacks = new std::vector<QX_PART_saved_f>();
    return *callbacks;
}
qx::Registrar parts_saved_callbacks_registrar([] {
    qx::register_reset_hook([] { parts_saved_callbacks().clear(); });
});
// Those who asked to hear of saves, told of one.
void tell_parts_saved(int n_parts, const tag_t* parts, const int* codes) {
    // A copy, so a callback may add or remove callbacks while the others are being told.
    const std::vector<QX_PART_saved_f> callbacks = parts_saved_callbacks();
    for (QX_PART_saved_f fn : callbacks)
        fn(n_parts, parts, codes);
}
// Declared ahead so QX_PART_save, defined before it, can call it.
int save_one_part(tag_t part);
} // namespace

extern "C" int QX_PART_add_saved_callback(QX_PART_saved_f fn) {
    QX_CHECK_FAIL("QX_PART_add_saved_callback");
    if (fn == nullptr) return QX_ERR_bad_argument;
    auto& callbacks = parts_saved_callbacks();
    // Callbacks are compared by function pointer. Adding one already present keeps a single entry,
    // so it is told once per save.
    if (std::find(callbacks.begin(), callbacks.end(), fn) == callbacks.end()) callbacks.push_back(fn);
    return 0;
}

extern "C" int QX_PART_remove_saved_callback(QX_PART_saved_f fn) {
    QX_CHECK_FAIL("QX_PART_remove_saved_callback");
    auto& callbacks = parts_saved_callbacks();
    // Removing a callback that was never added is not an error.
    callbacks.erase(std::remove(callbacks.begin(), callbacks.end(), fn), callbacks.end());
    return 0;
}

extern "C" int QX_PART_save(tag_t part) {
    QX_CHECK_FAIL("QX_PART_save");
    const int rc = save_one_part(part);
    // Callbacks are told even when the save failed, and they receive its code.
    tell_parts_saved(1, &part, &rc);
    return rc;
}

namespace {
int save_one_part(tag_t part) {
    PartRecord* record = find_part(part);
    if (record == nullptr) return QX_ERR_not_a_part;
    // As a host does, the model is brought up to date before it is written: no object linked to
    // changed or deleted geometry (a hole report's row of a hole gone) is saved stale. What the
    // update cannot do it tells; the part is still written.
    run_host_update();
    // Looked up again after the update, since it may change the part store. A part gone by then
    // gives not_a_part.
    record = find_part(part);
    if (record == nullptr) return QX_ERR_not_a_part;
    // Items of the manager may have no folder yet, so it is created first. A failure here surfaces
    // as the save's own error.
    if (is_encoded(record->file_spec)) {
        std::filesystem::path folder = core_real_path(part_file_location(record->file_spec)).parent_path();
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
    }
    if (int rc = save_part_file(part, part_file_location(record->file_spec))) return rc;
    record = find_part(part);
    record->modified = false;
    // Records the version of the text just written, read back from the file's location.
    record->disk_version = disk_text_version(part_file_location(record->file_spec));
    return 0;
}
} // namespace

extern "C" int QX_PART_save_together(int n_parts, const tag_t* parts, int* codes) {
    QX_CHECK_FAIL("QX_PART_save_together");
    // codes is required whenever there is at least one part, since every entry is written.
    if (n_parts < 0 || (n_parts > 0 && (parts == nullptr || codes == nullptr))) return QX_ERR_bad_argument;
    run_host_update(); // as QX_PART_save does
    std::vector<Tag> list(parts, parts + n_parts);
    std::vector<std::string> specs;
    for (Tag part : list) {
        PartRecord* record = find_part(part);
        // An unknown tag gets an empty location, and its code comes from save_part_files_together
        // like the others.
        specs.push_back(record != nullptr ? part_file_location(record->file_spec) : std::string());
        if (record == nullptr || !is_encoded(record->file_spec)) continue;
        std::error_code ec;
        std::filesystem::create_directories(core_real_path(specs.back()).parent_path(), ec);
    }
    std::vector<int> results;
    save_part_files_together(list, specs, &results);
    int answer = 0;
    // Each part's code goes to codes, and only parts that saved are marked unmodified. The return
    // value is the first nonzero code, or 0 if all saved.
    for (int i = 0; i < n_parts; ++i) {
        codes[i] = results[size_t(i)];
        if (codes[i] == 0)
            find_part(list[size_t(i)])->modified = false;
        else if (answer == 0)
            answer = codes[i];
    }
    // Callbacks hear of the whole batch at once, with each part's code.
    tell_parts_saved(n_parts, parts, codes);
    return answer;
}

extern "C" int QX_PART_save_as(tag_t part, const char* new_file_spec) {
    QX_CHECK_FAIL("QX_PART_save_as");
    PartRecord* record = find_part(part);
    if (record == nullptr) return QX_ERR_not_a_part;
    if (new_file_spec == nullptr || *new_file_spec == '\0' ||
        std::string(new_file_spec).size() >= QX_FSPEC_BUFSIZE)
        return QX_ERR_bad_argument;
    // Refused only when another loaded part really names that file. Finding this part itself, or a
    // part of the same leaf in another folder, is no conflict.
    Tag other = find_part_by_name(new_file_spec);
    if (other != kNullTag && other != part && same_part_file(find_part(other)->file_spec, new_file_spec))
        return QX_ERR_part_already_loaded;
    std::string old = record->file_spec;
    // The name is switched before saving because save_one_part writes to the record's own
    // location. It is put back if the save fails.
    record->file_spec = new_file_spec;
    note_part_names_changed();
    // Saving through QX_PART_save means the saved callbacks are told of this save too.
    int rc = QX_PART_save(part);
    if (rc != 0) {
        find_part(part)->file_spec = old;
        note_part_names_changed();
    } else {
        // On success, instances are resolved again, so references to the new name link to this
        // part.
        resolve_instances();
    }
    return rc;
}

extern "C" int QX_PART_ask_part_name(tag_t part, char name[QX_FSPEC_BUFSIZE]) {
    QX_CHECK_FAIL("QX_PART_ask_part_name");
    return ask_name(part, name, 0);
}
extern "C" int QX_PART_ask_file_name(tag_t part, char name[QX_FSPEC_BUFSIZE]) {
    QX_CHECK_FAIL("QX_PART_ask_file_name");
    return ask_name(part, name, 1);
}
extern "C" int QX_PART_ask_simple_name(tag_t part, char name[QX_FSPEC_BUFSIZE]) {
    QX_CHECK_FAIL("QX_PART_ask_simple_name");
    return ask_name(part, name, 2);
}
// Form 3 gives "number/revision" for an item of the manager, otherwise the simple name.
extern "C" int QX_PART_ask_display_name(tag_t part, char name[QX_FSPEC_BUFSIZE]) {
    QX_CHECK_FAIL("QX_PART_ask_display_name");
    return ask_name(part, name, 3);
}

extern "C" int PART_ask_part_of_filename(const char* name, tag_t* part) {
    QX_CHECK_FAIL("PART_ask_part_of_filename");
    if (part == nullptr) return QX_ERR_bad_argument;
    *part = find_part_by_name(name != nullptr ? name : "");
    return 0;
}

extern "C" int QX_PART_is_loaded(const char* name) {
    // Returns a load state rather than an error code, and has no fault check.
    Tag part = find_part_by_name(name != nullptr ? name : "");
    if (part == kNullTag) return QX_PART_NOT_LOADED;
    return find_part(part)->fully_loaded ? QX_PART_FULLY_LOADED : QX_PART_PARTIALLY_LOADED;
}

extern "C" int QX_PART_ask_load_state(tag_t part, int* state) {
    QX_CHECK_FAIL("QX_PART_ask_load_state");
    if (state == nullptr) return QX_ERR_bad_argument;
    PartRecord* record = find_part(part);
    *state = record == nullptr      ? QX_PART_NOT_LOADED
             : record->fully_loaded ? QX_PART_FULLY_LOADED
                                    : QX_PART_PARTIALLY_LOADED;
    return 0;
}

extern "C" int QX_PART_load_fully(tag_t part) {
    QX_CHECK_FAIL("QX_PART_load_fully");
    PartRecord* record = find_part(part);
    if (record == nullptr) return QX_ERR_not_a_part;
    // Only marks the part fully loaded; nothing further is read.
    record->fully_loaded = true;
    return 0;
}

extern "C" int DUC_load_for_complete_update(tag_t part, void* reserved, int option, int quiet) {
    (void)reserved, (void)option, (void)quiet;
    QX_CHECK_FAIL("DUC_load_for_complete_update");
    if (find_part(part) == nullptr) return QX_ERR_not_a_part;
    // The options are saved and restored, so components load for this call whatever the session's
    // setting.
    AssemblyOptions saved = core_settings().assembly_options;
    core_settings().assembly_options.load_components = 1;
    std::set<Tag> done;
    std::vector<std::pair<std::string, int>> failures;
    std::function<void(Tag, int)> load = [&](Tag p, int depth) {
        // The walk stops past depth 32, at a part already done, or at a part not loaded. done also
        // ends any cycle.
        if (depth > 32 || !done.insert(p).second || find_part(p) == nullptr) return;
        find_part(p)->fully_loaded = true;
        load_components(p, failures, depth);
        resolve_instances();
        // A copy of the instance list, since loading and resolving below may change the store
        // while the loop runs.
        std::vector<Tag> instances = assembly_store().instances_of_part[p];
        for (Tag inst : instances) {
            auto it = assembly_store().instances.find(inst);
            if (it != assembly_store().instances.end()) load(it->second.child_part, depth + 1);
        }
    };
    load(part, 0);
    core_settings().assembly_options = saved;
    rebuild_occurrences();
    return 0;
}

extern "C" int QX_PART_ask_units(tag_t part, int* units) {
    QX_CHECK_FAIL("QX_PART_ask_units");
    PartRecord* record = find_part(part);
    if (record == nullptr || units == nullptr) return QX_ERR_not_a_part;
    *units = record->units;
    return 0;
}

extern "C" int QX_PART_ask_status(tag_t part, int* status) {
    QX_CHECK_FAIL("QX_PART_ask_status");
    PartRecord* record = find_part(part);
    if (record == nullptr || status == nullptr) return QX_ERR_not_a_part;
    *status = record->part_status;
    return 0;
}

extern "C" int QX_PART_set_status(tag_t part, int status) {
    QX_CHECK_FAIL("QX_PART_set_status");
    PartRecord* record = find_part(part);
    if (record == nullptr) return QX_ERR_not_a_part;
    // Any value is stored as given. The part is not marked modified.
    record->part_status = status;
    return 0;
}

extern "C" int QX_PART_ask_description(tag_t part, char** description) {
    QX_CHECK_FAIL("QX_PART_ask_description");
    if (description == nullptr) return QX_ERR_bad_argument;
    *description = nullptr;
    PartRecord* record = find_part(part);
    if (record == nullptr) return QX_ERR_not_a_part;
    // The text is allocated with QX_allocate_memory, including its terminator, and the caller must
    // free it. An empty description gives "".
    auto* text = static_cast<char*>(
        QX_allocate_memory(static_cast<unsigned>(record->description.size() + 1), nullptr));
    if (text == nullptr) return QX_ERR_NO_MEMORY;
    std::memcpy(text, record->description.c_str(), record->description.size() + 1);
    *description = text;
    return 0;
}

extern "C" int QX_PART_set_description(tag_t part, const char* description) {
    QX_CHECK_FAIL("QX_PART_set_description");
    PartRecord* record = find_part(part);
    if (record == nullptr) return QX_ERR_not_a_part;
    // A null description clears it. modified is set directly, not through note_part_modified, so
    // modification listeners are not told.
    record->description = description != nullptr ? description : "";
    record->modified = true;
    return 0;
}

extern "C" int QX_PART_is_modified(tag_t part, int* modified) {
    PartRecord* record = find_part(part);
    if (record == nullptr || modified == nullptr) return QX_ERR_not_a_part;
    *modified = record->modified ? 1 : 0;
    return 0;
}

extern "C" int QX_PART_ask_num_parts(void) {
    return int(part_store().load_order.size());
}

extern "C" tag_t QX_PART_ask_nth_part(int index) {
    auto& order = part_store().load_order;
    // An index out of range gives the null tag.
    return index >= 0 && size_t(index) < order.size() ? order[size_t(index)] : NULL_TAG;
}

extern "C" tag_t CONTEXT_ask_work_part(void) {
    Tag part = part_store().work_part;
    // A work part that is no longer loaded reads as null.
    return find_part(part) != nullptr ? part : NULL_TAG;
}

extern "C" tag_t QX_PART_ask_display_part(void) {
    Tag part = part_store().display_part;
    return find_part(part) != nullptr ? part : NULL_TAG;
}

extern "C" tag_t CONTEXT_ask_root_part(void) {
    Tag root = part_store().root_part;
    // Without a loaded root part, the displayed part stands in, which may itself be null.
    return find_part(root) != nullptr ? root : QX_PART_ask_display_part();
}

extern "C" int ASSY_set_work_part(tag_t part) {
    QX_CHECK_FAIL("ASSY_set_work_part");
    if (find_part(part) == nullptr) return QX_ERR_not_a_part;
    PartStore& store = part_store();
    store.work_part = part;
    Tag display = store.display_part;
    // The work occurrence is the first occurrence of the part under the displayed part's root. It
    // is null when the part is not in the displayed assembly.
    store.work_occurrence = first_occurrence_under(display, part);
    return 0;
}

extern "C" int QX_ASSEM_set_work_part_quietly(tag_t part, tag_t* previous) {
    QX_CHECK_FAIL("QX_ASSEM_set_work_part_quietly");
    Tag before = part_store().work_part;
    if (int rc = ASSY_set_work_part(part)) return rc;
    // The previous work part is handed back only when the change succeeded.
    if (previous != nullptr) *previous = before;
    return 0;
}

extern "C" int PART_set_displayed_part(tag_t part) {
    QX_CHECK_FAIL("PART_set_displayed_part");
    if (find_part(part) == nullptr) return QX_ERR_not_a_part;
    set_display(part);
    return 0;
}

extern "C" int QX_PART_set_root_part(tag_t part) {
    QX_CHECK_FAIL("QX_PART_set_root_part");
    // Null is accepted and clears the root, so CONTEXT_ask_root_part falls back to the displayed
    // part.
    if (part != NULL_TAG && find_part(part) == nullptr) return QX_ERR_not_a_part;
    part_store().root_part = part;
    return 0;
}

extern "C" int QX_PART_ask_file_child_names(const char* file_spec, int* n, char*** names) {
    QX_CHECK_FAIL("QX_PART_ask_file_child_names");
    if (n == nullptr || names == nullptr || file_spec == nullptr) return QX_ERR_bad_argument;
    *n = 0;
    *names = nullptr;
    int code = 0;
    // Reads the file at its location on disk, not any loaded part. Each component name is resolved
    // relative to file_spec.
    nlohmann::json file = read_part_json(part_file_location(file_spec), &code);
    if (code != 0) return code;
    std::vector<std::string> found;
    auto assembly = file.find("assembly");
    if (assembly != file.end() && assembly->is_object() && assembly->contains("instances") &&
        (*assembly)["instances"].is_array()) {
        for (const auto& inst : (*assembly)["instances"]) {
            if (inst.is_object() && inst.contains("file") && inst["file"].is_string())
                found.push_back(resolved_component_reference(file_spec, inst["file"]));
        }
    }
    std::vector<const char*> texts;
    for (auto& f : found)
        texts.push_back(f.c_str());
    *n = int(found.size());
    *names = host_string_array(texts.data(), *n);
    return 0;
}

extern "C" int QX_PART_ask_file_linked_names(const char* file_spec, int* n, char*** names) {
    QX_CHECK_FAIL("QX_PART_ask_file_linked_names");
    if (n == nullptr || names == nullptr || file_spec == nullptr) return QX_ERR_bad_argument;
    *n = 0;
    *names = nullptr;
    int code = 0;
    nlohmann::json file = read_part_json(part_file_location(file_spec), &code);
    if (code != 0) return code;
    // A reference to another part's object names that part's file ("part") beside what it takes.
    std::vector<std::string> found;
    std::set<std::string> seen;
    std::vector<const nlohmann::json*> stack;
    // A depth-first walk over the features and drafting sections with an explicit stack. Members
    // are pushed in reverse, so they are visited in document order.
    for (const char* section : {"features", "drafting"})
        if (auto it = file.find(section); it != file.end()) stack.push_back(&*it);
    while (!stack.empty()) {
        const nlohmann::json* at = stack.back();
        stack.pop_back();
        if (at->is_object()) {
            if (auto p = at->find("part");
                p != at->end() && p->is_string() && !p->get_ref<const std::string&>().empty()) {
                const std::string linked = resolved_component_reference(file_spec, p->get<std::string>());
                // Each linked file is listed once, keyed by its identity, so two spellings of one
                // path give one entry.
                if (seen.insert(part_file_identity(linked)).second) found.push_back(linked);
            }
            for (auto it = at->rbegin(); it != at->rend(); ++it)
                if (it->is_structured()) stack.push_back(&*it);
        } else if (at->is_array()) {
            for (auto it = at->rbegin(); it != at->rend(); ++it)
                if (it->is_structured()) stack.push_back(&*it);
        }
    }
    std::vector<const char*> texts;
    for (auto& f : found)
        texts.push_back(f.c_str());
    *n = int(found.size());
    *names = host_string_array(texts.data(), *n);
    return 0;
}

extern "C" int QX_PART_rename_file_child(const char* file_spec, const char* old_child,
                                         const char* new_child) {
    QX_CHECK_FAIL("QX_PART_rename_file_child");
    if (file_spec == nullptr || old_child == nullptr || new_child == nullptr || *new_child == '\0')
        return QX_ERR_bad_argument;
    std::string location = part_file_location(file_spec);
    // Refused while the part is loaded; only a file that is not open is edited on disk.
    if (find_part_by_name(file_spec) != kNullTag) return QX_ERR_refused;
    int code = 0;
    nlohmann::json file = read_part_json(location, &code);
    if (code != 0) return code;
    bool changed = false;
    // Instances are matched by normalized leaf, so a child of that file name in any folder is
    // renamed.
    std::string wanted = normalized_name(file_leaf(old_child));
    auto assembly = file.find("assembly");
    if (assembly != file.end() && assembly->is_object() && assembly->contains("instances") &&
        (*assembly)["instances"].is_array()) {
        for (auto& inst : (*assembly)["instances"]) {
            if (!inst.is_object() || !inst.contains("file") || !inst["file"].is_string()) continue;
            if (normalized_name(file_leaf(inst["file"].get<std::string>())) != wanted) continue;
            inst["file"] = new_child;
            changed = true;
        }
    }
    // When nothing matched, success is returned and the file is not rewritten.
    if (!changed) return 0;
    const int rc = write_whole_file(core_real_path(location), file.dump(1) + '\n');
    // Gives a copy made earlier its new time and size, so an undo still takes the rewritten file
    // for that copy and may remove it.
    if (rc == 0) note_made_copy_rewritten(core_real_path(location).string());
    return rc == 0 || rc == QX_ERR_FILE_DISK_FULL ? rc : QX_ERR_write_failed;
}

// ---- product-data manager ------------------------------------------------------------------------

extern "C" int QX_PDM_set_active(int active) {
    QX_CHECK_FAIL("QX_PDM_set_active");
    core_settings().pdm_active = active != 0;
    return 0;
}

extern "C" int QX_PDM_is_active(int* active) {
    QX_CHECK_FAIL("QX_PDM_is_active");
    if (active == nullptr) return QX_ERR_bad_argument;
    *active = core_settings().pdm_active ? 1 : 0;
    return 0;
}

extern "C" void QX_TEST_pdm_forget_items(void) {
    // Forgets the items in memory only; the store file on disk is left as it is.
    core_settings().pdm_parts.clear();
}

extern "C" int QX_PDM_set_folder(const char* folder) {
    QX_CHECK_FAIL("QX_PDM_set_folder");
    // A null folder is stored as empty, and then pdm_store_read reads nothing. Items from an
    // earlier folder stay and are merged with the new folder's store.
    core_settings().pdm_folder = folder != nullptr ? folder : "";
    pdm_store_read();
    return 0;
}

extern "C" int QX_PDM_encode_part_filename(const char* number, const char* revision,
                                           char encoded[QX_FSPEC_BUFSIZE]) {
    QX_CHECK_FAIL("QX_PDM_encode_part_filename");
    if (encoded == nullptr) return QX_ERR_bad_argument;
    encoded[0] = '\0';
    if (!core_settings().pdm_active) return QX_ERR_not_managed;
    if (number == nullptr || *number == '\0' || revision == nullptr) return QX_ERR_bad_argument;
    // For example, "12" and "A" give "@DB/12/A". An empty revision is allowed and gives "@DB/12/".
    std::string text = kPdmPrefix + pdm_escape(number) + "/" + pdm_escape(revision);
    if (text.size() >= QX_FSPEC_BUFSIZE) return QX_ERR_bad_argument;
    bounded_copy(encoded, QX_FSPEC_BUFSIZE, text.c_str());
    return 0;
}

extern "C" int QX_PDM_decode_part_filename(const char* encoded, char number[QX_NAME_BUFSIZE],
                                           char revision[QX_NAME_BUFSIZE], int* decoded) {
    QX_CHECK_FAIL("QX_PDM_decode_part_filename");
    if (decoded == nullptr || number == nullptr || revision == nullptr) return QX_ERR_bad_argument;
    *decoded = 0;
    number[0] = revision[0] = '\0';
    std::string n, r;
    // When the manager is off or the text is not an item name, *decoded stays 0 and the call still
    // succeeds.
    if (!core_settings().pdm_active || encoded == nullptr || !split_encoded(encoded, n, r)) return 0;
    if (n.size() >= QX_NAME_BUFSIZE || r.size() >= QX_NAME_BUFSIZE) return QX_ERR_bad_argument;
    bounded_copy(number, QX_NAME_BUFSIZE, n.c_str());
    bounded_copy(revision, QX_NAME_BUFSIZE, r.c_str());
    *decoded = 1;
    return 0;
}

extern "C" int QX_PDM_ask_revision_separator(char separator[8]) {
    QX_CHECK_FAIL("QX_PDM_ask_revision_separator");
    if (separator == nullptr) return QX_ERR_bad_argument;
    bounded_copy(separator, 8, "/");
    return 0;
}

extern "C" int QX_PDM_ask_part_exists(const char* number, const char* type, int* exists) {
    QX_CHECK_FAIL("QX_PDM_ask_part_exists");
    (void)type;
    if (exists == nullptr) return QX_ERR_bad_argument;
    *exists = 0;
    if (!core_settings().pdm_active) return QX_ERR_not_managed;
    *exists = number != nullptr && core_settings().pdm_parts.count(number) ? 1 : 0;
    return 0;
}

extern "C" int QX_PDM_register_part(const char* number, const char* revision) {
    // A null revision is taken as empty. The number must be 1 to 128 bytes and the revision at
    // most 32.
    if (!pdm_valid_name(number, 128, false) || !pdm_valid_name(revision != nullptr ? revision : "", 32, true))
        return QX_ERR_bad_argument;
    auto& revisions = core_settings().pdm_parts[number];
    std::string rev = revision != nullptr ? revision : "";
    // The store file is rewritten only when a revision is new. Registering the same pair twice
    // does nothing.
    if (std::find(revisions.begin(), revisions.end(), rev) == revisions.end()) {
        revisions.push_back(rev);
        pdm_store_write();
    }
    return 0;
}

extern "C" int QX_PDM_ask_last_revision(const char* number, char revision[QX_NAME_BUFSIZE]) {
    QX_CHECK_FAIL("QX_PDM_ask_last_revision");
    if (revision == nullptr) return QX_ERR_bad_argument;
    revision[0] = '\0';
    if (!core_settings().pdm_active) return QX_ERR_not_managed;
    auto it = core_settings().pdm_parts.find(number != nullptr ? number : "");
    if (it == core_settings().pdm_parts.end() || it->second.empty()) return 0;
    // The last revision is the one registered last, not the one that sorts last.
    bounded_copy(revision, QX_NAME_BUFSIZE, it->second.back().c_str());
    return 0;
}

extern "C" int QX_PDM_ask_folder(char folder[QX_FSPEC_BUFSIZE]) {
    QX_CHECK_FAIL("QX_PDM_ask_folder");
    if (folder == nullptr) return QX_ERR_bad_argument;
    folder[0] = '\0';
    if (!core_settings().pdm_active) return QX_ERR_not_managed;
    // Derived from the location of a made-up item cut at its last '/'. It therefore reports the
    // temporary fallback folder when none is set.
    std::string location = part_file_location("@DB/x/y");
    bounded_copy(folder, QX_FSPEC_BUFSIZE, location.substr(0, location.find_last_of('/')).c_str());
    return 0;
}

extern "C" int QX_PDM_ask_new_part_number(char number[QX_NAME_BUFSIZE], char revision[QX_NAME_BUFSIZE]) {
    QX_CHECK_FAIL("QX_PDM_ask_new_part_number");
    if (number == nullptr || revision == nullptr) return QX_ERR_bad_argument;
    number[0] = revision[0] = '\0';
    if (!core_settings().pdm_active) return QX_ERR_not_managed;
    CoreSettings& settings = core_settings();
    std::string text;
    // The first "QX%06d" number not registered, counting from 1. For example, with QX000001 and
    // QX000002 taken, it picks QX000003. The new number is registered with revision "A".
    for (int n = 1;; ++n) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "QX%06d", n);
        if (settings.pdm_parts.count(buffer) == 0) {
            text = buffer;
            break;
        }
    }
    QX_PDM_register_part(text.c_str(), "A");
    bounded_copy(number, QX_NAME_BUFSIZE, text.c_str());
    bounded_copy(revision, QX_NAME_BUFSIZE, "A");
    return 0;
}

namespace {

// The store file of an item revision ("" revision: the last one); "" when the item is unknown.
std::string pdm_item_location(const std::string& number, std::string revision) {
    // An empty revision means the last one. An unknown number, an item with no revisions, or an
    // unknown revision gives "".
    const auto& parts = core_settings().pdm_parts;
    auto it = parts.find(number);
    if (it == parts.end() || it->second.empty()) return "";
    if (revision.empty()) revision = it->second.back();
    if (std::find(it->second.begin(), it->second.end(), revision) == it->second.end()) return "";
    return part_file_location(kPdmPrefix + pdm_escape(number) + "/" + pdm_escape(revision));
}

// The items this session imported: the identity of the file each was copied from, and its own.
std::unordered_map<std::string, std::pair<std::string, std::string>>& pdm_imported_identities() {
    // Maps an imported item's file identity to the uid of its source file and the uid the item
    // got. It is made on the heap and cleared by the reset hook.
    static auto* identities = new std::unordered_map<std::string, std::pair<std::string, std::string>>();
    return *identities;
}
qx::Registrar pdm_imported_identities_registrar([] {
    qx::register_reset_hook([] { pdm_imported_identities().clear(); });
});

bool pdm_file_exists(const std::string& location) {
    std::error_code ec;
    // An empty location is false without touching the disk.
    return !location.empty() && std::filesystem::is_regular_file(core_real_path(location), ec);
}

} // namespace

extern "C" int QX_PDM_ask_item_file_exists(const char* number, const char* revision, int* exists) {
    QX_CHECK_FAIL("QX_PDM_ask_item_file_exists");
    if (exists == nullptr || number == nullptr) return QX_ERR_bad_argument;
    *exists = 0;
    if (!core_settings().pdm_active) return QX_ERR_not_managed;
    *exists = pdm_file_exists(pdm_item_location(number, revision != nullptr ? revision : "")) ? 1 : 0;
    return 0;
}

extern "C" int QX_PDM_import_part(const char* source_spec, const char* number, const char* revision,
                                  char encoded[QX_FSPEC_BUFSIZE]) {
    QX_CHECK_FAIL("QX_PDM_import_part");
    if (encoded == nullptr || source_spec == nullptr) return QX_ERR_bad_argument;
    encoded[0] = '\0';
    if (!core_settings().pdm_active) return QX_ERR_not_managed;
    // Unlike registration, an import needs a non-empty revision.
    if (!pdm_valid_name(number, 128, false) || !pdm_valid_name(revision, 32, false))
        return QX_ERR_bad_argument;
    std::string name = kPdmPrefix + pdm_escape(number) + "/" + pdm_escape(revision);
    if (name.size() >= QX_FSPEC_BUFSIZE) return QX_ERR_bad_argument;
    std::string source_number, source_revision;
    // An encoded source is read from its item's file. An unknown item gives "", which the next
    // check reports as not found.
    std::string source = split_encoded(source_spec, source_number, source_revision)
                             ? pdm_item_location(source_number, source_revision)
                             : std::string(source_spec);
    if (!pdm_file_exists(source)) return QX_ERR_file_not_found;
    std::string target = part_file_location(name);
    // An item revision whose file already exists is never overwritten.
    if (pdm_file_exists(target)) return QX_ERR_refused;
    int code = 0;
    nlohmann::json file = read_part_json(source, &code);
    if (code != 0) return code;
    // The identities of the components imported before it that the copy names (their sources'),
    // for the handles and links of the copy to name the items.
    std::vector<std::pair<std::string, std::string>> renames;
    // For a component imported earlier this session, queues the rename from its source's uid to
    // the item's uid.
    auto imported = [&](const std::string& location) {
        auto it = pdm_imported_identities().find(part_file_identity(location));
        if (it != pdm_imported_identities().end()) renames.push_back(it->second);
    };
    // Every component of the copy names an item the manager holds.
    if (file.contains("assembly") && file["assembly"].is_object() && file["assembly"].contains("instances")) {
        // Any instance without a text file name makes the whole file bad.
        for (auto& instance : file["assembly"]["instances"]) {
            if (!instance.is_object() || !instance.contains("file") || !instance["file"].is_string())
                return QX_ERR_bad_part_file;
            std::string child = instance["file"].get<std::string>();
            std::string child_number, child_revision;
            if (split_encoded(child, child_number, child_revision)) {
                if (!pdm_file_exists(pdm_item_location(child_number, child_revision)))
                    return QX_ERR_file_not_found;
                imported(pdm_item_location(child_number, child_revision));
                continue;
            }
            // A plain component maps by its simple name to the last revision of that item. For
            // example, "bolt.prt" with item "bolt" holding A and B becomes "@DB/bolt/B".
            child_number = simple_name(child);
            auto it = core_settings().pdm_parts.find(child_number);
            if (it == core_settings().pdm_parts.end() || it->second.empty() ||
                !pdm_file_exists(pdm_item_location(child_number, "")))
                return QX_ERR_file_not_found;
            instance["file"] = kPdmPrefix + pdm_escape(child_number) + "/" + pdm_escape(it->second.back());
            imported(pdm_item_location(child_number, ""));
        }
    }
    const std::string source_uid =
        file.contains("uid") && file["uid"].is_string() ? file["uid"].get<std::string>() : "";
    // Renames replace text anywhere, which could reach the file's own uid. It is then set back to
    // the source's uid, so the next step finds its handles under that prefix.
    if (!renames.empty()) rename_part_identities(file, renames);
    if (!source_uid.empty()) file["uid"] = source_uid;
    std::error_code ec;
    std::filesystem::create_directories(core_real_path(target).parent_path(), ec);
    if (const int rc = write_whole_file(core_real_path(target), file.dump(1) + '\n'))
        return rc == QX_ERR_FILE_DISK_FULL ? rc : QX_ERR_write_failed;
    // The copy is a part of its own: a new identity for it and its objects' handles.
    if (int rc = copy_part_file_as_new_part(target, target)) {
        std::filesystem::remove(core_real_path(target), ec);
        return rc;
    }
    // Records the source's uid and the new uid, so a later import of an assembly naming this file
    // renames its references.
    if (int read = 0; !source_uid.empty()) {
        const nlohmann::json made = read_part_json(target, &read);
        if (read == 0 && made.contains("uid") && made["uid"].is_string())
            pdm_imported_identities()[part_file_identity(target)] = {source_uid,
                                                                     made["uid"].get<std::string>()};
    }
    // Registration comes last. If it fails, the written file is removed, so no unregistered item
    // file is left behind.
    if (int rc = QX_PDM_register_part(number, revision)) {
        std::filesystem::remove(core_real_path(target), ec);
        return rc;
    }
    bounded_copy(encoded, QX_FSPEC_BUFSIZE, name.c_str());
    return 0;
}
