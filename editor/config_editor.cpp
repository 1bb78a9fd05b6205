#include "editor/config_editor.h"

#include <fcntl.h>

#include "editor/screen/key_codes.h"
#include "editor/util/string_format.h"
#include "platform/cp437.h"
#include "platform/host_file.h"
#include "platform/host_path.h"
#include "platform/program_exit.h"

namespace vd {

namespace {

struct FieldText {
    const char* label;
    const char* message;
};

// Fields 1-6; fields 7-18 are the colour slots.
constexpr FieldText kFields[] = {
    {"Ezycom Path", "The path where the Ezycom system files are stored"},
    {"Ascii Path", "The path where the *.ASC text files are stored"},
    {"Ansi Path", "The path where the *.ANS text files are stored"},
    {"Avatar Path", "The path where the *.AVT text files are stored"},
    {"Userbase Path", "The path to the user base files"},
    {"# of Callers", "The maximum number of callers to show (1-200)"},
};
static_assert(std::size(kFields) == kConfigDirectories.size() + 1, "a field for each directory, then MaxCallers");

constexpr const char* kColourMessages[ConfigRecord::kSlots] = {
    "The colour of the header",
    "The colour of 'Name, Location, Node' etc.",
    "The colour of the line above and below callers",
    "The colour of the callers, their location etc.",
    "The colour of the did-NOT-what's",
    "The colour of the did-what's",
    "The colour of the highlighted part of didwhat-explanation",
    "The colour of the normal part of didwhat-explanation",
    "The colour of the TODAY, YESTERDAY, TOTAL etc",
    "The colour of the enclosing brackets",
    "The colour of the numbers between brackets",
    "The colour of the header squares",
};

constexpr const char* kClosingLines[] = {
    "\xFE VDCONFIG 0.40 - Configuration editor of Vardo 0.40 for Ezycom 1.02",
    "\xFE Keeps VARDO.CFG: the directories, the number of callers and the colours",
    "\xFE Run Vardo to bring the bulletins up to date",
    "\xFE VDCONFIG finished.",
};

constexpr uint8_t kBlack = 0, kBlue = 1, kLightGrey = 7, kWhite = 15;

}  // namespace

const std::string_view kTitleBar =
    " VARDO 0.40 FOR EZYCOM 1.02  -  CONFIGURATION PROGRAM                           ";
const std::string_view kKeyBar =
    " MOVE WITH [UP] AND [DOWN], SAVE & EXIT WITH [F10], ABORT WITH [ESCAPE]         ";

ConfigEditor::ConfigEditor(Screen& screen, FileSystem& fs, std::string configName, form::FormHeap heap)
    : screen_(screen), console_(screen.Console()), fs_(fs), configName_(std::move(configName)), engine_(screen, heap) {}

// The directories and colours of record_ become the working values the
// form edits; MaxCallers is edited in record_ itself.
void ConfigEditor::TakeWorkingValues() {
    // The working copies hold up to 255 characters, more than a directory in the record;
    // RecordBytes cuts them back when the record is put together.
    for (size_t k = 0; k < kConfigDirectories.size(); ++k)
        paths_[k] = ShortString<255>((record_.*kConfigDirectories[k].field).text);
    colours_ = record_.Colours;
}

void ConfigEditor::PutDefaults() {
    record_ = ConfigRecord::Defaults();
    TakeWorkingValues();
}

ConfigRecord::Bytes ConfigEditor::RecordBytes() const {
    // Works on copies of record_ and bytes_, so it can be called at any time without disturbing
    // what the form edits.
    ConfigRecord record = record_;
    for (size_t k = 0; k < kConfigDirectories.size(); ++k)
        record.*kConfigDirectories[k].field = ConfigRecord::Path(paths_[k].text);  // cut to 60
    record.Colours = colours_;
    // Encoding over the bytes as read keeps whatever EncodeInto leaves untouched. Before a load
    // bytes_ is all zeros, and a newly created file starts from those.
    ConfigRecord::Bytes bytes = bytes_;
    record.EncodeInto(bytes);
    return bytes;
}

ConfigEditor::LoadedFile ConfigEditor::Identify(const Place& place) const {
    LoadedFile file;
    file.device = place.status().st_dev;
    file.inode = place.status().st_ino;
    struct stat dir;
    // Asks about "." through the place's own directory descriptor, so the answer concerns the
    // directory that was found, not a path walked a second time. When the call fails both numbers
    // stay 0.
    if (fs_.StatusAt(place.dirFd(), ".", dir, 0) == 0) {
        file.dirDevice = dir.st_dev;
        file.dirInode = dir.st_ino;
    }
    file.where = place.where();
    return file;
}

Place ConfigEditor::FindConfig(FileOp op) {
    if (board_) return board_->ConfigPlace().Take();
    return Place::Find(fs_, ResolveDosName(configName_, op), op);
}

void ConfigEditor::SaveSettings() {
    Place place = FindConfig(FileOp::Create);
    // Saved into the file that was loaded, reached the same way, or not at
    // all: whatever took its place since is left alone.
    if (loaded_) {
        const LoadedFile now = Identify(place);
        if (!place.exists() || now.device != loaded_->device || now.inode != loaded_->inode ||
            now.dirDevice != loaded_->dirDevice || now.dirInode != loaded_->dirInode || now.where != loaded_->where)
            throw DosError::WithCode(FileOp::Create, DosPath{configName_, place.where()}, kAccessDenied,
                                     "it is no longer the file that was loaded (it was replaced, moved or relinked since); nothing "
                           "was saved");
    }
    ReplaceConfigRecord(std::move(place), RecordBytes());
}

namespace {

// A message for standard error as the form's message row shows it: without
// its square and its line end.
std::string OneLineOf(std::string text) {
    const std::string square = Cp437ToUtf8("\xFE ");
    if (text.starts_with(square)) text.erase(0, square.size());
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

}  // namespace

ConfigEditor::SaveOutcome ConfigEditor::SaveOnTheForm() {
    for (;;) {
        std::string why;
        try {
            if (board_) board_->lock().Acquire(kSaveLockWait);
            SaveSettings();
            saved_ = true;
            return SaveOutcome::Saved;
        } catch (const DosError& error) {
            why = error.reason();
        } catch (const ProgramExit& exit) {
            // Another run's lock, or a VARDO.CFG made anew since that root
            // may no longer keep its rights over; Ctrl-C still ends it all.
            if (exit.code == kExitBusy) why = "VARDO.CFG is in use by another run of vardo, vdconfig or vdconv";
            else if (exit.code == kAccessDenied && exit.toStandardError) why = OneLineOf(exit.text);
            else throw;
        }
        // The form stands again: it holds no run up meanwhile.
        if (board_) board_->lock().Release();
        std::string line = "Not saved: " + Utf8ToCp437(EscapeControls(why));
        if (line.size() > 80) line = line.substr(0, 77) + "...";
        const uint8_t key = engine_.Prompt(line);
        const bool extended = screen_.Keyboard().ExtendedKey();
        if (extended && key == KeyF10) continue;
        return !extended && key == KeyEsc ? SaveOutcome::Left : SaveOutcome::BackToForm;
    }
}

void ConfigEditor::Load() {
    if (board_) board_->lock().Acquire();
    Place place = FindConfig(FileOp::Open);
    if (!place.exists()) {
        console_.WriteLine("\xFE Couldn't locate CONFIG file: Creating New.");
        screen_.Services().Delay(1000);
        SaveSettings();
        place = FindConfig(FileOp::Open);
    }
    // Opened for writing too: a file that is there but may not be written
    // is no missing file, nor is a pipe, a device or a directory in its
    // place; the failed open itself is reported, naming the file.
    HostFile file = HostFile::OpenRegular(place, O_RDWR, FileOp::Open);
    bytes_ = ReadConfigBytes(file);
    loaded_ = Identify(place);
    record_ = ConfigRecord::Decode(bytes_);
    TakeWorkingValues();
    if (board_) board_->lock().Release();
}

void ConfigEditor::PaintBars() {
    console_.SetTextColour(kBlack);
    console_.SetTextBackground(kLightGrey);
    console_.MoveCursor(1, 1);
    console_.WriteText(kTitleBar);
    // Written on row 24 and pushed down to row 25 by a blank line, so the
    // screen never scrolls.
    console_.MoveCursor(1, 24);
    console_.WriteText(kKeyBar);
    console_.MoveCursor(1, 24);
    console_.InsertLine();
}

// Has to follow Load, since binding a field takes its variable's value at that moment. The fields
// work on paths_, colours_ and record_.MaxCallers in place, so those must not be replaced while
// the form runs.
void ConfigEditor::DefineForm() {
    form::FormEngine& e = engine_;
    e.Create_Tables(1);
    e.Activate_Table(1);
    e.Create_Fields(kFieldCount);
    e.Set_Colours(14, 1, 7, 1, 11, 1);
    for (int k = 1; k <= kFieldCount; ++k) {
        const auto id = static_cast<uint8_t>(k);
        // The neighbours form a ring: field 1 has 18 before it, and field 18 has 1 after it. Field
        // k stands on row k + 2, so the form fills rows 3 to 20.
        const auto before = static_cast<uint8_t>(k == 1 ? kFieldCount : k - 1);
        const auto after = static_cast<uint8_t>(k == kFieldCount ? 1 : k + 1);
        e.Add_Field(id, before, after, before, after, kFieldColumn, static_cast<uint8_t>(k + 2));
    }
    // 58 positions from column 19 end at column 76, inside the 80-column screen.
    for (uint8_t k = 1; k <= paths_.size(); ++k) e.Set_String_Field(k, paths_[k - 1], std::string(58, '*'));
    e.Set_Byte_Field(6, record_.MaxCallers, "***", 1, 200);
    // Field 7 is colour slot 1 at index 0, and field 18 is slot 12 at index 11.
    for (uint8_t k = 7; k <= kFieldCount; ++k) e.Set_Byte_Field(k, colours_[k - 7], "**", 0, 15);
    for (uint8_t k = 1; k <= kFieldCount; ++k)
        e.Add_Message(k, 2, 24, k <= 6 ? kFields[k - 1].message : kColourMessages[k - 7]);
}

void ConfigEditor::PaintBody() {
    // The window covers rows 2 to 24, so clearing it in blue spares the bars on rows 1 and 25. The
    // full window is set again afterwards, so that row k + 2 means the same row here as in
    // DefineForm.
    console_.SetWindow(1, 2, 80, 24);
    console_.SetTextBackground(kBlue);
    console_.SetTextColour(kBlue);
    console_.ClearScreen();
    console_.SetWindow(1, 1, 80, 25);
    console_.SetTextColour(kWhite);
    for (int k = 1; k <= kFieldCount; ++k) {
        // Both kinds of label are 14 characters wide: "     Colour " is 12 and the slot number 2.
        // From column 4 they end at column 17, one column short of the gap before the fields at
        // column 19.
        const std::string label = k <= 6 ? RightJustifyStr(kFields[k - 1].label, 14, ' ')
                                         : "     Colour " + RightJustifyStr(std::to_string(k - 6), 2, ' ');
        console_.MoveCursor(4, static_cast<uint8_t>(k + 2));
        console_.WriteText(label);
    }
}

void ConfigEditor::Edit() {
    PutDefaults();
    console_.SetTextColour(kLightGrey);
    console_.SetTextBackground(kBlack);
    console_.ClearScreen();
    Load();
    PaintBars();
    DefineForm();
    PaintBody();
    // Left with anything but Esc, the form is saved; one that cannot be
    // saved stands again with the sysop's edit.
    for (uint8_t field = 1;; field = engine_.Active().Current) {
        engine_.Edit_Fields(field);
        if (engine_.LastKey() == KeyEsc || SaveOnTheForm() != SaveOutcome::BackToForm) break;
    }
    console_.SetWindow(1, 1, 80, 25);
    console_.SetTextColour(kLightGrey);
    console_.SetTextBackground(kBlack);
    console_.ClearScreen();
}

void ConfigEditor::Finish(std::ostream& out, const TextEncoder& encode) {
    // (The save itself was made on the form, so that a failed one could
    // leave it standing.)
    if (Aborted()) out << encode("\xFE Escape pressed - Aborting.") << '\n';
    else out << encode("\xFE Saving configuration...") << '\n';
    for (const char* line : kClosingLines) out << encode(line) << '\n';
    out.flush();
}

}  // namespace vd
