#include "program_guard.h"

#include <csignal>
#include <iostream>

#include "dos_error.h"
#include "program_exit.h"

namespace vd {

int GuardedMain(const std::function<int()>& body) {
    // Past a file-size limit a write must fail like a full disk instead of
    // killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return body();
    } catch (const ProgramExit& exit) {
        std::cout << exit.text;
        std::cout.flush();
        return exit.code;
    } catch (const DosError& error) {
        std::cout.flush();
        ReportRuntimeError(error, std::cerr);
        return error.code();
    }
}

}  // namespace vd
