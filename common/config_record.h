#pragma once

// VARDO.CFG: one bare 318-byte record, no header, little-endian.
//
//   offset width  field
//        0    61  EzycomPath     short string, capacity 60 (length byte + 60)
//       61    61  AsciiPath      short string, capacity 60
//      122    61  AnsiPath       short string, capacity 60
//      183    61  AvatarPath     short string, capacity 60
//      244    61  UserbasePath   short string, capacity 60
//      305     1  MaxCallers     8-bit unsigned
//      306    12  Colours        colour numbers of slots 1..12
//
// Positions after a directory's text are not significant.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/short_string.h"

namespace vd {

class HostFile;

struct ConfigRecord {
    static constexpr size_t kSize = 318;
    static constexpr size_t kEzycomPathAt = 0;
    static constexpr size_t kAsciiPathAt = 61;
    static constexpr size_t kAnsiPathAt = 122;
    static constexpr size_t kAvatarPathAt = 183;
    static constexpr size_t kUserbasePathAt = 244;
    static constexpr size_t kMaxCallersAt = 305;
    static constexpr size_t kColoursAt = 306;
    static constexpr size_t kSlots = 12;

    using Path = ShortString<60>;
    using Bytes = std::array<uint8_t, kSize>;

    Path EzycomPath;
    Path AsciiPath;
    Path AnsiPath;
    Path AvatarPath;
    Path UserbasePath;
    uint8_t MaxCallers = 0;
    std::array<uint8_t, kSlots> Colours{};  // Colours[0] is slot 1

    // The values a new configuration starts with.
    static ConfigRecord Defaults();

    static ConfigRecord Decode(const Bytes& bytes);
    // Writes every field over bytes; positions after each directory's text
    // keep what bytes held.
    void EncodeInto(Bytes& bytes) const;
    Bytes Encode() const;  // over a zeroed record

    friend bool operator==(const ConfigRecord&, const ConfigRecord&) = default;
};

static_assert(ConfigRecord::kColoursAt + ConfigRecord::kSlots == ConfigRecord::kSize);
static_assert(ConfigRecord::kMaxCallersAt == ConfigRecord::kUserbasePathAt + ConfigRecord::Path::kDiskSize);

inline constexpr std::string_view kConfigFileName = "VARDO.CFG";

enum class ConfigAccess {
    ReadOnly,   // the generator: reads, never writes
    ReadWrite,  // the editor: must be able to save it back
};

// True when a file of that name can be opened with the given access and
// closed again; an empty name is always missing. Never fails.
bool ConfigFileExists(std::string_view name, ConfigAccess access);

// The first record of the file; a file shorter than one record fails with
// kReadPastEnd. Bytes after the record are never read.
ConfigRecord ReadConfigRecord(std::string_view name);
// Reads the raw bytes of the first record, for a writer that keeps them.
ConfigRecord::Bytes ReadConfigBytes(std::string_view name);

// Creates (or truncates) the file, writes the record, flushes it to the
// disk and closes it.
void WriteConfigRecord(std::string_view name, const ConfigRecord::Bytes& bytes);
// The same on a file the caller created earlier: writes the record, flushes
// it to the disk and closes the file.
void WriteConfigRecord(HostFile& file, const ConfigRecord::Bytes& bytes);
// Replaces the file as a whole: the old contents stay until the new record
// is completely on the disk.
void ReplaceConfigRecord(std::string_view name, const ConfigRecord::Bytes& bytes);

}  // namespace vd
