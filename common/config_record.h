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
#include <functional>
#include <optional>
#include <string_view>

#include "common/short_string.h"
#include "platform/dos_error.h"
#include "platform/host_file.h"
#include "platform/result.h"

namespace vd {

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

// The five directories in record order: the one list that the record's
// layout, the converter's lines, the editor's fields and the sample-data
// descriptions follow.
struct ConfigDirectory {
    std::string_view name;  // as the sample-data descriptions spell it
    ConfigRecord::Path ConfigRecord::*field;
    size_t at;  // offset in the record
};

inline constexpr std::array<ConfigDirectory, 5> kConfigDirectories = {{
    {"ezycom", &ConfigRecord::EzycomPath, ConfigRecord::kEzycomPathAt},
    {"ascii", &ConfigRecord::AsciiPath, ConfigRecord::kAsciiPathAt},
    {"ansi", &ConfigRecord::AnsiPath, ConfigRecord::kAnsiPathAt},
    {"avatar", &ConfigRecord::AvatarPath, ConfigRecord::kAvatarPathAt},
    {"userbase", &ConfigRecord::UserbasePath, ConfigRecord::kUserbasePathAt},
}};

// The directories fill the record from its start, one after another.
static_assert([] {
    for (size_t k = 0; k < kConfigDirectories.size(); ++k)
        if (kConfigDirectories[k].at != k * ConfigRecord::Path::kDiskSize) return false;
    return true;
}());
static_assert(ConfigRecord::kMaxCallersAt == kConfigDirectories.size() * ConfigRecord::Path::kDiskSize);
static_assert(ConfigRecord::kColoursAt + ConfigRecord::kSlots == ConfigRecord::kSize);

inline constexpr std::string_view kConfigFileName = "VARDO.CFG";

// The configuration opened for reading, or why it could not be (missing,
// refused, not a regular file; an empty name is always missing). Someone
// else's symbolic link on the way still stops the program.
Result<HostFile> TryOpenConfigFile(FileSystem& fs, std::string_view name);
// How a program opens VARDO.CFG (flags O_RDONLY or O_RDWR): where its run
// judged it (BoardRun), or by name when none is given.
using ConfigOpener = std::function<Result<HostFile>(int flags)>;

// Whether the failure of an open of VARDO.CFG says it is not there (the
// file, or a directory on the way to it, missing): the one failure that
// the programs answer in their own words.
bool IsMissingConfig(const DosError& failure);

// The first record of the open file; a file shorter than one record fails
// with kReadPastEnd. Bytes after the record are never read.
ConfigRecord::Bytes ReadConfigBytes(HostFile& file);
// The same from the file of that name.
ConfigRecord::Bytes ReadConfigBytes(FileSystem& fs, std::string_view name);
ConfigRecord ReadConfigRecord(FileSystem& fs, std::string_view name);

// Writes the record to a file the caller created, flushes it to the disk
// and closes the file.
void WriteConfigRecord(HostFile& file, const ConfigRecord::Bytes& bytes);
// Replaces the file at place as a whole (see ReplacingFile): the old
// contents stay until the new record is completely on the disk.
void ReplaceConfigRecord(Place place, const ConfigRecord::Bytes& bytes);

}  // namespace vd
