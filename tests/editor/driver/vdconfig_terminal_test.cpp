// vdconfig in a real terminal (tmux): what the user sees, in which colours,
// what ends up in VARDO.CFG, and the terminal given back as it was.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "common/config_record.h"
#include "tests/support/test_support.h"
#include "tests/support/tmux_session.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

// Two bytes in UTF-8 but one cell on the screen, so lengths in cells and in bytes differ wherever
// this is used.
const std::string kDot = "\xC2\xB7";       // the fill character 250
const std::string kSquare = "\xE2\x96\xA0";  // 254

// n counts cells, not bytes: Dots(52) is 104 bytes long and matches 52 cells of PaneScreen::Text.
// Zero or less gives an empty string.
std::string Dots(int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += kDot;
    return out;
}

// A whole row of 80 with the text in the middle; an odd blank goes to the right. The 39 characters
// of the erase question get 20 blanks before and 21 after. Lengths are in bytes, so the text must
// be ASCII, and at most 80 long or the unsigned subtraction wraps.
std::string Centred(const std::string& text) {
    const size_t left = (80 - text.size()) / 2;
    return std::string(left, ' ') + text + std::string(80 - left - text.size(), ' ');
}

// The complete default record as a string, to be compared with, or written as, the whole of
// VARDO.CFG.
std::string DefaultsBytes() {
    const auto bytes = ConfigRecord::Defaults().Encode();
    return std::string(bytes.begin(), bytes.end());
}

// A pane of 80 x 25 whose command starts in dir, keeping its exit status.
TmuxSession::Options In(const fs::path& dir) {
    TmuxSession::Options options;
    options.cwd = dir;
    options.keepExitStatus = true;
    return options;
}

// The modes of a terminal nobody has changed.
std::string PristineModes() {
    // Measured once, on the first call, and reused by later tests in the same process. The command
    // `true` changes no modes, and its end is awaited before they are read.
    static const std::string modes = [] {
        TempDir dir;
        TmuxSession pane("true", In(dir.path()));
        pane.WaitForExit();
        return pane.Modes();
    }();
    return modes;
}

// Runs one vdconfig per test in a directory of its own. A test normally writes VARDO.CFG first,
// calls Start for the form, sends keys and calls Finish, which also checks the terminal modes; the
// file is read after that. Launch is separate for tests that look at the screen before the form or
// expect no form.
class VdconfigTerminal : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running, so the bodies need no check of their
    // own.
    void SetUp() override { SKIP_WITHOUT_TMUX(); }

    fs::path Config() const { return dir_ / "VARDO.CFG"; }

    // Returns without waiting for anything to be drawn. The prefix is put directly before the
    // quoted program path, so it has to end with a blank. A second call would replace the pane and
    // leave earlier references dangling.
    TmuxSession& Launch(const std::string& prefix = "") {
        pane_.emplace(prefix + "'" + ProgramPath("vdconfig").string() + "'", In(dir_.path()));
        return *pane_;
    }

    // Starts vdconfig and waits for the form.
    TmuxSession& Start() {
        // A test that has already filled pane_, through Launch or with a command line of its own,
        // keeps that pane; Start then just waits for the form.
        if (!pane_) Launch();
        // The key bar on the bottom row is the sign that the form is there. The wait hands back a
        // screen and no verdict, so the same condition is checked again below, with the screen in
        // the message.
        screen_ = pane_->WaitForCells([](const PaneScreen& s) { return s.Row(25).starts_with(" MOVE WITH [UP]"); });
        EXPECT_TRUE(screen_.Row(25).starts_with(" MOVE WITH [UP]")) << screen_.All();
        return *pane_;
    }

    // Waits for the end; the exit status and the closing screen.
    int Finish() {
        // The end is awaited before the screen and modes are read, otherwise they could still be
        // those of the running form.
        const std::optional<int> status = pane_->WaitForExit();
        EXPECT_TRUE(status.has_value()) << pane_->Cells().All();
        screen_ = pane_->Cells();
        EXPECT_EQ(pane_->Modes(), PristineModes());
        // Without a status the result is -1, which equals none of the exit codes the tests expect,
        // so the caller's comparison fails as well.
        return status.value_or(-1);
    }

    // Empty until the program is started; Start relies on this to decide whether to launch.
    std::optional<TmuxSession> pane_;
    TempDir dir_;
    // The form after Start, the closing screen after Finish. Screens fetched in between are not
    // stored here.
    PaneScreen screen_;
};

TEST_F(VdconfigTerminal, WithoutAConfigurationEscStillLeavesTheDefaultsFile) {
    // First the message, for a second, on the first row.
    const PaneScreen first = Launch().WaitForCellsText(kSquare + " Couldn't locate CONFIG file: Creating New.");
    EXPECT_TRUE(first.Row(1).starts_with(kSquare + " Couldn't locate CONFIG file: Creating New.")) << first.All();
    TmuxSession& pane = Start();
    // The form: title bar, labels, fields, help line and key bar.
    const PaneScreen& s = screen_;
    // s is a reference to screen_, which Finish overwrites, so what concerns the form has to be
    // checked before Finish is called.
    EXPECT_EQ(s.Row(1), " VARDO 0.40 FOR EZYCOM 1.02  -  CONFIGURATION PROGRAM                           ");
    EXPECT_EQ(s.Row(25), " MOVE WITH [UP] AND [DOWN], SAVE & EXIT WITH [F10], ABORT WITH [ESCAPE]         ");
    // Left edge, middle and right edge of both bars: black on light grey across the full width,
    // also where there is no text.
    for (int column : {1, 40, 80}) {
        for (int row : {1, 25}) {
            EXPECT_EQ(s.At(column, row).fg, 0) << column << "," << row;
            EXPECT_EQ(s.At(column, row).bg, 7) << column << "," << row;
        }
        EXPECT_EQ(s.At(column, 2).bg, 1);
        EXPECT_EQ(s.At(column, 22).bg, 1);
    }
    // The label and its blank take columns 4 to 18 and the field 58 cells from column 19: 6
    // characters of C:\EZY and 52 dots, 73 cells in all.
    EXPECT_EQ(s.Text(4, 3, 73), "   Ezycom Path C:\\EZY" + Dots(52));
    // The field ends at column 76; no dots may follow it.
    EXPECT_EQ(s.Text(77, 3, 4), "    ");
    EXPECT_EQ(s.Text(4, 5, 15), "     Ansi Path ");
    EXPECT_EQ(s.Text(4, 7, 18), " Userbase Path C:\\");
    // The number of callers has three cells, the colours below have two. A shorter value is filled
    // up with dots, so colour 3 with the value 1 shows as 1 and one dot.
    EXPECT_EQ(s.Text(4, 8, 18), "  # of Callers 10" + kDot);
    EXPECT_EQ(s.Text(4, 9, 17), "     Colour  1 15");
    EXPECT_EQ(s.Text(4, 11, 17), "     Colour  3 1" + kDot);
    EXPECT_EQ(s.Text(4, 20, 17), "     Colour 12 1" + kDot);
    EXPECT_EQ(s.At(4, 3).fg, 15);  // labels white on blue
    EXPECT_EQ(s.At(4, 3).bg, 1);
    EXPECT_EQ(s.At(19, 3).fg, 14);  // the field being edited: yellow on blue
    EXPECT_EQ(s.At(19, 4).fg, 7);   // the others: light grey on blue
    EXPECT_EQ(s.At(19, 4).bg, 1);
    EXPECT_EQ(s.Text(1, 24, 51), " The path where the Ezycom system files are stored ");
    EXPECT_EQ(s.At(2, 24).fg, 11);  // help: light cyan on blue
    EXPECT_EQ(s.At(2, 24).bg, 1);
    // Just behind the text: the field starts at column 19 and C:\EZY is 6 long, so 19 + 6 = 25.
    EXPECT_EQ(s.cursorColumn, 25);
    EXPECT_EQ(s.cursorRow, 3);

    pane.Keys({"Escape"});
    EXPECT_EQ(Finish(), 0);
    EXPECT_NE(screen_.All().find(kSquare + " Escape pressed - Aborting.\n"), std::string::npos) << screen_.All();
    EXPECT_NE(screen_.All().find(kSquare + " VDCONFIG finished."), std::string::npos) << screen_.All();
    // No saving is announced, yet the file checked next exists and holds the defaults.
    EXPECT_EQ(screen_.All().find("Saving"), std::string::npos);
    EXPECT_EQ(ReadFile(Config()), DefaultsBytes());
}

TEST_F(VdconfigTerminal, F10SavesTheCallersAndAColour) {
    // Remains of longer earlier texts after a directory are kept.
    std::string bytes = DefaultsBytes();
    // A directory is stored as a length byte followed by its characters. C:\EZY occupies offsets 1
    // to 6, so offset 20 lies beyond the text and is not shown, but has to survive the save.
    bytes[ConfigRecord::kEzycomPathAt + 20] = 'Q';
    WriteFile(Config(), bytes);
    TmuxSession& pane = Start();
    // Five directories come before the number of callers, hence five times Down. Alt-D empties the
    // field, so that 25 replaces the 10 instead of being added to it.
    pane.Keys({"Down", "Down", "Down", "Down", "Down", "M-d"});
    pane.Type("25");
    pane.Keys({"Down", "M-d"});
    pane.Type("12");
    pane.WaitForCellsText("     Colour  1 12");
    pane.Keys({"F10"});
    EXPECT_EQ(Finish(), 0);
    EXPECT_NE(screen_.All().find(kSquare + " Saving configuration...\n"), std::string::npos) << screen_.All();
    EXPECT_NE(screen_.All().find(kSquare + " VDCONFIG finished."), std::string::npos);
    std::string want = bytes;
    // Numbers are stored as one binary byte, not as digits. Colour 1 is the first slot. Starting
    // from bytes rather than the defaults keeps the Q in the expected file.
    want[ConfigRecord::kMaxCallersAt] = 25;
    want[ConfigRecord::kColoursAt] = 12;
    EXPECT_EQ(ReadFile(Config()), want);
}

TEST_F(VdconfigTerminal, ThreeHundredCallersBringsTheRangePromptWithABeep) {
    WriteFile(Config(), DefaultsBytes());
    TmuxSession& pane = Start();
    pane.Keys({"Down", "Down", "Down", "Down", "Down", "M-d"});
    pane.Type("300");
    pane.WaitForCellsText("  # of Callers 300");
    // Typing a value out of range is accepted silently; the range is checked when the field is
    // left. This check has to come before Down, so that the bell found later belongs to the
    // prompt.
    EXPECT_FALSE(pane.BellRang());
    pane.Keys({"Down"});
    const std::string prompt = Centred("Error value must be in the range 1 to 200 - press any key & correct");
    const PaneScreen s = pane.WaitForCells([&](const PaneScreen& p) { return p.Row(24) == prompt; });
    ASSERT_EQ(s.Row(24), prompt) << s.All();
    // The prompt is 67 characters long and so starts at column 7. Columns 1 and 80 are its blanks,
    // which must carry the help colours too.
    for (int column : {1, 7, 80}) {
        EXPECT_EQ(s.At(column, 24).fg, 11);
        EXPECT_EQ(s.At(column, 24).bg, 1);
    }
    EXPECT_TRUE(pane.BellRang());
    // Any key: the prompt goes, the field keeps 300 for correction.
    pane.Keys({"x"});
    const PaneScreen after = pane.WaitForCellsText("The maximum number of callers to show (1-200)");
    EXPECT_EQ(after.Text(4, 8, 18), "  # of Callers 300");
    EXPECT_EQ(after.At(19, 8).fg, 14);
    EXPECT_EQ(after.cursorRow, 8);
    pane.Keys({"Escape"});
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(ReadFile(Config()), DefaultsBytes());
}

TEST_F(VdconfigTerminal, LettersInAColourBringTheInvalidNumberPromptAndEscReloads) {
    WriteFile(Config(), DefaultsBytes());
    TmuxSession& pane = Start();
    pane.Keys({"Down", "Down", "Down", "Down", "Down", "Down", "M-d"});
    pane.Type("ab");
    pane.WaitForCellsText("     Colour  1 ab");
    // Letters are accepted while typing, too; leaving the field, here with Tab, brings the prompt.
    pane.Keys({"Tab"});
    const std::string prompt = Centred("Invalid number - press any key ... and make correction!");
    const PaneScreen s = pane.WaitForCells([&](const PaneScreen& p) { return p.Row(24) == prompt; });
    ASSERT_EQ(s.Row(24), prompt) << s.All();
    EXPECT_EQ(s.At(40, 24).fg, 11);
    // At the prompt Escape does not leave the form: it answers the prompt, and the form goes on,
    // as the F10 below shows.
    pane.Keys({"Escape"});
    // Esc put back what was stored: the field was emptied with Alt-D, so 0,
    // which shows as an empty field.
    const PaneScreen after = pane.WaitForCellsText("The colour of the header");
    EXPECT_EQ(after.Text(4, 9, 16), "     Colour  1 " + kDot);
    pane.Keys({"F10"});
    EXPECT_EQ(Finish(), 0);
    std::string want = DefaultsBytes();
    want[ConfigRecord::kColoursAt] = 0;
    EXPECT_EQ(ReadFile(Config()), want);
}

TEST_F(VdconfigTerminal, UpOnTheFirstFieldGoesToTheLast) {
    WriteFile(Config(), DefaultsBytes());
    TmuxSession& pane = Start();
    pane.Keys({"Up"});
    // The word "squares" matters: the help of the first colour also begins with "The colour of the
    // header".
    const PaneScreen s = pane.WaitForCellsText("The colour of the header squares");
    EXPECT_EQ(s.cursorRow, 20);
    // Colour 12 holds the single digit 1, so the cursor stands one cell after the field's start at
    // column 19.
    EXPECT_EQ(s.cursorColumn, 20);
    EXPECT_EQ(s.At(19, 20).fg, 14);
    EXPECT_EQ(s.At(19, 3).fg, 7);
    pane.Keys({"Down"});
    const PaneScreen back = pane.WaitForCellsText("The path where the Ezycom system files are stored");
    EXPECT_EQ(back.cursorRow, 3);
    pane.Keys({"Escape"});
    EXPECT_EQ(Finish(), 0);
}

TEST_F(VdconfigTerminal, AltEWithYEmptiesEveryFieldAndSavingWritesZeros) {
    WriteFile(Config(), DefaultsBytes());
    TmuxSession& pane = Start();
    pane.Keys({"M-e"});
    const std::string prompt = Centred("Erase all entries!  Are you sure? (Y/N)");
    const PaneScreen s = pane.WaitForCells([&](const PaneScreen& p) { return p.Row(24) == prompt; });
    ASSERT_EQ(s.Row(24), prompt) << s.All();
    pane.Keys({"y"});
    // Colour 12 shows 1 and one dot by default, so two dots there mean that the erasing has
    // reached the last field.
    const PaneScreen after = pane.WaitForCells([](const PaneScreen& p) { return p.Text(19, 20, 2) == Dots(2); });
    EXPECT_EQ(after.Text(19, 3, 58), Dots(58));
    EXPECT_EQ(after.Text(19, 8, 3), Dots(3));
    pane.Keys({"F10"});
    EXPECT_EQ(Finish(), 0);
    std::string want = DefaultsBytes();
    for (size_t at : {ConfigRecord::kEzycomPathAt, ConfigRecord::kAsciiPathAt, ConfigRecord::kAnsiPathAt,
                      ConfigRecord::kAvatarPathAt, ConfigRecord::kUserbasePathAt})
        want[at] = 0;  // empty texts; the old characters after them stay
    // The empty number of callers is saved as 0 without the range prompt, although that prompt
    // names 1 to 200.
    want[ConfigRecord::kMaxCallersAt] = 0;
    for (size_t slot = 0; slot < ConfigRecord::kSlots; ++slot) want[ConfigRecord::kColoursAt + slot] = 0;
    EXPECT_EQ(ReadFile(Config()), want);
}

TEST_F(VdconfigTerminal, ASixtyCharacterDirectoryShows58AndIsWrittenBackWhole) {
    ConfigRecord record = ConfigRecord::Defaults();
    // 3 + 50 + 7 characters, two more than the 58 cells of the field, so the last two are in the
    // file but not on the screen.
    const std::string longPath = "C:\\" + std::string(50, 'D') + "\\ABCDEF";  // 60 characters
    ASSERT_EQ(longPath.size(), 60u);
    record.EzycomPath = ConfigRecord::Path(longPath);
    const auto encoded = record.Encode();
    const std::string bytes(encoded.begin(), encoded.end());
    WriteFile(Config(), bytes);
    TmuxSession& pane = Start();
    EXPECT_EQ(screen_.Text(19, 3, 58), longPath.substr(0, 58));
    EXPECT_EQ(screen_.At(77, 3).bg, 1);  // nothing beyond the mask
    EXPECT_EQ(screen_.At(77, 3).text, " ");
    // Inserting into the full field only beeps.
    pane.Keys({"Home", "z"});
    // Leaving the field and coming back must not cut the stored directory down to the 58 visible
    // characters, nor may the save.
    pane.Keys({"Down", "Up", "F10"});
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(ReadFile(Config()), bytes);
}

TEST_F(VdconfigTerminal, CtrlCEndsWith255AndSavesNothing) {
    WriteFile(Config(), DefaultsBytes());
    TmuxSession& pane = Start();
    // The directory is emptied and the field left, and the wait for the next field's help proves
    // that vdconfig has processed this. Ctrl-C therefore discards a real change.
    pane.Keys({"M-d", "Down"});
    pane.WaitForCellsText("The path where the *.ASC text files are stored");
    pane.Keys({"C-c"});
    EXPECT_EQ(Finish(), 255);
    EXPECT_NE(screen_.All().find("^C"), std::string::npos) << screen_.All();
    EXPECT_EQ(ReadFile(Config()), DefaultsBytes());
    // Besides the unchanged content, this shows that no other file is left in the directory.
    EXPECT_EQ(Snapshot(dir_.path()), (DirSnapshot{{"VARDO.CFG", DefaultsBytes()}}));
}

TEST_F(VdconfigTerminal, AConfigurationThatCannotBeWrittenIsReportedAsSuch) {
    WriteFile(Config(), DefaultsBytes());
    fs::permissions(Config(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ShareWithEveryone(dir_.path());
    // Root may write any file: run as nobody then.
    const std::string prefix = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    // Launch and not Start, since the program ends with an error and waiting for the form would
    // run into the timeout.
    Launch(prefix);
    EXPECT_EQ(Finish(), 5);
    const std::string all = screen_.All();
    EXPECT_NE(all.find("Runtime error 005 at "), std::string::npos) << all;
    EXPECT_NE(all.find("VARDO.CFG"), std::string::npos) << all;
    // The file exists and can be read; failing to write it must not be reported as a missing
    // configuration.
    EXPECT_EQ(all.find("Couldn't locate"), std::string::npos) << all;
    EXPECT_EQ(ReadFile(Config()), DefaultsBytes());
}

// VARDO.CFG still the text of release 0.31: no form, which would show the
// text as rubbish and save a record over it; the terminal as it was.
TEST_F(VdconfigTerminal, TheOldTextConfigurationStopsItBeforeTheForm) {
    const std::string text = "C:\\EZY\r\nC:\\EZY\\TXT\r\nC:\\EZY\\TXT\r\nC:\\EZY\\TXT\r\nC:\\EZY\\USERBASE\r\n10\r\n";
    WriteFile(Config(), text);
    Launch();
    EXPECT_EQ(Finish(), 65);
    EXPECT_NE(screen_.All().find("VARDO.CFG is a text configuration of release 0.31: convert it with vdconv"),
              std::string::npos)
        << screen_.All();
    // The title bar's text stands for the form: it must not appear among what the program leaves
    // behind.
    EXPECT_EQ(screen_.All().find("CONFIGURATION PROGRAM"), std::string::npos) << screen_.All();
    EXPECT_EQ(ReadFile(Config()), text);
}

// Words it ignores are named after the closing lines, where the form does
// not cover them.
TEST_F(VdconfigTerminal, IgnoredWordsAreNamedAfterTheClosingLines) {
    WriteFile(Config(), DefaultsBytes());
    // The pane is filled directly because Launch can put words before the program but not after
    // it. Start finds it and launches nothing.
    pane_.emplace("'" + ProgramPath("vdconfig").string() + "' -help The Cellar", In(dir_.path()));
    TmuxSession& pane = Start();
    pane.Keys({"Escape"});
    EXPECT_EQ(Finish(), 0);
    const std::string all = screen_.All();
    // One search string across the line ends also checks the order: the notes follow the closing
    // line with no row in between. The word with a dash gets a hint of its own, the other two
    // share a line.
    EXPECT_NE(all.find(kSquare + " VDCONFIG finished.\nvdconfig: ignored: '-help' (did you mean --help?)\n"
                       "vdconfig: ignored: 'The' 'Cellar' (neither a switch nor an option)"),
              std::string::npos)
        << all;
    EXPECT_EQ(ReadFile(Config()), DefaultsBytes());
}

}  // namespace
}  // namespace vd::test
