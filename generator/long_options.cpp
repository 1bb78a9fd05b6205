/*
 * Sorts the command line into the long options known here and the rest. ParseLongOptions looks
 * each argument up in kLongOptions, finds its value, and lets the entry's setter check and store
 * it in LongOptions. The first error ends the parsing, with the options before it already stored,
 * so a caller has to look at error before using the result.
 */
#include "long_options.h"

#include <charconv>
#include <string_view>

#include "cp437.h"

namespace vd {

namespace {

constexpr int kMaxCollapseMinutes = 24 * 60;

// Text from the command line in the PC character set; nullopt when a
// character has no form there (it could never match or show).
std::optional<std::string> ToCp437(std::string_view utf8) {
    // The NUL byte marks a character without a CP437 form, so a text that holds a NUL itself is
    // refused as well.
    std::string text = Utf8ToCp437(utf8, '\0');
    if (text.find('\0') != std::string::npos) return std::nullopt;
    return text;
}

using Setter = std::string (*)(LongOptions&, const std::string& value);

// The setters are lambdas without captures, which convert to plain function pointers; that lets
// the whole table be constexpr.
struct LongOption {
    std::string_view name;
    bool takesValue;
    Setter set;  // returns an error message, empty when the value is good
};

constexpr LongOption kLongOptions[] = {
    {"--html", true, [](LongOptions& o, const std::string& v) { o.htmlFile = v; return std::string(); }},
    {"--json", true, [](LongOptions& o, const std::string& v) { o.jsonFile = v; return std::string(); }},
    {"--text", true, [](LongOptions& o, const std::string& v) { o.textFile = v; return std::string(); }},
    {"--title", true,
     [](LongOptions& o, const std::string& v) {
         // The conversion is only a check here: the title is stored in UTF-8, as given.
         if (!ToCp437(v)) return std::string("--title: the text has a character the PC character set does not have");
         o.title = v;
         return std::string();
     }},
    {"--hide", true,
     [](LongOptions& o, const std::string& v) {
         std::optional<std::string> name = ToCp437(v);
         if (!name) return std::string("--hide: the name has a character the PC character set does not have");
         // Each --hide adds a name, while a repeated option with a single value keeps the last
         // one.
         o.filters.hiddenNames.push_back(*name);
         return std::string();
     }},
    {"--hide-local", false, [](LongOptions& o, const std::string&) { o.filters.hideLocal = true; return std::string(); }},
    {"--hide-excluded", false,
     [](LongOptions& o, const std::string&) { o.filters.hideExcluded = true; return std::string(); }},
    {"--collapse", true,
     [](LongOptions& o, const std::string& v) {
         int minutes = -1;
         auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), minutes);
         // The number has to fill the whole value: "15m" stops before the end and is refused, as
         // are "+5" and " 5", which from_chars does not read. 1440 is the highest value accepted,
         // and a number too large for an int is reported through ec.
         if (v.empty() || ec != std::errc() || end != v.data() + v.size() || minutes < 0 || minutes > kMaxCollapseMinutes)
             return "--collapse: a number of minutes from 0 to " + std::to_string(kMaxCollapseMinutes) + " expected, not \"" +
                    v + "\"";
         o.filters.collapseMinutes = minutes;
         return std::string();
     }},
};

}  // namespace

ParsedArguments ParseLongOptions(const std::vector<std::string>& args) {
    ParsedArguments parsed;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        // Cuts at the first "=" only, so "--html=a=b" gives the name "--html" and the value "a=b".
        // Without "=" the name is the whole argument.
        std::string_view name = arg.substr(0, arg.find('='));
        const LongOption* option = nullptr;
        for (const LongOption& candidate : kLongOptions)
            if (candidate.name == name) option = &candidate;
        // An unknown long option goes to the rest too, and is no error here.
        if (!option || !arg.starts_with("--")) {
            parsed.rest.push_back(args[i]);
            continue;
        }
        // Also true for a bare "=" at the end, so "--hide-local=" is refused.
        bool inlineValue = name.size() < arg.size();
        std::string value;
        if (option->takesValue) {
            if (inlineValue) {
                value = std::string(arg.substr(name.size() + 1));
            } else if (i + 1 < args.size()) {
                // Moves i past the value, so that it is not read as an argument in its own right.
                value = args[++i];
            } else {
                parsed.error = std::string(name) + " needs a value";
                return parsed;
            }
        } else if (inlineValue) {
            parsed.error = std::string(name) + " takes no value";
            return parsed;
        }
        // An empty title is let through, so "--title=" differs from giving no title at all; the
        // other values may not be empty.
        if (option->takesValue && value.empty() && name != "--title") {
            parsed.error = std::string(name) + " needs a value";
            return parsed;
        }
        if (std::string error = option->set(parsed.options, value); !error.empty()) {
            parsed.error = error;
            return parsed;
        }
    }
    return parsed;
}

}  // namespace vd
