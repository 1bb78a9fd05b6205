// Whatever bytes a terminal (or a user pasting garbage) sends, arriving in
// pieces of any size: the decoder always moves on, never keeps more than a
// started sequence waiting, and hands out only keys the PC could give.
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/terminal/key_decoder.h"

namespace {

using vd::terminal::Decoded;
using vd::terminal::KeyDecoder;
using vd::terminal::PcKey;

// The longest input that may wait for more: a control sequence of up to 48
// bytes and its final byte.
constexpr size_t kMaxWaiting = 64;

KeyDecoder MakeDecoder() {
    // Keys as an xterm terminfo entry names them, as the real terminal adds them.
    KeyDecoder decoder;
    const std::pair<const char*, uint8_t> keys[] = {
        {"\x1bOA", vd::terminal::scan::kUp},     {"\x1bOB", vd::terminal::scan::kDown},
        {"\x1bOH", vd::terminal::scan::kHome},   {"\x1bOF", vd::terminal::scan::kEnd},
        {"\x1bOP", vd::terminal::scan::kF1},     {"\x1b[15~", vd::terminal::scan::kF1 + 4},
        {"\x1b[3~", vd::terminal::scan::kDel},   {"\x1b[21~", vd::terminal::scan::kF1 + 9},
        {"\x1b[1;5D", vd::terminal::scan::kCtrlLeft},
    };
    for (const auto& [sequence, code] : keys) decoder.AddSequence(sequence, PcKey::Scan(code));
    return decoder;
}

void CheckEvent(const Decoded& d) {
    if (!d.event) return;
    if (const auto* key = std::get_if<PcKey>(&*d.event)) {
        VD_FUZZ_CHECK((key->character == 0) != (key->scanCode == 0));
    } else if (const auto* mouse = std::get_if<vd::terminal::MouseEvent>(&*d.event)) {
        VD_FUZZ_CHECK(mouse->column >= 0 && mouse->row >= 0);
    }
}

// Decodes what is pending, as the terminal does after each read.
void Drain(const KeyDecoder& decoder, std::string& pending, bool complete) {
    size_t used = 0;
    while (used < pending.size()) {
        const std::string_view rest = std::string_view(pending).substr(used);
        const Decoded d = decoder.Decode(rest, complete);
        VD_FUZZ_CHECK(d.length <= rest.size());
        if (d.length == 0) {
            VD_FUZZ_CHECK(!complete);
            VD_FUZZ_CHECK(rest.size() <= kMaxWaiting);
            VD_FUZZ_CHECK(rest[0] == '\x1b' || static_cast<uint8_t>(rest[0]) >= 0x80);
            break;
        }
        CheckEvent(d);
        used += d.length;
    }
    pending.erase(0, used);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const KeyDecoder decoder = MakeDecoder();
    if (size < 1) return 0;
    // The first byte chooses how the input is cut into reads.
    const size_t piece = data[0] % 16 + 1;
    const std::string_view input = vd::fuzz::AsText(data + 1, size - 1);

    std::string pending;
    for (size_t at = 0; at < input.size(); at += piece) {
        pending.append(input.substr(at, piece));
        Drain(decoder, pending, false);
    }
    // The escape delay passes: everything is decided.
    Drain(decoder, pending, true);
    VD_FUZZ_CHECK(pending.empty());

    // All at once, and the bare decoder without terminfo keys, too.
    std::string whole(input);
    Drain(decoder, whole, true);
    VD_FUZZ_CHECK(whole.empty());
    static const KeyDecoder plain;
    std::string bare(input);
    Drain(plain, bare, true);
    VD_FUZZ_CHECK(bare.empty());
    return 0;
}
