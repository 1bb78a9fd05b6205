// vdconfig loading and saving VARDO.CFG through a file system that fails
// one chosen call: the full disk, the refused open and the failed flush
// that the end-to-end tests can only show as root. Each stops the editor
// with the DOS error a real failure gives, and VARDO.CFG stays as it was
// (or absent), with no temporary beside it.

#include <gtest/gtest.h>

#include <cerrno>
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

TEST(EditorFaults, VardoCfgStaysAsItWasAndTheErrorIsTheRealOne) {
    const std::vector<EditorFault> faults = {
        {"saving on a full disk", true, FileCall::Write, false, ENOSPC, kDiskWriteFailure, FileOp::Write},
        {"saving over a quota", true, FileCall::Write, false, EDQUOT, kDiskWriteFailure, FileOp::Write},
        {"saving, the flush failing", true, FileCall::Flush, false, EIO, kDiskWriteFailure, FileOp::Flush},
        {"saving, the rename refused", true, FileCall::Rename, false, EXDEV, kAccessDenied, FileOp::Rename},
        {"saving with no descriptor left", true, FileCall::Create, false, EMFILE, kTooManyOpenFiles, FileOp::Create},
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

}  // namespace
}  // namespace vd::test
