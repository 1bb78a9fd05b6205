/*
 * Switches a terminal between its own modes and raw ones, and gives it back when a fatal signal
 * ends the program. The state lies in one global, gSignal, because a signal handler gets no
 * object; hence one guard at a time. The constructor saves the modes and installs the handlers,
 * Take and GiveBack may then alternate, and the destructor undoes it all. Fatal signals restore
 * the terminal and are raised again; the others set a flag and write a byte to a pipe, which ends
 * a poll on it, and Collect then fetches the flags.
 */
#include "platform/terminal/tty_guard.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vd::terminal {

namespace {

// What the signal handlers need.
struct SignalState {
    int input = -1;
    int output = -1;
    int wakeWrite = -1;
    bool inUse = false;
    volatile sig_atomic_t interrupted = 0;
    volatile sig_atomic_t resized = 0;
    volatile sig_atomic_t suspend = 0;
    volatile sig_atomic_t continued = 0;
    volatile sig_atomic_t active = 0;  // the terminal is taken and the restore below applies
    termios saved{};
    // A fixed array, so that the handler has nothing to allocate.
    std::array<char, 512> restore{};
    size_t restoreLength = 0;
};
SignalState gSignal;

constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kWakeSignals[] = {SIGINT, SIGWINCH, SIGTSTP, SIGCONT};

void WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        // write may take only part of the text, so the loop sends the rest. On an error other than
        // EINTR what remains is dropped.
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<size_t>(n));
    }
}

termios RawModes(termios modes) {
    modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // Without ISIG, Ctrl-C and Ctrl-Z come in as bytes and raise no signal; without ICANON, input
    // arrives by the byte and not by the line.
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // A read returns as soon as one byte is there, with no timer.
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

void RestoreFromSignal() {
    if (!gSignal.active) return;
    // Cleared first, so that a second fatal signal during the restore does not start it again.
    gSignal.active = 0;
    WriteAll(gSignal.output, std::string_view(gSignal.restore.data(), gSignal.restoreLength));
    tcsetattr(gSignal.input, TCSADRAIN, &gSignal.saved);
}

extern "C" void OnFatalSignal(int sig) {
    RestoreFromSignal();
    signal(sig, SIG_DFL);
    // With the default action back, the process ends by this very signal, and its parent sees the
    // true cause.
    raise(sig);
}

extern "C" void OnWakeSignal(int sig) {
    // The handler may run between a failed call and the test of its errno, which write could
    // overwrite.
    const int savedErrno = errno;
    if (sig == SIGINT) gSignal.interrupted = 1;
    if (sig == SIGWINCH) gSignal.resized = 1;
    if (sig == SIGTSTP) gSignal.suspend = 1;
    if (sig == SIGCONT) gSignal.continued = 1;
    // The byte follows the flag, so that whoever it wakes finds the flag set. If the pipe is full
    // the write fails without blocking, and the bytes already there do the waking.
    if (gSignal.wakeWrite >= 0) {
        const char byte = 0;
        [[maybe_unused]] ssize_t n = ::write(gSignal.wakeWrite, &byte, 1);
    }
    errno = savedErrno;
}

bool TakeFlag(volatile sig_atomic_t& flag) {
    if (!flag) return false;
    flag = 0;
    return true;
}

}  // namespace

TtyGuard::TtyGuard(int input, int output) : input_(input), output_(output) {
    // The old actions are stored by index, so each array must match its signal list in length.
    static_assert(std::size(kFatalSignals) == std::tuple_size_v<decltype(oldFatal_)>);
    static_assert(std::size(kWakeSignals) == std::tuple_size_v<decltype(oldWake_)>);
    gSignal.inUse = true;
    gSignal.input = input;
    gSignal.output = output;
    for (volatile sig_atomic_t* flag : {&gSignal.interrupted, &gSignal.resized, &gSignal.suspend, &gSignal.continued, &gSignal.active})
        *flag = 0;
    tcgetattr(input, &gSignal.saved);
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead_ = pipeFds[0];
        wakeWrite_ = pipeFds[1];
    }
    gSignal.wakeWrite = wakeWrite_;
    struct sigaction action{};
    sigemptyset(&action.sa_mask);
    action.sa_handler = OnFatalSignal;
    // The signal is back at its default action once the handler is entered, so a crash inside it
    // ends the process.
    action.sa_flags = SA_RESETHAND;
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) sigaction(kFatalSignals[i], &action, &oldFatal_[i]);
    action.sa_handler = OnWakeSignal;
    // Interrupted reads and writes carry on by themselves; the pipe does the waking.
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kWakeSignals); ++i) sigaction(kWakeSignals[i], &action, &oldWake_[i]);
}

TtyGuard::~TtyGuard() {
    if (Taken()) GiveBack({});
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) sigaction(kFatalSignals[i], &oldFatal_[i], nullptr);
    for (size_t i = 0; i < std::size(kWakeSignals); ++i) sigaction(kWakeSignals[i], &oldWake_[i], nullptr);
    // Comes before the pipe is closed, so that no handler can write to a descriptor number since
    // given to another file.
    gSignal.wakeWrite = -1;
    gSignal.inUse = false;
    if (wakeRead_ >= 0) close(wakeRead_);
    if (wakeWrite_ >= 0) close(wakeWrite_);
}

bool TtyGuard::InUse() { return gSignal.inUse; }

void TtyGuard::Take(std::string_view enter, std::string_view restore) {
    // Copied before active is set, so that a handler never writes half a text.
    gSignal.restoreLength = std::min(restore.size(), gSignal.restore.size());
    std::memcpy(gSignal.restore.data(), restore.data(), gSignal.restoreLength);
    const termios modes = RawModes(gSignal.saved);
    tcsetattr(input_, TCSADRAIN, &modes);
    // Set before the enter sequence goes out: a fatal signal in the middle of it still restores.
    gSignal.active = 1;
    WriteAll(output_, enter);
}

void TtyGuard::GiveBack(std::string_view leave) {
    WriteAll(output_, leave);
    tcsetattr(input_, TCSADRAIN, &gSignal.saved);
    // Cleared last, for the same reason: until the modes are back, a fatal signal still restores
    // them.
    gSignal.active = 0;
}

bool TtyGuard::Taken() const { return gSignal.active != 0; }

void TtyGuard::Send(std::string_view text) const { WriteAll(output_, text); }

TtyGuard::Signals TtyGuard::Collect() {
    if (wakeRead_ >= 0) {
        char sink[64];
        // Emptied before the flags are read. A signal in between leaves its byte behind and at
        // worst causes one idle wake-up; in the other order its byte could be lost while its flag
        // waits.
        while (::read(wakeRead_, sink, sizeof sink) > 0) {
        }
    }
    Signals signals;
    signals.suspended = TakeFlag(gSignal.suspend);
    signals.continued = TakeFlag(gSignal.continued);
    signals.interrupted = TakeFlag(gSignal.interrupted);
    signals.resized = TakeFlag(gSignal.resized);
    return signals;
}

void TtyGuard::Stop() {
    struct sigaction stop{}, ours{};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, &ours);
    // The program stops inside this call and goes on from here when it is continued.
    raise(SIGTSTP);
    sigaction(SIGTSTP, &ours, nullptr);
    // The continue signal has just set this flag. Suspend takes the terminal again itself, so a
    // second round of that is not wanted.
    gSignal.continued = 0;
    // The shell may have changed the modes meanwhile.
    tcgetattr(input_, &gSignal.saved);
}

void TtyGuard::Reapply() {
    // Starts from the modes saved earlier and does not read the present ones, which may still be
    // raw.
    const termios modes = RawModes(gSignal.saved);
    tcsetattr(input_, TCSADRAIN, &modes);
}

}  // namespace vd::terminal
