// The journalled object layer over the core model.
#include "qx/journal.h"

#include "core_model/core.h"
#include "model/faults.h"
#include "model/hooks.h"
#include "qx/assemblies.h"
#include "qx/attributes.h"
#include "qx/memory.h"
#include "qx/parts.h"
#include "qx/session.h"

namespace qx {

// Wraps host C calls in a journal-style object layer. Failures become HostError exceptions, whose
// text is the host's fail message when one exists, or else the code and source. A process-wide
// Session hands out collections made by factories registered by class name, and caches one Part
// wrapper per part tag. Most entry points first run JournalCheck, which throws when a failure is
// injected for that call name, then make the host call and throw on a non-zero code. Load statuses
// from opening or adding parts are copied into PartLoadStatus objects that are handed to the
// caller or disposed.
HostError::HostError(int code, std::string source) : code_(code), source_(std::move(source)) {
    // The host's own text of the code where it has one, as its fail-message lookup gives it.
    char message[QX_FAIL_MESSAGE_BUFSIZE] = {};
    if (QX_get_fail_message(code_, message) == 0) {
        text_ = message;
    } else {
        text_ = "host error " + std::to_string(code_);
        if (!source_.empty()) text_ += " in " + source_;
    }
}

// A zero code passes; a null source becomes an empty one, so the fallback message then has no "in"
// part.
void ThrowIfError(int code, const char* source) {
    if (code != 0) throw HostError(code, source != nullptr ? source : "");
}

void JournalCheck(const char* call) {
    // The call name serves both as the injection key and as the error source.
    ThrowIfError(injected_failure(call), call);
}

namespace {
std::map<std::string, CollectionFactory>& factories() {
    // A function-local static, so registrars that run during static initialization find the map
    // constructed, whatever the initialization order.
    static std::map<std::string, CollectionFactory> map;
    return map;
}

// Copies each file's status into out, then frees the host status, so callers must not free it
// again.
PartLoadStatus* status_from(QX_PART_load_status_t& status, PartLoadStatus* out) {
    for (int i = 0; i < status.n_parts; ++i) {
        out->Add(status.file_names[i], status.statuses[i]);
    }
    QX_PART_free_load_status(&status);
    return out;
}

Registrar journal_registrar([] {
    // These two class names are the ones registered here for Session::GetCollection to resolve.
    RegisterCollection("PartCollection", [] { return std::make_unique<PartCollection>(); });
    RegisterCollection("Assemblies.ComponentAssembly", [] { return std::make_unique<ComponentAssembly>(); });
});
} // namespace

void RegisterCollection(const std::string& class_name, CollectionFactory make) {
    // A later registration under the same name replaces the earlier factory.
    factories()[class_name] = std::move(make);
}

Session* Session::GetSession() {
    // One session for the process, created on first use.
    static Session session;
    return &session;
}

JournalCollection* Session::GetCollection(const std::string& class_name) {
    JournalCheck("Session.GetCollection");
    auto it = collections_.find(class_name);
    // Each collection is built once per session, on its first request, and reused afterwards.
    if (it != collections_.end()) return it->second.get();
    auto factory = factories().find(class_name);
    if (factory == factories().end())
        throw HostError(QX_ERR_not_found, "Session.GetCollection " + class_name);
    return collections_.emplace(class_name, factory->second()).first->second.get();
}

Part* Session::PartOf(tag_t part) {
    if (part == NULL_TAG) return nullptr;
    // Wrappers are cached per tag, so repeated calls give the same Part pointer; NULL_TAG gives
    // null and adds no entry.
    auto& slot = parts_[part];
    if (!slot) slot = std::make_unique<Part>(part);
    return slot.get();
}

// ---- attributes through the object interface ---------------------------------------------------

void TaggedObject::SetUserAttribute(const std::string& title, const std::string& value) {
    JournalCheck("TaggedObject.SetUserAttribute");
    ThrowIfError(QX_ATTR_assign_string(tag_, title.c_str(), value.c_str()), "TaggedObject.SetUserAttribute");
}

void TaggedObject::SetUserAttribute(const std::string& title, int value) {
    JournalCheck("TaggedObject.SetUserAttribute");
    ThrowIfError(QX_ATTR_assign_integer(tag_, title.c_str(), value), "TaggedObject.SetUserAttribute");
}

bool TaggedObject::HasUserAttribute(const std::string& title, int type) const {
    JournalCheck("TaggedObject.HasUserAttribute");
    int found = 0;
    // type selects which attribute type to look for.
    ThrowIfError(QX_ATTR_find_attribute(tag_, type, title.c_str(), &found), "TaggedObject.HasUserAttribute");
    return found != 0;
}

std::string TaggedObject::GetStringUserAttribute(const std::string& title) const {
    JournalCheck("TaggedObject.GetStringUserAttribute");
    QX_ATTR_value_t value;
    ThrowIfError(QX_ATTR_read_value(tag_, title.c_str(), QX_ATTR_string, &value),
                 "TaggedObject.GetStringUserAttribute");
    // A value that comes back with another type is reported as not found rather than converted.
    if (value.type != QX_ATTR_string)
        throw HostError(QX_ERR_not_found, "TaggedObject.GetStringUserAttribute");
    std::string text = value.string;
    // The host-allocated string is copied before it is freed.
    QX_free(value.string);
    return text;
}

int TaggedObject::GetIntegerUserAttribute(const std::string& title) const {
    JournalCheck("TaggedObject.GetIntegerUserAttribute");
    QX_ATTR_value_t value;
    ThrowIfError(QX_ATTR_read_value(tag_, title.c_str(), QX_ATTR_integer, &value),
                 "TaggedObject.GetIntegerUserAttribute");
    if (value.type != QX_ATTR_integer)
        throw HostError(QX_ERR_not_found, "TaggedObject.GetIntegerUserAttribute");
    return value.integer;
}

void TaggedObject::DeleteUserAttribute(int type, const std::string& title) {
    JournalCheck("TaggedObject.DeleteUserAttribute");
    ThrowIfError(QX_ATTR_delete(tag_, type, title.c_str()), "TaggedObject.DeleteUserAttribute");
}

// ---- parts ---------------------------------------------------------------------------------------

std::string Part::FullPath() const {
    char name[QX_FSPEC_BUFSIZE];
    ThrowIfError(QX_PART_ask_part_name(Tag(), name), "Part.FullPath");
    return name;
}

int Part::Units() const {
    int units = 0;
    ThrowIfError(QX_PART_ask_units(Tag(), &units), "Part.Units");
    return units;
}

void Part::Save() {
    JournalCheck("Part.Save");
    ThrowIfError(QX_PART_save(Tag()), "Part.Save");
}

void Part::SaveAs(const std::string& file) {
    JournalCheck("Part.SaveAs");
    ThrowIfError(QX_PART_save_as(Tag(), file.c_str()), "Part.SaveAs");
}

Part* PartCollection::Work() {
    return Session::GetSession()->PartOf(CONTEXT_ask_work_part());
}

Part* PartCollection::Display() {
    return Session::GetSession()->PartOf(QX_PART_ask_display_part());
}

void PartCollection::SetWork(Part* part) {
    JournalCheck("PartCollection.SetWork");
    if (part == nullptr) throw HostError(QX_ERR_bad_argument, "PartCollection.SetWork");
    ThrowIfError(ASSY_set_work_part(part->Tag()), "PartCollection.SetWork");
}

PartLoadStatus* PartCollection::SetDisplay(Part* part, bool close_others, bool keep_work) {
    (void)close_others;
    JournalCheck("PartCollection.SetDisplay");
    if (part == nullptr) throw HostError(QX_ERR_bad_argument, "PartCollection.SetDisplay");
    // The work part is remembered before the display change and restored only when keep_work is
    // set and that part is still loaded.
    Tag work = part_store().work_part;
    ThrowIfError(PART_set_displayed_part(part->Tag()), "PartCollection.SetDisplay");
    if (keep_work && find_part(work) != nullptr) ASSY_set_work_part(work);
    // An empty status object is returned, since nothing is loaded here.
    return new PartLoadStatus();
}

Part* PartCollection::FindObject(const std::string& name) {
    JournalCheck("PartCollection.FindObject");
    Tag part = find_part_by_name(name);
    if (part == kNullTag) throw HostError(QX_ERR_not_found, "PartCollection.FindObject");
    return Session::GetSession()->PartOf(part);
}

Part* PartCollection::Open(const std::string& file, PartLoadStatus** status) {
    JournalCheck("PartCollection.Open");
    QX_PART_load_status_t load;
    tag_t part = NULL_TAG;
    int rc = QX_PART_open(file.c_str(), &part, &load);
    if (rc != 0) {
        // On failure the host status is freed here and no PartLoadStatus is made.
        QX_PART_free_load_status(&load);
        throw HostError(rc, "PartCollection.Open");
    }
    PartLoadStatus* out = status_from(load, new PartLoadStatus());
    // Without a status pointer, the copied status is disposed at once.
    if (status != nullptr)
        *status = out;
    else
        out->Dispose();
    return Session::GetSession()->PartOf(part);
}

// ---- components ------------------------------------------------------------------------------------

tag_t ComponentAssembly::AddComponent(tag_t parent, const std::string& file, const std::string& refset,
                                      const std::string& name, const double origin[3], const double axes[6],
                                      int layer, PartLoadStatus** status) {
    JournalCheck("ComponentAssembly.AddComponent");
    // The parent may be an occurrence or a part; the component is added to the part in both cases.
    tag_t parent_part = QX_ASSEM_is_part_occurrence(parent) ? QX_ASSEM_ask_prototype_of_occ(parent) : parent;
    QX_PART_load_status_t load;
    tag_t instance = NULL_TAG;
    int rc = QX_ASSEM_add_part_to_assembly(parent_part, file.c_str(), refset.c_str(), name.c_str(), origin,
                                           axes, layer, &instance, &load);
    if (rc != 0) {
        QX_PART_free_load_status(&load);
        throw HostError(rc, "ComponentAssembly.AddComponent");
    }
    PartLoadStatus* out = status_from(load, new PartLoadStatus());
    if (status != nullptr)
        *status = out;
    else
        out->Dispose();
    // Returns the new occurrence under the parent occurrence, or under the parent part's root
    // occurrence, and falls back to the instance tag when no occurrence is found.
    tag_t parent_occ = QX_ASSEM_is_part_occurrence(parent) ? parent : QX_ASSEM_ask_root_part_occ(parent_part);
    tag_t component = parent_occ != NULL_TAG ? QX_ASSEM_find_occurrence(parent_occ, instance) : NULL_TAG;
    return component != NULL_TAG ? component : instance;
}

void ComponentAssembly::RemoveComponent(tag_t component) {
    JournalCheck("ComponentAssembly.RemoveComponent");
    // An occurrence is mapped to its instance before removal; an instance tag is passed through
    // unchanged.
    tag_t instance =
        QX_ASSEM_is_part_occurrence(component) ? QX_ASSEM_ask_inst_of_part_occ(component) : component;
    ThrowIfError(QX_ASSEM_remove_instance(instance), "ComponentAssembly.RemoveComponent");
}

void ComponentAssembly::ReplaceReferenceSet(tag_t component, const std::string& refset) {
    JournalCheck("ComponentAssembly.ReplaceReferenceSet");
    // Replaces the reference set on this single component.
    ThrowIfError(QX_ASSEM_replace_refset(1, &component, refset.c_str()),
                 "ComponentAssembly.ReplaceReferenceSet");
}

} // namespace qx
