#include "platform/terminal/ncurses_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string_view>
#include <thread>

#include "platform/terminal/colour_map.h"
#include "platform/cp437.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/locale_charset.h"
#include "platform/program_exit.h"

// The terminfo library only; its header's capability macros stay in here.
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace vd::terminal {

namespace {

// A started escape sequence that gets no further byte within this time is
// taken as it stands: a lone Esc answers after this delay and no longer.
constexpr auto kEscapeDelay = std::chrono::milliseconds(50);

constexpr int kLeastRows = kRows - 1;  // the PC screen without its blank row 2

constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
constexpr std::string_view kCursorStyleReset = "\x1b[0 q";

// What the signal handlers need. A process has one controlling terminal,
// so this is the one place where the terminal keeps global state.
struct SignalState {
    int wakeWrite = -1;
    volatile sig_atomic_t interrupted = 0;
    volatile sig_atomic_t resized = 0;
    volatile sig_atomic_t suspend = 0;
    volatile sig_atomic_t continued = 0;
    volatile sig_atomic_t active = 0;  // the terminal is taken and the restore below applies
    termios saved{};
    std::array<char, 512> restore{};
    size_t restoreLength = 0;
};
SignalState gSignal;

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kWakeSignals[] = {SIGINT, SIGWINCH, SIGTSTP, SIGCONT};

void WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<size_t>(n));
    }
}

void RestoreFromSignal() {
    if (!gSignal.active) return;
    gSignal.active = 0;
    WriteAll(STDOUT_FILENO, std::string_view(gSignal.restore.data(), gSignal.restoreLength));
    tcsetattr(STDIN_FILENO, TCSADRAIN, &gSignal.saved);
}

extern "C" void OnFatalSignal(int sig) {
    RestoreFromSignal();
    signal(sig, SIG_DFL);
    raise(sig);
}

// Only flags and a wake-up here: the input loop acts on them, so that the
// terminal is never written to from the middle of a screen update.
extern "C" void OnWakeSignal(int sig) {
    const int savedErrno = errno;
    if (sig == SIGINT) gSignal.interrupted = 1;
    if (sig == SIGWINCH) gSignal.resized = 1;
    if (sig == SIGTSTP) gSignal.suspend = 1;
    if (sig == SIGCONT) gSignal.continued = 1;
    if (gSignal.wakeWrite >= 0) {
        const char byte = 0;
        [[maybe_unused]] ssize_t n = ::write(gSignal.wakeWrite, &byte, 1);
    }
    errno = savedErrno;
}

// A capability's string without its padding delays ($<5>), which no
// terminal emulator needs and which we do not time.
std::string Capability(const char* name) {
    char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
    std::string out;
    for (const char* p = value; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = std::strchr(p, '>');
            if (end != nullptr) {
                p = end;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

bool Flag(const char* name) { return tigetflag(name) > 0; }

std::string Parm(const std::string& capability, int a, int b = 0) {
    if (capability.empty()) return {};
    const char* result = tiparm(capability.c_str(), a, b);
    return result != nullptr ? std::string(result) : std::string();
}

std::optional<std::pair<int, int>> WindowSize() {
    winsize size{};
    for (int fd : {STDOUT_FILENO, STDIN_FILENO}) {
        if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) return std::pair{int{size.ws_col}, int{size.ws_row}};
    }
    return std::nullopt;
}

bool BigEnough(int width, int height) { return width >= kColumns && height >= kLeastRows; }

std::string TooSmall(const std::string& program, int width, int height) {
    return "\xE2\x96\xA0 " + program + " needs a terminal of at least 80 x 25 characters or 80 x 24; this one has " +
           std::to_string(width) + " x " + std::to_string(height) + ".\n";
}

termios RawModes(termios modes) {
    modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

// One cell as the terminal shows it; unknown after a clear or a resize.
struct TermCell {
    uint8_t ch = 0;
    uint8_t attr = 0;
    bool known = false;
};

// The terminal's graphic rendition as last set; -1: the default colour.
struct Rendition {
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool reverse = false;
    bool underline = false;
};

struct Capabilities {
    std::string cup, clear, sgr0, setaf, setab, bold, rev, smul, civis, cnorm, smcup, rmcup;
    std::string ich1, dch1, cuf, cub, cuf1, cub1, bel;
    bool skipLastCell = false;  // writing the bottom right cell would scroll the screen
    int colours = 0;
};

// Writes cells and moves the cursor, keeping track of where the cursor is
// and which rendition is set, so that each byte sent is one the terminal
// needs. Copies of it try out alternatives; the shorter one is kept.
struct Emitter {
    const Capabilities* caps;
    const LocaleCharset* charset;
    std::string out;
    int row = 0, column = 0;
    bool cursorKnown = false;
    std::optional<Rendition> rendition;

    void MoveTo(int toRow, int toColumn) {
        if (cursorKnown && row == toRow && column == toColumn) return;
        std::string best = Parm(caps->cup, toRow, toColumn);
        if (cursorKnown && row == toRow) {
            std::string relative;
            const int distance = toColumn - column;
            if (distance == 1 && !caps->cuf1.empty())
                relative = caps->cuf1;
            else if (distance == -1 && !caps->cub1.empty())
                relative = caps->cub1;
            else if (distance > 0)
                relative = Parm(caps->cuf, distance);
            else
                relative = Parm(caps->cub, -distance);
            if (!relative.empty() && relative.size() < best.size()) best = relative;
        }
        out += best;
        row = toRow;
        column = toColumn;
        cursorKnown = true;
    }

    void SetLook(const CellLook& look) {
        const int fg = caps->colours >= 8 ? look.foreground : -1;
        const int bg = caps->colours >= 8 ? look.background : -1;
        if (rendition && rendition->foreground == fg && rendition->background == bg && rendition->bold == look.bold &&
            rendition->reverse == look.reverse && rendition->underline == look.underline)
            return;
        // Attributes are only switched off all together.
        if (!rendition || (rendition->bold && !look.bold) || (rendition->reverse && !look.reverse) ||
            (rendition->underline && !look.underline)) {
            out += caps->sgr0;
            rendition = Rendition{};
        }
        if (look.bold && !rendition->bold) out += caps->bold;
        if (look.reverse && !rendition->reverse) out += caps->rev;
        if (look.underline && !rendition->underline) out += caps->smul;
        if (fg >= 0 && fg != rendition->foreground) out += Parm(caps->setaf, fg);
        if (bg >= 0 && bg != rendition->background) out += Parm(caps->setab, bg);
        *rendition = Rendition{fg, bg, look.bold, look.reverse, look.underline};
    }

    // Writes at the cursor, which then stands on the next cell; past the
    // last column its position is the terminal's business.
    void Write(uint8_t ch, uint8_t attr, int width) {
        SetLook(LookOf(attr, caps->colours));
        out += charset->Encode(ch);
        ++column;
        if (column >= width) cursorKnown = false;
    }

    void Reset() {
        out += caps->sgr0;
        rendition = Rendition{};
    }
};

}  // namespace

struct NcursesTerminal::State {
    std::string program;
    Options options;
    TERMINAL* terminfo = nullptr;
    Capabilities caps;
    std::unique_ptr<LocaleCharset> charset;
    bool open = false;
    bool mouse = false;
    bool cursorStyles = false;
    int wakeRead = -1;
    int wakeWrite = -1;
    std::array<struct sigaction, std::size(kFatalSignals)> oldFatal{};
    std::array<struct sigaction, std::size(kWakeSignals)> oldWake{};
    KeyDecoder decoder;
    std::string raw;      // input bytes in the locale's set, not yet converted
    std::string pending;  // input as UTF-8, not yet decoded
    std::chrono::steady_clock::time_point lastByte;

    // The window and what it shows.
    int width = kColumns, height = kRows;
    bool tooSmall = false;
    std::array<std::array<TermCell, kColumns>, kRows> cells{};
    Emitter emitter;
    std::optional<bool> cursorVisible;
    std::optional<CursorShape> emittedShape;

    // The last image shown.
    std::array<uint8_t, kScreenBytes> shown{};
    int cursorColumn = 1, cursorRow = 1;
    CursorShape cursor = CursorShape::Underline;
    bool haveImage = false;

    void Open();
    void LoadCapabilities();
    void Enter();
    void Leave(bool clearScreen);
    void InstallSignals();
    void RemoveSignals();
    void LoadTerminfoKeys();
    void Send(std::string_view text) const { WriteAll(STDOUT_FILENO, text); }

    bool Compact() const { return height < kRows; }
    int ShownRows() const { return Compact() ? kLeastRows : kRows; }
    // The PC row (from 0) that terminal row t shows.
    int PcRow(int t) const { return Compact() && t >= 1 ? t + 1 : t; }
    int TerminalRow(int pcRow) const { return Compact() && pcRow >= 2 ? pcRow - 1 : pcRow; }

    void ClearAll();
    void Draw();
    void DrawRow(int t);
    void ShowNotice();
    void Drain(std::vector<InputEvent>& events, bool complete);
    bool ReadAvailable(int timeoutMs, std::vector<InputEvent>& events);
    void HandleResize();
    void Suspend();
};

NcursesTerminal::NcursesTerminal(const std::string& programName, Options options) : state_(std::make_unique<State>()) {
    state_->program = programName;
    state_->options = options;
    state_->Open();
}

NcursesTerminal::~NcursesTerminal() { Close(); }

void NcursesTerminal::State::Open() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        throw ProgramExit{1, "\xE2\x96\xA0 " + program + " must be run in a terminal.\n"};
    if (gSignal.active) throw ProgramExit{1, "\xE2\x96\xA0 " + program + ": the terminal is already in use.\n"};

    std::setlocale(LC_CTYPE, "");
    charset = std::make_unique<LocaleCharset>(nl_langinfo(CODESET));

    // Refusals name the cause on standard error themselves: nothing has been
    // sent to the terminal, and standard output stays for the program.
    const auto refuse = [this](const std::string& why) {
        std::cerr << charset->EncodeUtf8("\xE2\x96\xA0 " + program + " " + why + "\n");
        std::cerr.flush();
        if (terminfo != nullptr) del_curterm(terminfo);
        terminfo = nullptr;
        throw ProgramExit{1, {}};
    };
    const char* term = std::getenv("TERM");
    const std::string termName = term ? term : "";
    int error = 0;
    if (termName.empty() || setupterm(termName.c_str(), STDOUT_FILENO, &error) != OK)
        refuse("cannot use the terminal type '" + termName + "': it is not known here.");
    terminfo = cur_term;
    LoadCapabilities();
    if (caps.cup.empty() || caps.clear.empty())
        refuse("cannot draw its screen on the terminal type '" + termName +
               "': it cannot place the cursor or clear the screen.");

    const auto size = WindowSize();
    width = size ? size->first : tigetnum("cols");
    height = size ? size->second : tigetnum("lines");
    if (!BigEnough(width, height)) {
        del_curterm(terminfo);
        terminfo = nullptr;
        throw ProgramExit{1, charset->EncodeUtf8(TooSmall(program, width, height))};
    }

    mouse = options.mouse && !Capability("kmous").empty();
    cursorStyles = !Capability("Ss").empty();
    for (std::string_view family : {"xterm", "tmux", "screen", "rxvt-unicode", "alacritty", "kitty", "foot", "st-", "vte", "gnome", "konsole", "wezterm"})
        if (std::string_view(termName).starts_with(family)) cursorStyles = true;
    LoadTerminfoKeys();

    tcgetattr(STDIN_FILENO, &gSignal.saved);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead = pipeFds[0];
        wakeWrite = pipeFds[1];
    }
    emitter.caps = &caps;
    emitter.charset = charset.get();
    InstallSignals();
    Enter();
    open = true;
}

void NcursesTerminal::State::LoadCapabilities() {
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
    if (caps.ich1.empty()) caps.ich1 = Parm(Capability("ich"), 1);
    caps.dch1 = Capability("dch1");
    if (caps.dch1.empty()) caps.dch1 = Parm(Capability("dch"), 1);
    caps.cuf = Capability("cuf");
    caps.cub = Capability("cub");
    caps.cuf1 = Capability("cuf1");
    // Some old entries move right by writing a blank, which would paint over a cell.
    if (caps.cuf1 == " ") caps.cuf1.clear();
    caps.cub1 = Capability("cub1");
    caps.bel = Capability("bel");
    if (caps.bel.empty()) caps.bel = "\a";
    caps.skipLastCell = Flag("am") && !Flag("xenl");
    caps.setaf = Capability("setaf");
    caps.setab = Capability("setab");
    const int colours = tigetnum("colors");
    caps.colours = colours >= 8 && !caps.setaf.empty() && !caps.setab.empty() ? std::min(colours, 16) : 0;
}

// Takes the terminal: raw keys, the alternate screen, mouse reports, and
// the restore that the signal handlers would write.
void NcursesTerminal::State::Enter() {
    std::string restore;
    if (mouse) restore += kMouseOff;
    if (cursorStyles) restore += kCursorStyleReset;
    restore += caps.sgr0;
    restore += caps.cnorm;
    restore += caps.rmcup;
    gSignal.restoreLength = std::min(restore.size(), gSignal.restore.size());
    std::memcpy(gSignal.restore.data(), restore.data(), gSignal.restoreLength);

    const termios modes = RawModes(gSignal.saved);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
    gSignal.active = 1;
    std::string out = caps.smcup;
    if (mouse) out += kMouseOn;
    Send(out);
    emittedShape.reset();
    cursorVisible.reset();
    ClearAll();
}

void NcursesTerminal::State::Leave(bool clearScreen) {
    std::string out;
    if (mouse) out += kMouseOff;
    if (cursorStyles && emittedShape) out += kCursorStyleReset;
    out += caps.sgr0;
    out += caps.cnorm;
    if (!caps.rmcup.empty()) {
        out += caps.rmcup;
    } else if (!clearScreen) {
        // Without a screen of its own the program leaves its last screen
        // standing; what follows goes below it.
        out += Parm(caps.cup, height - 1, 0);
        out += "\r\n";
    }
    if (clearScreen) out += caps.clear;
    Send(out);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &gSignal.saved);
    gSignal.active = 0;
}

void NcursesTerminal::State::InstallSignals() {
    gSignal.wakeWrite = wakeWrite;
    gSignal.interrupted = 0;
    gSignal.resized = 0;
    gSignal.suspend = 0;
    gSignal.continued = 0;
    struct sigaction action{};
    sigemptyset(&action.sa_mask);
    action.sa_handler = OnFatalSignal;
    action.sa_flags = SA_RESETHAND;
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) sigaction(kFatalSignals[i], &action, &oldFatal[i]);
    action.sa_handler = OnWakeSignal;
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kWakeSignals); ++i) sigaction(kWakeSignals[i], &action, &oldWake[i]);
}

void NcursesTerminal::State::RemoveSignals() {
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) sigaction(kFatalSignals[i], &oldFatal[i], nullptr);
    for (size_t i = 0; i < std::size(kWakeSignals); ++i) sigaction(kWakeSignals[i], &oldWake[i], nullptr);
    gSignal.active = 0;
    gSignal.wakeWrite = -1;
}

void NcursesTerminal::State::LoadTerminfoKeys() {
    static constexpr std::pair<const char*, uint8_t> kKeys[] = {
        {"kcuu1", scan::kUp},      {"kcud1", scan::kDown},       {"kcub1", scan::kLeft},    {"kcuf1", scan::kRight},
        {"khome", scan::kHome},    {"kend", scan::kEnd},         {"kpp", scan::kPgUp},      {"knp", scan::kPgDn},
        {"kich1", scan::kIns},     {"kdch1", scan::kDel},        {"kcbt", scan::kTab},      {"kLFT5", scan::kCtrlLeft},
        {"kRIT5", scan::kCtrlRight}, {"kHOM5", scan::kCtrlHome}, {"kEND5", scan::kCtrlEnd}, {"kPRV5", scan::kCtrlPgUp},
        {"kNXT5", scan::kCtrlPgDn},
    };
    for (const auto& [name, code] : kKeys) decoder.AddSequence(Capability(name), PcKey::Scan(code));
    for (int f = 1; f <= 10; ++f) {
        const std::string name = "kf" + std::to_string(f);
        decoder.AddSequence(Capability(name.c_str()), PcKey::Scan(static_cast<uint8_t>(scan::kF1 + f - 1)));
    }
}

void NcursesTerminal::Close(bool clearScreen) {
    State& s = *state_;
    if (!s.open) return;
    s.open = false;
    s.Leave(clearScreen);
    s.RemoveSignals();
    if (s.wakeRead >= 0) close(s.wakeRead);
    if (s.wakeWrite >= 0) close(s.wakeWrite);
    s.wakeRead = s.wakeWrite = -1;
    if (s.terminfo != nullptr) del_curterm(s.terminfo);
    s.terminfo = nullptr;
}

std::string NcursesTerminal::LocaleText(std::string_view cp437) const { return state_->charset->EncodeText(cp437); }

// The terminal's screen blank and unknown: everything is drawn anew.
void NcursesTerminal::State::ClearAll() {
    emitter.out.clear();
    emitter.Reset();
    emitter.out += caps.clear;
    emitter.row = emitter.column = 0;
    emitter.cursorKnown = true;
    Send(emitter.out);
    emitter.out.clear();
    for (auto& row : cells) row.fill(TermCell{});
}

void NcursesTerminal::State::DrawRow(int t) {
    const int p = PcRow(t);
    auto& row = cells[static_cast<size_t>(t)];
    const auto want = [&](int c) {
        const size_t at = (static_cast<size_t>(p) * kColumns + static_cast<size_t>(c)) * 2;
        return TermCell{shown[at] == 0 ? uint8_t{' '} : shown[at], shown[at + 1], true};
    };
    const auto same = [](const TermCell& a, const TermCell& b) { return a.known && b.known && a.ch == b.ch && a.attr == b.attr; };
    const int lastColumn = (t == height - 1 && caps.skipLastCell) ? kColumns - 2 : kColumns - 1;
    int first = -1, last = -1;
    for (int c = 0; c <= lastColumn; ++c) {
        if (!same(row[static_cast<size_t>(c)], want(c))) {
            if (first < 0) first = c;
            last = c;
        }
    }
    if (first < 0) return;

    // Plain writing: each changed cell, with short stretches of unchanged
    // ones between them written over when that is cheaper than a move.
    Emitter plain = emitter;
    for (int c = first; c <= last; ++c) {
        if (same(row[static_cast<size_t>(c)], want(c))) continue;
        if (!(plain.cursorKnown && plain.row == t && plain.column == c)) {
            Emitter moved = plain;
            moved.MoveTo(t, c);
            Emitter over = plain;
            bool canWriteOver = plain.cursorKnown && plain.row == t && plain.column < c && c - plain.column <= 8;
            if (canWriteOver) {
                for (int k = plain.column; k < c; ++k) over.Write(want(k).ch, want(k).attr, width);
            }
            plain = canWriteOver && over.out.size() < moved.out.size() ? over : moved;
        }
        plain.Write(want(c).ch, want(c).attr, width);
    }

    // A field's text moved one cell right (a character inserted) or left
    // (one deleted) within [first, last]: the terminal shifts it itself.
    std::optional<Emitter> shifted;
    if (!caps.ich1.empty() && !caps.dch1.empty() && last > first) {
        bool known = true, right = true, left = true;
        for (int c = first; c <= last; ++c) known = known && row[static_cast<size_t>(c)].known;
        for (int c = first + 1; c <= last && known; ++c) {
            const TermCell w = want(c), before = want(c - 1);
            right = right && same(w, row[static_cast<size_t>(c - 1)]);
            left = left && same(before, row[static_cast<size_t>(c)]);
        }
        if (known && (right || left)) {
            Emitter e = emitter;
            // Delete first, insert second: the cells after the stretch end
            // where they were, whatever the terminal puts into the gap.
            const int deleteAt = right ? last : first;
            const int insertAt = right ? first : last;
            e.MoveTo(t, deleteAt);
            e.out += caps.dch1;
            e.MoveTo(t, insertAt);
            e.out += caps.ich1;
            e.Write(want(insertAt).ch, want(insertAt).attr, width);
            shifted = e;
        }
    }
    emitter = shifted && shifted->out.size() < plain.out.size() ? *shifted : plain;
    for (int c = first; c <= last; ++c) row[static_cast<size_t>(c)] = want(c);
}

void NcursesTerminal::State::Draw() {
    if (tooSmall || !haveImage) return;
    emitter.out.clear();
    for (int t = 0; t < ShownRows(); ++t) DrawRow(t);
    const bool visible = cursor != CursorShape::Hidden;
    if (visible) emitter.MoveTo(TerminalRow(cursorRow - 1), cursorColumn - 1);
    if (cursorVisible != visible) {
        emitter.out += visible ? caps.cnorm : caps.civis;
        cursorVisible = visible;
    }
    if (cursorStyles && visible && emittedShape != cursor) {
        emitter.out += cursor == CursorShape::Underline ? "\x1b[3 q" : "\x1b[1 q";
        emittedShape = cursor;
    }
    Send(emitter.out);
    emitter.out.clear();
}

void NcursesTerminal::State::ShowNotice() {
    ClearAll();
    std::string text = Utf8ToCp437("\xE2\x96\xA0 " + program + " needs 80 x 24; the window is " + std::to_string(width) +
                                   " x " + std::to_string(height) + ".");
    text.resize(std::min<size_t>(text.size(), static_cast<size_t>(std::max(width - 1, 0))));
    Send(charset->EncodeText(text));
    emitter.cursorKnown = false;
}

void NcursesTerminal::Show(const ScreenView& view) {
    State& s = *state_;
    if (!s.open) return;
    std::copy(view.cells.begin(), view.cells.end(), s.shown.begin());
    s.cursorColumn = std::clamp(view.cursorColumn, 1, kColumns);
    s.cursorRow = std::clamp(view.cursorRow, 1, kRows);
    s.cursor = view.cursor;
    s.haveImage = true;
    s.Draw();
}

void NcursesTerminal::State::Drain(std::vector<InputEvent>& events, bool complete) {
    size_t used = 0;
    while (used < pending.size()) {
        const Decoded d = decoder.Decode(std::string_view(pending).substr(used), complete);
        if (d.length == 0) break;
        used += d.length;
        if (!d.event) continue;
        InputEvent event = *d.event;
        if (auto* pointer = std::get_if<MouseEvent>(&event)) pointer->row = PcRow(pointer->row);
        // While the window is too small, nothing but Ctrl-C acts on a screen
        // the user cannot see.
        if (tooSmall && !std::holds_alternative<BreakEvent>(event)) continue;
        events.push_back(event);
    }
    pending.erase(0, used);
}

// Reads what stdin has within the timeout (-1: until something arrives);
// false when nothing came at all.
bool NcursesTerminal::State::ReadAvailable(int timeoutMs, std::vector<InputEvent>& events) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakeRead, POLLIN, 0}};
    const int n = poll(fds, wakeRead >= 0 ? 2 : 1, timeoutMs);
    if (n < 0 && errno != EINTR) return false;
    bool got = false;
    if (wakeRead >= 0 && n > 0 && (fds[1].revents & POLLIN)) {
        char sink[64];
        while (::read(wakeRead, sink, sizeof sink) > 0) {
        }
        got = true;
    }
    if (gSignal.suspend) {
        gSignal.suspend = 0;
        Suspend();
        got = true;
    }
    if (gSignal.continued) {
        // Stopped by a signal that cannot be caught: the shell may have
        // changed the modes meanwhile.
        gSignal.continued = 0;
        const termios modes = RawModes(gSignal.saved);
        tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
        gSignal.resized = 1;
        got = true;
    }
    if (gSignal.interrupted) {
        gSignal.interrupted = 0;
        events.push_back(BreakEvent{});
        got = true;
    }
    if (gSignal.resized) {
        gSignal.resized = 0;
        HandleResize();
        got = true;
    }
    if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        char buffer[256];
        const ssize_t r = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (r > 0) {
            raw.append(buffer, static_cast<size_t>(r));
            charset->DecodeInput(raw, pending);
            lastByte = std::chrono::steady_clock::now();
            got = true;
        } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
            // The terminal has gone: end as Ctrl-Break does, saving nothing.
            events.push_back(BreakEvent{});
            got = true;
        }
    }
    return got;
}

void NcursesTerminal::State::HandleResize() {
    if (auto size = WindowSize()) {
        width = size->first;
        height = size->second;
    }
    tooSmall = !BigEnough(width, height);
    if (tooSmall) {
        ShowNotice();
        return;
    }
    ClearAll();
    Draw();
}

void NcursesTerminal::State::Suspend() {
    Leave(false);
    // Stop as the signal's default action would, then take the terminal
    // again as it is now: the shell may have changed its modes meanwhile.
    struct sigaction stop{}, ours{};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &ours);
    raise(SIGTSTP);
    sigaction(SIGTSTP, &ours, nullptr);
    gSignal.continued = 0;
    tcgetattr(STDIN_FILENO, &gSignal.saved);
    Enter();
    HandleResize();
}

void NcursesTerminal::ReadInput(std::vector<InputEvent>& events, bool wait) {
    State& s = *state_;
    if (!s.open) return;
    const size_t before = events.size();
    for (;;) {
        int timeout = 0;
        if (wait) {
            timeout = -1;
            if (!s.pending.empty()) {
                const auto left = kEscapeDelay - (std::chrono::steady_clock::now() - s.lastByte);
                timeout = static_cast<int>(std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1));
            }
        }
        s.ReadAvailable(timeout, events);
        s.Drain(events, false);
        if (!s.pending.empty() && std::chrono::steady_clock::now() - s.lastByte >= kEscapeDelay) s.Drain(events, true);
        if (!wait || events.size() > before) return;
    }
}

bool NcursesTerminal::MouseReporting() const { return state_->mouse; }

bool NcursesTerminal::Colour() const { return state_->caps.colours >= 8; }

// The terminal's bell, at once; the tone's length is the caller's pause.
void NcursesTerminal::Sound(uint16_t) {
    if (state_->open) WriteAll(STDOUT_FILENO, state_->caps.bel);
}

void NcursesTerminal::NoSound() {}

void NcursesTerminal::Sleep(unsigned milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace vd::terminal
