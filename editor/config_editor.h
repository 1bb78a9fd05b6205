#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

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
//     editor.Edit();            // on the screen, up to the end of the form
//     ... give the terminal back ...
//     editor.Finish(std::cout);  // the closing lines, saving unless aborted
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
    // the form and run it.
    void Edit();
    // The form was left with Esc: nothing is to be saved.
    bool Aborted() const { return engine_.LastKey() == KeyEsc; }
    // Writes the closing lines and, unless aborted, saves after the first
    // of them. encode turns CP437 into the terminal's character set.
    using TextEncoder = std::function<std::string(std::string_view)>;
    void Finish(std::ostream& out, const TextEncoder& encode = Cp437ToUtf8);

    // The record with the working values stored into it, as it is saved.
    ConfigRecord::Bytes RecordBytes() const;

    // When given, held while the configuration is loaded and while it is
    // saved, and let go in between.
    void SetRunLock(RunLock* lock) { runLock_ = lock; }

    form::FormEngine& Engine() { return engine_; }

private:
    void PutDefaults();
    void Load();
    void TakeWorkingValues();
    void SaveSettings();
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
    RunLock* runLock_ = nullptr;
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
