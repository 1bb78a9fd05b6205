// A JAM message base with any contents, read as the last-callers reader
// reads it, then posted into: whatever the bytes, the reading stays within
// what the index holds and the limits, every text shown from it is free of
// codes and controls, the network's bulletins drawn from it keep their 79
// columns and send a terminal no byte but their own codes, and a post
// either succeeds and reads back last or is refused with a base error,
// never anything worse.
//
// Input: the sizes of the .jdx and the .jdt (16 bits each), a byte of
// flags (bit 0: the base header comes from the input too, else a valid one
// is put first), then the .jdx, the .jdt and the .jhr, one after another.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/config_record.h"
#include "common/le_bytes.h"
#include "fuzz/fuzz_support.h"
#include "generator/bulletin_writers.h"
#include "generator/console.h"
#include "generator/html_network.h"
#include "generator/json_network.h"
#include "generator/network_bulletin.h"
#include "generator/network_callers.h"
#include "interbbs/jam_base.h"
#include "interbbs/jam_records.h"
#include "interbbs/last_call_message.h"
#include "platform/dos_error.h"

namespace {

namespace fs = std::filesystem;

// One directory for the whole run, in memory where the system has it,
// removed at the end.
struct BaseDirectory {
    BaseDirectory() {
        const fs::path root = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        path = root / ("vdfuzz-jam-" + std::to_string(getpid()));
        fs::create_directories(path);
    }
    ~BaseDirectory() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    fs::path path;
};

void Put(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool Shown(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return false;
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) return false;
        if (c == '|' && i + 2 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isdigit(static_cast<unsigned char>(text[i + 2])))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const std::string_view input = vd::fuzz::AsText(data, size);
    size_t indexSize = vd::GetU16({data, size}, 0), textSize = vd::GetU16({data, size}, 2);
    const bool ownHeader = data[4] & 1;
    std::string_view rest = input.substr(5);
    indexSize = std::min(indexSize, rest.size());
    const std::string_view index = rest.substr(0, indexSize);
    rest.remove_prefix(indexSize);
    textSize = std::min(textSize, rest.size());
    const std::string_view texts = rest.substr(0, textSize);
    rest.remove_prefix(textSize);
    std::string headers;
    if (!ownHeader) {
        vd::jam::BaseHeader base;
        const auto bytes = base.Encode();
        headers.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    headers += rest;

    static const BaseDirectory directory;
    const fs::path& dir = directory.path;
    Put(dir / "b.jhr", headers);
    Put(dir / "b.jdx", index);
    Put(dir / "b.jdt", texts);
    Put(dir / "b.jlr", "");
    const std::string area = (dir / "b").string();

    vd::PosixFileSystem posix;
    vd::JamReadLimits limits;
    limits.lockWait = std::chrono::milliseconds(0);
    const vd::JamReading reading = vd::ReadJamBase(posix, area, limits);
    VD_FUZZ_CHECK(reading.exists);
    VD_FUZZ_CHECK(reading.messages.size() + reading.skipped <= index.size() / vd::jam::kIndexRecordSize);
    uint32_t last = 0;
    for (const vd::JamMessage& message : reading.messages) {
        VD_FUZZ_CHECK(message.text.size() <= limits.maxTextBytes);
        VD_FUZZ_CHECK(message.text.size() == message.header.textLength);
        VD_FUZZ_CHECK(last == 0 || message.number > last);
        last = message.number;
    }
    const vd::NetworkCalls calls = vd::ReadLastCalls(reading.messages, 1800000000);
    for (const vd::NetworkCall& call : calls.calls)
        for (const std::string* field : {&call.alias, &call.board, &call.location, &call.system, &call.address})
            VD_FUZZ_CHECK(Shown(*field));

    // As a run reads and shows it.
    static std::ostringstream discarded;
    discarded.str("");
    vd::Console console(discarded, false);
    vd::InterBbsSettings settings;
    settings.area = area;
    settings.show = 200;
    const vd::NetworkReading network = vd::ReadNetwork(posix, console, settings, 1800000000);
    if (!network.failure) {
        VD_FUZZ_CHECK(network.callers.size() == std::min<size_t>(calls.calls.size(), 200));
        const vd::BulletinModel model = vd::BuildNetworkBulletin(network, vd::ConfigRecord::Defaults(), vd::VardoOptions{});
        for (const vd::BulletinRow& row : model.rows) {
            size_t columns = 0;
            for (const vd::BulletinCell& cell : row) {
                columns += cell.text.size();
                for (char c : cell.text) VD_FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
            }
            VD_FUZZ_CHECK(columns == 79);
        }
        const std::string asc = vd::ComposeAsciiBulletin(model);
        for (size_t i = 0; i < asc.size(); ++i) {
            const auto c = static_cast<unsigned char>(asc[i]);
            VD_FUZZ_CHECK(c >= 0x20 || c == '\r' || c == '\n' || (c == 0x0C && i == 0) || (c == 0x01 && i + 1 == asc.size()));
        }
        const std::string section = vd::NetworkSection(network);
        for (char c : section) VD_FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 || c == '\n');
        size_t rows = 0;
        for (size_t at = 0; (at = section.find("<tr>", at)) != std::string::npos; ++at) ++rows;
        VD_FUZZ_CHECK(rows == (network.callers.empty() ? 0 : network.callers.size() + 1));
        const std::string json = vd::JsonNetworkMember(network);
        for (char c : json) VD_FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 || c == '\n');
    }

    vd::JamMessage post;
    post.subfields = {{vd::jam::kFieldReceiverName, "All"}, {vd::jam::kFieldSubject, "fuzz"}};
    post.text = "posted\r";
    try {
        const uint32_t number = vd::AppendJamMessage(posix, area, post, std::chrono::milliseconds(0));
        const vd::JamReading after = vd::ReadJamBase(posix, area, limits);
        VD_FUZZ_CHECK(!after.messages.empty());
        VD_FUZZ_CHECK(after.messages.back().number == number);
        VD_FUZZ_CHECK(after.messages.back().text == "posted\r");
    } catch (const vd::MessageBaseError&) {
    } catch (const vd::DosError&) {
    }
    return 0;
}
