// Read access to the parts of a zip archive held in memory.
#pragma once

#include <string>
#include <string_view>

namespace ortzshare {

class ZipArchive {
public:
    // Opens the archive over `bytes`, which must outlive it. ok() tells whether it is a zip.
    explicit ZipArchive(std::string_view bytes);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool ok() const { return handle_ != nullptr; }
    // Unpacks the part `name` (compared without case) into `out`. False when it is missing,
    // damaged or larger than `limit` bytes.
    bool read(const std::string& name, std::string& out, size_t limit) const;
    bool has(const std::string& name) const;

    // Streams the part `name`: open_part() then read_part() until it gives 0; close_part() tells
    // whether the part was whole (its checksum). One part at a time. Negative on damage.
    bool open_part(const std::string& name, size_t* unpacked_size);
    long read_part(char* buffer, size_t size);
    bool close_part();

private:
    void* handle_ = nullptr;
};

} // namespace ortzshare
