/*
 * Checks how GuardedMain turns whatever leaves a program's body into an exit code and text.
 * RunGuarded points std::cout and std::cerr at string streams, runs the body through GuardedMain,
 * restores both streams and returns the code with the two texts. A returned number passes through,
 * DosError and ProgramExit keep their own codes and reports, and the other exceptions tried here
 * become one line on standard error with kExitInternalError.
 */
#include "platform/program_guard.h"

#include <gtest/gtest.h>

#include <iostream>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "platform/program_exit.h"

namespace vd {
namespace {

// Standard output and standard error of one GuardedMain call.
struct Guarded {
    int code = -1;
    std::string out, err;
};

Guarded RunGuarded(const std::function<int()>& body) {
    std::ostringstream out, err;
    // Only the buffers are exchanged. The old ones must be put back before out and err go out of
    // scope, or the global streams would point at destroyed buffers.
    std::streambuf* oldOut = std::cout.rdbuf(out.rdbuf());
    std::streambuf* oldErr = std::cerr.rdbuf(err.rdbuf());
    Guarded result;
    result.code = GuardedMain(body);
    std::cout.rdbuf(oldOut);
    std::cerr.rdbuf(oldErr);
    result.out = out.str();
    result.err = err.str();
    return result;
}

// Has no what() to show, so the report can give its type name alone.
struct NotAnException {};

struct UnexpectedCase {
    const char* name;
    std::function<void()> thrower;
    // Compared exactly. Each line break character in the text becomes a space, which keeps the
    // report to one line: "second\r\nthird" is shown with two spaces.
    const char* line;
};

TEST(GuardedMain, AnyOtherExceptionIsOneLineNamingItAndTheInternalErrorCode) {
    const std::vector<UnexpectedCase> cases = {
        {"runtime_error", [] { throw std::runtime_error("the table is full"); },
         "Internal error: std::runtime_error: the table is full\n"},
        {"bad_alloc", [] { throw std::bad_alloc(); }, "Internal error: std::bad_alloc: std::bad_alloc\n"},
        {"text over lines", [] { throw std::logic_error("first\nsecond\r\nthird"); },
         "Internal error: std::logic_error: first second  third\n"},
        {"not from std::exception", [] { throw NotAnException{}; },
         "Internal error: vd::(anonymous namespace)::NotAnException\n"},
        {"a plain number", [] { throw 42; }, "Internal error: int\n"},
    };
    for (const UnexpectedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Guarded result = RunGuarded([&c] {
            // Output from before the exception must survive it and stay apart from the error line.
            std::cout << "partial output";
            c.thrower();
            return 0;
        });
        EXPECT_EQ(result.code, kExitInternalError);
        EXPECT_EQ(result.err, c.line);
        EXPECT_EQ(result.out, "partial output");
    }
}

TEST(GuardedMain, TheBodyIsUnwoundBeforeTheLineIsWritten) {
    // Stands for the terminal: its destructor gives the screen back, and
    // nothing may be written to standard error before that.
    struct Restorer {
        std::ostringstream& err;
        std::string& seenAtRestore;
        // Records what standard error held at the moment of unwinding. Had the line been written
        // earlier, the text would begin with "Internal error" instead of being just "restored".
        ~Restorer() { seenAtRestore = err.str() + "restored"; }
    };
    std::ostringstream err;
    std::string seenAtRestore;
    std::streambuf* oldErr = std::cerr.rdbuf(err.rdbuf());
    const int code = GuardedMain([&] {
        Restorer restorer{err, seenAtRestore};
        throw std::out_of_range("index 7");
        // Never reached, but it gives the lambda its int return type; without it the type would be
        // void and would not fit the body GuardedMain takes.
        return 0;
    });
    std::cerr.rdbuf(oldErr);
    EXPECT_EQ(code, kExitInternalError);
    EXPECT_EQ(seenAtRestore, "restored");
    EXPECT_EQ(err.str(), "Internal error: std::out_of_range: index 7\n");
}

TEST(GuardedMain, FileErrorsAndProgramExitsKeepTheirOwnReports) {
    // A DosError is a std::exception too; it must still win over the
    // catch-all.
    const Guarded failed = RunGuarded([]() -> int {
        throw DosError(kReadPastEnd, FileOp::Read, "VARDO.CFG", "", "the file ends inside a record");
    });
    EXPECT_EQ(failed.code, 100);
    EXPECT_EQ(failed.err, "Runtime error 100 at 0000:0030.\nCannot read VARDO.CFG: the file ends inside a record\n");
    EXPECT_EQ(failed.out, "");

    // The text of a ProgramExit goes to standard output, unlike the two error reports, and its
    // code is passed on unchanged.
    const Guarded ended = RunGuarded([]() -> int { throw ProgramExit{10, "Error 4 : Field ID: 0 out of range\n"}; });
    EXPECT_EQ(ended.code, 10);
    EXPECT_EQ(ended.out, "Error 4 : Field ID: 0 out of range\n");
    EXPECT_EQ(ended.err, "");

    const Guarded fine = RunGuarded([] { return 249; });
    EXPECT_EQ(fine.code, 249);
    EXPECT_EQ(fine.err, "");
}

}  // namespace
}  // namespace vd
