// The 0.31 text configuration with any bytes in it, read the way vdconv
// reads it (through the shared text reader on a real file), against a
// plain model of the line rules: a line ends at CR, CR LF or LF alone,
// Ctrl-Z or the end ends the input, missing lines are empty.
#include <string>
#include <vector>

#include "common/config_record.h"
#include "common/number_parse.h"
#include "common/text_file.h"
#include "converter/old_config.h"
#include "fuzz/fuzz_support.h"
#include "platform/file_system.h"

namespace {

std::vector<std::string> ModelLines(std::string_view text) {
    text = text.substr(0, text.find('\x1a'));
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(at));
            break;
        }
        lines.emplace_back(text.substr(at, end - at));
        at = end + 1;
        if (text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
    }
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text = vd::fuzz::AsText(data, size);
    std::vector<std::string> lines = ModelLines(text);
    lines.resize(18);

    vd::ConfigRecord expected;
    vd::ConfigRecord::Path* paths[] = {&expected.EzycomPath, &expected.AsciiPath, &expected.AnsiPath,
                                       &expected.AvatarPath, &expected.UserbasePath};
    for (int i = 0; i < 5; ++i) *paths[i] = vd::ConfigRecord::Path(lines[static_cast<size_t>(i)]);
    auto number = [&](size_t i) { return vd::LowByte(vd::StrToLong(lines[i].substr(0, 255))); };
    expected.MaxCallers = number(5);
    for (size_t slot = 0; slot < vd::ConfigRecord::kSlots; ++slot) expected.Colours[slot] = number(6 + slot);

    vd::fuzz::MemoryFile file("VARDO.CFG", text);
    vd::PosixFileSystem posix;
    vd::TextReader reader(posix, file.path());
    const vd::ConfigRecord record = vd::ReadOldConfig(reader);
    VD_FUZZ_CHECK(record == expected);
    return 0;
}
