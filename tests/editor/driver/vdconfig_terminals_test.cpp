// vdconfig on the terminals a user meets besides an 80 x 25 xterm: 24 rows,
// terminals without an alternate screen or without cursor addressing,
// pastes, job control, windows resized while editing, and a locale that is
// not UTF-8.

#include <gtest/gtest.h>
#include <signal.h>

#include <locale.h>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "common/config_record.h"
#include "tests/support/test_support.h"
#include "tests/support/tmux_session.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

const std::string kDot = "\xC2\xB7";         // the fill character 250
const std::string kSquare = "\xE2\x96\xA0";  // 254
const std::string kTitle = " VARDO 0.40 FOR EZYCOM 1.02  -  CONFIGURATION PROGRAM                           ";
const std::string kKeyBar = " MOVE WITH [UP] AND [DOWN], SAVE & EXIT WITH [F10], ABORT WITH [ESCAPE]         ";

std::string Dots(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += kDot;
    return out;
}

std::string DefaultsBytes() {
    const auto bytes = ConfigRecord::Defaults().Encode();
    return std::string(bytes.begin(), bytes.end());
}

// Rows of the screen (from 1), without colours.
std::string RowOf(const std::string& screen, int row) {
    std::istringstream lines(screen);
    std::string line;
    for (int r = 1; std::getline(lines, line); ++r)
        if (r == row) return line;
    return {};
}

TmuxSession::Options Window(int columns, int rows, const std::string& term = "tmux-256color") {
    TmuxSession::Options options;
    options.columns = columns;
    options.rows = rows;
    options.term = term;
    return options;
}

// vdconfig in dir, its standard error kept apart in .stderr.
std::string Script(const TempDir& dir, const std::string& before = "") {
    return ProgramScript(dir, "vdconfig", "2> .stderr", before);
}

// capture-pane drops the blanks at the end of a row.
bool FormShown(const std::string& screen) { return screen.find(" MOVE WITH [UP] AND [DOWN]") != std::string::npos; }

void ExpectTerminalGivenBack(const TmuxSession& tmux) {
    EXPECT_EQ(tmux.Format("#{alternate_on}"), "0") << "still on the alternate screen";
    EXPECT_EQ(tmux.Format("#{cursor_flag}"), "1") << "cursor hidden";
    EXPECT_EQ(tmux.Format("#{mouse_any_flag}#{mouse_button_flag}#{mouse_standard_flag}#{mouse_sgr_flag}"), "0000")
        << "mouse reporting left on";
    EXPECT_EQ(tmux.Format("#{keypad_cursor_flag}#{keypad_flag}"), "00");
}

TEST(VdconfigOn24Rows, TheBlankSecondRowIsLeftOutAndClicksAndSavingWork) {
    SKIP_WITHOUT_TMUX();
    TempDir dir;
    WriteFile(dir / "VARDO.CFG", DefaultsBytes());
    TmuxSession tmux(Script(dir), Window(80, 24));
    ASSERT_TRUE(tmux.WaitFor(FormShown)) << tmux.Screen();
    const PaneScreen s = ParseCapture(tmux.ScreenWithColours());
    EXPECT_EQ(s.Row(1), kTitle);
    EXPECT_EQ(s.Text(4, 2, 73), "   Ezycom Path C:\\EZY" + Dots(52));
    EXPECT_EQ(s.Text(4, 7, 17), "  # of Callers 10");
    EXPECT_EQ(s.Text(4, 19, 17), "     Colour 12 1" + kDot);
    EXPECT_EQ(s.Text(1, 23, 51), " The path where the Ezycom system files are stored ");
    EXPECT_EQ(s.Row(24), kKeyBar);
    EXPECT_EQ(s.At(19, 2).fg, 14);  // the field being edited
    EXPECT_EQ(s.At(19, 2).bg, 1);
    EXPECT_EQ(s.At(1, 2).bg, 1);    // the form's blue from the first row after the title
    EXPECT_EQ(s.At(1, 23).bg, 1);   // to the help row
    EXPECT_EQ(s.At(2, 23).fg, 11);
    EXPECT_EQ(s.At(40, 24).bg, 7);
    EXPECT_EQ(tmux.Format("#{cursor_x},#{cursor_y}"), "24,1");  // after C:\EZY on the first field's row

    // The pointer counts in PC rows: from the title row two terminal rows
    // down are three on the PC screen, a move down (two would be none).
    tmux.SendBytes("\x1b[<35;41;1M");  // the first report only fixes where the pointer is
    tmux.SendBytes("\x1b[<35;41;3M");
    ASSERT_TRUE(tmux.WaitForText("The path where the *.ASC text files are stored")) << tmux.Screen();
    EXPECT_EQ(tmux.Format("#{cursor_y}"), "2");  // the second field's row (4 on the PC screen)
    // A left click is the next field.
    tmux.SendBytes("\x1b[<0;41;3M\x1b[<0;41;3m");
    ASSERT_TRUE(tmux.WaitForText("The path where the *.ANS text files are stored")) << tmux.Screen();
    EXPECT_EQ(tmux.Format("#{cursor_y}"), "3");
    tmux.SendKeys({"End"});
    tmux.SendLiteral("X");
    ASSERT_TRUE(tmux.WaitForText("Ansi Path C:\\EZY\\TXTX")) << tmux.Screen();
    tmux.SendKeys({"F10"});
    ASSERT_TRUE(tmux.WaitForText("END rc=")) << tmux.Screen();
    const std::string screen = tmux.Screen();
    EXPECT_NE(screen.find("END rc=0 stty=same"), std::string::npos) << screen;
    EXPECT_EQ(RowOf(screen, 1), kSquare + " Saving configuration...") << screen;
    ExpectTerminalGivenBack(tmux);
    std::string want = DefaultsBytes();
    want[ConfigRecord::kAnsiPathAt] = 11;
    want[ConfigRecord::kAnsiPathAt + 11] = 'X';
    EXPECT_EQ(ReadFile(dir / "VARDO.CFG"), want);
}

TEST(VdconfigOn24Rows, SmallerTerminalsAreRefusedNamingBothSizes) {
    SKIP_WITHOUT_TMUX();
    for (const auto& [columns, rows] : {std::pair{80, 23}, std::pair{79, 24}}) {
        TempDir dir;
        TmuxSession tmux(Script(dir), Window(columns, rows));
        ASSERT_TRUE(tmux.WaitForText("END rc=")) << tmux.Screen();
        const std::string screen = tmux.Screen();
        // The refusal is an error, so it goes to standard error.
        const std::string err = ReadFile(dir / ".stderr");
        EXPECT_NE(err.find("needs a terminal of at least 80 x 25 characters or 80 x 24; this one has " +
                           std::to_string(columns) + " x " + std::to_string(rows) + "."),
                  std::string::npos)
            << err;
        EXPECT_NE(screen.find("END rc=1 stty=same"), std::string::npos) << screen;
        EXPECT_FALSE(fs::exists(dir / "VARDO.CFG")) << "refused before the configuration is touched";
    }
}

// A terminal that can neither place the cursor nor clear the screen is
// refused before anything is drawn, read or created.
TEST(VdconfigTerminalTypes, DumbAndUnknownTerminalsAreRefusedOnStandardError) {
    SKIP_WITHOUT_TMUX();
    const std::pair<const char*, const char*> cases[] = {
        {"dumb", "VDCONFIG cannot draw its screen on the terminal type 'dumb': it cannot place the cursor or clear the screen.\n"},
        {"no-such-terminal", "VDCONFIG cannot use the terminal type 'no-such-terminal': it is not known here.\n"},
    };
    for (const auto& [term, message] : cases) {
        SCOPED_TRACE(term);
        TempDir dir;
        WriteFile(dir / ".run.sh", "cd '" + dir.path().string() + "'\n"
                                   "TERM=" + term + " '" + ProgramPath("vdconfig").string() + "' 2> .stderr\n"
                                   "echo \"END rc=$?\"\n"
                                   "exec sleep 600\n");
        TmuxSession tmux("sh '" + (dir / ".run.sh").string() + "'", Window(80, 25));
        ASSERT_TRUE(tmux.WaitForText("END rc=")) << tmux.Screen();
        EXPECT_EQ(RowOf(tmux.Screen(), 1), "END rc=1") << "nothing drawn\n" << tmux.Screen();
        EXPECT_EQ(ReadFile(dir / ".stderr"), kSquare + " " + message);
        EXPECT_FALSE(fs::exists(dir / "VARDO.CFG")) << "nothing read or created";
        ExpectTerminalGivenBack(tmux);
    }
}

// Without an alternate screen the form would stay under the closing lines
// or "^C": the screen is cleared first, as it is everywhere when the form
// is left. Ctrl-C on a terminal with a screen of its own gives back the
// normal screen as it was.
TEST(VdconfigTerminalTypes, TerminalsWithoutAnAlternateScreenEndOnACleanScreen) {
    SKIP_WITHOUT_TMUX();
    using Rows = std::map<int, std::string>;  // from row 1
    struct Ending {
        const char* key;
        Rows rows;           // on vt100 and linux
        Rows ownScreenRows;  // on tmux
    };
    const Rows aborted = {{1, kSquare + " Escape pressed - Aborting."}, {5, kSquare + " VDCONFIG finished."}, {6, "END rc=0 stty=same"}};
    const Ending endings[] = {
        {"Escape", aborted, aborted},
        {"C-c", {{1, "^C"}, {2, "END rc=255 stty=same"}}, {{1, "earlier output"}, {2, "^C"}, {3, "END rc=255 stty=same"}}},
    };
    for (const Ending& ending : endings) {
        for (const char* term : {"vt100", "linux", "tmux-256color"}) {
            SCOPED_TRACE(std::string(ending.key) + " on " + term);
            TempDir dir;
            WriteFile(dir / "VARDO.CFG", DefaultsBytes());
            TmuxSession tmux(Script(dir, "echo 'earlier output'\n"), Window(80, 25, term));
            ASSERT_TRUE(tmux.WaitFor(FormShown)) << tmux.Screen();
            tmux.SendKeys({ending.key});
            ASSERT_TRUE(tmux.WaitForText("END rc=")) << tmux.Screen();
            const std::string screen = tmux.Screen();
            const Rows& rows = std::string(term) == "tmux-256color" ? ending.ownScreenRows : ending.rows;
            for (const auto& [row, text] : rows) EXPECT_EQ(RowOf(screen, row), text) << screen;
            for (const char* gone : {"Ezycom Path", "MOVE WITH"})
                EXPECT_EQ(screen.find(gone), std::string::npos) << gone << "\n" << screen;
            if (rows.begin()->second != "earlier output") {
                EXPECT_EQ(screen.find("earlier output"), std::string::npos) << "cleared\n" << screen;
            }
            ExpectTerminalGivenBack(tmux);
            EXPECT_EQ(ReadFile(dir / "VARDO.CFG"), DefaultsBytes());
        }
    }
}

// The bells vdconfig has rung since the output was first recorded.
long Bells(const fs::path& output) {
    if (!fs::exists(output)) return 0;
    const std::string bytes = ReadFile(output);
    return std::count(bytes.begin(), bytes.end(), '\a');
}

// Waits until the bell has rung `count` times in all.
bool RangTimes(const fs::path& output, long count) {
    for (int i = 0; i < 500 && Bells(output) < count; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return Bells(output) == count;
}

// F11 and F12 beep as the other function keys do, and so does a typed
// character that the PC's character set lacks, or bytes that are no
// character at all; none of them reaches the field.
TEST(VdconfigInput, F11F12AndCharactersThePcLacksBeep) {
    SKIP_WITHOUT_TMUX();
    TempDir dir;
    WriteFile(dir / "VARDO.CFG", DefaultsBytes());
    TmuxSession tmux(Script(dir), Window(80, 25));
    ASSERT_TRUE(tmux.WaitFor(FormShown)) << tmux.Screen();
    tmux.RecordOutput(dir / ".output");
    const auto output = dir / ".output";
    long bells = 0;
    std::string typed = "C:\\EZY";
    const auto beeps = [&](const std::string& what, const std::function<void()>& send) {
        send();
        EXPECT_TRUE(RangTimes(output, ++bells)) << what << ": " << Bells(output) << " bells";
        // A letter typed after it and shown: vdconfig waits for input again,
        // so the next beep is not in the same burst of input.
        const std::string letter(1, static_cast<char>('a' + bells - 1));
        tmux.SendLiteral(letter);
        typed += letter;
        ASSERT_TRUE(tmux.WaitFor([&](const std::string& screen) {
            return RowOf(screen, 3).starts_with("      Ezycom Path " + typed + kDot);
        })) << what << "\n" << tmux.Screen();
    };
    beeps("F11", [&] { tmux.SendKeys({"F11"}); });
    beeps("F12", [&] { tmux.SendKeys({"F12"}); });
    beeps("PgUp, as before", [&] { tmux.SendKeys({"PageUp"}); });
    beeps("the euro sign", [&] { tmux.SendLiteral("\xE2\x82\xAC"); });
    beeps("a kanji", [&] { tmux.SendLiteral("\xE6\x97\xA5"); });
    beeps("a byte that is no UTF-8", [&] { tmux.SendBytes("\xFF"); });
    tmux.SendKeys({"F10"});
    ASSERT_TRUE(tmux.WaitForText("END rc=0 stty=same")) << tmux.Screen();
    EXPECT_EQ(ReadFile(dir / "VARDO.CFG").substr(ConfigRecord::kEzycomPathAt, 13), "\x0C" "C:\\EZYabcdef");
    EXPECT_EQ(Bells(output), 6);
}

// A key's sequence that a slow link splits is still the key: with ESCDELAY
// at a minute, the Esc of Down and the rest a third of a second later move
// to the next field instead of leaving the form.
TEST(VdconfigInput, ASequenceSplitByASlowLinkIsOneKey) {
    SKIP_WITHOUT_TMUX();
    TempDir dir;
    WriteFile(dir / "VARDO.CFG", DefaultsBytes());
    TmuxSession::Options options = Window(80, 25);
    options.env["ESCDELAY"] = "60000";
    TmuxSession tmux(Script(dir), options);
    ASSERT_TRUE(tmux.WaitFor(FormShown)) << tmux.Screen();
    tmux.SendBytes("\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tmux.SendBytes("[B");
    ASSERT_TRUE(tmux.WaitForText("The path where the *.ASC text files are stored")) << tmux.Screen();
    tmux.SendKeys({"F10"});
    ASSERT_TRUE(tmux.WaitForText("END rc=0 stty=same")) << tmux.Screen();
}

// Only the changed cells are sent, characters shifted by the terminal
// where it can: what the user sees must still be the field as it is.
TEST(VdconfigInput, EditingInTheMiddleOfAFieldShowsTheFieldAsItIs) {
    SKIP_WITHOUT_TMUX();
    for (const char* term : {"tmux-256color", "linux", "vt100"}) {
        SCOPED_TRACE(term);
        TempDir dir;
        WriteFile(dir / "VARDO.CFG", DefaultsBytes());
        TmuxSession tmux(Script(dir), Window(80, 25, term));
        ASSERT_TRUE(tmux.WaitFor(FormShown)) << tmux.Screen();
        tmux.SendLiteral("abcdefghij");
        tmux.SendKeys({"Left", "Left", "Left", "Left", "Left"});
        tmux.SendLiteral("XYZ");           // inserted before f
        tmux.SendKeys({"DC", "DC"});        // f and g deleted
        tmux.SendKeys({"BSpace"});          // Z deleted
        tmux.SendKeys({"End", "BSpace"});   // j deleted
        const std::string want = "      Ezycom Path C:\\EZYabcdeXYhi" + Dots(43);
        ASSERT_TRUE(tmux.WaitFor([&](const std::string& screen) { return RowOf(screen, 3) == want; }))
            << RowOf(tmux.Screen(), 3);
        EXPECT_EQ(RowOf(tmux.Screen(), 4), "       Ascii Path C:\\EZY\\TXT" + Dots(48)) << "the next row untouched";
        EXPECT_EQ(tmux.Format("#{cursor_x},#{cursor_y}"), "33,2");
        if (std::string(term) != "vt100") {
            const PaneScreen s = ParseCapture(tmux.ScreenWithColours());
            for (int column : {19, 30, 34, 76}) {
                EXPECT_EQ(s.At(column, 3).fg, 14) << column;
                EXPECT_EQ(s.At(column, 3).bg, 1) << column;
            }
        }
        tmux.SendKeys({"Escape"});
        ASSERT_TRUE(tmux.WaitForText("END rc=0 stty=same")) << tmux.Screen();
    }
}

// Every character the field refuses beeps, but the beeps of one paste ring
// the bell once or a few times rather than forty-eight. That a paste is not
// held up by the beeps' length is shown without a clock, in
// PcServicesTone.OneBellForABurstOfInputAndNoPauseWhileInputWaits.
TEST(VdconfigInput, AHundredCharacterPasteRingsFewBellsAndKeepsWhatFits) {
    SKIP_WITHOUT_TMUX();
    TempDir dir;
    WriteFile(dir / "VARDO.CFG", DefaultsBytes());
    TmuxSession tmux(Script(dir), Window(80, 25));
    ASSERT_TRUE(tmux.WaitFor(FormShown)) << tmux.Screen();
    tmux.RecordOutput(dir / ".output");
    std::string paste;
    for (int i = 0; i < 100; ++i) paste += static_cast<char>('A' + i % 26);
    tmux.SendLiteral(paste);  // 52 fit after C:\EZY, 48 are refused
    tmux.SendKeys({"Down"});
    ASSERT_TRUE(tmux.WaitForText("The path where the *.ASC text files are stored")) << tmux.Screen();
    EXPECT_EQ(RowOf(tmux.Screen(), 3), "      Ezycom Path C:\\EZY" + paste.substr(0, 52));
    tmux.SendKeys({"F10"});
    ASSERT_TRUE(tmux.WaitForText("END rc=0 stty=same")) << tmux.Screen();
    const std::string output = ReadFile(dir / ".output");
    const auto bells = std::count(output.begin(), output.end(), '\a');
    EXPECT_GE(bells, 1) << "the refused characters beep";
    EXPECT_LE(bells, 4) << "one bell for each burst of input, not one for each refused character";
    const std::string saved = ReadFile(dir / "VARDO.CFG");
    EXPECT_EQ(saved.substr(ConfigRecord::kEzycomPathAt, 59), std::string(1, '\x3A') + "C:\\EZY" + paste.substr(0, 52));
}

// Stopped from outside (kill -TSTP, as a job-control shell or a supervisor
// does), vdconfig hands the shell a terminal as it was; after fg the form
// is back whole.
TEST(VdconfigInput, SuspendGivesTheTerminalBackAndFgRedrawsTheForm) {
    SKIP_WITHOUT_TMUX();
    TempDir dir;
    WriteFile(dir / "VARDO.CFG", DefaultsBytes());
    // dash leaves the terminal's modes alone when a job stops, so what it
    // finds is what vdconfig left.
    TmuxSession tmux("cd '" + dir.path().string() + "' && PS1='$ ' exec sh -i", Window(80, 25));
    ASSERT_TRUE(tmux.WaitForText("$")) << tmux.Screen();
    const std::string pristine = tmux.Format(
        "#{alternate_on} #{cursor_flag} #{mouse_any_flag}#{mouse_button_flag}#{mouse_standard_flag}#{mouse_sgr_flag} "
        "#{keypad_cursor_flag}#{keypad_flag}");
    tmux.SendLiteral("stty -g > .before; '" + ProgramPath("vdconfig").string() + "'");
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor(FormShown)) << tmux.Screen();
    tmux.SendKeys({"Down"});
    ASSERT_TRUE(tmux.WaitForText("The path where the *.ASC text files are stored")) << tmux.Screen();
    const std::string form = tmux.ScreenWithColours();

    const int shell = tmux.PanePid();
    int program = 0;
    std::ifstream(("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) + "/children").c_str()) >> program;
    ASSERT_GT(program, 0) << "vdconfig's process";
    ASSERT_EQ(kill(program, SIGTSTP), 0);
    ASSERT_TRUE(tmux.WaitForText("Stopped")) << tmux.Screen();
    EXPECT_EQ(tmux.Format("#{alternate_on} #{cursor_flag} #{mouse_any_flag}#{mouse_button_flag}#{mouse_standard_flag}"
                          "#{mouse_sgr_flag} #{keypad_cursor_flag}#{keypad_flag}"),
              pristine);
    tmux.SendLiteral("stty -g > .after; echo modes-$(cmp -s .before .after && echo same || echo changed)");
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor([](const std::string& screen) {
        return screen.find("modes-same") != std::string::npos || screen.find("modes-changed") != std::string::npos;
    }));
    EXPECT_NE(tmux.Screen().find("modes-same"), std::string::npos) << tmux.Screen();

    tmux.SendLiteral("fg");
    tmux.SendKeys({"Enter"});
    ASSERT_TRUE(tmux.WaitFor([&](const std::string&) { return tmux.ScreenWithColours() == form; }))
        << "the whole form, as it was:\n" << tmux.Screen();
    tmux.SendKeys({"Escape"});
    ASSERT_TRUE(tmux.WaitForText("VDCONFIG finished.")) << tmux.Screen();
    EXPECT_EQ(tmux.Format("#{alternate_on} #{cursor_flag} #{mouse_any_flag}#{mouse_button_flag}#{mouse_standard_flag}"
                          "#{mouse_sgr_flag} #{keypad_cursor_flag}#{keypad_flag}"),
              pristine);
}

// Shrunk below the form, the window shows what size is needed and keys
// wait; grown again, the form is back as it was, with 24 or more rows.
TEST(VdconfigInput, AWindowShrunkBelowTheFormShowsANoticeAndIgnoresKeys) {
    SKIP_WITHOUT_TMUX();
    TempDir dir;
    WriteFile(dir / "VARDO.CFG", DefaultsBytes());
    TmuxSession tmux(Script(dir), Window(80, 25));
    ASSERT_TRUE(tmux.WaitFor(FormShown)) << tmux.Screen();

    tmux.Resize(60, 20);
    ASSERT_TRUE(tmux.WaitForText(kSquare + " VDCONFIG needs 80 x 24; the window is 60 x 20.")) << tmux.Screen();
    EXPECT_EQ(tmux.Screen().find("Ezycom Path"), std::string::npos) << tmux.Screen();
    tmux.SendLiteral("x");
    tmux.SendKeys({"Down"});
    tmux.SendKeys({"F10"});
    tmux.Resize(79, 30);
    ASSERT_TRUE(tmux.WaitForText("the window is 79 x 30.")) << tmux.Screen();

    tmux.Resize(80, 24);
    ASSERT_TRUE(tmux.WaitFor(FormShown)) << tmux.Screen();
    EXPECT_EQ(RowOf(tmux.Screen(), 2), "      Ezycom Path C:\\EZY" + Dots(52)) << "no key acted while the form was hidden";
    EXPECT_EQ(tmux.Format("#{cursor_x},#{cursor_y}"), "24,1");

    tmux.Resize(100, 30);
    ASSERT_TRUE(tmux.WaitFor([](const std::string& screen) { return RowOf(screen, 3).find("Ezycom Path") != std::string::npos; }))
        << tmux.Screen();
    const PaneScreen s = ParseCapture(tmux.ScreenWithColours());
    EXPECT_EQ(s.Row(1), kTitle);
    EXPECT_EQ(s.Text(4, 3, 73), "   Ezycom Path C:\\EZY" + Dots(52));
    EXPECT_TRUE(s.Row(25).starts_with(" MOVE WITH [UP]"));
    EXPECT_EQ(tmux.Format("#{cursor_x},#{cursor_y}"), "24,2");

    // Ctrl-C still ends the program while the form is hidden.
    tmux.Resize(50, 10);
    ASSERT_TRUE(tmux.WaitForText("the window is 50 x 10.")) << tmux.Screen();
    tmux.SendKeys({"C-c"});
    ASSERT_TRUE(tmux.WaitForText("END rc=255 stty=same")) << tmux.Screen();
    EXPECT_EQ(ReadFile(dir / "VARDO.CFG"), DefaultsBytes());
}

// In a Latin-1 locale the screen is sent in Latin-1, with plain stand-ins
// for what Latin-1 lacks, and a typed Latin-1 character is the PC's.
TEST(VdconfigInput, ALatin1LocaleTypesAndShowsLatin1) {
    SKIP_WITHOUT_TMUX();
    const char* kLocale = "de_DE.ISO-8859-1";
    locale_t probe = newlocale(LC_CTYPE_MASK, kLocale, nullptr);
    if (probe == nullptr) GTEST_SKIP() << "the locale " << kLocale << " is not installed (scripts/install-deps.sh makes it)";
    freelocale(probe);
    TempDir dir;
    WriteFile(dir / "VARDO.CFG", DefaultsBytes());
    TmuxSession::Options options = Window(80, 25);
    options.env["LC_ALL"] = kLocale;
    // vdconfig starts once everything it sends is being recorded.
    TmuxSession tmux(Script(dir, "while [ ! -e .go ]; do sleep 0.02; done\n"), options);
    tmux.RecordOutput(dir / ".output");
    WriteFile(dir / ".go", "");
    ASSERT_TRUE(tmux.WaitFor(FormShown)) << tmux.Screen();
    tmux.SendBytes("\xBE");  // three quarters, which the PC lacks: a beep, nothing typed
    EXPECT_TRUE(RangTimes(dir / ".output", 1));
    tmux.SendBytes("\xFC");  // u with diaeresis in Latin-1
    const auto shown = [&] {
        return fs::exists(dir / ".output") && ReadFile(dir / ".output").find("\xFC") != std::string::npos;
    };
    for (int i = 0; i < 500 && !shown(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    tmux.SendKeys({"F10"});
    ASSERT_TRUE(tmux.WaitForText("END rc=0 stty=same")) << tmux.Screen();

    const std::string saved = ReadFile(dir / "VARDO.CFG");
    EXPECT_EQ(saved.substr(ConfigRecord::kEzycomPathAt, 8), "\x07" "C:\\EZY\x81");
    const std::string output = ReadFile(dir / ".output");
    const size_t form = output.find("C:\\EZY\xB7\xB7");
    ASSERT_NE(form, std::string::npos) << "the field with its small dots";
    EXPECT_NE(output.find("\xFC", form), std::string::npos) << "the typed character shown";
    EXPECT_NE(output.find("# Saving configuration...\r\n# VDCONFIG 0.40"), std::string::npos) << "the square as #";
    for (const char* utf8 : {"\xC2\xB7", "\xC3\xBC", "\xE2\x96\xA0"})
        EXPECT_EQ(output.find(utf8), std::string::npos) << "no UTF-8 in a Latin-1 locale";
}

}  // namespace
}  // namespace vd::test
