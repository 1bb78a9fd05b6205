// The coloured bulletins show callers the same text as the plain one: the
// ANSI file as a real terminal renders it, the AVATAR file decoded.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "platform/cp437.h"
#include "tests/support/bbs_fixture.h"
#include "tests/support/tmux_session.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// The plain bulletin as a caller's screen shows it (UTF-8, no form feed or Ctrl-A).
std::vector<std::string> PlainScreen(std::string asc) {
    EXPECT_EQ(asc.front(), '\x0c');
    EXPECT_EQ(asc.back(), '\x01');
    return Lines(Cp437ToUtf8(asc.substr(1, asc.size() - 2)));
}

// An AVATAR level 0 terminal: ^L clears, ^Y c n repeats, ^V ^A a sets colours.
std::string DecodeAvatar(const std::string& avt) {
    std::string text;
    for (size_t i = 0; i < avt.size(); ++i) {
        char c = avt[i];
        if (c == '\x0c') text.clear();
        else if (c == '\x19' && i + 2 < avt.size()) {
            text.append(static_cast<unsigned char>(avt[i + 2]), avt[i + 1]);
            i += 2;
        } else if (c == '\x16' && i + 2 < avt.size() && avt[i + 1] == '\x01') i += 2;
        else if (c != '\x01') text += c;
    }
    return text;
}

TEST(Rendering, AvatarDecodesToThePlainText) {
    BbsFixture bbs(FixtureText("edges"));
    ASSERT_EQ(bbs.RunVardo().exitCode, 0);
    std::string avt = ReadFile(bbs / "txt/LASTCALL.AVT");
    EXPECT_EQ(avt.find('\x1b'), std::string::npos) << "ESC typed by a caller reached the bulletin";
    EXPECT_EQ(Lines(Cp437ToUtf8(DecodeAvatar(avt))), PlainScreen(ReadFile(bbs / "txt/LASTCALL.ASC")));
}

TEST(Rendering, AnsiOnARealTerminalShowsThePlainText) {
    SKIP_WITHOUT_TMUX();
    BbsFixture bbs(FixtureText("three"));
    ASSERT_EQ(bbs.RunVardo().exitCode, 0);
    std::string ans = ReadFile(bbs / "txt/LASTCALL.ANS");
    WriteFile(bbs / "ans.utf8", Cp437ToUtf8(ans.substr(0, ans.size() - 1)));

    TmuxSession tmux("cat '" + (bbs / "ans.utf8").string() + "'; printf '\\033[0m'; sleep 60", {});
    std::vector<std::string> expected = PlainScreen(ReadFile(bbs / "txt/LASTCALL.ASC"));
    // The ANSI title stands one column further right.
    expected[0].insert(0, " ");
    tmux.WaitFor([&](const std::string& shown) { return Lines(shown) == expected; }, std::chrono::seconds(5));
    const std::vector<std::string> screen = Lines(tmux.Screen());
    const std::string colours = tmux.ScreenWithColours();
    EXPECT_EQ(screen, expected);
    // Squares in slot 12's blue, the title in slot 1's bright white.
    std::string title = colours.substr(0, colours.find('\n'));
    EXPECT_NE(title.find("\x1b[34m\xE2\x96\xA0\x1b[1m\x1b[37m Vardo 0.40"), std::string::npos) << title;
}

}  // namespace
}  // namespace vd::test
