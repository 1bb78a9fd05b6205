#include "generator/vardo_options.h"

#include <charconv>

#include "platform/cp437.h"

namespace vd {

namespace {

constexpr int kMaxCollapseMinutes = 24 * 60;

// Text from the command line in the PC character set; nullopt when a
// character has no form there (it could never match or show).
std::optional<std::string> ToCp437(std::string_view utf8) {
    std::string text = Utf8ToCp437(utf8, '\0');
    if (text.find('\0') != std::string::npos) return std::nullopt;
    return text;
}

}  // namespace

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
         "  2-5, 100, 101     a file operation failed: the DOS error number (5 also when",
         "                    the account's rights could not be taken)",
         "  64                an unknown long option or a wrong value; nothing was done",
         "  70                an internal error, named on standard error",
         "  75                another run used VARDO.CFG for 60 seconds; nothing was done",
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
    auto file = [](std::optional<std::string>& field) {
        return [&field](std::string_view value) {
            if (value.empty()) return std::string("a file name is needed");
            field = std::string(value);
            return std::string();
        };
    };
    return {
        {"--quiet", "", "nothing on standard output when all goes well", flag(options.quiet)},
        {"--host-release", "RELEASE", "read the BBS's files as release 1.02, or 1.10 to 1.48",
         [&options](std::string_view value) {
             options.hostRelease = ParseHostRelease(value);
             if (!options.hostRelease)
                 return "\"" + std::string(value) + "\" is not a release this program reads (1.02, or 1.10 to 1.48)";
             return std::string();
         }},
        {"--html", "FILE", "also write the coloured bulletin as an HTML page", file(options.htmlFile)},
        {"--json", "FILE", "also write the callers and statistics as JSON", file(options.jsonFile)},
        {"--text", "FILE", "also write the plain bulletin in UTF-8 with LF line ends", file(options.textFile)},
        {"--title", "TEXT", "the board's name in the title line and the page",
         [&options](std::string_view value) {
             if (!ToCp437(value)) return std::string("the text has a character the PC character set does not have");
             options.title = std::string(value);
             return std::string();
         }},
        {"--hide", "NAME", "do not list calls of this name or alias (repeatable)",
         [&options](std::string_view value) {
             std::optional<std::string> name = ToCp437(value);
             if (!name) return std::string("the name has a character the PC character set does not have");
             if (value.empty()) return std::string("a name is needed");
             options.filters.hiddenNames.push_back(*name);
             return std::string();
         }},
        {"--hide-local", "", "do not list local calls", flag(options.filters.hideLocal)},
        {"--hide-excluded", "", "do not list users flagged \"exclude user\"", flag(options.filters.hideExcluded)},
        {"--collapse", "MINUTES", "one line for a caller's calls this close together",
         [&options](std::string_view value) {
             int minutes = -1;
             auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), minutes);
             if (value.empty() || ec != std::errc() || end != value.data() + value.size() || minutes < 0 ||
                 minutes > kMaxCollapseMinutes)
                 return "a number of minutes from 0 to " + std::to_string(kMaxCollapseMinutes) + " expected, not \"" +
                        std::string(value) + "\"";
             options.filters.collapseMinutes = minutes;
             return std::string();
         }},
        UserOption(options.user),
    };
}

}  // namespace vd
