#include "key_decoder.h"

namespace vd::terminal {

std::ostream& operator<<(std::ostream& out, const Decoded& decoded) {
    out << "{length " << decoded.length << ", ";
    if (decoded.event)
        out << *decoded.event;
    else
        out << "nothing";
    return out << "}";
}

KeyDecoder::KeyDecoder() = default;

void KeyDecoder::AddSequence(std::string sequence, PcKey key) {
    longest_ = std::max(longest_, sequence.size());
    sequences_[std::move(sequence)] = key;
}

Decoded KeyDecoder::Decode(std::string_view bytes, bool) const {
    if (bytes.empty()) return {};
    return Decoded{1, PcKey::Char(static_cast<uint8_t>(bytes[0]))};
}

std::optional<uint8_t> AltScanCode(char) { return std::nullopt; }

}  // namespace vd::terminal
