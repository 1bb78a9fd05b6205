#include "converter/old_config.h"

#include "common/number_parse.h"

namespace vd {

namespace {

constexpr size_t kNumberLineKeep = 255;  // the line buffer is a 255-character short string

ConfigRecord::Path ReadDirectory(TextReader& text) {
    return ConfigRecord::Path(text.ReadLine(ConfigRecord::Path::kCapacity));
}

uint8_t ReadNumber(TextReader& text) { return LowByte(StrToLong(text.ReadLine(kNumberLineKeep))); }

}  // namespace

bool IsConfigRecord(std::string_view bytes) {
    if (bytes.size() != ConfigRecord::kSize) return false;
    for (size_t at : {ConfigRecord::kEzycomPathAt, ConfigRecord::kAsciiPathAt, ConfigRecord::kAnsiPathAt,
                      ConfigRecord::kAvatarPathAt, ConfigRecord::kUserbasePathAt}) {
        const size_t length = static_cast<unsigned char>(bytes[at]);
        if (length > ConfigRecord::Path::kCapacity) return false;
        if (bytes.substr(at + 1, length).find_first_of("\r\n\x1A") != std::string_view::npos) return false;
    }
    return true;
}

uint8_t LowByte(int32_t value) { return static_cast<uint8_t>(static_cast<uint32_t>(value) & 0xFFu); }

ConfigRecord ReadOldConfig(TextReader& text) {
    ConfigRecord record;
    record.EzycomPath = ReadDirectory(text);
    record.AsciiPath = ReadDirectory(text);
    record.AnsiPath = ReadDirectory(text);
    record.AvatarPath = ReadDirectory(text);
    record.UserbasePath = ReadDirectory(text);
    record.MaxCallers = ReadNumber(text);
    for (uint8_t& colour : record.Colours) colour = ReadNumber(text);
    return record;
}

}  // namespace vd
