#pragma once

// The terminal's modes and the signals around a full-screen program. Take
// puts the terminal into raw modes and sends what starts full-screen use;
// GiveBack sends what ends it and puts the modes back as they were found.
// The same restore runs from the handlers of SIGTERM, SIGHUP and the crash
// signals, which then re-raise the signal. Ctrl-C (SIGINT), window resizes
// (SIGWINCH), stops (SIGTSTP) and continues (SIGCONT) only raise flags and
// wake the input loop through a pipe: the loop acts on them, so that the
// terminal is never written to from the middle of a screen update.
//
// A process has one controlling terminal, so at most one guard exists at
// a time; its signal state is the one place where the terminal keeps
// global state.

#include <signal.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace vd::terminal {

class TtyGuard {
public:
    // Keeps the modes of input (a terminal) as they are now and installs
    // the handlers; output is where the sequences go.
    TtyGuard(int input, int output);
    // Gives the terminal back (without a sequence) if it is still taken
    // and puts the previous handlers back.
    ~TtyGuard();
    TtyGuard(const TtyGuard&) = delete;
    TtyGuard& operator=(const TtyGuard&) = delete;

    // A guard exists.
    static bool InUse();

    // Raw modes and enter sent; restore is what gives the terminal back
    // from a fatal signal (at most 512 bytes are kept).
    void Take(std::string_view enter, std::string_view restore);
    // leave sent, the modes found put back.
    void GiveBack(std::string_view leave);
    bool Taken() const;
    // Writes all of text to the output.
    void Send(std::string_view text) const;

    // Readable when a signal has raised a flag; for the input loop's poll.
    int WakeDescriptor() const { return wakeRead_; }

    struct Signals {
        bool interrupted = false;  // Ctrl-C
        bool resized = false;
        bool suspended = false;    // SIGTSTP: GiveBack, then Stop
        bool continued = false;    // after a stop that could not be caught: the modes may have changed
    };
    // The flags raised since the last call, cleared; the wake pipe emptied.
    Signals Collect();

    // Stops the process as SIGTSTP's default action would. When it is
    // continued, the modes the shell left are the ones to give back from
    // then on. Call with the terminal given back.
    void Stop();
    // The raw modes again, over whatever a stop left.
    void Reapply();

private:
    int input_;
    int output_;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::array<struct sigaction, 10> oldFatal_{};
    std::array<struct sigaction, 4> oldWake_{};
};

}  // namespace vd::terminal
