#include "program_guard.h"

#include <csignal>
#include <iostream>

#include "dos_error.h"
#include "program_exit.h"
#include "standard_streams.h"

namespace vd {

int GuardedMain(const std::function<int()>& body) {
    KeepStandardStreamsSafe();
    // Past a file-size limit a write must fail like a full disk instead of
    // killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return body();
    } catch (const ProgramExit& exit) {
        std::ostream& out = exit.toStandardError ? std::cerr : std::cout;
        out << exit.text;
        out.flush();
        return exit.code;
    } catch (const DosError& error) {
        std::cout.flush();
        ReportRuntimeError(error, std::cerr);
        return error.code();
    }
}

}  // namespace vd
