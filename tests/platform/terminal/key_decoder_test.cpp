/*
 * Checks that KeyDecoder::Decode takes one key, mouse report or other event off the front of a
 * byte string and says how many bytes it used. A length above 0 without an event is input read and
 * thrown away; a length of 0 asks for more bytes. The complete flag says that nothing more will
 * come, so a started sequence is decided as it stands. The tables of cases run through one
 * parameterized test, and the tests after them cover added sequences, a whole stream read piece by
 * piece, and the scan codes of Alt with a letter.
 */
#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vd::terminal {
namespace {

Decoded K(size_t length, PcKey key) { return Decoded{length, InputEvent{key}}; }
Decoded Ch(size_t length, uint8_t c) { return K(length, PcKey::Char(c)); }
Decoded Sc(size_t length, uint8_t s) { return K(length, PcKey::Scan(s)); }
Decoded Dropped(size_t length) { return Decoded{length, std::nullopt}; }
// Differs from Dropped only in the length: 0 leaves the bytes where they are, to be decoded again
// with those that follow.
Decoded NeedMore() { return Decoded{0, std::nullopt}; }
Decoded Foreign(size_t length) { return Decoded{length, InputEvent{ForeignCharacter{}}}; }
// column and row count from 0, while the terminal's reports count from 1.
Decoded Mouse(size_t length, MouseAction action, uint8_t button, int column, int row) {
    return Decoded{length, InputEvent{MouseEvent{action, button, column, row}}};
}

struct Case {
    const char* name;
    std::string bytes;
    // true once waiting is over: the bytes are then decided as they stand.
    bool complete;
    Decoded expected;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class DecoderTable : public ::testing::TestWithParam<Case> {};

TEST_P(DecoderTable, Decodes) {
    const Case& c = GetParam();
    EXPECT_EQ(KeyDecoder().Decode(c.bytes, c.complete), c.expected);
}

// One call gives one key, so "ab" uses 1 byte and the b stays for the next call; of two Esc only
// the first is used. The zero byte needs std::string(1, '\0'), because a string made from a plain
// literal would end at it and be empty.
const Case kPlain[] = {
    {"letter", "a", false, Ch(1, 'a')},
    {"only_the_first_key", "ab", false, Ch(1, 'a')},
    {"space", " ", false, Ch(1, 32)},
    {"tilde", "~", false, Ch(1, 126)},
    {"enter", "\r", false, Ch(1, 13)},
    {"ctrl_j", "\n", false, Ch(1, 10)},
    {"tab", "\t", false, Ch(1, 9)},
    {"backspace_del", "\x7f", false, Ch(1, 8)},
    {"backspace_bs", "\x08", false, Ch(1, 8)},
    {"ctrl_a", "\x01", false, Ch(1, 1)},
    {"ctrl_z", "\x1a", false, Ch(1, 26)},
    {"ctrl_backslash", "\x1c", false, Ch(1, 28)},
    {"ctrl_c_is_break", "\x03", false, Decoded{1, InputEvent{BreakEvent{}}}},
    {"ctrl_2_is_scan_3", std::string(1, '\0'), false, Sc(1, 3)},
    {"esc_alone_waits", "\x1b", false, NeedMore()},
    {"esc_alone_after_delay", "\x1b", true, Ch(1, 27)},
    {"esc_esc", "\x1b\x1b", false, Ch(1, 27)},
};
// The case's name becomes the end of the test's name, as in Plain/DecoderTable.Decodes/letter, so
// names must be unique within a table and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Plain, DecoderTable, ::testing::ValuesIn(kPlain), [](const auto& i) { return std::string(i.param.name); });

// Lengths count bytes, so the literals rely on being stored as UTF-8; the expected codes are those
// of code page 437, such as 129 for ü. Bad input still uses at least 1 byte, or a reader would
// stand still: in "\xC3x" only the broken lead byte goes and x remains a key.
const Case kUtf8[] = {
    {"u_umlaut", "ü", false, Ch(2, 129)},
    {"a_umlaut", "ä", false, Ch(2, 132)},
    {"A_umlaut", "Ä", false, Ch(2, 142)},
    {"o_umlaut", "ö", false, Ch(2, 148)},
    {"O_umlaut", "Ö", false, Ch(2, 153)},
    {"U_umlaut", "Ü", false, Ch(2, 154)},
    {"sharp_s", "ß", false, Ch(2, 225)},
    {"middle_dot", "·", false, Ch(2, 250)},
    {"square", "■", false, Ch(3, 254)},
    {"box_line", "─", false, Ch(3, 196)},
    {"smiley", "☺", false, Ch(3, 1)},
    // What the PC cannot have is a foreign character, which beeps.
    {"euro_has_no_pc_form", "€", false, Foreign(3)},
    {"kanji_has_no_pc_form", "日", false, Foreign(3)},
    {"three_quarters_has_no_pc_form", "¾", false, Foreign(2)},
    {"emoji", "\xF0\x9F\x98\x80", false, Foreign(4)},
    {"half_character_waits", "\xC3", false, NeedMore()},
    {"half_character_given_up", "\xC3", true, Foreign(1)},
    {"broken_continuation", "\xC3x", false, Foreign(1)},
    {"stray_continuation", "\x80", false, Foreign(1)},
    {"bad_lead", "\xFF", false, Foreign(1)},
    {"overlong", "\xC0\x80", false, Foreign(2)},
    {"surrogate", "\xED\xA0\x80", false, Foreign(3)},
    {"replacement_character", "\xEF\xBF\xBD", false, Foreign(3)},
};
INSTANTIATE_TEST_SUITE_P(Utf8, DecoderTable, ::testing::ValuesIn(kUtf8), [](const auto& i) { return std::string(i.param.name); });

// The number after the semicolon is 1 plus the modifiers held: Shift 1, Alt 2, Ctrl 4. So 5 is
// Ctrl, and 6 is Ctrl with Shift (1 + 1 + 4), which gives Left the same 115 as Ctrl alone. The
// rxvt forms have no such number: a lower-case letter is Shift after ESC [ but Ctrl after ESC O,
// and a closing ^ instead of ~ is Ctrl.
const Case kCursorKeys[] = {
    {"up", "\x1b[A", false, Sc(3, 72)},
    {"down", "\x1b[B", false, Sc(3, 80)},
    {"right", "\x1b[C", false, Sc(3, 77)},
    {"left", "\x1b[D", false, Sc(3, 75)},
    {"up_ss3", "\x1bOA", false, Sc(3, 72)},
    {"down_ss3", "\x1bOB", false, Sc(3, 80)},
    {"right_ss3", "\x1bOC", false, Sc(3, 77)},
    {"left_ss3", "\x1bOD", false, Sc(3, 75)},
    {"home_csi", "\x1b[H", false, Sc(3, 71)},
    {"end_csi", "\x1b[F", false, Sc(3, 79)},
    {"home_ss3", "\x1bOH", false, Sc(3, 71)},
    {"end_ss3", "\x1bOF", false, Sc(3, 79)},
    {"home_vt220", "\x1b[1~", false, Sc(4, 71)},
    {"end_vt220", "\x1b[4~", false, Sc(4, 79)},
    {"home_rxvt", "\x1b[7~", false, Sc(4, 71)},
    {"end_rxvt", "\x1b[8~", false, Sc(4, 79)},
    {"insert", "\x1b[2~", false, Sc(4, 82)},
    {"delete", "\x1b[3~", false, Sc(4, 83)},
    {"page_up", "\x1b[5~", false, Sc(4, 73)},
    {"page_down", "\x1b[6~", false, Sc(4, 81)},
    {"shift_up_is_up", "\x1b[1;2A", false, Sc(6, 72)},
    {"shift_up_rxvt", "\x1b[a", false, Sc(3, 72)},
    {"shift_delete_is_delete", "\x1b[3;2~", false, Sc(6, 83)},
    {"ctrl_left", "\x1b[1;5D", false, Sc(6, 115)},
    {"ctrl_right", "\x1b[1;5C", false, Sc(6, 116)},
    {"ctrl_home", "\x1b[1;5H", false, Sc(6, 119)},
    {"ctrl_end", "\x1b[1;5F", false, Sc(6, 117)},
    {"ctrl_page_up", "\x1b[5;5~", false, Sc(6, 132)},
    {"ctrl_page_down", "\x1b[6;5~", false, Sc(6, 118)},
    {"ctrl_shift_left", "\x1b[1;6D", false, Sc(6, 115)},
    {"ctrl_left_rxvt", "\x1bOd", false, Sc(3, 115)},
    {"ctrl_right_rxvt", "\x1bOc", false, Sc(3, 116)},
    {"ctrl_page_up_rxvt", "\x1b[5^", false, Sc(4, 132)},
    {"shift_tab", "\x1b[Z", false, Sc(3, 15)},
    {"keypad_enter", "\x1bOM", false, Ch(3, 13)},
    {"keypad_7", "\x1bOw", false, Ch(3, '7')},
    {"keypad_star", "\x1bOj", false, Ch(3, '*')},
    // Keys that only the enhanced keyboard service reports are not given.
    {"ctrl_up_dropped", "\x1b[1;5A", false, Dropped(6)},
    {"ctrl_down_rxvt_dropped", "\x1bOb", false, Dropped(3)},
    {"alt_left_dropped", "\x1b[1;3D", false, Dropped(6)},
    {"ctrl_insert_dropped", "\x1b[2;5~", false, Dropped(6)},
    {"keypad_5_dropped", "\x1b[E", false, Dropped(3)},
    {"focus_report_dropped", "\x1b[I", false, Dropped(3)},
    {"device_report_dropped", "\x1b[?1;2c", false, Dropped(7)},
    {"unknown_tilde_dropped", "\x1b[99~", false, Dropped(5)},
    {"followed_by_more", "\x1b[Aabc", false, Sc(3, 72)},
};
INSTANTIATE_TEST_SUITE_P(Cursor, DecoderTable, ::testing::ValuesIn(kCursorKeys), [](const auto& i) { return std::string(i.param.name); });

// F1 to F10 count up from a base set by the modifier: 59 plain, 84 with Shift, 94 with Ctrl, 104
// with Alt. In "1;7S" the 7 is 1 + 2 + 4, Alt and Ctrl; Alt wins, and F4 gives 104 + 3 = 107. The
// numbers before ~ have gaps (15 is F5, 17 is F6), so one subtraction can't turn them all into
// keys.
const Case kFunctionKeys[] = {
    {"f1_ss3", "\x1bOP", false, Sc(3, 59)},
    {"f2_ss3", "\x1bOQ", false, Sc(3, 60)},
    {"f3_ss3", "\x1bOR", false, Sc(3, 61)},
    {"f4_ss3", "\x1bOS", false, Sc(3, 62)},
    {"f1_vt220", "\x1b[11~", false, Sc(5, 59)},
    {"f4_vt220", "\x1b[14~", false, Sc(5, 62)},
    {"f5", "\x1b[15~", false, Sc(5, 63)},
    {"f6", "\x1b[17~", false, Sc(5, 64)},
    {"f7", "\x1b[18~", false, Sc(5, 65)},
    {"f8", "\x1b[19~", false, Sc(5, 66)},
    {"f9", "\x1b[20~", false, Sc(5, 67)},
    {"f10", "\x1b[21~", false, Sc(5, 68)},
    {"f1_linux", "\x1b[[A", false, Sc(4, 59)},
    {"f5_linux", "\x1b[[E", false, Sc(4, 63)},
    {"linux_unknown", "\x1b[[Z", false, Dropped(4)},
    {"shift_f1", "\x1b[1;2P", false, Sc(6, 84)},
    {"shift_f1_old_xterm", "\x1bO2P", false, Sc(4, 84)},
    {"shift_f10", "\x1b[21;2~", false, Sc(7, 93)},
    {"ctrl_f1", "\x1b[1;5P", false, Sc(6, 94)},
    {"ctrl_f5", "\x1b[15;5~", false, Sc(7, 98)},
    {"ctrl_f10", "\x1b[21;5~", false, Sc(7, 103)},
    {"ctrl_f1_rxvt", "\x1b[11^", false, Sc(5, 94)},
    {"alt_f1", "\x1b[1;3P", false, Sc(6, 104)},
    {"alt_f10", "\x1b[21;3~", false, Sc(7, 113)},
    {"meta_f2_as_alt", "\x1b[1;9Q", false, Sc(6, 105)},
    {"ctrl_alt_f4_alt_wins", "\x1b[1;7S", false, Sc(6, 107)},
    {"ctrl_shift_f3_ctrl_wins", "\x1b[1;6R", false, Sc(6, 96)},
    // F11 and F12 as the enhanced keyboard gives them; with a modifier
    // their codes would be Shift-Tab or Alt-E, so those stay dropped.
    {"f11", "\x1b[23~", false, Sc(5, 133)},
    {"f12", "\x1b[24~", false, Sc(5, 134)},
    {"shift_f11_dropped", "\x1b[23;2~", false, Dropped(7)},
    {"ctrl_f11_dropped", "\x1b[23;5~", false, Dropped(7)},
    {"alt_f12_dropped", "\x1b[24;3~", false, Dropped(7)},
};
INSTANTIATE_TEST_SUITE_P(Function, DecoderTable, ::testing::ValuesIn(kFunctionKeys), [](const auto& i) { return std::string(i.param.name); });

// Some literals are split, as in "\x1b" "e", because a hex escape takes in every hex digit that
// follows it. ESC O and ESC [ can begin a longer sequence, so they wait; given up, ESC O is Alt-O,
// but ESC [ gives only Esc and leaves the [ to be read next. In the form ending in u the first
// number is the character: 97 with Ctrl is 97 & 31 = 1, and 64 & 31 = 0 is the key that a zero
// byte gives.
const Case kAlt[] = {
    {"alt_q", "\x1bq", false, Sc(2, 16)},
    {"alt_e", "\x1b" "e", false, Sc(2, 18)},
    {"alt_shift_e", "\x1b" "E", false, Sc(2, 18)},
    {"alt_p", "\x1bp", false, Sc(2, 25)},
    {"alt_a", "\x1b" "a", false, Sc(2, 30)},
    {"alt_d", "\x1b" "d", false, Sc(2, 32)},
    {"alt_l", "\x1bl", false, Sc(2, 38)},
    {"alt_z", "\x1bz", false, Sc(2, 44)},
    {"alt_m", "\x1bm", false, Sc(2, 50)},
    {"alt_1", "\x1b" "1", false, Sc(2, 120)},
    {"alt_8", "\x1b" "8", false, Sc(2, 127)},
    {"alt_9", "\x1b" "9", false, Sc(2, 128)},
    {"alt_0", "\x1b" "0", false, Sc(2, 129)},
    {"alt_minus", "\x1b-", false, Sc(2, 130)},
    {"alt_equals", "\x1b=", false, Sc(2, 131)},
    {"alt_O_after_delay", "\x1bO", true, Sc(2, 24)},
    {"alt_O_waits", "\x1bO", false, NeedMore()},
    {"csi_waits", "\x1b[", false, NeedMore()},
    {"csi_given_up_is_esc", "\x1b[", true, Ch(1, 27)},
    {"half_sequence_waits", "\x1b[1;5", false, NeedMore()},
    {"half_sequence_given_up", "\x1b[1;5", true, Ch(1, 27)},
    {"alt_backspace_dropped", "\x1b\x7f", false, Dropped(2)},
    {"alt_semicolon_dropped", "\x1b;", false, Dropped(2)},
    {"alt_enter_dropped", "\x1b\r", false, Dropped(2)},
    {"alt_u_umlaut_dropped", "\x1bü", false, Dropped(3)},
    {"alt_half_utf8_waits", "\x1b\xC3", false, NeedMore()},
    {"fixterms_esc", "\x1b[27u", false, Ch(5, 27)},
    {"fixterms_alt_e", "\x1b[101;3u", false, Sc(8, 18)},
    {"fixterms_ctrl_a", "\x1b[97;5u", false, Ch(7, 1)},
    {"fixterms_ctrl_c", "\x1b[99;5u", false, Decoded{7, InputEvent{BreakEvent{}}}},
    {"fixterms_ctrl_at_is_ctrl_2", "\x1b[64;5u", false, Sc(7, 3)},
    {"fixterms_shift_tab", "\x1b[9;2u", false, Sc(6, 15)},
    {"fixterms_u_umlaut", "\x1b[252u", false, Ch(6, 129)},
    {"fixterms_euro_is_foreign", "\x1b[8364u", false, Foreign(7)},
};
INSTANTIATE_TEST_SUITE_P(Alt, DecoderTable, ::testing::ValuesIn(kAlt), [](const auto& i) { return std::string(i.param.name); });

// In the first number the low two bits are the button, 16 is Ctrl, 32 movement and 64 the wheel:
// 35 is 32 + 3, movement with no button. Positions lose 1, so 41;13 becomes 40, 12. The older form
// after ESC [ M adds 32 to each value: # is 35 - 32 = 3, a release that doesn't say which button,
// hence kAnyButton, and * is 42 - 32 - 1 = 9.
const Case kMouse[] = {
    {"sgr_left_press", "\x1b[<0;41;13M", false, Mouse(11, MouseAction::Press, kLeftButton, 40, 12)},
    {"sgr_left_release", "\x1b[<0;41;13m", false, Mouse(11, MouseAction::Release, kLeftButton, 40, 12)},
    {"sgr_right_press", "\x1b[<2;1;1M", false, Mouse(9, MouseAction::Press, kRightButton, 0, 0)},
    {"sgr_middle_press", "\x1b[<1;5;5M", false, Mouse(9, MouseAction::Press, kMiddleButton, 4, 4)},
    {"sgr_move_no_button", "\x1b[<35;10;5M", false, Mouse(11, MouseAction::Move, kLeftButton, 9, 4)},
    {"sgr_drag_is_a_move", "\x1b[<32;80;25M", false, Mouse(12, MouseAction::Move, kLeftButton, 79, 24)},
    {"sgr_with_ctrl_held", "\x1b[<16;2;3M", false, Mouse(10, MouseAction::Press, kLeftButton, 1, 2)},
    {"sgr_wheel_dropped", "\x1b[<64;1;1M", false, Dropped(10)},
    {"sgr_short_dropped", "\x1b[<0;1M", false, Dropped(7)},
    {"sgr_waits", "\x1b[<0;41", false, NeedMore()},
    {"x10_press", "\x1b[M !!", false, Mouse(6, MouseAction::Press, kLeftButton, 0, 0)},
    {"x10_release", "\x1b[M#**", false, Mouse(6, MouseAction::Release, kAnyButton, 9, 9)},
    {"x10_move", "\x1b[MC!!", false, Mouse(6, MouseAction::Move, kLeftButton, 0, 0)},
    {"x10_waits", "\x1b[M !", false, NeedMore()},
};
INSTANTIATE_TEST_SUITE_P(Mouse, DecoderTable, ::testing::ValuesIn(kMouse), [](const auto& i) { return std::string(i.param.name); });

TEST(KeyDecoder, TerminalSequencesAddedLaterTakePrecedence) {
    KeyDecoder decoder;
    decoder.AddSequence("\x1bXY", PcKey::Scan(82));
    // Already known as the keypad's *, so this shows that an added sequence replaces a built-in
    // one.
    decoder.AddSequence("\x1bOj", PcKey::Scan(59));
    decoder.AddSequence("x", PcKey::Scan(60));  // not a sequence: ignored
    EXPECT_EQ(decoder.Decode("\x1bXY", false), Sc(3, 82));
    // The start of an added sequence has to wait too, where ESC and a letter would otherwise be an
    // Alt key at once.
    EXPECT_EQ(decoder.Decode("\x1bX", false), NeedMore());
    EXPECT_EQ(decoder.Decode("\x1bX", true), Sc(2, 45));  // Alt-X after all
    EXPECT_EQ(decoder.Decode("\x1bOj", false), Sc(3, 59));
    EXPECT_EQ(decoder.Decode("x", false), Ch(1, 'x'));
}

// Any byte string splits into decoded pieces that use every byte exactly
// once, whatever the split points: the reader never loses or repeats input.
TEST(KeyDecoder, ConsumesEveryByteOfAMixedStream) {
    // The last byte is a lone Esc; the ESC [99~ before it uses 5 bytes but yields no event.
    const std::string stream = "a\x1b[A\x1b[<0;41;13M\xc3\xbc\x1b[21~\x1b" "e\x1b[1;5D\r\x1b[99~\x1b";
    const KeyDecoder decoder;
    std::vector<InputEvent> events;
    size_t at = 0;
    while (at < stream.size()) {
        // With complete set to false the closing Esc would give length 0, as in esc_alone_waits.
        const Decoded d = decoder.Decode(std::string_view(stream).substr(at), true);
        // A length of 0 would keep the loop in place for ever, so the test stops here.
        ASSERT_GT(d.length, 0u) << "at " << at;
        at += d.length;
        if (d.event) events.push_back(*d.event);
    }
    const std::vector<InputEvent> expected = {
        PcKey::Char('a'), PcKey::Scan(72), MouseEvent{MouseAction::Press, kLeftButton, 40, 12}, PcKey::Char(129),
        PcKey::Scan(68),  PcKey::Scan(18), PcKey::Scan(115), PcKey::Char(13), PcKey::Char(27)};
    EXPECT_EQ(events, expected);
}

TEST(KeyDecoder, AltScanCodes) {
    const std::string letters = "qwertyuiopasdfghjklzxcvbnm";
    // In the order of the letters above, row by row on the keyboard: q to p are 16 to 25, a to l
    // 30 to 38, z to m 44 to 50. The two lists must stay in step.
    const uint8_t codes[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32, 33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};
    for (size_t i = 0; i < letters.size(); ++i) {
        SCOPED_TRACE(letters[i]);
        EXPECT_EQ(AltScanCode(letters[i]), codes[i]);
        // The upper-case form of the same letter, as Shift doesn't change the scan code.
        EXPECT_EQ(AltScanCode(static_cast<char>(letters[i] - 'a' + 'A')), codes[i]);
    }
    EXPECT_EQ(AltScanCode('['), std::nullopt);
    EXPECT_EQ(AltScanCode(' '), std::nullopt);
}

}  // namespace
}  // namespace vd::terminal
