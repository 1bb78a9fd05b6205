/*
 * Takes one key, mouse report or break off the front of the UTF-8 input. The first byte chooses
 * between ASCII, a longer character and Esc; after Esc the table filled by AddSequence is tried
 * first, then the CSI, SS3 or Alt decoder. Each result tells how many bytes were used: length 0
 * asks for more input, and a length without an event swallows the bytes. With complete set, a
 * started sequence is settled as it stands. Decode itself changes no state, so the caller must
 * offer undecided bytes again together with the new ones.
 */
#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <vector>

#include "platform/cp437.h"

namespace vd::terminal {

std::ostream& operator<<(std::ostream& out, const Decoded& decoded) {
    out << "{length " << decoded.length << ", ";
    if (decoded.event)
        out << *decoded.event;
    else
        out << "nothing";
    return out << "}";
}

namespace {

constexpr char kEsc = '\x1b';
// A control sequence longer than this is not one we know; its Esc is taken
// as the Esc key.
constexpr size_t kMaxSequence = 48;

Decoded Need() { return Decoded{0, std::nullopt}; }
Decoded Drop(size_t length) { return Decoded{length, std::nullopt}; }
Decoded Key(size_t length, PcKey key) { return Decoded{length, InputEvent{key}}; }
// Uses up the Esc alone; whatever follows it is decoded afterwards as input of its own.
Decoded EscKey() { return Key(1, PcKey::Char(27)); }
Decoded Foreign(size_t length) { return Decoded{length, InputEvent{ForeignCharacter{}}}; }

// The keys that come with modifiers in control sequences.
enum class Named { Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, F };

struct Modifiers {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
};

// xterm's modifier parameter: 1 + (shift 1, alt 2, ctrl 4, meta 8).
Modifiers FromParameter(int parameter) {
    // Parameter 6 leaves 5, which is Shift and Ctrl; 1 or less means no modifier. Meta counts as
    // Alt.
    const int m = parameter > 1 ? parameter - 1 : 0;
    return Modifiers{(m & 1) != 0, (m & 2) != 0 || (m & 8) != 0, (m & 4) != 0};
}

// What the PC's standard keyboard service gives for the key; keys that only
// the enhanced service reports (Ctrl-Up, Alt-Left, Shift-F11, ...) give
// nothing, except F11 and F12 alone.
std::optional<PcKey> PcKeyOf(Named key, int f, Modifiers mods) {
    if (key == Named::F) {
        if ((f == 11 || f == 12) && !mods.shift && !mods.alt && !mods.ctrl)
            return PcKey::Scan(f == 11 ? scan::kF11 : scan::kF12);
        if (f < 1 || f > 10) return std::nullopt;
        const auto n = static_cast<uint8_t>(f - 1);
        // With several modifiers held, Alt goes before Ctrl and Ctrl before Shift.
        if (mods.alt) return PcKey::Scan(static_cast<uint8_t>(scan::kAltF1 + n));
        if (mods.ctrl) return PcKey::Scan(static_cast<uint8_t>(scan::kCtrlF1 + n));
        if (mods.shift) return PcKey::Scan(static_cast<uint8_t>(scan::kShiftF1 + n));
        return PcKey::Scan(static_cast<uint8_t>(scan::kF1 + n));
    }
    if (mods.alt) return std::nullopt;
    if (mods.ctrl) {
        switch (key) {
            case Named::Left: return PcKey::Scan(scan::kCtrlLeft);
            case Named::Right: return PcKey::Scan(scan::kCtrlRight);
            case Named::Home: return PcKey::Scan(scan::kCtrlHome);
            case Named::End: return PcKey::Scan(scan::kCtrlEnd);
            case Named::PgUp: return PcKey::Scan(scan::kCtrlPgUp);
            case Named::PgDn: return PcKey::Scan(scan::kCtrlPgDn);
            default: return std::nullopt;
        }
    }
    // Shift is not looked at here, so Shift-Up gives the same code as Up.
    switch (key) {
        case Named::Up: return PcKey::Scan(scan::kUp);
        case Named::Down: return PcKey::Scan(scan::kDown);
        case Named::Left: return PcKey::Scan(scan::kLeft);
        case Named::Right: return PcKey::Scan(scan::kRight);
        case Named::Home: return PcKey::Scan(scan::kHome);
        case Named::End: return PcKey::Scan(scan::kEnd);
        case Named::PgUp: return PcKey::Scan(scan::kPgUp);
        case Named::PgDn: return PcKey::Scan(scan::kPgDn);
        case Named::Ins: return PcKey::Scan(scan::kIns);
        case Named::Del: return PcKey::Scan(scan::kDel);
        default: return std::nullopt;
    }
}

Decoded NamedKey(size_t length, Named key, int f, Modifiers mods) {
    if (auto pc = PcKeyOf(key, f, mods)) return Key(length, *pc);
    // The whole sequence is swallowed, so that its letters and digits do not turn up as typed
    // text.
    return Drop(length);
}

// The key of a letter final (CSI A, SS3 P, ...), F-number in f.
std::optional<Named> LetterKey(char final, int& f) {
    // f is set only for P to S; for the other keys the caller's value stays.
    switch (final) {
        case 'A': return Named::Up;
        case 'B': return Named::Down;
        case 'C': return Named::Right;
        case 'D': return Named::Left;
        case 'H': return Named::Home;
        case 'F': return Named::End;
        case 'P': f = 1; return Named::F;
        case 'Q': f = 2; return Named::F;
        case 'R': f = 3; return Named::F;
        case 'S': f = 4; return Named::F;
        default: return std::nullopt;
    }
}

// The key of a "CSI n ~" sequence (VT220 numbering).
std::optional<Named> TildeKey(int n, int& f) {
    switch (n) {
        case 1: case 7: return Named::Home;
        case 2: return Named::Ins;
        case 3: return Named::Del;
        case 4: case 8: return Named::End;
        case 5: return Named::PgUp;
        case 6: return Named::PgDn;
        default: break;
    }
    // The numbering skips 16 and 22, so a table is needed: 15 is F5, 17 is F6 and 24 is F12.
    static constexpr int kFunctionKeys[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
    for (int i = 0; i < 12; ++i) {
        if (kFunctionKeys[i] == n) {
            f = i + 1;
            return Named::F;
        }
    }
    return std::nullopt;
}

size_t Utf8Length(uint8_t lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    // A continuation byte (0x80 to 0xBF) or 0xF8 and above cannot begin a character.
    return 0;
}

// A typed character beyond ASCII: its CP437 code, or a foreign character
// when the PC has no such character or the bytes are not UTF-8. After Esc
// (at 1) the caller drops it.
Decoded DecodeUtf8(std::string_view bytes, size_t at, bool complete) {
    const size_t length = Utf8Length(static_cast<uint8_t>(bytes[at]));
    if (length == 0) return Foreign(at + 1);
    if (bytes.size() - at < length) {
        // The bytes so far may already be broken. The result then ends before the byte that does
        // not fit, so that this byte, perhaps an Esc, is decoded on its own.
        for (size_t i = at + 1; i < bytes.size(); ++i)
            if ((static_cast<uint8_t>(bytes[i]) & 0xC0) != 0x80) return Foreign(i);
        return complete ? Foreign(bytes.size()) : Need();
    }
    // The shift keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // C3 A9 gives 3, then 3 x 64 + 0x29 = U+00E9.
    char32_t c = static_cast<uint8_t>(bytes[at]) & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto b = static_cast<uint8_t>(bytes[at + i]);
        if ((b & 0xC0) != 0x80) return Foreign(at + i);
        c = (c << 6) | (b & 0x3F);
    }
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms, surrogates and values past Unicode's end: C0 80 would give 0, below
    // the 0x80 that two bytes must reach.
    if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return Foreign(at + length);
    if (at > 0) return Drop(at + length);  // Alt with a character beyond ASCII
    const auto byte = UnicodeToCp437(c);
    if (!byte || *byte == 0) return Foreign(length);
    return Key(length, PcKey::Char(*byte));
}

Decoded DecodePlain(uint8_t b) {
    switch (b) {
        case 0x00: return Key(1, PcKey::Scan(scan::kCtrl2));
        case 0x03: return Decoded{1, InputEvent{BreakEvent{}}};
        // The DEL byte is given as Backspace, character 8; CsiU does the same for code 127.
        case 0x7F: return Key(1, PcKey::Char(8));
        default: return Key(1, PcKey::Char(b));
    }
}

// Gives at least one value: an empty text yields a single 0. "1:2;5" yields 1 and 5, since digits
// after a colon are passed over up to the next semicolon.
std::vector<int> Parameters(std::string_view text) {
    std::vector<int> values;
    int value = 0;
    bool inSub = false;
    for (char c : text) {
        if (c == ';') {
            values.push_back(value);
            value = 0;
            inSub = false;
        } else if (c == ':') {
            inSub = true;
        } else if (c >= '0' && c <= '9' && !inSub) {
            // The cap keeps a long run of digits from overflowing: the next step reaches 1,000,009
            // at most.
            value = std::min(value * 10 + (c - '0'), 100000);
        }
    }
    values.push_back(value);
    return values;
}

int Param(const std::vector<int>& params, size_t i, int fallback) {
    // A parameter left out and one given as 0 both mean the default, so "CSI ; 5 A" still reads
    // its modifier 5.
    return i < params.size() && params[i] != 0 ? params[i] : fallback;
}

// SGR mouse report: CSI < b ; x ; y M (press or move) or m (release).
Decoded SgrMouse(size_t length, const std::vector<int>& params, char final) {
    if (params.size() < 3) return Drop(length);
    const int b = params[0];
    // The report counts cells from 1, the event from 0; a 0 in the report is taken as 1.
    const int column = std::max(params[1], 1) - 1;
    const int row = std::max(params[2], 1) - 1;
    if ((b & (64 | 128)) != 0) return Drop(length);  // wheel and extra buttons
    static constexpr uint8_t kButtons[] = {kLeftButton, kMiddleButton, kRightButton, kAnyButton};
    const uint8_t button = kButtons[b & 3];
    MouseEvent event{MouseAction::Move, kLeftButton, column, row};
    if (final == 'm') {
        event.action = MouseAction::Release;
        event.button = button;
    } else if ((b & 32) == 0 && button != kAnyButton) {
        event.action = MouseAction::Press;
        event.button = button;
    }
    return Decoded{length, InputEvent{event}};
}

// X10 mouse report: CSI M and three bytes, each value + 32.
Decoded X10Mouse(std::string_view bytes) {
    // A space and two exclamation marks mean the left button pressed in the top left cell: 32 - 32
    // = 0 and 33 - 33 = 0.
    const int b = static_cast<uint8_t>(bytes[3]) - 32;
    const int column = std::max(static_cast<uint8_t>(bytes[4]) - 33, 0);
    const int row = std::max(static_cast<uint8_t>(bytes[5]) - 33, 0);
    if (b < 0 || (b & (64 | 128)) != 0) return Drop(6);
    MouseEvent event{MouseAction::Move, kLeftButton, column, row};
    if ((b & 32) == 0) {
        static constexpr uint8_t kButtons[] = {kLeftButton, kMiddleButton, kRightButton, kAnyButton};
        event.button = kButtons[b & 3];
        // This form does not tell which button was let go, so a Release carries kAnyButton.
        event.action = event.button == kAnyButton ? MouseAction::Release : MouseAction::Press;
    }
    return Decoded{6, InputEvent{event}};
}

// CSI code ; modifiers u: a key in the "fixterms" form some terminals use.
Decoded CsiU(size_t length, const std::vector<int>& params) {
    const int code = Param(params, 0, 0);
    const Modifiers mods = FromParameter(Param(params, 1, 1));
    if (code <= 0 || code > 0x10FFFF) return Drop(length);
    // Alt is decided before Ctrl, so Ctrl-Alt with a letter gives the Alt code.
    if (mods.alt) {
        if (code < 0x80) {
            if (auto s = AltScanCode(static_cast<char>(code))) return Key(length, PcKey::Scan(*s));
        }
        return Drop(length);
    }
    if (mods.ctrl && code < 0x80) {
        const char c = static_cast<char>(code);
        // Ctrl-A is 97 - 97 + 1 = 1. Ctrl-C must become a break here too, as the raw byte 3 does
        // in DecodePlain.
        if (c >= 'a' && c <= 'z') return code == 'c' ? Decoded{length, InputEvent{BreakEvent{}}} : Key(length, PcKey::Char(static_cast<uint8_t>(c - 'a' + 1)));
        // Ctrl-@ is character 0, which the PC gives as Ctrl-2, as for the raw byte.
        if (c == '@') return Key(length, PcKey::Scan(scan::kCtrl2));
        // Ctrl-[ gives 91 - 64 = 27, the same character as Esc.
        if (c > '@' && c <= '_') return Key(length, PcKey::Char(static_cast<uint8_t>(c - '@')));
        return Drop(length);
    }
    if (code == 127) return Key(length, PcKey::Char(8));
    // Shift-Tab, with the same result as CSI Z.
    if (code == 9 && mods.shift) return Key(length, PcKey::Scan(scan::kTab));
    if (code < 0x80) return Key(length, PcKey::Char(static_cast<uint8_t>(code)));
    const auto byte = UnicodeToCp437(static_cast<char32_t>(code));
    if (!byte) return Foreign(length);
    return Key(length, PcKey::Char(*byte));
}

Decoded DecodeCsi(std::string_view bytes, bool complete) {
    if (bytes.size() < 3) return complete ? EscKey() : Need();
    if (bytes[2] == '[') {  // Linux console: CSI [ A to E are F1 to F5
        if (bytes.size() < 4) return complete ? EscKey() : Need();
        if (bytes[3] >= 'A' && bytes[3] <= 'E') return NamedKey(4, Named::F, bytes[3] - 'A' + 1, {});
        return Drop(4);
    }
    // Has to come before the general scan: the three bytes after M are data, and M would be taken
    // there as the final byte, leaving them to be read as typed keys.
    if (bytes[2] == 'M') {
        if (bytes.size() < 6) return complete ? EscKey() : Need();
        return X10Mouse(bytes);
    }
    // A control sequence is parameter bytes (0x30 to 0x3F), then intermediate bytes (0x20 to
    // 0x2F), then one final byte; j stops at the first byte that is neither of the first two.
    size_t j = 2;
    while (j < bytes.size() && bytes[j] >= 0x30 && bytes[j] <= 0x3F) ++j;
    while (j < bytes.size() && bytes[j] >= 0x20 && bytes[j] <= 0x2F) ++j;
    // No final byte yet. Past kMaxSequence the Esc is given up even though more input may come, so
    // endless digits cannot hold up the keyboard.
    if (j >= bytes.size()) return complete || j > kMaxSequence ? EscKey() : Need();
    const char final = bytes[j];
    // A control character or a new Esc in this place breaks the sequence off.
    if (final < 0x40 || final > 0x7E) return EscKey();
    const size_t length = j + 1;
    // For ESC [ 1 ; 5 A, j is 5, the length 6 and the body "1;5".
    std::string_view body = bytes.substr(2, j - 2);
    char prefix = 0;
    if (!body.empty() && (body[0] == '<' || body[0] == '=' || body[0] == '>' || body[0] == '?')) {
        prefix = body[0];
        body.remove_prefix(1);
    }
    // None of the keys known here has intermediate bytes, so such a sequence is swallowed whole.
    if (body.find_first_of(" !\"#$%&'()*+,-./") != std::string_view::npos) return Drop(length);
    const std::vector<int> params = Parameters(body);
    if (prefix == '<') return final == 'M' || final == 'm' ? SgrMouse(length, params, final) : Drop(length);
    if (prefix != 0) return Drop(length);

    int f = 0;
    if (final == '~' || final == '^' || final == '@') {
        const auto key = TildeKey(Param(params, 0, 0), f);
        if (!key) return Drop(length);
        Modifiers mods = FromParameter(Param(params, 1, 1));
        // Shift need not be set for @, because PcKeyOf lets Ctrl go before it.
        if (final != '~') mods.ctrl = true;  // rxvt: ^ Ctrl, @ Ctrl-Shift
        return NamedKey(length, *key, f, mods);
    }
    if (final == 'Z') return Key(length, PcKey::Scan(scan::kTab));
    if (final == 'u') return CsiU(length, params);
    if (final >= 'a' && final <= 'd' && body.empty()) {  // rxvt: Shift with an arrow
        static constexpr Named kArrows[] = {Named::Up, Named::Down, Named::Right, Named::Left};
        // No modifiers are passed, since Shift does not change an arrow's code.
        return NamedKey(length, kArrows[final - 'a'], 0, {});
    }
    // ESC [ 1 ; 5 D is Left with parameter 5, so Ctrl-Left; ESC [ D has no parameters and is plain
    // Left.
    if (const auto key = LetterKey(final, f)) return NamedKey(length, *key, f, FromParameter(Param(params, 1, 1)));
    return Drop(length);
}

Decoded DecodeSs3(std::string_view bytes, bool complete) {
    // With nothing after it, ESC O is Alt-O and both bytes are used. The dereference holds because
    // AltScanCode has a code for each letter.
    if (bytes.size() < 3) return complete ? Key(2, PcKey::Scan(*AltScanCode('O'))) : Need();
    size_t j = 2;
    while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) ++j;
    if (j >= bytes.size()) return complete || j > kMaxSequence ? EscKey() : Need();
    const char final = bytes[j];
    const size_t length = j + 1;
    // ESC O 5 P gives the one value 5, ESC O 1 ; 5 P gives 1 and 5; both mean Ctrl-F1.
    const std::vector<int> params = Parameters(bytes.substr(2, j - 2));
    // Old xterms put the modifier straight after O: ESC O 5 P.
    const Modifiers mods = FromParameter(params.size() > 1 ? Param(params, 1, 1) : Param(params, 0, 1));
    int f = 0;
    if (const auto key = LetterKey(final, f)) return NamedKey(length, *key, f, mods);
    switch (final) {
        case 'M': return Key(length, PcKey::Char(13));
        case 'X': return Key(length, PcKey::Char('='));
        case 'a': return Drop(length);  // rxvt Ctrl-Up, Ctrl-Down
        case 'b': return Drop(length);
        case 'c': return Key(length, PcKey::Scan(scan::kCtrlRight));
        case 'd': return Key(length, PcKey::Scan(scan::kCtrlLeft));
        default: break;
    }
    if (final >= 'j' && final <= 'y') {  // the numeric keypad in application mode
        static constexpr std::string_view kKeypad = "*+,-./0123456789";
        // The sixteen letters j to y stand for the sixteen characters in order: j is *, p is 0 and
        // y is 9.
        return Key(length, PcKey::Char(static_cast<uint8_t>(kKeypad[final - 'j'])));
    }
    return Drop(length);
}

Decoded DecodeAlt(std::string_view bytes, bool complete) {
    const auto b = static_cast<uint8_t>(bytes[1]);
    if (b >= 0x80) {
        const Decoded d = DecodeUtf8(bytes, 1, complete);
        // The length already counts the Esc. A foreign character loses its event here as well, so
        // Alt with any such character types nothing.
        return d.length == 0 ? d : Drop(d.length);
    }
    if (auto s = AltScanCode(static_cast<char>(b))) return Key(2, PcKey::Scan(*s));
    // Alt with a character that has no scan code, such as Enter, uses up both bytes and gives
    // nothing.
    return Drop(2);
}

}  // namespace

std::optional<uint8_t> AltScanCode(char c) {
    static constexpr std::string_view kKeyRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    // Scan codes run along the keyboard's rows from q, a and z: s is second in its row, so 30 + 1
    // = 31. Capitals are folded first and give the same code.
    static constexpr uint8_t kFirst[] = {16, 30, 44};
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (int i = 0; i < 3; ++i) {
        const size_t at = kKeyRows[i].find(c);
        if (at != std::string_view::npos) return static_cast<uint8_t>(kFirst[i] + at);
    }
    if (c >= '1' && c <= '9') return static_cast<uint8_t>(scan::kAlt1 + (c - '1'));
    // On the keyboard 0 follows 9, so its code is the tenth of the row.
    if (c == '0') return static_cast<uint8_t>(scan::kAlt1 + 9);
    if (c == '-') return scan::kAltMinus;
    if (c == '=') return scan::kAltEquals;
    return std::nullopt;
}

KeyDecoder::KeyDecoder() = default;

void KeyDecoder::AddSequence(std::string sequence, PcKey key) {
    // Decode looks at the table only after an Esc, and an entry of Esc alone would match the start
    // of each sequence, so neither kind is let in.
    if (sequence.size() < 2 || sequence[0] != kEsc) return;
    sequences_[std::move(sequence)] = key;
}

Decoded KeyDecoder::Decode(std::string_view bytes, bool complete) const {
    if (bytes.empty()) return Need();
    const auto first = static_cast<uint8_t>(bytes[0]);
    if (first != static_cast<uint8_t>(kEsc)) {
        if (first < 0x80) return DecodePlain(first);
        return DecodeUtf8(bytes, 0, complete);
    }
    // The table goes before the built-in forms, so an added sequence overrides what they would
    // make of the same bytes.
    if (!sequences_.empty()) {
        bool longer = false;
        std::optional<std::pair<size_t, PcKey>> match;
        for (const auto& [sequence, key] : sequences_) {
            if (bytes.starts_with(sequence)) {
                // The longest match wins, whatever the order of the table.
                if (!match || sequence.size() > match->first) match = std::pair{sequence.size(), key};
            } else if (sequence.size() > bytes.size() && std::string_view(sequence).starts_with(bytes)) {
                longer = true;
            }
        }
        // A match must wait while a longer entry may still be arriving; once complete is set, the
        // match found so far is taken.
        if (longer && !complete) return Need();
        if (match) return Key(match->first, match->second);
    }
    if (bytes.size() == 1) return complete ? EscKey() : Need();
    switch (bytes[1]) {
        case '[': return DecodeCsi(bytes, complete);
        case 'O': return DecodeSs3(bytes, complete);
        // The first of two Escs is the Esc key; the second stays in the input and may begin a
        // sequence.
        case kEsc: return EscKey();
        default: return DecodeAlt(bytes, complete);
    }
}

}  // namespace vd::terminal
