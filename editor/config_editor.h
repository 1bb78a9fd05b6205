#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "common/board_run.h"
#include "common/config_record.h"
#include "common/short_string.h"
#include "editor/form/form_engine.h"
#include "editor/screen/screen.h"
#include "platform/cp437.h"
#include "platform/file_system.h"
#include "platform/path_walk.h"
#include "platform/run_lock.h"

namespace vd {

// vdconfig: loads or creates the configuration, shows it as a form of
// eighteen fields on the screen, and afterwards saves it or leaves it.
//
//     ConfigEditor editor(screen, fileSystem);
//     editor.Edit();            // on the screen, up to the end of the form (saved, or left)
//     ... give the terminal back ...
//     editor.Finish(std::cout);  // the closing lines
//
// F10 saves while the form is still on the screen: a save that cannot go
// ahead (VARDO.CFG in use by another run, refused, a full disk, replaced
// since it was loaded) is a one-line message on the form, and the form
// stays, so the sysop's edit is never lost: F10 tries again, Esc leaves.
class ConfigEditor {
public:
    static constexpr int kFieldCount = 18;
    static constexpr uint8_t kFieldColumn = 19;

    // configName is the DOS name of the configuration file (VARDO.CFG in
    // the current directory for the program; tests pass a full path).
    // The file is reached through fs, which outlives the editor.
    explicit ConfigEditor(Screen& screen, FileSystem& fs, std::string configName = std::string(kConfigFileName),
                          form::FormHeap heap = form::FormHeap());

    // Defaults, load (creating the file when it is missing), paint, define
    // the form and run it until it is saved or left.
    void Edit();
    // The form was left with Esc: nothing was saved.
    bool Aborted() const { return !saved_; }
    // Writes the closing lines. encode turns CP437 into the terminal's
    // character set.
    using TextEncoder = std::function<std::string(std::string_view)>;
    void Finish(std::ostream& out, const TextEncoder& encode = Cp437ToUtf8);

    // The record with the working values stored into it, as it is saved.
    ConfigRecord::Bytes RecordBytes() const;

    // When given, VARDO.CFG is the one the board's run judged, reached from
    // its directory, and the run's lock is held while the configuration is
    // loaded and while it is saved, and let go in between.
    void SetBoard(BoardRun* board) { board_ = board; }

    // How long a save waits for another run that holds the lock, while the
    // form stands (the programs' start waits a minute).
    static constexpr std::chrono::milliseconds kSaveLockWait{std::chrono::seconds(5)};

    form::FormEngine& Engine() { return engine_; }

private:
    void PutDefaults();
    void Load();
    void TakeWorkingValues();
    void SaveSettings();
    // The save of F10, on the form. One that cannot go ahead shows why on
    // the form's message row until a key comes: F10 tries again, Esc
    // leaves without saving, any other key goes back to the form.
    enum class SaveOutcome { Saved, Left, BackToForm };
    SaveOutcome SaveOnTheForm();
    Place FindConfig(FileOp op);
    void PaintBars();
    void DefineForm();
    void PaintBody();

    // The file as loaded, to save into that file or not at all.
    struct LoadedFile {
        dev_t device = 0;
        ino_t inode = 0;
        dev_t dirDevice = 0;
        ino_t dirInode = 0;
        std::filesystem::path where;
    };
    LoadedFile Identify(const Place& place) const;

    Screen& screen_;
    TextConsole& console_;
    FileSystem& fs_;
    std::string configName_;
    BoardRun* board_ = nullptr;
    bool saved_ = false;
    std::optional<LoadedFile> loaded_;
    form::FormEngine engine_;

    // The record as read: MaxCallers is edited in it, and the positions
    // after each directory's text are written back as they were.
    ConfigRecord::Bytes bytes_{};
    ConfigRecord record_;
    std::array<ShortString<255>, kConfigDirectories.size()> paths_;  // in kConfigDirectories' order
    std::array<uint8_t, ConfigRecord::kSlots> colours_{};
};

// The title bar (row 1) and the key-help bar (row 25), 80 characters each.
extern const std::string_view kTitleBar;
extern const std::string_view kKeyBar;

}  // namespace vd
