/*
 * Turns the 318-byte configuration record into fields and back, and moves its bytes between memory
 * and disk. Decoding and encoding walk the same kConfigDirectories table, so a directory is read
 * from where it is written. The file functions deal in raw bytes, which lets a caller read a
 * record, change it with EncodeInto and write it back with the insignificant positions kept.
 */
#include "common/config_record.h"

#include <cerrno>
#include <span>

#include "platform/host_file.h"
#include "platform/replacing_file.h"

namespace vd {

namespace {

// The range must lie inside the record, since subspan checks nothing; the last directory starts at
// 244 and ends just before 305.
std::span<const uint8_t> Field(const ConfigRecord::Bytes& bytes, size_t at, size_t width) {
    return std::span<const uint8_t>(bytes).subspan(at, width);
}

std::span<uint8_t> Field(ConfigRecord::Bytes& bytes, size_t at, size_t width) {
    return std::span<uint8_t>(bytes).subspan(at, width);
}

std::string_view AsChars(const ConfigRecord::Bytes& bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace

ConfigRecord ConfigRecord::Defaults() {
    ConfigRecord record;
    record.EzycomPath = Path("C:\\EZY");
    record.AsciiPath = Path("C:\\EZY\\TXT");
    record.AnsiPath = Path("C:\\EZY\\TXT");
    record.AvatarPath = Path("C:\\EZY\\TXT");
    record.UserbasePath = Path("C:\\EZY\\USERBASE");
    record.MaxCallers = 10;
    record.Colours = {15, 15, 1, 11, 1, 15, 15, 9, 7, 8, 15, 1};
    return record;
}

ConfigRecord ConfigRecord::Decode(const Bytes& bytes) {
    ConfigRecord record;
    // Each directory takes 61 bytes from its offset, so AnsiPath is decoded from bytes 122 to 182.
    for (const ConfigDirectory& d : kConfigDirectories) record.*d.field = Path::Decode(Field(bytes, d.at, Path::kDiskSize));
    record.MaxCallers = bytes[kMaxCallersAt];
    for (size_t slot = 0; slot < kSlots; ++slot) record.Colours[slot] = bytes[kColoursAt + slot];
    return record;
}

void ConfigRecord::EncodeInto(Bytes& bytes) const {
    for (const ConfigDirectory& d : kConfigDirectories) (this->*d.field).Encode(Field(bytes, d.at, Path::kDiskSize));
    bytes[kMaxCallersAt] = MaxCallers;
    for (size_t slot = 0; slot < kSlots; ++slot) bytes[kColoursAt + slot] = Colours[slot];
}

ConfigRecord::Bytes ConfigRecord::Encode() const {
    // Zeroed because EncodeInto leaves the positions after each text alone; without it they would
    // hold indeterminate values.
    Bytes bytes{};
    EncodeInto(bytes);
    return bytes;
}

Result<HostFile> TryOpenConfigFile(FileSystem& fs, std::string_view name) {
    // Answered before the name is resolved, so an empty one fails as a returned error with an
    // empty path.
    if (name.empty()) return DosError::FromErrno(FileOp::Open, DosPath{}, ENOENT);
    return HostFile::TryOpenForReading(fs, ResolveDosName(name, FileOp::Open));
}

bool IsMissingConfig(const DosError& failure) {
    return failure.code() == kFileNotFound || failure.code() == kPathNotFound;
}

ConfigRecord::Bytes ReadConfigBytes(HostFile& file) {
    ConfigRecord::Bytes bytes{};
    file.ReadExact(bytes.data(), bytes.size());
    // The caller's file is used up here: it is closed once its record has been read.
    file.Close();
    return bytes;
}

ConfigRecord::Bytes ReadConfigBytes(FileSystem& fs, std::string_view name) {
    HostFile file = HostFile::OpenForReading(fs, ResolveDosName(name, FileOp::Open));
    return ReadConfigBytes(file);
}

ConfigRecord ReadConfigRecord(FileSystem& fs, std::string_view name) { return ConfigRecord::Decode(ReadConfigBytes(fs, name)); }

void WriteConfigRecord(HostFile& file, const ConfigRecord::Bytes& bytes) {
    file.Write(AsChars(bytes));
    file.Flush();
    file.Close();
}

void ReplaceConfigRecord(Place place, const ConfigRecord::Bytes& bytes) {
    ReplacingFile file(std::move(place));
    file.Write(AsChars(bytes));
    file.Commit(ReplacingFile::Durability::ContentsAndName);
}

}  // namespace vd
