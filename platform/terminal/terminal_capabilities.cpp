/*
 * Looks up a terminal type with the terminfo library and copies what drawing and input need into a
 * plain struct. The lookups by name act on the library's current terminal, so they belong between
 * setupterm and del_curterm. Expand takes a string already copied out, not a name, and fills in
 * its parameters.
 */
#include "platform/terminal/terminal_capabilities.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/terminal/key_decoder.h"

// The terminfo library only; its header's capability macros stay in here.
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace vd::terminal {

namespace {

std::string Capability(const char* name) {
    char* value = tigetstr(name);
    // Null means the entry lacks the capability, -1 that the name is no string capability; both
    // become an empty string.
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
    std::string out;
    for (const char* p = value; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = std::strchr(p, '>');
            if (end != nullptr) {
                // Leaves p on the '>', which the loop's ++p then passes. A "$<" that is never
                // closed is kept as text.
                p = end;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

// An absent flag gives 0 and a name that is no flag gives -1, so a plain test for non-zero would
// not do.
bool Flag(const char* name) { return tigetflag(name) > 0; }

void ReadKeys(TerminalCapabilities& caps) {
    static constexpr std::pair<const char*, uint8_t> kKeys[] = {
        {"kcuu1", scan::kUp},      {"kcud1", scan::kDown},       {"kcub1", scan::kLeft},    {"kcuf1", scan::kRight},
        {"khome", scan::kHome},    {"kend", scan::kEnd},         {"kpp", scan::kPgUp},      {"knp", scan::kPgDn},
        {"kich1", scan::kIns},     {"kdch1", scan::kDel},        {"kcbt", scan::kTab},      {"kLFT5", scan::kCtrlLeft},
        {"kRIT5", scan::kCtrlRight}, {"kHOM5", scan::kCtrlHome}, {"kEND5", scan::kCtrlEnd}, {"kPRV5", scan::kCtrlPgUp},
        {"kNXT5", scan::kCtrlPgDn},
    };
    for (const auto& [name, code] : kKeys) caps.keys.emplace_back(Capability(name), PcKey::Scan(code));
    for (int f = 1; f <= 10; ++f) {
        const std::string name = "kf" + std::to_string(f);
        // Relies on the scan codes of F1 to F10 being consecutive: kf3 gives kF1 + 2.
        caps.keys.emplace_back(Capability(name.c_str()), PcKey::Scan(static_cast<uint8_t>(scan::kF1 + f - 1)));
    }
    caps.keys.emplace_back(Capability("kf11"), PcKey::Scan(scan::kF11));
    caps.keys.emplace_back(Capability("kf12"), PcKey::Scan(scan::kF12));
    // Keys the entry lacks were added with an empty sequence; they go here, in one place.
    std::erase_if(caps.keys, [](const auto& key) { return key.first.empty(); });
}

}  // namespace

std::optional<TerminalCapabilities> ReadTerminfo(const std::string& term) {
    int error = 0;
    // With an error pointer setupterm reports failure by its result; with a null one it would
    // print a message and exit the program.
    if (term.empty() || setupterm(term.c_str(), STDOUT_FILENO, &error) != OK) return std::nullopt;
    TerminalCapabilities caps;
    caps.cup = Capability("cup");
    caps.clear = Capability("clear");
    caps.sgr0 = Capability("sgr0");
    caps.bold = Capability("bold");
    caps.rev = Capability("rev");
    caps.smul = Capability("smul");
    caps.civis = Capability("civis");
    caps.cnorm = Capability("cnorm");
    caps.smcup = Capability("smcup");
    caps.rmcup = Capability("rmcup");
    caps.ich1 = Capability("ich1");
    if (caps.ich1.empty()) caps.ich1 = Expand(Capability("ich"), 1);
    caps.dch1 = Capability("dch1");
    if (caps.dch1.empty()) caps.dch1 = Expand(Capability("dch"), 1);
    caps.cuf = Capability("cuf");
    caps.cub = Capability("cub");
    caps.cuf1 = Capability("cuf1");
    // Some old entries move right by writing a blank, which would paint over a cell.
    if (caps.cuf1 == " ") caps.cuf1.clear();
    caps.cub1 = Capability("cub1");
    caps.bel = Capability("bel");
    if (caps.bel.empty()) caps.bel = "\a";
    // With automatic margins and no xenl, the cursor wraps as soon as the last column is written.
    caps.skipLastCell = Flag("am") && !Flag("xenl");
    caps.setaf = Capability("setaf");
    caps.setab = Capability("setab");
    const int colours = tigetnum("colors");
    // An entry with 256 colours gives 16, one with 8 gives 8; fewer, or no way to set either
    // ground, gives 0.
    caps.colours = colours >= 8 && !caps.setaf.empty() && !caps.setab.empty() ? std::min(colours, 16) : 0;
    caps.mouse = !Capability("kmous").empty();
    caps.cursorStyles = !Capability("Ss").empty();
    // A name that begins with one of these, such as xterm-256color, counts as having cursor styles
    // even where its entry has no Ss.
    for (std::string_view family : {"xterm", "tmux", "screen", "rxvt-unicode", "alacritty", "kitty", "foot", "st-", "vte", "gnome", "konsole", "wezterm"})
        if (std::string_view(term).starts_with(family)) caps.cursorStyles = true;
    // Negative where the entry gives no size; Open then refuses the terminal unless the window
    // tells its own.
    caps.width = tigetnum("cols");
    caps.height = tigetnum("lines");
    ReadKeys(caps);
    del_curterm(cur_term);
    return caps;
}

std::string Expand(const std::string& capability, int a, int b) {
    if (capability.empty()) return {};
    const char* result = tiparm(capability.c_str(), a, b);
    return result != nullptr ? std::string(result) : std::string();
}

}  // namespace vd::terminal
