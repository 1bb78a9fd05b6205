/*
 * Shows PC screen images on a real terminal and turns its bytes and signals into input events.
 * Open checks the terminal and builds the parts, and Enter takes it over. Show keeps a copy of the
 * image, and Draw sends only what differs from `cells`, the record of what the terminal shows.
 * ReadInput repeats two steps: ReadAvailable waits for bytes or signals, and DrainInput collects
 * the decoded events. A resize or a resume wipes the record with ClearAll and draws again from the
 * kept image. After Close, Show and ReadInput do nothing.
 */
#include "platform/terminal/terminfo_terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <iostream>
#include <string_view>
#include <thread>

#include "platform/cp437.h"
#include "platform/program_exit.h"
#include "platform/terminal/input_pump.h"
#include "platform/terminal/locale_charset.h"
#include "platform/terminal/row_painter.h"
#include "platform/terminal/terminal_capabilities.h"
#include "platform/terminal/tty_guard.h"

namespace vd::terminal {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLeastRows = kRows - 1;  // the PC screen without its blank row 2

// Xterm's private modes: 1000 reports presses and releases, 1002 adds motion with a button held,
// 1003 all motion, and 1006 selects the SGR form of report. kMouseOff undoes them in reverse
// order.
constexpr std::string_view kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1003h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
constexpr std::string_view kCursorStyleReset = "\x1b[0 q";

std::optional<std::pair<int, int>> WindowSize() {
    winsize size{};
    for (int fd : {STDOUT_FILENO, STDIN_FILENO}) {
        // A size of zero means that the terminal driver does not know it, so the next descriptor
        // is tried.
        if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) return std::pair{int{size.ws_col}, int{size.ws_row}};
    }
    return std::nullopt;
}

bool BigEnough(int width, int height) { return width >= kColumns && height >= kLeastRows; }

std::string TooSmall(const std::string& program, int width, int height) {
    return "\xE2\x96\xA0 " + program + " needs a terminal of at least 80 x 25 characters or 80 x 24; this one has " +
           std::to_string(width) + " x " + std::to_string(height) + ".\n";
}

}  // namespace

struct TerminfoTerminal::State {
    std::string program;
    Options options;
    TerminalCapabilities caps;
    std::unique_ptr<LocaleCharset> charset;
    std::unique_ptr<TtyGuard> guard;
    std::unique_ptr<InputPump> pump;
    std::vector<InputEvent> decoded;
    bool open = false;
    bool mouse = false;

    // The window and what it shows.
    int width = kColumns, height = kRows;
    bool tooSmall = false;
    // Indexed by terminal row, not PC row; in a 24-row window the last element is not used.
    std::array<TermRow, kRows> cells{};
    // Holds pointers to caps and *charset above, so this State must stay in place and both must
    // outlive the drawing.
    Pen pen;
    // Empty when the terminal's state is not known; the next Draw then sends the sequence whatever
    // the image asks for. The same holds for emittedShape.
    std::optional<bool> cursorVisible;
    std::optional<CursorShape> emittedShape;

    // The last image shown.
    CellGrid shown;
    // PC coordinates from 1, also in a 24-row window; Draw converts them.
    int cursorColumn = 1, cursorRow = 1;
    CursorShape cursor = CursorShape::Underline;
    bool haveImage = false;

    void Open();
    void Enter();
    void Leave(bool clearScreen);
    void Send(std::string_view text) const { guard->Send(text); }

    bool Compact() const { return height < kRows; }
    int ShownRows() const { return Compact() ? kLeastRows : kRows; }
    // The PC row (from 0) that terminal row t shows.
    int PcRow(int t) const { return Compact() && t >= 1 ? t + 1 : t; }
    // The inverse of PcRow: in a 24-row window PC row 24 gives 23. The left-out PC row 1 has no
    // row of its own and gives 1, where PC row 2 is shown.
    int TerminalRow(int pcRow) const { return Compact() && pcRow >= 2 ? pcRow - 1 : pcRow; }

    void ClearAll();
    void Draw();
    void DrawRow(int t);
    void ShowNotice();
    void DrainInput(std::vector<InputEvent>& events);
    void ReadAvailable(int timeoutMs, std::vector<InputEvent>& events);
    void HandleResize();
    void Suspend();
};

TerminfoTerminal::TerminfoTerminal(const std::string& programName, Options options) : state_(std::make_unique<State>()) {
    state_->program = programName;
    state_->options = options;
    state_->Open();
}

// Does nothing more if Close was called before.
TerminfoTerminal::~TerminfoTerminal() { Close(); }

void TerminfoTerminal::State::Open() {
    // There is no LocaleCharset yet, so this message and the next stay UTF-8; the later ones are
    // encoded for the locale.
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO))
        throw ProgramExit{1, "\xE2\x96\xA0 " + program + " must be run in a terminal.\n"};
    if (TtyGuard::InUse()) throw ProgramExit{1, "\xE2\x96\xA0 " + program + ": the terminal is already in use.\n"};

    // Must come before nl_langinfo, which answers for the locale now set; without it that would be
    // the "C" locale.
    std::setlocale(LC_CTYPE, "");
    charset = std::make_unique<LocaleCharset>(nl_langinfo(CODESET));

    // Refusals name the cause on standard error themselves: nothing has been
    // sent to the terminal, and standard output stays for the program.
    const auto refuse = [this](const std::string& why) {
        std::cerr << charset->EncodeUtf8("\xE2\x96\xA0 " + program + " " + why + "\n");
        std::cerr.flush();
        throw ProgramExit{1, {}};
    };
    const char* term = std::getenv("TERM");
    const std::string termName = term ? term : "";
    std::optional<TerminalCapabilities> entry = ReadTerminfo(termName);
    // refuse always throws, so below this line entry holds a value.
    if (!entry) refuse("cannot use the terminal type '" + termName + "': it is not known here.");
    caps = std::move(*entry);
    if (caps.cup.empty() || caps.clear.empty())
        refuse("cannot draw its screen on the terminal type '" + termName +
               "': it cannot place the cursor or clear the screen.");

    // The window's own size goes first, as the entry's is fixed and knows nothing of a resized
    // window.
    const auto size = WindowSize();
    width = size ? size->first : caps.width;
    height = size ? size->second : caps.height;
    if (!BigEnough(width, height)) throw ProgramExit{1, charset->EncodeUtf8(TooSmall(program, width, height))};

    mouse = options.mouse && caps.mouse;
    KeyDecoder decoder;
    // The sequences go in before the decoder is moved into the pump.
    for (const auto& [sequence, key] : caps.keys) decoder.AddSequence(sequence, key);
    pump = std::make_unique<InputPump>(*charset, std::move(decoder), EscapeDelay(std::getenv("ESCDELAY")));
    pen.caps = &caps;
    pen.charset = charset.get();
    // Comes after every check that can refuse, because the guard's constructor already replaces
    // the signal handlers. `open` is set last, so that Close acts only on a terminal really taken.
    guard = std::make_unique<TtyGuard>(STDIN_FILENO, STDOUT_FILENO);
    Enter();
    open = true;
}

// Takes the terminal: raw keys, the alternate screen, mouse reports, and
// the restore that the signal handlers would write.
void TerminfoTerminal::State::Enter() {
    // Built in advance because a signal handler cannot put strings together. The modes are
    // switched off before rmcup leaves the alternate screen.
    std::string restore;
    if (mouse) restore += kMouseOff;
    // Put in whenever the terminal has cursor styles, as a shape may be set later; Leave knows
    // whether one was and tests emittedShape.
    if (caps.cursorStyles) restore += kCursorStyleReset;
    restore += caps.sgr0;
    restore += caps.cnorm;
    restore += caps.rmcup;
    std::string out = caps.smcup;
    if (mouse) out += kMouseOn;
    guard->Take(out, restore);
    // Another program may have changed the cursor while the terminal was given back, so nothing
    // sent earlier counts.
    emittedShape.reset();
    cursorVisible.reset();
    ClearAll();
}

void TerminfoTerminal::State::Leave(bool clearScreen) {
    std::string out;
    if (mouse) out += kMouseOff;
    if (caps.cursorStyles && emittedShape) out += kCursorStyleReset;
    out += caps.sgr0;
    out += caps.cnorm;
    if (caps.AlternateScreen()) {
        out += caps.rmcup;
    } else if (!clearScreen) {
        // Without a screen of its own the program leaves its last screen
        // standing; what follows goes below it.
        out += Expand(caps.cup, height - 1, 0);
        // The carriage return is needed: output processing is still off, and a line feed alone
        // would stay in its column.
        out += "\r\n";
    }
    // Follows rmcup, so that it clears the normal screen and not the alternate one.
    if (clearScreen) out += caps.clear;
    guard->GiveBack(out);
}

void TerminfoTerminal::Close(bool clearScreen) {
    State& s = *state_;
    if (!s.open) return;
    // Cleared first, so that a second call, the destructor's for one, returns above.
    s.open = false;
    s.Leave(clearScreen);
    // Puts the old signal handlers back and lets another terminal be opened. caps and charset
    // stay, so AlternateScreen and LocaleText still work.
    s.guard.reset();
}

bool TerminfoTerminal::AlternateScreen() const { return state_->caps.AlternateScreen(); }

std::string TerminfoTerminal::LocaleText(std::string_view cp437) const { return state_->charset->EncodeText(cp437); }

// The terminal's screen blank and unknown: everything is drawn anew.
void TerminfoTerminal::State::ClearAll() {
    pen.out.clear();
    pen.Reset();
    pen.out += caps.clear;
    // The clear sequence also homes the cursor, so its place is known without a move.
    pen.row = pen.column = 0;
    pen.cursorKnown = true;
    Send(pen.out);
    pen.out.clear();
    for (auto& row : cells) row.fill(TermCell{});
}

void TerminfoTerminal::State::DrawRow(int t) {
    const int p = PcRow(t);
    std::array<Cell, kColumns> wanted;
    // At counts from 1. In a 24-row window terminal row 1 has p = 2 and so reads PC row 3.
    for (int c = 0; c < kColumns; ++c) wanted[static_cast<size_t>(c)] = shown.At(c + 1, p + 1);
    // Only the window's bottom row can scroll the screen: in a window of 30 rows t never reaches
    // 29, and no cell is left out.
    const int lastColumn = (t == height - 1 && caps.skipLastCell) ? kColumns - 2 : kColumns - 1;
    PaintRow(pen, t, cells[static_cast<size_t>(t)], wanted, lastColumn, width);
}

void TerminfoTerminal::State::Draw() {
    // The image is kept by Show even while the window is too small, and HandleResize draws it once
    // there is room.
    if (tooSmall || !haveImage) return;
    pen.out.clear();
    for (int t = 0; t < ShownRows(); ++t) DrawRow(t);
    const bool visible = cursor != CursorShape::Hidden;
    // Comes after the rows, since painting them moves the cursor. A hidden cursor is left where it
    // is.
    if (visible) pen.MoveTo(TerminalRow(cursorRow - 1), cursorColumn - 1);
    // An empty optional is unequal to both true and false, so the first Draw after Enter sends one
    // of the two.
    if (cursorVisible != visible) {
        pen.out += visible ? caps.cnorm : caps.civis;
        cursorVisible = visible;
    }
    if (caps.cursorStyles && visible && emittedShape != cursor) {
        // DECSCUSR: 3 is a blinking underline, 1 a blinking block.
        pen.out += cursor == CursorShape::Underline ? "\x1b[3 q" : "\x1b[1 q";
        emittedShape = cursor;
    }
    Send(pen.out);
    pen.out.clear();
}

void TerminfoTerminal::State::ShowNotice() {
    ClearAll();
    // In CP437 one byte is one cell, so the text can be cut to the window by its length; cutting
    // UTF-8 could split a character.
    std::string text = Utf8ToCp437("\xE2\x96\xA0 " + program + " needs 80 x 24; the window is " + std::to_string(width) +
                                   " x " + std::to_string(height) + ".");
    // Stops one short of the width, so that the cursor does not wrap: a window of 40 columns shows
    // 39 characters. Width 0 gives no text.
    text.resize(std::min<size_t>(text.size(), static_cast<size_t>(std::max(width - 1, 0))));
    Send(charset->EncodeText(text));
    // The notice went past the pen, which no longer knows where the cursor is. `cells` does not
    // record it either; HandleResize clears the screen before the next drawing.
    pen.cursorKnown = false;
}

void TerminfoTerminal::Show(const ScreenView& view) {
    State& s = *state_;
    if (!s.open) return;
    s.shown = view.cells;
    // An image with its cursor off the screen is drawn with it at the nearest edge.
    s.cursorColumn = std::clamp(view.cursorColumn, 1, kColumns);
    s.cursorRow = std::clamp(view.cursorRow, 1, kRows);
    s.cursor = view.cursor;
    s.haveImage = true;
    s.Draw();
}

void TerminfoTerminal::State::DrainInput(std::vector<InputEvent>& events) {
    decoded.clear();
    pump->Drain(decoded, Clock::now());
    for (InputEvent& event : decoded) {
        // Reports name terminal rows: in a 24-row window row 1 becomes PC row 2, both counted from
        // 0.
        if (auto* pointer = std::get_if<MouseEvent>(&event)) pointer->row = PcRow(pointer->row);
        // While the window is too small, nothing but Ctrl-C acts on a screen
        // the user cannot see.
        if (tooSmall && !std::holds_alternative<BreakEvent>(event)) continue;
        events.push_back(event);
    }
}

// Reads what stdin has within the timeout (-1: until something arrives),
// and acts on the signals that came meanwhile.
void TerminfoTerminal::State::ReadAvailable(int timeoutMs, std::vector<InputEvent>& events) {
    const int wake = guard->WakeDescriptor();
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake, POLLIN, 0}};
    // Without a wake descriptor only stdin is watched.
    const int n = poll(fds, wake >= 0 ? 2 : 1, timeoutMs);
    // An interrupted poll goes on, as the signal's flag is still to be collected.
    if (n < 0 && errno != EINTR) return;
    const TtyGuard::Signals signals = guard->Collect();
    // Returns only after the program has been continued and has drawn its screen again.
    if (signals.suspended) Suspend();
    // Stopped by a signal that cannot be caught: the shell may have
    // changed the modes meanwhile.
    if (signals.continued) guard->Reapply();
    if (signals.interrupted) events.push_back(BreakEvent{});
    if (signals.resized || signals.continued) HandleResize();
    // n is tested first because revents says nothing after a failed poll. Hang-up and error are
    // read too: the read then reports the end.
    if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
        char buffer[256];
        // Takes 256 bytes at most; what is left makes the next poll return at once.
        const ssize_t r = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (r > 0) {
            pump->Receive(std::string_view(buffer, static_cast<size_t>(r)), Clock::now());
        } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
            // The terminal has gone: end as Ctrl-Break does, saving nothing.
            events.push_back(BreakEvent{});
        }
    }
}

void TerminfoTerminal::State::HandleResize() {
    // If no size can be had, the last one stands.
    if (auto size = WindowSize()) {
        width = size->first;
        height = size->second;
    }
    tooSmall = !BigEnough(width, height);
    if (tooSmall) {
        ShowNotice();
        return;
    }
    // Done even when the size is unchanged, since after a resume another program's output may be
    // on the screen.
    ClearAll();
    Draw();
}

// Gives the terminal back, stops as the signal's default action would, and
// takes the terminal again as it is now.
void TerminfoTerminal::State::Suspend() {
    Leave(false);
    guard->Stop();
    Enter();
    // The window may have changed while the program was stopped, so its size is read again before
    // drawing.
    HandleResize();
}

void TerminfoTerminal::ReadInput(std::vector<InputEvent>& events, bool wait) {
    State& s = *state_;
    if (!s.open) return;
    const size_t before = events.size();
    for (;;) {
        int timeout = 0;
        if (wait) {
            const auto patience = s.pump->Patience(Clock::now());
            // -1 lets poll wait without limit; otherwise it returns in time for the pump to settle
            // what it holds.
            timeout = patience ? static_cast<int>(patience->count()) : -1;
        }
        s.ReadAvailable(timeout, events);
        s.DrainInput(events);
        // Without wait there is one pass. With it, a wake-up that yields nothing new, such as a
        // resize or a key dropped under the notice, goes round again.
        if (!wait || events.size() > before) return;
    }
}

bool TerminfoTerminal::MouseReporting() const { return state_->mouse; }

bool TerminfoTerminal::Colour() const { return state_->caps.colours >= 8; }

// The terminal's bell, at once; the tone's length is the caller's pause.
void TerminfoTerminal::Sound(uint16_t) {
    if (state_->open) state_->Send(state_->caps.bel);
}

void TerminfoTerminal::NoSound() {}

void TerminfoTerminal::Sleep(unsigned milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace vd::terminal
