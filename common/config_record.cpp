#include "common/config_record.h"

#include <span>

#include "platform/host_file.h"
#include "platform/replacing_file.h"

namespace vd {

namespace {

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
    constexpr size_t w = Path::kDiskSize;
    ConfigRecord record;
    record.EzycomPath = Path::Decode(Field(bytes, kEzycomPathAt, w));
    record.AsciiPath = Path::Decode(Field(bytes, kAsciiPathAt, w));
    record.AnsiPath = Path::Decode(Field(bytes, kAnsiPathAt, w));
    record.AvatarPath = Path::Decode(Field(bytes, kAvatarPathAt, w));
    record.UserbasePath = Path::Decode(Field(bytes, kUserbasePathAt, w));
    record.MaxCallers = bytes[kMaxCallersAt];
    for (size_t slot = 0; slot < kSlots; ++slot) record.Colours[slot] = bytes[kColoursAt + slot];
    return record;
}

void ConfigRecord::EncodeInto(Bytes& bytes) const {
    constexpr size_t w = Path::kDiskSize;
    EzycomPath.Encode(Field(bytes, kEzycomPathAt, w));
    AsciiPath.Encode(Field(bytes, kAsciiPathAt, w));
    AnsiPath.Encode(Field(bytes, kAnsiPathAt, w));
    AvatarPath.Encode(Field(bytes, kAvatarPathAt, w));
    UserbasePath.Encode(Field(bytes, kUserbasePathAt, w));
    bytes[kMaxCallersAt] = MaxCallers;
    for (size_t slot = 0; slot < kSlots; ++slot) bytes[kColoursAt + slot] = Colours[slot];
}

ConfigRecord::Bytes ConfigRecord::Encode() const {
    Bytes bytes{};
    EncodeInto(bytes);
    return bytes;
}

bool ConfigFileExists(std::string_view name, ConfigAccess access) {
    if (name.empty()) return false;
    try {
        DosPath path = ResolveDosName(name, FileOp::Open);
        HostFile file = access == ConfigAccess::ReadOnly ? HostFile::OpenForReading(path) : HostFile::OpenForWriting(path);
        file.Close();
        return true;
    } catch (const DosError&) {
        return false;
    }
}

ConfigRecord::Bytes ReadConfigBytes(std::string_view name) {
    HostFile file = HostFile::OpenForReading(ResolveDosName(name, FileOp::Open));
    ConfigRecord::Bytes bytes{};
    file.ReadExact(bytes.data(), bytes.size());
    file.Close();
    return bytes;
}

ConfigRecord ReadConfigRecord(std::string_view name) { return ConfigRecord::Decode(ReadConfigBytes(name)); }

void WriteConfigRecord(std::string_view name, const ConfigRecord::Bytes& bytes) {
    HostFile file = HostFile::Create(ResolveDosName(name, FileOp::Create));
    WriteConfigRecord(file, bytes);
}

void WriteConfigRecord(HostFile& file, const ConfigRecord::Bytes& bytes) {
    file.Write(AsChars(bytes));
    file.Flush();
    file.Close();
}

void ReplaceConfigRecord(std::string_view name, const ConfigRecord::Bytes& bytes) {
    ReplacingFile file(ResolveDosName(name, FileOp::Create));
    file.Write(AsChars(bytes));
    file.Commit(ReplacingFile::Durability::ContentsAndName);
}

}  // namespace vd
