// Host memory with tracking of every block by family.
#include "qx/memory.h"

#include "model/faults.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace qx {

namespace {
struct Block {
    int family = 0;
    size_t size = 0;
};
struct Tracking {
    std::mutex lock;
    std::unordered_map<void*, Block> blocks;
    int bad_frees = 0;
};
Tracking& tracking() {
    static Tracking* t = new Tracking(); // outlives every static destructor that may free
    return *t;
}
// Blocks and string arrays come from the same allocator: a string array the library built from
// single blocks may be freed with the string-array free, and the strings of a host string array
// one by one with the plain free. Other families must be freed by their own call.
bool compatible(int allocated, int freed) {
    auto plain = [](int f) { return f == QX_MEM_BLOCK || f == QX_MEM_STRING_ARRAY; };
    return allocated == freed || (plain(allocated) && plain(freed));
}
} // namespace

void* host_alloc(size_t nbytes, int family) {
    void* data = std::calloc(1, nbytes == 0 ? 1 : nbytes);
    if (data == nullptr) return nullptr;
    Tracking& t = tracking();
    std::lock_guard<std::mutex> guard(t.lock);
    t.blocks[data] = {family, nbytes};
    return data;
}

void* host_realloc(void* data, size_t nbytes, int family) {
    if (data == nullptr) return host_alloc(nbytes, family);
    Tracking& t = tracking();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.blocks.find(data);
    if (it == t.blocks.end()) {
        ++t.bad_frees; // not a host block: nothing is done with it
        return nullptr;
    }
    if (!compatible(it->second.family, family)) ++t.bad_frees;
    size_t old_size = it->second.size;
    int old_family = it->second.family;
    void* grown = std::realloc(data, nbytes == 0 ? 1 : nbytes);
    if (grown == nullptr) return nullptr; // the old block stays as it was
    if (nbytes > old_size) std::memset(static_cast<char*>(grown) + old_size, 0, nbytes - old_size);
    t.blocks.erase(it);
    t.blocks[grown] = {old_family, nbytes};
    return grown;
}

void host_free(void* data, int family) {
    if (data == nullptr) return;
    Tracking& t = tracking();
    {
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.blocks.find(data);
        if (it == t.blocks.end()) {
            // Not a host block (or freed twice): count it and leave it alone.
            ++t.bad_frees;
            return;
        }
        if (!compatible(it->second.family, family)) ++t.bad_frees;
        t.blocks.erase(it);
    }
    std::free(data);
}

bool copy_to_buffer(char* buffer, size_t size, std::string_view text) {
    if (buffer == nullptr || size == 0) return text.empty();
    size_t n = text.size() < size - 1 ? text.size() : size - 1;
    if (n > 0) std::memmove(buffer, text.data(), n);
    buffer[n] = '\0';
    return n == text.size();
}

char* host_strdup(const char* text) {
    if (text == nullptr) text = "";
    size_t n = std::strlen(text);
    char* copy = static_cast<char*>(host_alloc(n + 1, QX_MEM_BLOCK));
    if (copy != nullptr) std::memcpy(copy, text, n + 1);
    return copy;
}

char** host_string_array(const char* const* texts, int n) {
    char** array =
        static_cast<char**>(host_alloc(sizeof(char*) * size_t(n > 0 ? n : 1), QX_MEM_STRING_ARRAY));
    if (array == nullptr) return nullptr;
    for (int i = 0; i < n; ++i) {
        const char* text = texts[i] != nullptr ? texts[i] : "";
        size_t len = std::strlen(text);
        array[i] = static_cast<char*>(host_alloc(len + 1, QX_MEM_STRING_ARRAY));
        if (array[i] != nullptr) std::memcpy(array[i], text, len + 1);
    }
    return array;
}

int bounded_copy(char* buffer, size_t capacity, const char* text) {
    if (buffer == nullptr || capacity == 0) return 1;
    if (text == nullptr) text = "";
    size_t n = std::strlen(text);
    int cut = 0;
    if (n >= capacity) {
        n = capacity - 1;
        cut = 1;
    }
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return cut;
}

} // namespace qx

extern "C" void* QX_allocate_memory(unsigned int nbytes, int* error) {
    void* data = qx::host_alloc(nbytes, QX_MEM_BLOCK);
    if (error != nullptr) *error = data == nullptr ? 1 : 0;
    return data;
}

extern "C" void* QX_reallocate_memory(void* data, unsigned int nbytes, int* error) {
    void* grown = qx::host_realloc(data, nbytes, QX_MEM_BLOCK);
    if (error != nullptr) *error = grown == nullptr ? 1 : 0;
    return grown;
}

extern "C" void QX_free(void* data) {
    qx::host_free(data, QX_MEM_BLOCK);
}

extern "C" void QX_free_string_array(int n, char** strings) {
    if (strings == nullptr) return;
    for (int i = 0; i < n; ++i)
        qx::host_free(strings[i], QX_MEM_STRING_ARRAY);
    qx::host_free(strings, QX_MEM_STRING_ARRAY);
}

// The host's persistent memory can run out: a test makes it fail by name ("SM_alloc").
extern "C" void* SM_alloc(size_t nbytes) {
    if (qx::injected_failure("SM_alloc") != 0) return nullptr;
    return qx::host_alloc(nbytes, QX_MEM_SM);
}
extern "C" void SM_free(void* data) {
    qx::host_free(data, QX_MEM_SM);
}

extern "C" int QX_MEM_ask_live_blocks(void) {
    auto& t = qx::tracking();
    std::lock_guard<std::mutex> guard(t.lock);
    return int(t.blocks.size());
}

extern "C" int QX_MEM_ask_bad_frees(void) {
    auto& t = qx::tracking();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.bad_frees;
}

extern "C" void QX_MEM_reset_tracking(void) {
    auto& t = qx::tracking();
    std::lock_guard<std::mutex> guard(t.lock);
    // Blocks still alive stay allocated (a leak the test already saw); only the counters start over.
    t.bad_frees = 0;
    t.blocks.clear();
}
