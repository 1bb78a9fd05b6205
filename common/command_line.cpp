/*
 * Splits a command line into long options and the remaining words, and makes the help, version and
 * refusal texts. ParseCommandLine works in two passes: the first matches each option with its
 * value and only collects the pairs, the second applies them, so a spelling mistake late on the
 * line stops the run before any option has taken effect. IgnoredParameterWarnings walks the same
 * parameters again and must agree with the parser on which word is a value; both ask
 * TakesNextParameter for that.
 */
#include "common/command_line.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "common/vd_release.h"
#include "platform/dos_error.h"

namespace vd {

namespace {

constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kVersionOption = "--version";
constexpr size_t kHelpColumn = 20;  // where the help texts of the option lines start

// An option matched but not yet applied. The pointer leads into the caller's table, which must
// stay unchanged until the second pass is over.
struct Given {
    const LongOption* option;
    std::string value;
};

// Pads the left part so that the help starts at kHelpColumn: "--user NAME" makes 13 characters
// with the indent and gets 7 spaces. A left part too long to leave two spaces before the column
// gets two anyway, and its help starts further right.
std::string OptionLine(std::string_view left, std::string_view help) {
    std::string line = "  " + std::string(left);
    line += line.size() + 2 <= kHelpColumn ? std::string(kHelpColumn - line.size(), ' ') : "  ";
    return line + std::string(help);
}

void Refuse(const ProgramUsage& usage, TextOut err, const std::string& why) {
    const std::string name(usage.name);
    err << name + ": " + why + "\nTry '" + name + " --help' for its options.\n";
    err.flush();
}

// The long option a single-dash word names ("-html" or "-html=x" for
// --html), or an empty text.
std::string LongOptionMeant(std::string_view word, const std::vector<LongOption>& options) {
    // Needs a single dash with at least two characters after it, so a switch such as "-h" is never
    // taken for a long option.
    if (word.size() < 3 || word[0] != '-' || word[1] == '-') return "";
    // "-HTML=x" loses "=x", gains a dash and is lowered to "--html". Table names are compared as
    // they stand, so only a lower-case one can match.
    std::string name = "-" + std::string(word.substr(0, word.find('=')));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::string_view builtIn : {kHelpOption, kVersionOption})
        if (name == builtIn) return name;
    for (const LongOption& option : options)
        if (name == option.name) return name;
    return "";
}

}  // namespace

LongOption UserOption(std::optional<std::string>& user) {
    // The entry keeps a reference to user, which must outlive it. Options are applied in order, so
    // the last --user given wins.
    return {"--user", "NAME", "run as this account (root's default: the directory's owner)",
            [&user](std::string_view value) {
                if (value.empty()) return std::string("an account name is needed");
                user = std::string(value);
                return std::string();
            }};
}

// A required value is taken even when it begins with a dash: "--user --quiet" makes "--quiet" the
// account name.
bool TakesNextParameter(const LongOption& option, const std::vector<std::string>& args, size_t next) {
    if (option.valueName.empty() || next >= args.size()) return false;
    return !option.valueOptional || !args[next].starts_with("-");
}

int RefuseParameter(const ProgramUsage& usage, std::string_view parameter, TextOut err,
                    const std::vector<LongOption>& options) {
    std::string why = "unexpected parameter '" + std::string(parameter) + "'";
    if (std::string meant = LongOptionMeant(parameter, options); !meant.empty()) why += " (did you mean " + meant + "?)";
    Refuse(usage, err, why);
    return kExitUsage;
}

std::vector<std::string> IgnoredParameterWarnings(const std::vector<std::string>& args, const ProgramUsage& usage,
                                                  const std::vector<LongOption>& options,
                                                  const std::function<bool(std::string_view)>& isSwitch) {
    std::vector<std::string> lines;
    std::vector<std::string> run;         // ignored words in a row
    std::string runOption, runStartsWith;  // the option and the value the run follows, if it does
    // Writes the warning for the words gathered so far, if there are any, and in either case
    // forgets the option they followed, so that its hint cannot reach a later run.
    auto endRun = [&] {
        if (!run.empty()) {
            std::string line = std::string(usage.name) + ": ignored:";
            std::string text = runStartsWith;
            // After "--title The Cellar BBS" the run holds "Cellar" and "BBS"; runStartsWith
            // supplies "The", so the hint shows the whole value in quotes.
            for (const std::string& word : run) {
                line += " '" + EscapeControls(word) + "'";
                text += " " + word;
            }
            if (runOption.empty()) line += " (neither a switch nor an option)";
            else line += " (a value of several words needs quotes: " + runOption + " \"" + EscapeControls(text) + "\")";
            lines.push_back(line);
            run.clear();
        }
        runOption.clear();
        runStartsWith.clear();
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.starts_with("--")) {
            endRun();
            const size_t equals = arg.find('=');
            const std::string_view name = std::string_view(arg).substr(0, equals);
            auto known = std::find_if(options.begin(), options.end(), [&](const LongOption& o) { return o.name == name; });
            // Options outside the table and those without a value leave runOption empty: words
            // after them get the plain hint.
            if (known == options.end() || known->valueName.empty()) continue;
            if (equals == std::string::npos && !TakesNextParameter(*known, args, i + 1)) continue;
            runOption = std::string(name);
            // Where the value is the next word, stepping over it keeps it from being listed as
            // ignored.
            runStartsWith = equals != std::string::npos ? arg.substr(equals + 1) : i + 1 < args.size() ? args[++i] : "";
        } else if (isSwitch(arg)) {
            endRun();
        } else if (std::string meant = LongOptionMeant(arg, options); !meant.empty()) {
            endRun();
            lines.push_back(std::string(usage.name) + ": ignored: '" + EscapeControls(arg) + "' (did you mean " + meant + "?)");
        } else {
            run.push_back(arg);
        }
    }
    // A run at the end of the line has no later word to close it.
    endRun();
    return lines;
}

std::string VersionText(std::string_view programName) { return std::string(programName) + " " + std::string(kRelease); }

std::string UsageText(const ProgramUsage& usage, const std::vector<LongOption>& options) {
    std::string text;
    for (size_t i = 0; i < usage.synopsis.size(); ++i)
        text += (i == 0 ? "Usage: " : "       ") + std::string(usage.synopsis[i]) + "\n";
    for (std::string_view line : usage.about) text += std::string(line) + "\n";
    if (!usage.switches.empty()) {
        text += "\n";
        for (std::string_view line : usage.switches) text += std::string(line) + "\n";
    }
    text += "\nOptions:\n";
    for (const LongOption& option : options) {
        std::string left(option.name);
        if (!option.valueName.empty())
            left += option.valueOptional ? " [" + std::string(option.valueName) + "]" : " " + std::string(option.valueName);
        text += OptionLine(left, option.help) + "\n";
    }
    text += OptionLine(kHelpOption, "show this text and exit") + "\n";
    text += OptionLine(kVersionOption, "show the name and release and exit") + "\n";
    if (!usage.exitCodes.empty()) {
        text += "\nExit codes:\n";
        for (std::string_view line : usage.exitCodes) text += std::string(line) + "\n";
    }
    return text;
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args, const ProgramUsage& usage,
                                   const std::vector<LongOption>& options, TextOut out, TextOut err) {
    ParsedCommandLine parsed;
    std::vector<Given> given;
    bool help = false, version = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!arg.starts_with("--")) {
            parsed.rest.push_back(arg);
            continue;
        }
        // Only the first "=" splits: "--title=a=b" has the value "a=b". Without one, equals is
        // npos and the name is the whole parameter.
        const size_t equals = arg.find('=');
        const std::string_view name = std::string_view(arg).substr(0, equals);
        std::optional<std::string> inlineValue;
        if (equals != std::string::npos) inlineValue = arg.substr(equals + 1);

        // "--help=x" is not the built-in option: it goes on to the table and is refused unless
        // listed there.
        if ((name == kHelpOption || name == kVersionOption) && !inlineValue) {
            (name == kHelpOption ? help : version) = true;
            continue;
        }
        auto known = std::find_if(options.begin(), options.end(), [&](const LongOption& o) { return o.name == name; });
        if (known == options.end()) {
            Refuse(usage, err, "unknown option '" + arg + "'");
            return {CommandLineAction::Refused, {}};
        }
        if (known->valueName.empty()) {
            if (inlineValue) {
                Refuse(usage, err, "option '" + std::string(name) + "' takes no value");
                return {CommandLineAction::Refused, {}};
            }
            given.push_back({&*known, ""});
        } else if (inlineValue) {
            // "--user=" counts as a value given, though an empty one; whether that will do is left
            // to the option's apply.
            given.push_back({&*known, *inlineValue});
        } else if (TakesNextParameter(*known, args, i + 1)) {
            given.push_back({&*known, args[++i]});
        } else if (known->valueOptional) {
            given.push_back({&*known, ""});
        } else {
            Refuse(usage, err, "option '" + std::string(name) + "' needs a value (" + std::string(known->valueName) + ")");
            return {CommandLineAction::Refused, {}};
        }
    }
    // With both given, help is written and the version is not.
    if (help) {
        out << UsageText(usage, options);
        out.flush();
        return {CommandLineAction::Help, {}};
    }
    if (version) {
        out << VersionText(usage.name) + "\n";
        out.flush();
        return {CommandLineAction::Version, {}};
    }
    for (const Given& g : given) {
        // A refusal here does not undo the options already applied.
        if (std::string why = g.option->apply(g.value); !why.empty()) {
            Refuse(usage, err, std::string(g.option->name) + ": " + why);
            return {CommandLineAction::Refused, {}};
        }
    }
    return parsed;
}

}  // namespace vd
