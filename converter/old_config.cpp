/*
 * Reads the text configuration by taking lines from one TextReader in record order, so an extra or
 * a dropped read would shift each later value into the wrong field.
 */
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

uint8_t LowByte(int32_t value) { return static_cast<uint8_t>(static_cast<uint32_t>(value) & 0xFFu); }

ConfigRecord ReadOldConfig(TextReader& text) {
    ConfigRecord record;
    // The order of kConfigDirectories decides which line fills which directory.
    for (const ConfigDirectory& d : kConfigDirectories) record.*d.field = ReadDirectory(text);
    record.MaxCallers = ReadNumber(text);
    for (uint8_t& colour : record.Colours) colour = ReadNumber(text);
    return record;
}

}  // namespace vd
