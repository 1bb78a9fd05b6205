#include "ncurses_terminal.h"

#define NCURSES_WIDECHAR 1
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <ncursesw/curses.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "colour_map.h"
#include "cp437.h"
#include "key_decoder.h"
#include "program_exit.h"

namespace vd::terminal {

namespace {

// A started escape sequence that gets no further byte within this time is
// taken as it stands: a lone Esc answers after this delay and no longer.
constexpr auto kEscapeDelay = std::chrono::milliseconds(50);

constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
constexpr std::string_view kCursorStyleReset = "\x1b[0 q";

// What the signal handlers need. A process has one controlling terminal,
// so this is the one place where the terminal keeps global state.
struct SignalState {
    int wakeWrite = -1;
    volatile sig_atomic_t interrupted = 0;
    volatile sig_atomic_t resized = 0;
    bool active = false;
    termios saved{};
    std::array<char, 512> restore{};
    size_t restoreLength = 0;
};
SignalState gSignal;

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kWakeSignals[] = {SIGINT, SIGWINCH};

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
    gSignal.active = false;
    WriteAll(STDOUT_FILENO, std::string_view(gSignal.restore.data(), gSignal.restoreLength));
    tcsetattr(STDIN_FILENO, TCSADRAIN, &gSignal.saved);
}

extern "C" void OnFatalSignal(int sig) {
    RestoreFromSignal();
    signal(sig, SIG_DFL);
    raise(sig);
}

extern "C" void OnWakeSignal(int sig) {
    const int savedErrno = errno;
    if (sig == SIGINT) gSignal.interrupted = 1;
    if (sig == SIGWINCH) gSignal.resized = 1;
    if (gSignal.wakeWrite >= 0) {
        const char byte = 0;
        [[maybe_unused]] ssize_t n = ::write(gSignal.wakeWrite, &byte, 1);
    }
    errno = savedErrno;
}

std::string Capability(const char* name) {
    char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
    return value;
}

std::optional<std::pair<int, int>> WindowSize() {
    winsize size{};
    for (int fd : {STDOUT_FILENO, STDIN_FILENO}) {
        if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) return std::pair{int{size.ws_col}, int{size.ws_row}};
    }
    return std::nullopt;
}

std::string TooSmall(const std::string& program, int columns, int rows) {
    return "\xE2\x96\xA0 " + program + " needs a terminal of at least 80 x 25 characters; this one has " +
           std::to_string(columns) + " x " + std::to_string(rows) + ".\n";
}

}  // namespace

struct NcursesTerminal::State {
    std::string program;
    Options options;
    SCREEN* screen = nullptr;
    bool open = false;
    bool colour = false;
    bool sixteen = false;
    bool mouse = false;
    bool cursorStyles = false;
    int wakeRead = -1;
    int wakeWrite = -1;
    std::array<struct sigaction, std::size(kFatalSignals)> oldFatal{};
    std::array<struct sigaction, std::size(kWakeSignals)> oldWake{};
    KeyDecoder decoder;
    std::string pending;
    std::chrono::steady_clock::time_point lastByte;
    std::array<uint8_t, kScreenBytes> shown{};
    int cursorColumn = 1, cursorRow = 1;
    CursorShape cursor = CursorShape::Underline;
    std::optional<CursorShape> emittedShape;
    bool haveImage = false;

    void Open();
    void InstallSignals();
    void RemoveSignals();
    void LoadTerminfoKeys();
    void Draw();
    attr_t Attributes(uint8_t attr, short& pair) const;
    void Drain(std::vector<InputEvent>& events, bool complete);
    bool ReadAvailable(int timeoutMs, std::vector<InputEvent>& events);
    void HandleResize();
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
    // Refused before anything is drawn: curses switches screens as it starts.
    if (auto size = WindowSize(); size && (size->first < kColumns || size->second < kRows))
        throw ProgramExit{1, TooSmall(program, size->first, size->second)};

    // Cells are shown as Unicode; a plain C locale would turn them into '?'.
    std::setlocale(LC_CTYPE, "");
    if (std::string_view(nl_langinfo(CODESET)) != "UTF-8") std::setlocale(LC_CTYPE, "C.UTF-8");

    tcgetattr(STDIN_FILENO, &gSignal.saved);
    screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) {
        const char* term = std::getenv("TERM");
        throw ProgramExit{1, "\xE2\x96\xA0 " + program + " cannot use the terminal type '" + (term ? term : "") + "'.\n"};
    }
    set_term(screen);
    open = true;
    if (COLS < kColumns || LINES < kRows) {
        const int columns = COLS, rows = LINES;
        endwin();
        delscreen(screen);
        screen = nullptr;
        open = false;
        throw ProgramExit{1, TooSmall(program, columns, rows)};
    }
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);

    colour = has_colors();
    if (colour) {
        start_color();
        sixteen = COLORS >= 16;
    }
    mouse = options.mouse && !Capability("kmous").empty();
    const char* term = std::getenv("TERM");
    const std::string_view termName = term ? term : "";
    cursorStyles = !Capability("Ss").empty();
    for (std::string_view family : {"xterm", "tmux", "screen", "rxvt-unicode", "alacritty", "kitty", "foot", "st-", "vte", "gnome", "konsole", "wezterm"})
        if (termName.starts_with(family)) cursorStyles = true;
    LoadTerminfoKeys();

    // The restore that the signal handlers write: everything endwin would undo.
    std::string restore;
    if (mouse) restore += kMouseOff;
    if (cursorStyles) restore += kCursorStyleReset;
    restore += Capability("sgr0");
    restore += Capability("cnorm");
    restore += Capability("rmkx");
    restore += Capability("rmcup");
    gSignal.restoreLength = std::min(restore.size(), gSignal.restore.size());
    std::memcpy(gSignal.restore.data(), restore.data(), gSignal.restoreLength);

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead = pipeFds[0];
        wakeWrite = pipeFds[1];
    }
    InstallSignals();

    erase();
    refresh();
    if (mouse) WriteAll(STDOUT_FILENO, kMouseOn);
}

void NcursesTerminal::State::InstallSignals() {
    gSignal.wakeWrite = wakeWrite;
    gSignal.interrupted = 0;
    gSignal.resized = 0;
    gSignal.active = true;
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
    gSignal.active = false;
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

void NcursesTerminal::Close() {
    State& s = *state_;
    if (!s.open) return;
    s.open = false;
    std::string tail;
    if (s.mouse) tail += kMouseOff;
    if (s.cursorStyles && s.emittedShape) tail += kCursorStyleReset;
    WriteAll(STDOUT_FILENO, tail);
    curs_set(1);
    endwin();
    delscreen(s.screen);
    s.screen = nullptr;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &gSignal.saved);
    s.RemoveSignals();
    if (s.wakeRead >= 0) close(s.wakeRead);
    if (s.wakeWrite >= 0) close(s.wakeWrite);
    s.wakeRead = s.wakeWrite = -1;
}

attr_t NcursesTerminal::State::Attributes(uint8_t attr, short& pair) const {
    const CellLook look = LookOf(attr, colour ? (sixteen ? 16 : 8) : 0);
    attr_t result = A_NORMAL;
    if (look.bold) result |= A_BOLD;
    if (look.reverse) result |= A_REVERSE;
    if (look.underline) result |= A_UNDERLINE;
    pair = 0;
    if (colour) {
        const int allocated = alloc_pair(look.foreground, look.background);
        pair = static_cast<short>(allocated < 0 ? 0 : allocated);
    }
    return result;
}

void NcursesTerminal::State::Draw() {
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            const size_t at = (static_cast<size_t>(row) * kColumns + static_cast<size_t>(column)) * 2;
            const uint8_t ch = shown[at];
            short pair = 0;
            const attr_t attrs = Attributes(shown[at + 1], pair);
            wchar_t text[2] = {ch == 0 ? L' ' : static_cast<wchar_t>(Cp437ToUnicode(ch)), L'\0'};
            cchar_t cell;
            setcchar(&cell, text, attrs, pair, nullptr);
            mvadd_wch(row, column, &cell);
        }
    }
    move(cursorRow - 1, cursorColumn - 1);
    curs_set(cursor == CursorShape::Hidden ? 0 : 1);
    wnoutrefresh(stdscr);
    doupdate();
    if (cursorStyles && cursor != CursorShape::Hidden && emittedShape != cursor) {
        WriteAll(STDOUT_FILENO, cursor == CursorShape::Underline ? "\x1b[3 q" : "\x1b[1 q");
        emittedShape = cursor;
    }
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
        if (d.event) events.push_back(*d.event);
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
            pending.append(buffer, static_cast<size_t>(r));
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
    if (auto size = WindowSize()) resizeterm(size->second, size->first);
    clearok(curscr, TRUE);
    if (haveImage) Draw();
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

bool NcursesTerminal::Colour() const { return state_->colour; }

void NcursesTerminal::Sound(uint16_t) {
    if (state_->open) beep();
}

void NcursesTerminal::NoSound() {}

void NcursesTerminal::Sleep(unsigned milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace vd::terminal
