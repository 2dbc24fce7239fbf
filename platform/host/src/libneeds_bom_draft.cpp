// Inter-part parents and the parametric-text reference cache for the assembly drawing command.
#include "qx/libneeds_bom_draft.h"

#include "model/faults.h"
#include "model/parts.h"
#include "model/state.h"
#include "qx/memory.h"

#include <map>
#include <memory>

namespace {

struct ParamTextStore {
    std::map<tag_t, bool> caching;
    std::map<tag_t, int> begins, ends, parent_loads;
};

ParamTextStore& param_text_store() { return qx::state<ParamTextStore>(); }

// The cache objects hand out stable addresses; their state lives in the store.
std::map<tag_t, std::unique_ptr<OKV::Annot::ParametricText::ReferenceCache>>& caches() {
    static std::map<tag_t, std::unique_ptr<OKV::Annot::ParametricText::ReferenceCache>> objects;
    return objects;
}

} // namespace

extern "C" int QX_ZELK_load_parents(tag_t part, int option, int* n, tag_t** parents, int** statuses) {
    QX_CHECK_FAIL("QX_ZELK_load_parents");
    if (n == nullptr || parents == nullptr || statuses == nullptr || (option != 1 && option != 2)) {
        return QX_ERR_bad_argument;
    }
    if (qx::find_part(part) == nullptr) return QX_ERR_not_a_part;
    *n = 0;
    *parents = nullptr;
    *statuses = nullptr;
    ++param_text_store().parent_loads[part];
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

void ReferenceCache::BeginCaching() {
    param_text_store().caching[part_] = true;
    ++param_text_store().begins[part_];
}

void ReferenceCache::EndCaching() {
    param_text_store().caching[part_] = false;
    ++param_text_store().ends[part_];
}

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

ReferenceCache* Manager::GetReferenceCache(tag_t part) {
    if (part == NULL_TAG || qx::find_part(part) == nullptr) return nullptr;
    auto& objects = caches();
    auto it = objects.find(part);
    if (it == objects.end()) it = objects.emplace(part, std::make_unique<ReferenceCache>(part)).first;
    return it->second.get();
}

} // namespace OKV::Annot::ParametricText
