#include "vardo_options.h"

namespace vd {

const ProgramUsage& VardoUsage() {
    static const ProgramUsage usage{
        "vardo",
        {"vardo [-A] [-Q] [OPTION]...", "vardo -? | /? | ?"},
        {"Writes the last-callers bulletins LASTCALL.ASC, LASTCALL.ANS and LASTCALL.AVT",
         "from VARDO.CFG in the current directory and the BBS's files."},
        {"  -A, -a            show aliases instead of real names",
         "  -Q, -q            quick mode: do not read the user base, leave out the",
         "                    extended statistics",
         "  -?, /?, ?         (first parameter) show the short help, exit code 249"},
        {"  0                 the bulletins were written",
         "  2-5, 100, 101     a file operation failed: the DOS error number",
         "  64                an unknown long option; nothing was done",
         "  249               the short help was shown",
         "  255               VARDO.CFG was not found"},
    };
    return usage;
}

std::vector<LongOption> VardoLongOptions(VardoOptions& options) {
    auto flag = [](bool& field) {
        return [&field](std::string_view) {
            field = true;
            return std::string();
        };
    };
    return {
        {"--quiet", "", "nothing on standard output when all goes well",
         flag(options.quiet)},
    };
}

}  // namespace vd
