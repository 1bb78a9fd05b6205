#pragma once

// Helpers for the reliability tests: a program on a pseudo-terminal (for
// vdconfig), a program in the background (to kill it or measure it), a
// small file system that fills up.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace vd::test {

// Limits and identity for a child process, as RunOptions gives them.
void ApplyChildOptions(const RunOptions& options);

// A program running in the background with its output thrown away.
class Background {
public:
    Background(const std::string& program, const RunOptions& options);
    ~Background();  // kills and reaps a child still running
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;

    pid_t pid() const { return pid_; }
    // Waits for the end: the exit code or 128 + signal.
    int Wait();
    void Kill(int signal);

private:
    pid_t pid_ = -1;
};

// A program on a pseudo-terminal of 80 x 25, as a user at a terminal runs
// it; TERM is xterm unless options.env says otherwise.
class PtySession {
public:
    PtySession(const std::string& program, const RunOptions& options);
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    pid_t pid() const { return pid_; }
    void Type(const std::string& bytes);
    // Reads what the program wrote until the text shows or the time is up.
    bool WaitFor(const std::string& text, std::chrono::milliseconds timeout);
    // Reads what the program writes until it has been quiet for a while
    // (it has dealt with what was typed), or at most for the limit.
    void Settle(std::chrono::milliseconds quiet, std::chrono::milliseconds limit);
    // Reads until the program ends; the exit code or 128 + signal, -1 on
    // timeout.
    int WaitExit(std::chrono::milliseconds timeout);
    void Kill(int signal);
    const std::string& output() const { return output_; }

private:
    void Drain(int timeoutMs);
    bool Reap(bool block);  // true once the program has ended and is reaped

    pid_t pid_ = -1;
    int master_ = -1;
    std::string output_;
    bool reaped_ = false;
    int status_ = 0;
};

// Up to `most` rounds, as many as fit in the time (the sanitizer builds run
// the programs several times slower), but never fewer than `least`.
class Rounds {
public:
    Rounds(int least, int most, std::chrono::seconds time)
        : least_(least), most_(most), end_(std::chrono::steady_clock::now() + time) {}
    bool Next() {
        if (done_ >= most_ || (done_ >= least_ && std::chrono::steady_clock::now() >= end_)) return false;
        ++done_;
        return true;
    }
    int done() const { return done_; }

private:
    int least_, most_, done_ = 0;
    std::chrono::steady_clock::time_point end_;
};

// A tmpfs of a few KiB mounted on a directory, for a disk that fills up.
// Needs the right to mount (root); Available() says whether it works here.
class SmallFileSystem {
public:
    SmallFileSystem(const std::filesystem::path& dir, size_t bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    static bool Available();
    // Takes up all the space that is left with a filler file.
    void Fill();
    // Mounted again read-only: every write is refused (EROFS).
    void MakeReadOnly();

private:
    std::filesystem::path dir_;
};

// Sets one directory of the VARDO.CFG in dir (offset: the field's offset
// in the record).
void SetConfigPath(const std::filesystem::path& config, size_t offset, const std::string& directory);

// The caller lines of a plain-text bulletin, newest first.
std::vector<std::string> CallerLines(const std::string& asciiBulletin);
// The number a plain-text bulletin shows after a label such as "Today's calls".
long Statistic(const std::string& asciiBulletin, const std::string& label);

// vdconfig on a pseudo-terminal in cwd: once its form shows, the keys are
// typed. The exit code and everything it wrote to the terminal.
RunResult RunEditor(const RunOptions& options, const std::string& keys);

// Call number i of a made-up log: 106 bytes, every shown cell different
// from its neighbours'; the name is who, a space and i.
std::string CallRecord(int i, const std::string& who = "Caller");
// Calls from to to (not included), one after the other.
std::string CallRecords(int from, int to, const std::string& who = "Caller");
// The caller line of call i, as the bulletins show it (names, not aliases).
std::string CallLine(int i, const std::string& who = "Caller");

// User nobody and group nogroup, the unprivileged account of the tests.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// Runs step in a child process as user nobody (group nogroup, no other
// groups), as another user on the machine would act; true when the step
// returned true. Needs root.
bool AsNobody(const std::function<bool()>& step);

// Makes a character device node major:minor at path (only ever in a
// temporary directory). Empty when it is there and usable; otherwise why
// not (no right to make one, a file system mounted nodev), to skip by.
std::string MakeDeviceNode(const std::filesystem::path& path, unsigned major, unsigned minor);

// The kernel's form of an access control list (system.posix_acl_access)
// that gives user uid the rights perm (4 read, 2 write) besides the owner's,
// as setfacl -m u:UID:rw would store it.
std::string AccessControlListFor(uid_t uid, unsigned perm);

// Why a test that needs root cannot run, or empty when it can.
std::string WhyNotRoot();

// The names of our scratch files in a directory: temporaries, and copies
// of files being written in place.
std::vector<std::string> Temporaries(const std::filesystem::path& dir);

// Key sequences of an xterm.
namespace keys {
inline const std::string kF10 = "\x1b[21~";
inline const std::string kUp = "\x1b[A", kDown = "\x1b[B", kRight = "\x1b[C", kLeft = "\x1b[D";
inline const std::string kHome = "\x1b[H", kEnd = "\x1b[F", kIns = "\x1b[2~", kDel = "\x1b[3~";
inline const std::string kShiftTab = "\x1b[Z", kAltD = "\x1b" "d", kBackspace = "\x7f";
}  // namespace keys

}  // namespace vd::test
