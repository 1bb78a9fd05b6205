// vdconfig's driver on the headless terminal: the whole screen cell by
// cell, and what each way of leaving the form does to VARDO.CFG.

#include <gtest/gtest.h>

#include <sstream>

#include "editor/config_editor.h"
#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/program_exit.h"
#include "tests/editor/form/form_harness.h"
#include "tests/support/test_support.h"

namespace vd::test {
namespace {

namespace fs = std::filesystem;

// Gives the default record in its encoded form as a string, so that it can be passed to WriteFile,
// compared with what ReadFile returns, and cut or lengthened to make files of the wrong size.
std::string DefaultsBytes() {
    const auto bytes = ConfigRecord::Defaults().Encode();
    return std::string(bytes.begin(), bytes.end());
}

// One session at the headless terminal, with the keys fixed before the editor starts. The terminal
// must be declared before the screen: members are built in order of declaration, and the screen is
// built on the terminal. A second session needs a second EditorRun, as the constructor is what
// plays the keys.
struct EditorRun {
    ScriptTerminal terminal;
    Screen screen{terminal};
    std::string closing;  // what Finish wrote

    explicit EditorRun(const std::vector<Input>& keys) {
        screen.Start();
        terminal.Play(keys);
    }

    // Runs the editor on the configuration file; the form's last screen.
    ScriptTerminal::Frame Run(const fs::path& config) {
        // The editor and its file system live only for this call, so a later run knows nothing but
        // what the file holds. If the editor throws, neither the closing text nor a frame is
        // delivered, and the caller gets the exception.
        PosixFileSystem posix;
        ConfigEditor editor(screen, posix, config.string());
        editor.Edit();
        std::ostringstream out;
        editor.Finish(out);
        closing = out.str();
        return terminal.Frames().back();
    }
};

// Googletest builds a new fixture for each test, so every test starts in its own directory with no
// VARDO.CFG until it writes one or the editor creates it.
class ConfigEditorTest : public ::testing::Test {
protected:
    fs::path Config() const { return dir_ / "VARDO.CFG"; }
    TempDir dir_;
};

TEST_F(ConfigEditorTest, TheScreenCellByCell) {
    WriteFile(Config(), DefaultsBytes());
    EditorRun run(Keys(Plain(KeyEsc)));
    const ScriptTerminal::Frame f = run.Run(Config());
    // Labels take columns 1 to 18 and a directory field the 58 from column 19, which leaves 4
    // blanks of the 80. The text takes the place of as many fill characters: "C:\EZY" is 6 long,
    // so substr(6) leaves 52 of them, and 18 + 6 + 52 + 4 = 80.
    const std::string dots58(58, kFill);
    const std::string want[25] = {
        " VARDO 0.40 FOR EZYCOM 1.02  -  CONFIGURATION PROGRAM                           ",
        std::string(80, ' '),
        "      Ezycom Path C:\\EZY" + dots58.substr(6) + "    ",
        "       Ascii Path C:\\EZY\\TXT" + dots58.substr(10) + "    ",
        "        Ansi Path C:\\EZY\\TXT" + dots58.substr(10) + "    ",
        "      Avatar Path C:\\EZY\\TXT" + dots58.substr(10) + "    ",
        "    Userbase Path C:\\EZY\\USERBASE" + dots58.substr(15) + "    ",
        "     # of Callers 10" + std::string(1, kFill) + std::string(59, ' '),
        "        Colour  1 15" + std::string(60, ' '),
        "        Colour  2 15" + std::string(60, ' '),
        "        Colour  3 1" + std::string(1, kFill) + std::string(60, ' '),
        "        Colour  4 11" + std::string(60, ' '),
        "        Colour  5 1" + std::string(1, kFill) + std::string(60, ' '),
        "        Colour  6 15" + std::string(60, ' '),
        "        Colour  7 15" + std::string(60, ' '),
        "        Colour  8 9" + std::string(1, kFill) + std::string(60, ' '),
        "        Colour  9 7" + std::string(1, kFill) + std::string(60, ' '),
        "        Colour 10 8" + std::string(1, kFill) + std::string(60, ' '),
        "        Colour 11 15" + std::string(60, ' '),
        "        Colour 12 1" + std::string(1, kFill) + std::string(60, ' '),
        std::string(80, ' '),
        std::string(80, ' '),
        std::string(80, ' '),
        " The path where the Ezycom system files are stored" + std::string(30, ' '),
        " MOVE WITH [UP] AND [DOWN], SAVE & EXIT WITH [F10], ABORT WITH [ESCAPE]         ",
    };
    // Screen rows count from 1, the array from 0.
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(f.RowText(row), want[row - 1]) << "row " << row;

    // Colours: the bars black on light grey, labels white on blue, the
    // field being edited yellow, the others light grey, the help light cyan.
    for (int column = 1; column <= 80; ++column) {
        ASSERT_EQ(f.AttrAt(column, 1), 0x70) << column;
        ASSERT_EQ(f.AttrAt(column, 25), 0x70) << column;
        // Shifting the attribute right by 4 leaves only the background; these rows are blank, so
        // their foreground is not checked.
        ASSERT_EQ(f.AttrAt(column, 2) >> 4, 1) << column;
        ASSERT_EQ(f.AttrAt(column, 23) >> 4, 1) << column;
    }
    // Rows 3 to 20 are the 18 fields: five directories, the callers and twelve colours. Column 17
    // is the last letter of the label and column 19 the first cell of the field. Escape is the
    // only key, so the first field is still the one being edited.
    for (int row = 3; row <= 20; ++row) {
        EXPECT_EQ(f.AttrAt(4, row), 0x1F) << row;
        EXPECT_EQ(f.AttrAt(17, row), 0x1F) << row;
        EXPECT_EQ(f.AttrAt(19, row), row == 3 ? 0x1E : 0x17) << row;
    }
    // The field ends in column 18 + 58 = 76; the next cell is already background, blue on blue.
    EXPECT_EQ(f.AttrAt(76, 3), 0x1E);
    EXPECT_EQ(f.AttrAt(77, 3), 0x11);
    EXPECT_EQ(f.AttrAt(2, 24), 0x1B);
    EXPECT_EQ(f.AttrAt(50, 24), 0x1B);
    EXPECT_EQ(f.AttrAt(51, 24), 0x11);
    // The cursor stands just behind the six characters of "C:\EZY": 19 + 6 = 25.
    EXPECT_EQ(f.cursorColumn, 25);
    EXPECT_EQ(f.cursorRow, 3);
    EXPECT_EQ(run.screen.Cells().Cursor(), terminal::CursorShape::Underline);
}

// Escape aborts the form, yet the file exists afterwards: it is created before the form is shown,
// not by saving.
TEST_F(ConfigEditorTest, AMissingFileIsAnnouncedCreatedWithTheDefaultsAndRead) {
    EditorRun run(Keys(Plain(KeyEsc)));
    run.Run(Config());
    EXPECT_EQ(ReadFile(Config()), DefaultsBytes());
    ASSERT_FALSE(run.terminal.Frames().empty());
    // Shown before the one-second pause.
    EXPECT_EQ(run.terminal.Frames().front().RowText(1).substr(0, 44),
              "\xFE Couldn't locate CONFIG file: Creating New.");
    const auto& effects = run.terminal.Effects();
    EXPECT_NE(std::find(effects.begin(), effects.end(), Effect::PauseOf(1000)), effects.end());
    EXPECT_EQ(run.closing,
              "\xE2\x96\xA0 Escape pressed - Aborting.\n"
              "\xE2\x96\xA0 VDCONFIG 0.40 - Configuration editor of Vardo 0.40 for Ezycom 1.02\n"
              "\xE2\x96\xA0 Keeps VARDO.CFG: the directories, the number of callers and the colours\n"
              "\xE2\x96\xA0 Run Vardo to bring the bulletins up to date\n"
              "\xE2\x96\xA0 VDCONFIG finished.\n");
}

// The first Alt-D empties the Ezycom path and the second, one field down, the Ascii path. Both
// must reach the file although neither F10 nor a further move follows the typing.
TEST_F(ConfigEditorTest, LeavingWithTheRightButtonSavesWhatWasStoredButNotTheTextBeingTyped) {
    WriteFile(Config(), DefaultsBytes());
    const std::vector<Input> keys =
        Keys(Ext(KeyAltD), Ext(KeyDown), Ext(KeyAltD), Typed("D:\\X"), Click(terminal::kRightButton));
    EditorRun run(keys);
    run.Run(Config());
    ConfigRecord want = ConfigRecord::Defaults();
    want.EzycomPath = ConfigRecord::Path("");
    auto bytes = ReadFile(Config());
    ConfigRecord::Bytes raw{};
    std::copy(bytes.begin(), bytes.end(), raw.begin());
    // Alt-D stored the empty Ascii path too; D:\X was never validated.
    want.AsciiPath = ConfigRecord::Path("");
    EXPECT_EQ(ConfigRecord::Decode(raw), want);
    EXPECT_TRUE(run.closing.starts_with("\xE2\x96\xA0 Saving configuration...\n"));
}

TEST_F(ConfigEditorTest, EmptiedNumbersAreSavedAsZeroAndShownEmptyNextTime) {
    WriteFile(Config(), DefaultsBytes());
    {
        // Up to colour 12 (the last field), empty it, twelve fields up to the
        // callers, empty them, save.
        std::vector<Input> keys = Keys(Ext(KeyUp), Ext(KeyAltD));
        // The fields form a ring, so Up from the first reached field 18; twelve more lead to field
        // 18 - 12 = 6, the callers.
        for (int i = 0; i < 12; ++i) keys.push_back(Ext(KeyUp));
        EditorRun run(Keys(keys, Ext(KeyAltD), Ext(KeyF10)));
        run.Run(Config());
    }
    const std::string bytes = ReadFile(Config());
    EXPECT_EQ(bytes[ConfigRecord::kMaxCallersAt], 0);
    EXPECT_EQ(bytes[ConfigRecord::kColoursAt + 11], 0);
    EditorRun again(Keys(Plain(KeyEsc)));
    const ScriptTerminal::Frame f = again.Run(Config());
    // Offset 18 of the row text is column 19. A stored 0 comes back as an empty field, three cells
    // wide for the callers and two for a colour, not as the digit 0.
    EXPECT_EQ(f.RowText(8).substr(18, 3), std::string(3, kFill));
    EXPECT_EQ(f.RowText(20).substr(18, 2), std::string(2, kFill));
}

// The record holds 60 characters of a path but the field shows 58. Passing through the field and
// saving must not cut the two that are out of sight, so the file has to stay the same byte for
// byte.
TEST_F(ConfigEditorTest, LongDirectoriesFromTheFile) {
    for (size_t length : {58u, 59u, 60u}) {
        SCOPED_TRACE(length);
        ConfigRecord record = ConfigRecord::Defaults();
        const std::string path = "C:\\" + std::string(length - 3, 'p');
        record.AnsiPath = ConfigRecord::Path(path);
        const auto encoded = record.Encode();
        const std::string bytes(encoded.begin(), encoded.end());
        WriteFile(Config(), bytes);
        // Into the field, add a character (refused), through it and save.
        EditorRun run(Keys(Ext(KeyDown), Ext(KeyDown), Typed("q"), Ext(KeyDown), Ext(KeyF10)));
        run.Run(Config());
        EXPECT_EQ(ReadFile(Config()), bytes);
        const auto& frames = run.terminal.Frames();
        EXPECT_EQ(frames.back().RowText(5).substr(18, 58), path.substr(0, 58));
    }
}

TEST_F(ConfigEditorTest, ALongerFileIsCutToOneRecordBySaving) {
    // F10 without an edit still writes the file anew, which is what drops the 14 extra bytes.
    WriteFile(Config(), DefaultsBytes() + "trailing bytes");
    EditorRun run(Keys(Ext(KeyF10)));
    run.Run(Config());
    EXPECT_EQ(ReadFile(Config()), DefaultsBytes());
}

TEST_F(ConfigEditorTest, AShortFileStopsTheProgramWithReadPastEnd) {
    // One byte less than a record: five paths of a length byte and 60 characters, the callers and
    // twelve colours make 5 * 61 + 1 + 12 = 318.
    WriteFile(Config(), DefaultsBytes().substr(0, 317));
    // No keys are needed, as reading fails before the form asks for one.
    EditorRun run({});
    try {
        run.Run(Config());
        FAIL() << "a 317-byte file was read";
    } catch (const DosError& error) {
        EXPECT_EQ(error.code(), kReadPastEnd);
    }
    // A short file is left as it was; only a missing one is replaced by the defaults.
    EXPECT_EQ(ReadFile(Config()), DefaultsBytes().substr(0, 317));
}

TEST_F(ConfigEditorTest, AnEditedDirectoryIsSavedWholeAndNeverLongerThan58) {
    WriteFile(Config(), DefaultsBytes());
    // Alt-D, then 70 characters typed: the field takes 58.
    EditorRun run(Keys(Ext(KeyAltD), Typed(std::string(70, 'x')), Ext(KeyF10)));
    run.Run(Config());
    const std::string bytes = ReadFile(Config());
    // A path is stored as a length byte followed by its text, hence the + 1 below.
    EXPECT_EQ(static_cast<uint8_t>(bytes[ConfigRecord::kEzycomPathAt]), 58);
    EXPECT_EQ(bytes.substr(ConfigRecord::kEzycomPathAt + 1, 58), std::string(58, 'x'));
    // Compares from the second path to the end, so the two bytes behind the 58 characters are left
    // out of the check.
    EXPECT_EQ(bytes.substr(ConfigRecord::kAsciiPathAt), DefaultsBytes().substr(ConfigRecord::kAsciiPathAt));
}

}  // namespace
}  // namespace vd::test
