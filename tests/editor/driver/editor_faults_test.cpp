// vdconfig loading and saving VARDO.CFG through a file system that fails
// one chosen call: the full disk, the refused open and the failed flush
// that the end-to-end tests can only show as root. Before the form, each
// stops the editor with the DOS error a real failure gives; a save from
// the form keeps the form, with the reason. VARDO.CFG stays as it was (or
// absent), with no temporary beside it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sstream>
#include <vector>

#include "editor/config_editor.h"
#include "platform/dos_error.h"
#include "tests/editor/form/form_harness.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/test_support.h"

namespace vd::test {
namespace {

std::string DefaultsBytes() {
    const auto bytes = ConfigRecord::Defaults().Encode();
    return std::string(bytes.begin(), bytes.end());
}

struct EditorFault {
    const char* what;
    bool configExists;
    FileCall call;
    bool everyCall;  // false: only the first such call on VARDO.CFG
    int err;
    int code;
    FileOp op;
};

// Before the form shows (loading VARDO.CFG, or making a missing one with
// the defaults) there is no edit to lose: the editor stops with the DOS
// error and the file as it was.
TEST(EditorFaults, VardoCfgStaysAsItWasAndTheErrorIsTheRealOne) {
    const std::vector<EditorFault> faults = {
        {"creating it on a full disk", false, FileCall::Write, false, ENOSPC, kDiskWriteFailure, FileOp::Write},
        {"creating it, the rename refused", false, FileCall::Rename, false, EACCES, kAccessDenied, FileOp::Rename},
        {"loading a file we may not open", true, FileCall::Open, true, EACCES, kAccessDenied, FileOp::Open},
        {"loading with no descriptor left", true, FileCall::Open, true, EMFILE, kTooManyOpenFiles, FileOp::Open},
        {"loading, the read failing", true, FileCall::Read, false, EIO, kReadPastEnd, FileOp::Read},
    };
    // Bytes after the record, which a save would cut off: a changed file shows.
    const std::string before = DefaultsBytes() + "trailing bytes";
    PosixFileSystem posix;
    for (const EditorFault& f : faults) {
        SCOPED_TRACE(f.what);
        TempDir dir;
        if (f.configExists) WriteFile(dir / "VARDO.CFG", before);
        FaultyFileSystem faulty(posix);
        faulty.Fail(f.call, "VARDO.CFG", 1, f.err, f.everyCall);

        ScriptTerminal terminal;
        Screen screen{terminal};
        screen.Start();
        terminal.Play(Keys(Ext(KeyF10)));
        ConfigEditor editor(screen, faulty, (dir / "VARDO.CFG").string());
        std::optional<DosError> error;
        try {
            editor.Edit();
            std::ostringstream out;
            editor.Finish(out);
        } catch (const DosError& e) {
            error = e;
        }
        ASSERT_TRUE(error.has_value()) << "the editor ended normally";
        EXPECT_EQ(error->code(), f.code);
        EXPECT_EQ(error->op(), f.op);
        EXPECT_NE(error->dosName().find("VARDO.CFG"), std::string::npos) << error->dosName();
        DirSnapshot expected;
        if (f.configExists) expected["VARDO.CFG"] = before;
        EXPECT_EQ(Snapshot(dir.path()), expected);
    }
}

// A save of F10 that cannot go ahead (a full disk, a refused rename, no
// descriptor left) never loses the sysop's edit: the form stays with the
// reason on its message row, VARDO.CFG as it was and no temporary beside
// it. Esc then leaves without saving; F10 tries again, and saves once the
// failure is over.
TEST(EditorFaults, ASaveThatFailsKeepsTheFormWithTheReason) {
    struct Fault {
        const char* what;
        FileCall call;
        int err;
    };
    const std::vector<Fault> faults = {
        {"a full disk", FileCall::Write, ENOSPC},
        {"a quota", FileCall::Write, EDQUOT},
        {"the flush failing", FileCall::Flush, EIO},
        {"the rename refused", FileCall::Rename, EXDEV},
        {"no descriptor left", FileCall::Create, EMFILE},
    };
    const std::string before = DefaultsBytes() + "trailing bytes";
    PosixFileSystem posix;
    for (const Fault& f : faults) {
        for (const bool again : {false, true}) {
            SCOPED_TRACE(std::string(f.what) + (again ? ", F10 again" : ", then Esc"));
            TempDir dir;
            WriteFile(dir / "VARDO.CFG", before);
            FaultyFileSystem faulty(posix);
            faulty.Fail(f.call, "VARDO.CFG", 1, f.err);

            ScriptTerminal terminal;
            Screen screen{terminal};
            screen.Start();
            terminal.Play(Keys(Typed("X"), Ext(KeyF10), again ? Ext(KeyF10) : Plain(KeyEsc)));
            ConfigEditor editor(screen, faulty, (dir / "VARDO.CFG").string());
            editor.Edit();
            std::ostringstream out;
            editor.Finish(out);
            const std::string message = "Not saved: " + std::string(std::strerror(f.err));
            EXPECT_TRUE(std::any_of(terminal.Frames().begin(), terminal.Frames().end(),
                                    [&](const auto& frame) { return frame.RowText(24).find(message) != std::string::npos; }))
                << message;
            if (again) {
                EXPECT_FALSE(editor.Aborted());
                EXPECT_EQ(ReadFile(dir / "VARDO.CFG").substr(0, 8), "\x07" "C:\\EZYX");
                EXPECT_EQ(Snapshot(dir.path()).size(), 1u);
                continue;
            }
            EXPECT_TRUE(editor.Aborted());
            EXPECT_NE(out.str().find("Escape pressed - Aborting."), std::string::npos) << out.str();
            EXPECT_EQ(Snapshot(dir.path()), (DirSnapshot{{"VARDO.CFG", before}}));
        }
    }
}

}  // namespace
}  // namespace vd::test
