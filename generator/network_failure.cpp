/*
 * Words a failure as two lines, what went wrong and what that leaves, and pairs them with the exit
 * code.
 */
#include "generator/network_failure.h"

namespace vd {

NetworkFailure NetworkFileFailure(std::string_view doing, const DosError& error, std::string_view left) {
    // The DOS name stands in when the error carries no host path.
    const std::string& host = error.hostPath().empty() ? error.dosName() : error.hostPath();
    return {"InterBBS: cannot " + std::string(doing) + " " + EscapeControls(host) + ": " + EscapeControls(error.reason()) +
                "\n" + std::string(left),
            error.code()};
}

NetworkFailure NetworkBaseFailure(std::string_view text, int exitCode, std::string_view left) {
    return {"InterBBS: " + std::string(text) + "\n" + std::string(left), exitCode};
}

}  // namespace vd
