// The input pump alone: bytes at given moments in, events out, with the
// escape delay counted on a clock the test moves.

#include "platform/terminal/input_pump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vd::terminal {
namespace {

using namespace std::chrono_literals;
using Clock = InputPump::Clock;

const PcKey kEsc = PcKey::Char(27);
const PcKey kUp = PcKey::Scan(scan::kUp);
const PcKey kDown = PcKey::Scan(scan::kDown);

// Bytes arriving at a moment, counted in milliseconds from the start.
struct Arrival {
    int at;
    std::string bytes;
};

struct Case {
    const char* name;
    std::vector<Arrival> arrivals;
    int drainedAt;  // when the events are read
    std::vector<InputEvent> events;
};

// GoogleTest finds this by argument type and names the case in its messages instead of dumping the
// object's bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class DefaultDelay : public ::testing::TestWithParam<Case> {};

TEST_P(DefaultDelay, Decides) {
    const Case& c = GetParam();
    LocaleCharset charset("UTF-8");
    InputPump pump(charset, KeyDecoder(), kDefaultEscapeDelay);
    const Clock::time_point start{};
    std::vector<InputEvent> events;
    for (const Arrival& arrival : c.arrivals) {
        // What is due by this moment is settled before the new bytes go in. In
        // esc_then_a_key_after_the_delay the Esc of moment 0 comes out at 250; received first,
        // "[A" would join it and read as Up.
        pump.Drain(events, start + std::chrono::milliseconds(arrival.at));
        pump.Receive(arrival.bytes, start + std::chrono::milliseconds(arrival.at));
    }
    pump.Drain(events, start + std::chrono::milliseconds(c.drainedAt));
    EXPECT_EQ(events, c.events);
}

// The two lone_esc cases fix the boundary: still waiting at 199 ms, decided at exactly 200. An
// empty list means that the bytes are held back, not lost.
const Case kCases[] = {
    {"sequence_at_once", {{0, "\x1b[A"}}, 0, {kUp}},
    // Over a slow link the bytes of one key can come apart.
    {"sequence_split_by_60_ms", {{0, "\x1b"}, {60, "[A"}}, 60, {kUp}},
    {"sequence_split_twice", {{0, "\x1b"}, {90, "["}, {180, "B"}}, 180, {kDown}},
    {"lone_esc_waits", {{0, "\x1b"}}, 199, {}},
    {"lone_esc_after_the_delay", {{0, "\x1b"}}, 200, {kEsc}},
    {"esc_then_a_key_after_the_delay", {{0, "\x1b"}, {250, "[A"}}, 250, {kEsc, PcKey::Char('['), PcKey::Char('A')}},
    {"esc_esc_needs_no_wait", {{0, "\x1b\x1b"}}, 0, {kEsc}},
    {"keys_before_a_started_sequence", {{0, "ab\x1b"}}, 0, {PcKey::Char('a'), PcKey::Char('b')}},
    {"euro_is_foreign", {{0, "\xE2\x82\xAC"}}, 0, {ForeignCharacter{}}},
    {"bad_byte_is_foreign", {{0, "\xFFx"}}, 0, {ForeignCharacter{}, PcKey::Char('x')}},
};
INSTANTIATE_TEST_SUITE_P(Input, DefaultDelay, ::testing::ValuesIn(kCases), [](const auto& i) { return std::string(i.param.name); });

TEST(InputPump, PatienceIsWhatIsLeftOfTheDelay) {
    LocaleCharset charset("UTF-8");
    InputPump pump(charset, KeyDecoder(), 100ms);
    const Clock::time_point start{};
    EXPECT_EQ(pump.Patience(start), std::nullopt) << "nothing started: wait for input";
    pump.Receive("\x1b", start);
    // One millisecond more than what is left: 100 - 0 + 1 = 101, and 100 - 40 + 1 = 61 below. Past
    // the delay it stops at 0 instead of going negative.
    EXPECT_EQ(pump.Patience(start), 101ms);
    EXPECT_EQ(pump.Patience(start + 40ms), 61ms);
    EXPECT_EQ(pump.Patience(start + 500ms), 0ms);
    std::vector<InputEvent> events;
    pump.Drain(events, start + 100ms);
    EXPECT_EQ(events, std::vector<InputEvent>{kEsc});
    EXPECT_EQ(pump.Patience(start + 100ms), std::nullopt);
}

TEST(InputPump, TheLocalesSetComesFirst) {
    LocaleCharset latin1("ISO-8859-1");
    InputPump pump(latin1, KeyDecoder(), kDefaultEscapeDelay);
    std::vector<InputEvent> events;
    // Neither byte is valid UTF-8 here, so the result shows that the locale's character set is
    // applied: 0xFC becomes PC code 129, while 0xBE has no PC form.
    pump.Receive("\xFC\xBE", Clock::time_point{});  // u with diaeresis, three quarters
    pump.Drain(events, Clock::time_point{});
    EXPECT_EQ(events, (std::vector<InputEvent>{PcKey::Char(129), ForeignCharacter{}}));
}

TEST(EscapeDelay, FollowsEscdelayInMilliseconds) {
    EXPECT_EQ(EscapeDelay(nullptr), kDefaultEscapeDelay);
    EXPECT_GE(kDefaultEscapeDelay, 100ms) << "long enough for a remote link";
    EXPECT_EQ(EscapeDelay("25"), 25ms);
    EXPECT_EQ(EscapeDelay("0"), 0ms);
    EXPECT_EQ(EscapeDelay("1000"), 1000ms);
    EXPECT_EQ(EscapeDelay("999999999"), 999999999ms);
    // Only plain digits count: a sign, a unit, a space, an exponent or an empty value gives the
    // default, and so do ten nines, where the nine above are still taken.
    for (const char* wrong : {"", "-5", "10ms", " 10", "1e3", "9999999999"})
        EXPECT_EQ(EscapeDelay(wrong), kDefaultEscapeDelay) << wrong;
}

TEST(EscapeDelay, ZeroDecidesAtOnce) {
    LocaleCharset charset("UTF-8");
    InputPump pump(charset, KeyDecoder(), EscapeDelay("0"));
    std::vector<InputEvent> events;
    // With a delay of 0 the moment of arrival is already the end of the wait.
    pump.Receive("\x1b", Clock::time_point{});
    pump.Drain(events, Clock::time_point{});
    EXPECT_EQ(events, std::vector<InputEvent>{kEsc});
}

}  // namespace
}  // namespace vd::terminal
