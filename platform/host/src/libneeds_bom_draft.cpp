// Inter-part parents and the parametric-text reference cache for the assembly drawing command.
#include "qx/libneeds_bom_draft.h"

#include "expr/formula.h"
#include "expr/store.h"
#include "model/faults.h"
#include "model/parts.h"
#include "model/state.h"
#include "qx/memory.h"
#include "qx/modeling.h"
#include "qx/parts.h"
#include "qx/path.h"

#include <algorithm>
#include <string>
#include <vector>

#include <map>
#include <memory>

namespace {

// Per-part data keyed by part tag: whether caching is on, how many times BeginCaching and
// EndCaching ran, and how many times QX_ZELK_load_parents ran.
struct ParamTextStore {
    std::map<tag_t, bool> caching;
    std::map<tag_t, int> begins, ends, parent_loads;
};

ParamTextStore& param_text_store() {
    return qx::state<ParamTextStore>();
}

// The cache objects hand out stable addresses; their state lives in the store.
std::map<tag_t, std::unique_ptr<OKV::Annot::ParametricText::ReferenceCache>>& caches() {
    // A function-local static, so each cache object is made on first request and kept for the life
    // of the process, outside the state store.
    static std::map<tag_t, std::unique_ptr<OKV::Annot::ParametricText::ReferenceCache>> objects;
    return objects;
}

} // namespace

extern "C" int QX_ZELK_load_parents(tag_t part, int option, int* n, tag_t** parents, int** statuses) {
    QX_CHECK_FAIL("QX_ZELK_load_parents");
    // Option 1 opens the parents, and option 2 also loads fully any parent that is only partly
    // loaded. Any other value is rejected.
    if (n == nullptr || parents == nullptr || statuses == nullptr || (option != 1 && option != 2)) {
        return QX_ERR_bad_argument;
    }
    const qx::PartRecord* record = qx::find_part(part);
    if (record == nullptr) return QX_ERR_not_a_part;
    *n = 0;
    *parents = nullptr;
    *statuses = nullptr;
    // The count rises as soon as the part is found, even when no parent gets opened;
    // QX_ZELK_ask_parent_loads reads it.
    ++param_text_store().parent_loads[part];
    // The parents are the parts that the part's expressions refer to, by the names written in them.
    std::vector<std::string> names;
    // Only expressions flagged interpart are scanned. Each referenced part name is kept once, in
    // the order it first appears.
    for (qx::Tag exp : qx::expr_of_part(part)) {
        const qx::ExpressionRecord* rec = qx::find_expression(exp);
        if (rec == nullptr || !rec->interpart) continue;
        for (const qx::expr::Reference& ref : rec->formula->refs) {
            if (ref.interpart && std::find(names.begin(), names.end(), ref.part) == names.end())
                names.push_back(ref.part);
        }
    }
    std::vector<tag_t> found;
    std::vector<int> codes;
    // The folder of the part's own file, where parents that are not loaded are looked for.
    const qx::Path folder = qx::Path::From(record->file_spec).Parent();
    // The work part and display part are saved before any part is opened, and after the loop they
    // are restored if they changed.
    const tag_t work = CONTEXT_ask_work_part(), display = QX_PART_ask_display_part();
    for (const std::string& name : names) {
        tag_t parent = qx::expr_find_loaded_part(name, part);
        int rc = 0;
        if (parent == NULL_TAG) {
            // Not loaded: the part file of that name beside the part.
            qx::Path file = folder.Join(name);
            // A name with no extension is tried as a .prt file.
            if (file.Extension().empty()) file = file.WithExtension(".prt");
            QX_PART_load_status_t status{};
            rc = QX_PART_open_quiet(file.ToPortable().c_str(), &parent, &status);
            // The load status is freed whether the open worked or not.
            QX_PART_free_load_status(&status);
        }
        if (rc == 0 && parent != NULL_TAG && option == 2) {
            int state = 0;
            if (QX_PART_ask_load_state(parent, &state) == 0 && state != QX_PART_FULLY_LOADED)
                rc = QX_PART_load_fully(parent);
        }
        // A reference from the part to itself is left out of the results.
        if (parent == part) continue;
        // A parent that failed is reported as NULL_TAG, with its non-zero code at the same index
        // in statuses.
        found.push_back(rc == 0 ? parent : NULL_TAG);
        codes.push_back(rc);
    }
    if (work != NULL_TAG && CONTEXT_ask_work_part() != work) ASSY_set_work_part(work);
    if (display != NULL_TAG && QX_PART_ask_display_part() != display) PART_set_displayed_part(display);
    // When there are no parents, the outputs stay zero and null and no update runs.
    if (found.empty()) return 0;
    *parents =
        static_cast<tag_t*>(QX_allocate_memory(static_cast<int>(sizeof(tag_t) * found.size()), nullptr));
    *statuses = static_cast<int*>(QX_allocate_memory(static_cast<int>(sizeof(int) * codes.size()), nullptr));
    std::copy(found.begin(), found.end(), *parents);
    std::copy(codes.begin(), codes.end(), *statuses);
    *n = static_cast<int>(found.size());
    // Expressions that refer to the parents evaluate now that they are loaded.
    QX_MODL_update();
    return 0;
}

extern "C" int QX_ZELK_ask_parent_loads(tag_t part, int* count) {
    QX_CHECK_FAIL("QX_ZELK_ask_parent_loads");
    if (count == nullptr) return QX_ERR_bad_argument;
    auto it = param_text_store().parent_loads.find(part);
    *count = it == param_text_store().parent_loads.end() ? 0 : it->second;
    return 0;
}

namespace OKV::Annot::ParametricText {

// Turns caching on for this cache's part and counts the call. Begin and end counts are kept apart,
// not as a nesting depth.
void ReferenceCache::BeginCaching() {
    param_text_store().caching[part_] = true;
    ++param_text_store().begins[part_];
}

void ReferenceCache::EndCaching() {
    param_text_store().caching[part_] = false;
    ++param_text_store().ends[part_];
}

// A part that was never begun reads as not caching.
bool ReferenceCache::IsCachingEnabled() const {
    auto it = param_text_store().caching.find(part_);
    return it != param_text_store().caching.end() && it->second;
}

int ReferenceCache::BeginCount(tag_t part) {
    auto it = param_text_store().begins.find(part);
    return it == param_text_store().begins.end() ? 0 : it->second;
}

int ReferenceCache::EndCount(tag_t part) {
    auto it = param_text_store().ends.find(part);
    return it == param_text_store().ends.end() ? 0 : it->second;
}

// Returns null for NULL_TAG or an unknown part. Otherwise each part gets one cache, made on first
// request, so repeated calls return the same address.
ReferenceCache* Manager::GetReferenceCache(tag_t part) {
    if (part == NULL_TAG || qx::find_part(part) == nullptr) return nullptr;
    auto& objects = caches();
    auto it = objects.find(part);
    if (it == objects.end()) it = objects.emplace(part, std::make_unique<ReferenceCache>(part)).first;
    return it->second.get();
}

} // namespace OKV::Annot::ParametricText
