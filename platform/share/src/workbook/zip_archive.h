// Read access to the parts of a zip archive held in memory.
#pragma once

#include <cstdint>
#include <functional>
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

    // A part as stored: its packed bytes and what a writer needs to store them again unchanged.
    struct RawPart {
        std::string name;
        int method = 0;
        int level = 0;
        uint32_t crc = 0;
        uint64_t unpacked_size = 0;
        uint32_t dos_date = 0;
        std::string packed;
    };
    // Hands each part to `take` in archive order; false when a part cannot be read or `take`
    // says stop.
    bool each_raw_part(const std::function<bool(const RawPart&)>& take) const;

private:
    void* handle_ = nullptr;
};

} // namespace ortzshare
