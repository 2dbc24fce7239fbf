/*
 * Tracks one outermost part open and reports its progress on the UI status line. A LongOpen object
 * raises a nesting depth; only the outermost one resets the shared state and records the start
 * time. The free functions record the component files expected, the one being read, and which were
 * read or not, but only while an open runs. long_open_tick shows a progress line once the notice
 * delay has passed. The outermost destructor then writes a summary, but only if progress was
 * shown, and clears everything.
 */
#include "model/long_open.h"

#include "model/reset_hooks.h"
#include "qx/ui.h"

#include <atomic>
#include <chrono>
#include <set>

namespace qx {
namespace {

// Default 3000 ms. It is restored by the reset hook, and set_long_open_notice clamps negative
// values to 0, which shows the line at the first tick.
std::atomic<int> long_open_notice_ms{3000};

struct LongOpenState {
    int depth = 0;
    std::chrono::steady_clock::time_point start;
    std::string opened;  // the leaf name of the part opened
    std::string reading; // the leaf name of the part being read
    // Sets of leaf names, so two files with the same leaf name in different folders count once.
    std::set<std::string> expected, read, not_read;
    std::string shown; // the status line this open last set
};

LongOpenState& long_open_state() {
    static LongOpenState state;
    return state;
}

// Cuts after the last '/' or '\\': "a/b\\c.prt" gives "c.prt", and a name with no separator is
// returned whole.
std::string long_open_leaf(const std::string& file) {
    const std::size_t cut = file.find_last_of("/\\");
    return cut == std::string::npos ? file : file.substr(cut + 1);
}

// An unchanged text is not sent to the UI again, so frequent ticks cost nothing.
void long_open_show(const std::string& text) {
    LongOpenState& s = long_open_state();
    if (text == s.shown) return;
    s.shown = text;
    QX_UI_set_status(text.c_str());
}

const struct LongOpenReset {
    LongOpenReset() {
        register_reset_hook([] {
            long_open_state() = {};
            long_open_notice_ms.store(3000);
        });
    }
} long_open_reset;

} // namespace

LongOpen::LongOpen(const std::string& opened) {
    LongOpenState& s = long_open_state();
    // Nested opens only raise the depth. The counts and start time stay those of the outermost
    // open.
    if (s.depth++ > 0) return;
    s = {};
    s.depth = 1;
    s.start = std::chrono::steady_clock::now();
    s.opened = long_open_leaf(opened);
    s.reading = s.opened;
}

LongOpen::~LongOpen() {
    LongOpenState& s = long_open_state();
    // Example: expected 5, read 4, not read 1 gives "Opened A: 4 of its 5 component files read, 1
    // could not be read".
    if (--s.depth > 0) return;
    if (!s.shown.empty()) {
        std::string text = "Opened " + s.opened;
        if (!s.expected.empty()) {
            text += ": " + std::to_string(s.read.size()) + " of its " + std::to_string(s.expected.size()) +
                    " component files read";
            if (!s.not_read.empty()) text += ", " + std::to_string(s.not_read.size()) + " could not be read";
        }
        long_open_show(text);
    }
    s = {};
}

void long_open_expect(const std::string& file) {
    LongOpenState& s = long_open_state();
    if (s.depth > 0) s.expected.insert(long_open_leaf(file));
}

// The file being read joins expected even if it was never announced, so the total never falls
// below the files seen.
void long_open_reading(const std::string& file) {
    LongOpenState& s = long_open_state();
    if (s.depth == 0) return;
    s.reading = long_open_leaf(file);
    s.expected.insert(s.reading);
    long_open_tick();
}

// A file is moved between read and not_read, so a later outcome replaces an earlier one and each
// file counts once.
void long_open_read(const std::string& file, bool read) {
    LongOpenState& s = long_open_state();
    if (s.depth == 0) return;
    const std::string leaf = long_open_leaf(file);
    (read ? s.read : s.not_read).insert(leaf);
    (read ? s.not_read : s.read).erase(leaf);
}

void long_open_tick() {
    LongOpenState& s = long_open_state();
    if (s.depth == 0 ||
        std::chrono::steady_clock::now() - s.start < std::chrono::milliseconds(long_open_notice_ms.load()))
        return;
    std::string text = "Opening " + s.opened + ": reading " + s.reading;
    // Example: reading B for A, with 2 read, 1 not read and 5 expected, gives "component file 4 of
    // 5 found so far".
    if (s.reading != s.opened && !s.expected.empty()) {
        const std::size_t done = s.read.size() + s.not_read.size();
        text += ", component file " + std::to_string(done + 1) + " of " + std::to_string(s.expected.size()) +
                " found so far";
    }
    long_open_show(text);
}

bool long_open_running() {
    return long_open_state().depth > 0;
}

void set_long_open_notice(int milliseconds) {
    long_open_notice_ms.store(milliseconds > 0 ? milliseconds : 0);
}

} // namespace qx
