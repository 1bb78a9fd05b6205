// VARDO.CFG as anyone may have left it: any bytes, any length.
#include <algorithm>
#include <cstring>

#include "common/config_contents.h"
#include "common/config_record.h"
#include "fuzz/fuzz_support.h"
#include "platform/file_system.h"

namespace {

using vd::ConfigRecord;

constexpr size_t kPathsAt[] = {ConfigRecord::kEzycomPathAt, ConfigRecord::kAsciiPathAt, ConfigRecord::kAnsiPathAt,
                               ConfigRecord::kAvatarPathAt, ConfigRecord::kUserbasePathAt};

const ConfigRecord::Path& PathOf(const ConfigRecord& record, int i) {
    const ConfigRecord::Path* paths[] = {&record.EzycomPath, &record.AsciiPath, &record.AnsiPath, &record.AvatarPath,
                                         &record.UserbasePath};
    return *paths[i];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ConfigRecord::Bytes bytes{};
    if (size > 0) std::memcpy(bytes.data(), data, std::min(size, bytes.size()));
    const ConfigRecord record = ConfigRecord::Decode(bytes);

    // Each directory is the text its length byte names, never more than the
    // field holds.
    for (int i = 0; i < 5; ++i) {
        const size_t at = kPathsAt[i];
        const size_t length = std::min<size_t>(bytes[at], 60);
        VD_FUZZ_CHECK(PathOf(record, i).text == std::string(reinterpret_cast<const char*>(&bytes[at + 1]), length));
    }
    VD_FUZZ_CHECK(record.MaxCallers == bytes[ConfigRecord::kMaxCallersAt]);
    for (size_t slot = 0; slot < ConfigRecord::kSlots; ++slot)
        VD_FUZZ_CHECK(record.Colours[slot] == bytes[ConfigRecord::kColoursAt + slot]);

    // Written back over the bytes it came from, the record changes nothing
    // but an over-long length byte, which becomes 60.
    ConfigRecord::Bytes again = bytes;
    record.EncodeInto(again);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bool lengthByte = std::find(std::begin(kPathsAt), std::end(kPathsAt), i) != std::end(kPathsAt);
        VD_FUZZ_CHECK(again[i] == (lengthByte ? std::min<uint8_t>(bytes[i], 60) : bytes[i]));
    }
    VD_FUZZ_CHECK(ConfigRecord::Decode(again) == record);
    VD_FUZZ_CHECK(ConfigRecord::Decode(record.Encode()) == record);

    // The test that tells the record from the 0.31 text: on the first 318
    // bytes only, against a plain model, and what says text in a part of
    // the file says text in the whole unless the whole has a NUL inside.
    const std::string_view head = vd::fuzz::AsText(data, size);
    bool model = true;
    for (size_t at : kPathsAt) {
        if (at >= size) break;
        const std::string_view text = head.substr(at + 1, bytes[at]);
        if (bytes[at] > 60 || text.find('\n') != std::string_view::npos || text.find('\x1a') != std::string_view::npos)
            model = false;
    }
    // A NUL followed by anything but NULs, within the first 318 bytes.
    const uint8_t* headEnd = data + std::min(size, ConfigRecord::kSize);
    const bool nulInside = std::any_of(std::find(data, headEnd, uint8_t{0}), headEnd, [](uint8_t b) { return b != 0; });
    if (nulInside) model = true;
    const vd::ConfigContents says = vd::ClassifyConfigContents(head);
    VD_FUZZ_CHECK(says == vd::ClassifyConfigContents(head.substr(0, ConfigRecord::kSize)));
    VD_FUZZ_CHECK(says == (!model ? vd::ConfigContents::OldText
                                  : size >= ConfigRecord::kSize ? vd::ConfigContents::Record : vd::ConfigContents::Short));
    for (size_t cut = 0; cut < std::min(size, ConfigRecord::kSize); ++cut)
        if (vd::ClassifyConfigContents(head.substr(0, cut)) == vd::ConfigContents::OldText)
            VD_FUZZ_CHECK(says == vd::ConfigContents::OldText || nulInside);

    // Through a real file: the first 318 bytes count, a shorter file is a
    // read past the end.
    vd::fuzz::MemoryFile file("VARDO.CFG", vd::fuzz::AsText(data, size));
    try {
        vd::PosixFileSystem posix;
        ConfigRecord fromFile = vd::ReadConfigRecord(posix, file.path().host.string());
        VD_FUZZ_CHECK(size >= ConfigRecord::kSize);
        VD_FUZZ_CHECK(fromFile == record);
    } catch (const vd::DosError& error) {
        VD_FUZZ_CHECK(size < ConfigRecord::kSize);
        VD_FUZZ_CHECK(error.code() == vd::kReadPastEnd);
    }
    return 0;
}
