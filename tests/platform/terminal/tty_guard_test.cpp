// The tty guard alone, on a pseudo-terminal of the test's own: the modes it
// takes and gives back, the signals it turns into flags, the restore from a
// fatal signal and a stop with its continue.

#include "platform/terminal/tty_guard.h"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vd::terminal {
namespace {

// A pseudo-terminal pair: the guard works on the follower, the test reads
// what it sends from the leader.
class Pty {
public:
    Pty() {
        if (openpty(&leader_, &follower_, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    }
    ~Pty() {
        close(leader_);
        close(follower_);
    }
    int Follower() const { return follower_; }

    termios Modes() const {
        termios modes{};
        tcgetattr(follower_, &modes);
        return modes;
    }
    bool Raw() const { return (Modes().c_lflag & (ICANON | ECHO | ISIG)) == 0; }

    // What has been sent so far, waiting up to a few seconds for `until`.
    std::string Read(const std::string& until) {
        for (int i = 0; i < 100 && received_.find(until) == std::string::npos; ++i) {
            pollfd p{leader_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char buffer[256];
            const ssize_t n = read(leader_, buffer, sizeof buffer);
            if (n > 0) received_.append(buffer, static_cast<size_t>(n));
        }
        return received_;
    }

private:
    int leader_ = -1;
    int follower_ = -1;
    std::string received_;
};

// Runs body in a child process, which then exits with status 0 unless the
// body ends it otherwise.
pid_t InChild(const std::function<void()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        body();
        _exit(0);
    }
    return child;
}

bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1;
}

TEST(TtyGuard, TakesRawModesAndGivesBackWhatItFound) {
    Pty pty;
    ASSERT_FALSE(pty.Raw());
    const termios found = pty.Modes();
    {
        TtyGuard guard(pty.Follower(), pty.Follower());
        EXPECT_TRUE(TtyGuard::InUse());
        guard.Take("<enter>", "<restore>");
        EXPECT_TRUE(guard.Taken());
        EXPECT_TRUE(pty.Raw());
        EXPECT_EQ(pty.Modes().c_oflag & OPOST, 0u) << "output sent as it is";
        guard.GiveBack("<leave>");
        EXPECT_FALSE(guard.Taken());
        EXPECT_EQ(pty.Modes().c_lflag, found.c_lflag);
        EXPECT_EQ(pty.Modes().c_iflag, found.c_iflag);
        EXPECT_EQ(pty.Modes().c_oflag, found.c_oflag);
        guard.Take("<again>", "<restore>");
    }
    EXPECT_FALSE(TtyGuard::InUse());
    EXPECT_FALSE(pty.Raw()) << "given back when the guard goes";
    EXPECT_EQ(pty.Read("<again>"), "<enter><leave><again>") << "the restore is only for signals";
}

TEST(TtyGuard, SignalsBecomeFlagsAndWakeTheLoop) {
    Pty pty;
    struct sigaction before{};
    sigaction(SIGINT, nullptr, &before);
    {
        TtyGuard guard(pty.Follower(), pty.Follower());
        guard.Take("", "");
        EXPECT_FALSE(Readable(guard.WakeDescriptor()));
        raise(SIGINT);
        raise(SIGWINCH);
        EXPECT_TRUE(Readable(guard.WakeDescriptor()));
        const TtyGuard::Signals signals = guard.Collect();
        EXPECT_TRUE(signals.interrupted);
        EXPECT_TRUE(signals.resized);
        EXPECT_FALSE(signals.suspended);
        EXPECT_FALSE(Readable(guard.WakeDescriptor())) << "emptied";
        const TtyGuard::Signals again = guard.Collect();
        EXPECT_FALSE(again.interrupted || again.resized) << "each flag is taken once";
        EXPECT_TRUE(pty.Raw()) << "Ctrl-C is the program's to act on";
    }
    struct sigaction after{};
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler) << "the previous handler is back";
}

// A child process takes the terminal and is killed or stopped.
TEST(TtyGuard, AFatalSignalRestoresTheTerminalAndStillKills) {
    Pty pty;
    const pid_t child = InChild([&] {
        TtyGuard guard(pty.Follower(), pty.Follower());
        guard.Take("<enter>", "<restore>");
        raise(SIGTERM);
    });
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(pty.Read("<restore>"), "<enter><restore>");
    EXPECT_FALSE(pty.Raw());
}

TEST(TtyGuard, StopsWithTheTerminalGivenBackAndTakesItAgainWhenContinued) {
    Pty pty;
    const pid_t child = InChild([&] {
        // A group of its own, whose parent is in another group of the same
        // session: the kernel discards a stop sent to an orphaned group (as a
        // test runner may leave the test's own).
        setpgid(0, 0);
        TtyGuard guard(pty.Follower(), pty.Follower());
        guard.Take("<enter>", "<restore>");
        for (;;) {
            pollfd p{guard.WakeDescriptor(), POLLIN, 0};
            poll(&p, 1, -1);
            if (!guard.Collect().suspended) continue;
            guard.GiveBack("<leave>");
            guard.Stop();
            guard.Take("<back>", "<restore>");
            _exit(guard.Collect().continued ? 2 : 0);  // the stop's own continue is no news
        }
    });
    ASSERT_GT(child, 0);
    ASSERT_TRUE(pty.Read("<enter>").ends_with("<enter>"));
    ASSERT_EQ(kill(child, SIGTSTP), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << status;
    EXPECT_EQ(pty.Read("<leave>"), "<enter><leave>");
    EXPECT_FALSE(pty.Raw()) << "the shell gets its modes back while the program is stopped";
    ASSERT_EQ(kill(child, SIGCONT), 0);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(pty.Read("<back>"), "<enter><leave><back>");
    EXPECT_TRUE(pty.Raw()) << "taken again";
}

}  // namespace
}  // namespace vd::terminal
