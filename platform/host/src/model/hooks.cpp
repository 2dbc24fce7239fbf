// Part-file sections and model update steps of the host areas.
#include "model/hooks.h"

#include <algorithm>
#include <cstdlib>

namespace qx {

namespace {
// Each registry is a function-local static, so it is built on its first call. Registrars running
// in the static initializers of other source files can therefore register before this file's own
// statics exist.
std::vector<PartFileSection>& sections() {
    static std::vector<PartFileSection> list;
    return list;
}
std::vector<UpdateStep>& steps() {
    static std::vector<UpdateStep> list;
    return list;
}
} // namespace

// The list is re-sorted after every insertion, so readers always see ascending order. stable_sort
// keeps registration order among equal orders: sections registered with orders 10, 5, 10 come out
// as 5, then the first 10, then the second. Nothing removes duplicates, so two sections with the
// same key are both kept.
void register_part_file_section(PartFileSection section) {
    auto& list = sections();
    list.push_back(std::move(section));
    std::stable_sort(list.begin(), list.end(),
                     [](const PartFileSection& a, const PartFileSection& b) { return a.order < b.order; });
}

const std::vector<PartFileSection>& part_file_sections() {
    return sections();
}

// Same scheme as the sections. Steps with equal order run in the order they were registered, and a
// name given twice registers two steps.
void register_update_step(UpdateStep step) {
    auto& list = steps();
    list.push_back(std::move(step));
    std::stable_sort(list.begin(), list.end(),
                     [](const UpdateStep& a, const UpdateStep& b) { return a.order < b.order; });
}

const std::vector<UpdateStep>& update_steps() {
    return steps();
}

namespace {
std::vector<std::function<void(std::vector<Tag>&)>>& stale_fns() {
    static std::vector<std::function<void(std::vector<Tag>&)>> fns;
    return fns;
}
} // namespace

void register_stale_parts_fn(std::function<void(std::vector<Tag>& parts)> fn) {
    stale_fns().push_back(std::move(fn));
}

// Each registered function appends to the same vector, in registration order. Nothing removes
// duplicates, so a part appended by two areas appears twice.
void append_stale_parts(std::vector<Tag>& parts) {
    for (auto& fn : stale_fns())
        fn(parts);
}

namespace {
std::vector<std::function<void(std::vector<std::pair<Tag, Tag>>&)>>& link_fns() {
    static std::vector<std::function<void(std::vector<std::pair<Tag, Tag>>&)>> fns;
    return fns;
}
} // namespace

void register_part_links_fn(std::function<void(std::vector<std::pair<Tag, Tag>>& links)> fn) {
    link_fns().push_back(std::move(fn));
}

// Registered functions run in registration order, and each adds its pairs to what the earlier ones
// left. Existing pairs are neither cleared nor deduplicated.
void append_part_links(std::vector<std::pair<Tag, Tag>>& links) {
    for (auto& fn : link_fns())
        fn(links);
}

namespace {
std::vector<std::function<void(std::vector<std::pair<Tag, Tag>>&)>>& part_needs_fns() {
    static std::vector<std::function<void(std::vector<std::pair<Tag, Tag>>&)>> fns;
    return fns;
}
} // namespace

void register_part_needs_fn(std::function<void(std::vector<std::pair<Tag, Tag>>& needs)> fn) {
    part_needs_fns().push_back(std::move(fn));
}

void append_part_needs(std::vector<std::pair<Tag, Tag>>& needs) {
    for (auto& fn : part_needs_fns())
        fn(needs);
}

namespace {
std::vector<std::function<void(Tag, std::vector<std::string>&)>>& waiting_links_fns() {
    static std::vector<std::function<void(Tag, std::vector<std::string>&)>> fns;
    return fns;
}
} // namespace

void register_waiting_links_fn(std::function<void(Tag part, std::vector<std::string>& texts)> fn) {
    waiting_links_fns().push_back(std::move(fn));
}

void append_waiting_links(Tag part, std::vector<std::string>& texts) {
    for (auto& fn : waiting_links_fns())
        fn(part, texts);
}

namespace {
std::vector<std::function<void(const std::vector<Tag>&, std::vector<std::string>&)>>& misplaced_links_fns() {
    static std::vector<std::function<void(const std::vector<Tag>&, std::vector<std::string>&)>> fns;
    return fns;
}
} // namespace

void register_misplaced_links_fn(
    std::function<void(const std::vector<Tag>& parts, std::vector<std::string>& texts)> fn) {
    misplaced_links_fns().push_back(std::move(fn));
}

void append_misplaced_links(const std::vector<Tag>& parts, std::vector<std::string>& texts) {
    for (auto& fn : misplaced_links_fns())
        fn(parts, texts);
}

namespace {
ExpressionValueFn& expression_fn() {
    static ExpressionValueFn fn;
    return fn;
}
} // namespace

void set_expression_value_fn(ExpressionValueFn fn) {
    expression_fn() = std::move(fn);
}

int expression_value(Tag part, const std::string& text, double* value) {
    if (expression_fn()) return expression_fn()(part, text, value);
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (text.empty() || end == text.c_str()) return 1050014; // not a number: nothing can read it
    while (*end == ' ')
        ++end;
    if (*end != '\0') return 1050014;
    *value = v;
    return 0;
}

namespace {
PrepareObjectFn& prepare_fn() {
    static PrepareObjectFn fn = nullptr;
    return fn;
}
} // namespace

void set_prepare_object_fn(PrepareObjectFn fn) {
    prepare_fn() = fn;
}

// Does nothing when no function is installed, so the status query can call it unconditionally.
void prepare_object(Tag object) {
    if (prepare_fn() != nullptr) prepare_fn()(object);
}

namespace {
struct TopologyHandleFns {
    TopologyHandleFn handle_of = nullptr;
    TopologyOfHandleFn object_of = nullptr;
};
TopologyHandleFns& topology_handle_fns() {
    static TopologyHandleFns fns;
    return fns;
}
} // namespace

void set_topology_handle_fns(TopologyHandleFn handle_of, TopologyOfHandleFn object_of) {
    topology_handle_fns() = {handle_of, object_of};
}

// Without installed functions, faces get no handle text (empty string) and no handle resolves
// (kNullTag).
std::string topology_handle(Tag object) {
    return topology_handle_fns().handle_of != nullptr ? topology_handle_fns().handle_of(object)
                                                      : std::string();
}

Tag topology_of_handle(const std::string& handle, Tag within) {
    return topology_handle_fns().object_of != nullptr ? topology_handle_fns().object_of(handle, within)
                                                      : kNullTag;
}

namespace {
std::vector<void (*)(Tag, Tag)>& retag_hooks() {
    static std::vector<void (*)(Tag, Tag)> hooks;
    return hooks;
}
} // namespace

void register_retag_hook(void (*hook)(Tag from, Tag to)) {
    retag_hooks().push_back(hook);
}

namespace {
std::vector<void (*)(Tag)>& gone_hooks() {
    static std::vector<void (*)(Tag)> hooks;
    return hooks;
}
} // namespace

void register_gone_hook(void (*hook)(Tag tag)) {
    gone_hooks().push_back(hook);
}

// Hooks run in registration order. Each one is called for every tag, whether or not that area
// links to it.
void object_gone(Tag tag) {
    for (auto hook : gone_hooks())
        hook(tag);
}

void retag_object(Tag from, Tag to) {
    for (auto hook : retag_hooks())
        hook(from, to);
}

namespace {
std::vector<void (*)()>& occurrences_made_hooks() {
    static std::vector<void (*)()> hooks;
    return hooks;
}
} // namespace

void register_occurrences_made_hook(void (*hook)()) {
    occurrences_made_hooks().push_back(hook);
}

// Re-entry guard: a hook that makes occurrences again calls back in here, and that inner call
// returns at once without running any hook. Done's destructor clears the flag even when a hook
// throws, so the next outer call runs all hooks again.
void run_occurrences_made_hooks() {
    static bool running = false; // what a hook does may make occurrences again
    if (running) return;
    running = true;
    struct Done {
        ~Done() { running = false; }
    } done;
    for (auto hook : occurrences_made_hooks())
        hook();
}

namespace {
struct ReshapedHook {
    void (*watched)(std::unordered_set<Tag>&);
    void (*hook)(Tag);
};
std::vector<ReshapedHook>& reshaped_hooks() {
    static std::vector<ReshapedHook> hooks;
    return hooks;
}
BuildPartOfFn& build_part_of_fn() {
    static BuildPartOfFn fn = nullptr;
    return fn;
}
} // namespace

void register_reshaped_hook(void (*watched)(std::unordered_set<Tag>& out), void (*hook)(Tag tag)) {
    reshaped_hooks().push_back({watched, hook});
}

// Every registered watcher adds into the same set, so an object watched by several areas appears
// once. The caller's existing contents are kept.
void watched_objects(std::unordered_set<Tag>& out) {
    for (const ReshapedHook& h : reshaped_hooks())
        h.watched(out);
}

// Every registered hook is told of every reshaped tag; each one filters for the tags it watches.
void object_reshaped(Tag tag) {
    for (const ReshapedHook& h : reshaped_hooks())
        h.hook(tag);
}

void set_build_part_of_fn(BuildPartOfFn fn) {
    build_part_of_fn() = fn;
}

// as_read is passed through to the installed builder unchanged. Without one, this does nothing.
void build_part_of(Tag object, bool as_read) {
    if (build_part_of_fn() != nullptr) build_part_of_fn()(object, as_read);
}

// Steps run in ascending order. Only the first nonzero code is returned, even when later steps
// also fail. Example: A fails with 7 and lets later steps go on, B succeeds, C fails with 9 and
// does not. Then A, B and C run, D is skipped, and the result is 7.
int run_update_steps(Tag part) {
    int first = 0;
    for (const UpdateStep& step : steps()) {
        const int rc = step.run(part);
        if (rc == 0) continue;
        if (first == 0) first = rc;
        if (!step.later_steps_go_on) break;
    }
    return first;
}

} // namespace qx
