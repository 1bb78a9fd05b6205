/*
 * Reads VARDO.INI into the run's options, all of it or nothing. LoadVardoIni reads the file,
 * ParseIniText has inih turn its lines into numbered entries, and ApplyVardoIni checks these in
 * order on a copy of the options, which replaces the caller's at the very end. Entries of [board]
 * and [interbbs] go through Settings; those of [vardo] run the long option of the same name,
 * unless the command line gives it. The first problem found ends the run with its line number.
 */
#include "generator/vardo_ini.h"

#include <ini.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <set>

#include "platform/cp437.h"
#include "platform/dos_error.h"
#include "platform/host_file.h"
#include "platform/host_path.h"
#include "platform/program_exit.h"

namespace vd {

namespace {

// inih's own line buffer (INI_MAX_LINE), less the line end.
constexpr size_t kLongestLine = 198;
constexpr size_t kLargestFile = 64 * 1024;
constexpr int kMostNetworkCallers = 200;
// The columns of a whole origin line, which its text shares with the prefix and the address (see
// Finish).
constexpr size_t kOriginLineWidth = 79;

// Each char goes through unsigned char, as std::tolower is undefined for the negative values that
// bytes above 127 have where char is signed.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// inih gets this one object both as its stream and as its user pointer: NextLine moves next on,
// TakeEntry reads it. The lines are views into the text given to ParseIniText, which must outlive
// the parse.
struct Parsing {
    std::vector<std::string_view> lines;
    size_t next = 0;  // lines handed to inih so far: the one it works on is next
    IniText result;
};

// inih's reader: one line of ours at a time, so that a handler knows the
// line it is called for.
char* NextLine(char* buffer, int size, void* stream) {
    auto& parsing = *static_cast<Parsing*>(stream);
    if (parsing.next >= parsing.lines.size()) return nullptr;
    std::string_view line = parsing.lines[parsing.next++];
    // Two bytes are kept for the line end and the NUL: a buffer of 200 takes 198 characters, so a
    // line within kLongestLine is not cut.
    const size_t n = std::min(line.size(), static_cast<size_t>(size - 2));
    std::copy_n(line.data(), n, buffer);
    buffer[n] = '\n';
    buffer[n + 1] = '\0';
    return buffer;
}

// next has already moved past the line in hand, so it is that line's number, counted from 1.
// Section and key are lowered, so that their case does not matter later; the value stays as
// written. Returning 0 would make inih count the line as an error.
int TakeEntry(void* user, const char* section, const char* name, const char* value) {
    auto& parsing = *static_cast<Parsing*>(user);
    parsing.result.entries.push_back({Lower(section), Lower(name), value, static_cast<int>(parsing.next)});
    return 1;
}

// An empty or unknown word gives no value, so that a caller can tell a mistake from a "no".
std::optional<bool> ParseYesNo(std::string_view value) {
    const std::string v = Lower(value);
    if (v == "yes" || v == "true" || v == "on" || v == "1") return true;
    if (v == "no" || v == "false" || v == "off" || v == "0") return false;
    return std::nullopt;
}

// Refuses blanks, control characters and bytes above 127, whether char is signed or not. An empty
// text passes, so callers test for that themselves.
bool PrintableAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < '\x7F'; });
}

// Checks of the values of [board] and [interbbs], each on its own line.
class Settings {
public:
    explicit Settings(VardoOptions& staged) : staged_(staged) {}

    // Stores one entry in the staged options and returns an empty text, or returns why it is
    // refused. A section other than [board] is taken for [interbbs]: ApplyVardoIni must let no
    // others through.
    std::string Take(const IniEntry& entry) {
        BoardSettings& board = staged_.board;
        InterBbsSettings& net = staged_.interbbs;
        const std::string& v = entry.value;
        if (entry.section == "board") {
            if (entry.key == "name") return Text(v, board.name, 60, "the board's name", WhyNotTitle);
            if (entry.key == "address") {
                if (v.empty() || v.size() > 60 || !PrintableAscii(v))
                    return "the telnet address is a host name and port without blanks, as \"bbs.example.org:2323\"";
                board.address = v;
                return "";
            }
            if (entry.key == "system") return Text(v, board.system, 40, "the system", WhyNotPcText);
            return Unknown(entry, "name, address and system");
        }
        if (entry.key == "area") {
            if (v.empty()) return "the JAM base's path (without .jhr) is needed";
            net.area = v;
            return "";
        }
        if (entry.key == "tag") {
            if (v.empty() || v.size() > 50 || !PrintableAscii(v)) return "an area tag is up to 50 characters without blanks, as FSX_DAT";
            net.tag = v;
            return "";
        }
        if (entry.key == "address") {
            net.address = ParseFtnAddress(v);
            if (!net.address) return "\"" + EscapeControls(v) + "\" is not an FTN address (zone:net/node, as 21:4/107)";
            addressLine_ = entry.line;
            return "";
        }
        if (entry.key == "origin") {
            originLine_ = entry.line;
            return Text(v, net.origin, kOriginLineWidth, "the origin", WhyNotPcText);
        }
        if (entry.key == "echotoss") {
            if (v.empty()) return "the echotoss file's path is needed";
            net.echotoss = v;
            return "";
        }
        // Both keys share the check; their lines are kept because what a "yes" needs may stand
        // further down the file.
        if (entry.key == "post" || entry.key == "read") {
            std::optional<bool> yes = ParseYesNo(v);
            if (!yes) return "yes or no expected, not \"" + EscapeControls(v) + "\"";
            (entry.key == "post" ? net.post : net.read) = *yes;
            if (entry.key == "post") postLine_ = entry.line;
            if (entry.key == "read") readLine_ = entry.line;
            return "";
        }
        if (entry.key == "show") {
            int n = -1;
            // from_chars stops at the first character that is no part of the number, so "20x"
            // would read as 20 without the check of end.
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            if (v.empty() || ec != std::errc() || end != v.data() + v.size() || n < 1 || n > kMostNetworkCallers)
                return "a number of callers from 1 to " + std::to_string(kMostNetworkCallers) + " expected, not \"" +
                       EscapeControls(v) + "\"";
            net.show = n;
            return "";
        }
        if (entry.key == "names") {
            const std::string name = Lower(v);
            if (name != "alias" && name != "name") return "alias or name expected, not \"" + EscapeControls(v) + "\"";
            net.names = name == "alias" ? InterBbsSettings::Names::Alias : InterBbsSettings::Names::Name;
            return "";
        }
        return Unknown(entry, "area, tag, address, origin, echotoss, post, read, show and names");
    }

    // A [vardo] line of --network-bulletin, which needs the network read.
    void NetworkBulletinAt(int line) { networkBulletinLine_ = line; }

    // What only the whole file can tell.
    std::optional<IniProblem> Finish() {
        // To be called after the last entry, since keys may come in any order: post = yes may
        // stand above the area it needs.
        const InterBbsSettings& net = staged_.interbbs;
        if (net.post && (!net.area || !net.address))
            return IniProblem{postLine_, "post = yes needs area and address in [interbbs]"};
        // A title already among the options serves as well as the name.
        if (net.post && !staged_.board.name && !staged_.title)
            return IniProblem{postLine_, "post = yes needs the board's name (name in [board])"};
        if (net.read && !net.area) return IniProblem{readLine_, "read = yes needs area in [interbbs]"};
        // The line is noted whatever its value was, so the option itself is tested too.
        if (networkBulletinLine_ > 0 && staged_.networkBulletin && !net.read)
            return IniProblem{networkBulletinLine_, "network-bulletin needs read = yes and area in [interbbs]"};
        if (net.origin && net.address) {
            // The 3 is the blank and the two brackets around the address. The prefix takes 11
            // characters, so an address of 8, as 21:4/107, leaves 79 - 11 - 8 - 3 = 57 for the
            // text.
            const size_t room = kOriginLineWidth - std::string_view(" * Origin: ").size() - net.address->ToString().size() - 3;
            if (Utf8ToCp437(*net.origin).size() > room)
                return IniProblem{originLine_, "the origin line is longer than 79 characters with the address: at most " +
                                                   std::to_string(room) + " characters of origin fit"};
        }
        return std::nullopt;
    }

private:
    // A text of at most longest characters; the board's name is a title and
    // may hold any, what only the network's messages show must have its
    // form in the PC character set.
    std::string Text(const std::string& value, std::optional<std::string>& field, size_t longest, std::string_view what,
                     std::string (*whyNot)(std::string_view)) {
        // The length is measured in the PC character set, one byte a character, so that an "é",
        // two bytes in UTF-8, counts once. The field is set only when every check has passed.
        if (value.empty()) return std::string(what) + " is empty";
        if (std::string why = whyNot(value); !why.empty()) return std::string(what) + ": the text has " + why;
        if (Utf8ToCp437(value).size() > longest)
            return std::string(what) + " is longer than " + std::to_string(longest) + " characters";
        field = value;
        return "";
    }

    // The section needs no escaping here: it is one of the known names by now.
    static std::string Unknown(const IniEntry& entry, std::string_view known) {
        return "\"" + EscapeControls(entry.key) + "\" is not a key of [" + entry.section + "] (" + std::string(known) + ")";
    }

    VardoOptions& staged_;
    // 0 until the key is met, as the file's lines count from 1.
    int addressLine_ = 0, originLine_ = 0, postLine_ = 0, readLine_ = 0, networkBulletinLine_ = 0;
};

// The long options the command line gives, by name.
std::set<std::string> GivenOptions(const std::vector<std::string>& args) {
    // Cut at the "=", so "--title=X" counts as "--title"; without one, find gives npos and the
    // whole argument is kept.
    std::set<std::string> given;
    for (const std::string& arg : args)
        if (arg.starts_with("--")) given.insert(arg.substr(0, arg.find('=')));
    return given;
}

}  // namespace

// Every line is checked before inih sees the first, so a NUL or an overlong line gives a problem
// and no entries at all. A line end at the very end of the text starts no further line.
IniText ParseIniText(std::string_view text) {
    Parsing parsing;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        parsing.lines.push_back(line);
        const int number = static_cast<int>(parsing.lines.size());
        // inih works on C strings: it would take the NUL for the end of the line and lose the rest
        // without a word.
        if (line.find('\0') != std::string_view::npos) {
            parsing.result.problem = IniProblem{number, "the line holds a NUL byte"};
            return parsing.result;
        }
        if (line.size() > kLongestLine) {
            parsing.result.problem =
                IniProblem{number, "the line is longer than " + std::to_string(kLongestLine) + " characters"};
            return parsing.result;
        }
        at = end + 1;
    }
    // The result is 0, or the number of the first line inih could not parse. Unless built to stop
    // there, it goes on to the lines below, so their entries are taken out again.
    const int bad = ini_parse_stream(NextLine, &parsing, TakeEntry, &parsing);
    if (bad > 0) {
        parsing.result.entries.erase(
            std::remove_if(parsing.result.entries.begin(), parsing.result.entries.end(),
                           [&](const IniEntry& e) { return e.line >= bad; }),
            parsing.result.entries.end());
        parsing.result.problem = IniProblem{bad, "neither [section] nor key = value"};
    }
    return parsing.result;
}

std::optional<IniProblem> ApplyVardoIni(const std::vector<IniEntry>& entries, const std::vector<std::string>& args,
                                        const std::vector<LongOption>& longOptions, VardoOptions& options) {
    // Every change is made to this copy. stagedOptions is built over it, so that an option's apply
    // writes here; longOptions, the caller's list, only tells which names are accepted.
    VardoOptions staged = options;
    const std::vector<LongOption> stagedOptions = VardoLongOptions(staged);
    const std::set<std::string> given = GivenOptions(args);
    Settings settings(staged);
    std::map<std::pair<std::string, std::string>, int> seen;
    for (const IniEntry& entry : entries) {
        if (entry.section != "board" && entry.section != "interbbs" && entry.section != "vardo")
            return IniProblem{entry.line, entry.section.empty() ? "\"" + EscapeControls(entry.key) + "\" stands before any [section]"
                                                                : "[" + EscapeControls(entry.section) +
                                                                      "] is not a section of VARDO.INI ([board], [interbbs], [vardo])"};
        const bool repeatable = entry.section == "vardo" && entry.key == "hide";
        // emplace leaves an entry that is there already as it is, so first->second is the line
        // where the key stood first.
        auto [first, fresh] = seen.emplace(std::pair{entry.section, entry.key}, entry.line);
        if (!fresh && !repeatable)
            return IniProblem{entry.line, EscapeControls(entry.key) + " is given twice in [" + entry.section + "] (first on line " +
                                              std::to_string(first->second) + ")"};
        if (entry.section != "vardo") {
            if (std::string why = settings.Take(entry); !why.empty()) return IniProblem{entry.line, why};
            continue;
        }
        const std::string name = "--" + entry.key;
        auto option = std::find_if(stagedOptions.begin(), stagedOptions.end(), [&](const LongOption& o) { return o.name == name; });
        if (option == stagedOptions.end() ||
            std::none_of(longOptions.begin(), longOptions.end(), [&](const LongOption& o) { return o.name == name; }))
            return IniProblem{entry.line, "\"" + EscapeControls(entry.key) + "\" is not a long option of vardo"};
        if (name == "--user")
            return IniProblem{entry.line, "the account is chosen before VARDO.INI is read: give --user on the command line"};
        // The command line wins, and the value here is not even looked at: a wrong one goes
        // unreported. Nor is the line of a network-bulletin noted, so Finish does not check that
        // option.
        if (given.contains(name)) continue;
        std::string why;
        // An option without a value is a switch: "yes" applies it, "no" leaves it as it stands.
        if (option->valueName.empty()) {
            std::optional<bool> yes = ParseYesNo(entry.value);
            if (!yes) why = "yes or no expected, not \"" + EscapeControls(entry.value) + "\"";
            else if (*yes) why = option->apply("");
        } else {
            why = option->apply(entry.value);
        }
        if (!why.empty()) return IniProblem{entry.line, entry.key + ": " + why};
        if (name == "--network-bulletin") settings.NetworkBulletinAt(entry.line);
    }
    if (std::optional<IniProblem> problem = settings.Finish()) return problem;
    // The board's name titles the outputs when no option does.
    if (!staged.title && staged.board.name) staged.title = staged.board.name;
    // The only write to the caller's options: each return above leaves them untouched.
    options = std::move(staged);
    return std::nullopt;
}

void LoadVardoIni(FileSystem& fs, const std::vector<std::string>& args, const std::vector<LongOption>& longOptions,
                  VardoOptions& options) {
    // A missing file or directory means no settings, and the options stay as they are; any other
    // error in opening goes to the caller.
    Result<HostFile> file = HostFile::TryOpenForReading(fs, ResolveDosName(kIniFileName, FileOp::Open));
    if (!file) {
        if (file.error().code() != kFileNotFound && file.error().code() != kPathNotFound) throw file.error();
        return;
    }
    if (file->Size() > static_cast<int64_t>(kLargestFile))
        throw ProgramExit{kExitBadSettings,
                          "vardo: VARDO.INI is larger than " + std::to_string(kLargestFile / 1024) +
                              " KB: it is not a settings file of vardo\n",
                          true};
    std::string text(kLargestFile + 1, '\0');
    // ReadSome may give less than asked for, so it is called until it gives nothing. The text is
    // then cut to what came: the zeros left in the buffer would be refused as NUL bytes.
    size_t length = 0;
    while (size_t n = file->ReadSome(text.data() + length, text.size() - length)) length += n;
    text.resize(length);
    file->Close();
    const IniText parsed = ParseIniText(text);
    // A problem in parsing comes first: then no entry is applied, not even those above the bad
    // line.
    std::optional<IniProblem> problem = parsed.problem;
    if (!problem) problem = ApplyVardoIni(parsed.entries, args, longOptions, options);
    if (problem)
        throw ProgramExit{kExitBadSettings, "vardo: VARDO.INI, line " + std::to_string(problem->line) + ": " + problem->why + "\n",
                          true};
}

}  // namespace vd
