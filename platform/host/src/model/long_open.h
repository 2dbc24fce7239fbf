// An open of a part reads the part and then its components, each of which may take long (a part
// whose frozen body texts the kernel reads slowly costs the open up to its bound on time). Once an
// open has run past a few seconds the status line tells the user what it is reading and how far
// it has come; an open that was told ends with a status line of what it read.
#pragma once

#include <string>

namespace qx {

// The scope of one open (the outermost counts; an open inside another belongs to it).
class LongOpen {
public:
    explicit LongOpen(const std::string& opened);
    ~LongOpen();
    LongOpen(const LongOpen&) = delete;
    LongOpen& operator=(const LongOpen&) = delete;
};

// A component file the open found it must read (each file counted once).
void long_open_expect(const std::string& file);
// The open starts reading a part file, or has read it (`read` false when it could not).
void long_open_reading(const std::string& file);
void long_open_read(const std::string& file, bool read);
// Tells the open's progress on the status line when it has run past the notice delay; called by
// readers while they wait. Does nothing outside an open.
void long_open_tick();
// Whether an open is under way (a reader that waits then wakes to tick).
bool long_open_running();
// The time an open runs before it is told (3 seconds; tests shorten it).
void set_long_open_notice(int milliseconds);

} // namespace qx
