/*
 * Starts programs as child processes under chosen rights and limits, and makes the data and
 * surroundings that the reliability tests run them against. Background and PtySession follow the
 * same path: Environment merges the variables before the fork, then the child calls Exec, which
 * applies the options and becomes the program. The parent keeps the pid and turns the wait status
 * into one number with ExitCode. PtySession also gathers all terminal output in one growing
 * string, which its waiting methods fill and search. The remaining helpers mount small file
 * systems, build call records and pick caller lines and counts out of a finished bulletin.
 */
#include "tests/reliability/reliability_support.h"

#include "common/bbs_records.h"
#include "generator/caller_line.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace vd::test {

namespace fs = std::filesystem;

namespace {

// The inherited environment with the options' variables added.
std::vector<std::string> Environment(const RunOptions& options, const std::map<std::string, std::string>& defaults = {}) {
    std::map<std::string, std::string> values = defaults;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        const auto eq = entry.find('=');
        // A default beats the inherited value of the same name, and options.env, applied
        // afterwards, beats both. With the default TERM=xterm, an inherited TERM is ignored but
        // one in options.env wins.
        if (eq != std::string::npos && !defaults.count(entry.substr(0, eq))) values[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [k, v] : options.env) values[k] = v;
    std::vector<std::string> out;
    for (const auto& [k, v] : values) out.push_back(k + "=" + v);
    return out;
}

// Runs in the forked child and never returns. Failures leave through _exit, so the parent's exit
// handlers and buffered output are not run a second time; 126 means the directory could not be
// entered, 127 that the program could not be started.
[[noreturn]] void Exec(const std::string& program, const RunOptions& options, std::vector<std::string> env) {
    std::vector<std::string> args{fs::path(program).is_absolute() ? program : ProgramPath(program).string()};
    args.insert(args.end(), options.args.begin(), options.args.end());
    // These arrays hold pointers into args and env, so neither vector may change between here and
    // execve.
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // Entered before the rights are dropped, so the directory need not be reachable for the less
    // privileged user.
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    ApplyChildOptions(options);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

// Follows the shell's convention: a program ended by SIGKILL (9) gives 137.
int ExitCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

void ApplyChildOptions(const RunOptions& options) {
    if (options.unprivileged && geteuid() == 0) {
        // Groups go first and the user last, because after setuid the process no longer has the
        // right to change its groups.
        if (setgroups(0, nullptr) != 0 || setgid(kNogroup) != 0 || setuid(kNobody) != 0) _exit(125);
    }
    // After the block above has dropped root this test fails, so unprivileged wins when both
    // options are set.
    if (options.runAs && geteuid() == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(options.runAs->gid) != 0 || setuid(options.runAs->uid) != 0) _exit(125);
    }
    // A negative value leaves the inherited limit alone. Soft and hard limit are set together, so
    // a child without privileges cannot raise it again.
    auto limit = [](int resource, long value) {
        if (value < 0) return;
        rlimit l{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
        setrlimit(resource, &l);
    };
    limit(RLIMIT_FSIZE, options.fileSizeLimit);
    limit(RLIMIT_NOFILE, options.openFilesLimit);
}

Background::Background(const std::string& program, const RunOptions& options) {
    std::vector<std::string> env = Environment(options);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // Leaves the program just its three standard descriptors: the one opened for /dev/null
        // goes too, along with those inherited from the test.
        close_range(3, ~0u, 0);
        Exec(program, options, std::move(env));
    }
}

Background::~Background() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

int Background::Wait() {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    }
    // Once reaped, the pid may be given to another process; -1 keeps Kill and the destructor from
    // signalling it.
    pid_ = -1;
    return ExitCode(status);
}

// Only sends the signal; the child still has to be reaped by Wait or the destructor.
void Background::Kill(int signal) {
    if (pid_ > 0) kill(pid_, signal);
}

PtySession::PtySession(const std::string& program, const RunOptions& options) {
    std::vector<std::string> env = Environment(options, {{"TERM", "xterm"}});
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("forkpty failed");
    if (pid_ == 0) {
        close_range(3, ~0u, 0);
        Exec(program, options, std::move(env));
    }
    // Drain reads until nothing is left and Type writes until the queue is full; on a blocking
    // descriptor both would hang there.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtySession::~PtySession() {
    if (!reaped_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        Reap(true);
    }
    if (master_ >= 0) close(master_);
}

// Waits up to timeoutMs for the first bytes only, then takes whatever is ready. The loop ends when
// read fails, either because nothing more is waiting or because the program's side of the terminal
// has closed.
void PtySession::Drain(int timeoutMs) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) return;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) return;
        output_.append(buffer, static_cast<size_t>(n));
    }
}

// Copes with partial writes by moving done forward. Draining while the queue is full also frees a
// program that is itself blocked on output and so not reading its keys.
void PtySession::Type(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) throw std::runtime_error("the program's terminal is gone");
        // The program reads slower than we type: let it show what it has.
        Drain(10);
    }
}

// Searches all output since the start, so a text shown earlier matches at once. The search comes
// before the deadline check, which lets text read in the last round still count.
bool PtySession::WaitFor(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (output_.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= deadline || reaped_) return false;
        Drain(20);
        Reap(false);
    }
    return true;
}

void PtySession::Settle(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline && !Reap(false)) {
        const size_t before = output_.size();
        Drain(static_cast<int>(quiet.count()));
        // One Drain that adds nothing counts as quiet. With quiet 20 ms and limit 2 s, a program
        // that keeps writing is followed for about 2 s, a silent one for 20 ms.
        if (output_.size() == before) return;
    }
}

// Keeps reading while it waits, since a program blocked on a full terminal would never exit. After
// a timeout the child is still running and is left to the destructor.
int PtySession::WaitExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!reaped_) {
        Drain(20);
        if (Reap(false)) break;
        if (std::chrono::steady_clock::now() >= deadline) return -1;
    }
    // Picks up what the program wrote between the last read and its end.
    Drain(0);
    return ExitCode(status_);
}

// A child can be waited for only once, so status_ is kept and reaped_ answers later calls. Without
// block, a running child gives false immediately.
bool PtySession::Reap(bool block) {
    if (reaped_) return true;
    if (waitpid(pid_, &status_, block ? 0 : WNOHANG) == pid_) reaped_ = true;
    return reaped_;
}

void PtySession::Kill(int signal) {
    if (!reaped_) kill(pid_, signal);
}

SmallFileSystem::SmallFileSystem(const fs::path& dir, size_t bytes) : dir_(dir) {
    fs::create_directories(dir);
    // Root's alone to write, as a board a root run keeps root's rights over.
    const std::string data = "size=" + std::to_string(bytes) + ",mode=0755";
    if (mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, data.c_str()) != 0)
        throw std::runtime_error("cannot mount a tmpfs on " + dir.string() + ": " + std::strerror(errno));
}

// A detached unmount succeeds even while something still has a file open there.
SmallFileSystem::~SmallFileSystem() { umount2(dir_.c_str(), MNT_DETACH); }

bool SmallFileSystem::Available() {
    // Tries a real mount, because being root is not always enough, for instance in a container.
    // The static keeps the answer, so the probe runs once per process.
    static const bool available = [] {
        TempDir probe;
        if (mount("tmpfs", probe.path().c_str(), "tmpfs", 0, "size=16k") != 0) return false;
        umount2(probe.path().c_str(), MNT_DETACH);
        return true;
    }();
    return available;
}

void SmallFileSystem::Fill() {
    const int fd = open((dir_ / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create the filler");
    const std::string block(4096, 'f');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    // Whatever is left, byte by byte.
    while (write(fd, "f", 1) > 0) {
    }
    close(fd);
}

// The field is a length byte followed by the characters: "txt2" stores 4 and then four bytes. The
// replacement is as long as what it covers, so later fields keep their offsets; the directory must
// fit its field.
void SetConfigPath(const fs::path& config, size_t offset, const std::string& directory) {
    std::string record = ReadFile(config);
    record[offset] = static_cast<char>(directory.size());
    record.replace(offset + 1, directory.size(), directory);
    WriteFile(config, record);
}

std::vector<std::string> CallerLines(const std::string& asciiBulletin) {
    // Between the two rules of character 196.
    std::vector<std::string> lines;
    int rules = 0;
    size_t at = 0;
    while (at < asciiBulletin.size()) {
        size_t end = asciiBulletin.find("\r\n", at);
        if (end == std::string::npos) end = asciiBulletin.size();
        const std::string line = asciiBulletin.substr(at, end - at);
        at = end + 2;
        // The test for empty is needed because an empty line also has no character other than the
        // rule's.
        if (!line.empty() && line.find_first_not_of('\xC4') == std::string::npos) {
            if (++rules == 2) break;
            continue;
        }
        if (rules == 1) lines.push_back(line);
    }
    return lines;
}

// Expects the label, optional spaces and a number in parentheses: a label followed by "  (42)"
// gives 42, as stol stops at the closing one. Anything else before the number gives -1.
long Statistic(const std::string& asciiBulletin, const std::string& label) {
    const size_t at = asciiBulletin.find(label);
    if (at == std::string::npos) return -1;
    const size_t open = asciiBulletin.find_first_not_of(' ', at + label.size());
    if (open == std::string::npos || asciiBulletin[open] != '(') return -1;
    return std::stol(asciiBulletin.substr(open + 1));
}

void SmallFileSystem::MakeReadOnly() {
    // A remount replaces the mount's flags, so nosuid and nodev are repeated here or they would be
    // lost.
    if (mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) != 0)
        throw std::runtime_error("cannot remount " + dir_.string() + " read-only: " + std::strerror(errno));
}

// If the form does not show within 10 seconds, nothing is typed. The keys have to end the program,
// or exitCode is -1 after 20 seconds.
RunResult RunEditor(const RunOptions& options, const std::string& keys) {
    PtySession editor("vdconfig", options);
    if (!keys.empty() && editor.WaitFor("CONFIGURATION PROGRAM", std::chrono::seconds(10))) editor.Type(keys);
    RunResult result;
    result.exitCode = editor.WaitExit(std::chrono::seconds(20));
    result.out = editor.output();
    return result;
}

// Depends on i and who alone, so a test can rebuild any record it wrote earlier and compare.
std::string CallRecord(int i, const std::string& who) {
    CallLogRecord r;
    r.Node = static_cast<uint8_t>(i % 250 + 1);
    r.Name = ShortString<35>(who + " " + std::to_string(i));
    r.Alias = ShortString<35>("Alias " + std::to_string(i));
    r.Location = ShortString<25>("Town " + std::to_string(i % 997));
    // Call 7 gets 2400 * 2 = 4800 and every fifth call gets 0; the largest value, 9600, fits the
    // 16 bits.
    r.Baud = static_cast<uint16_t>(i % 5 == 0 ? 0 : 2400 * (i % 5));
    r.LogonTime = static_cast<uint16_t>(i % 2400);
    r.LogoffTime = static_cast<uint16_t>((i + 7) % 2400);
    // The cast keeps the low eight bits: call 7 gives 259, stored as 3.
    r.Activity = static_cast<uint8_t>(i * 37);
    std::string bytes(CallLogRecord::kSize, '\0');
    r.EncodeInto(std::span<uint8_t>(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()));
    return bytes;
}

std::string CallRecords(int from, int to, const std::string& who) {
    std::string out;
    for (int i = from; i < to; ++i) out += CallRecord(i, who);
    return out;
}

// Encodes and decodes the record first, so the expected line is built from the fields as they come
// back from their stored form.
std::string CallLine(int i, const std::string& who) {
    const std::string bytes = CallRecord(i, who);
    return BuildCallerLine(
        CallLogRecord::Decode(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())), false);
}

// The step works on a copy of this process's memory: its changes to files last, its changes to
// variables do not. Failing to fork or to drop the rights counts as false.
bool AsNobody(const std::function<bool()>& step) {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(kNogroup) != 0 || setuid(kNobody) != 0) _exit(125);
        _exit(step() ? 0 : 1);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string MakeDeviceNode(const fs::path& path, unsigned major, unsigned minor) {
    if (mknod(path.c_str(), S_IFCHR | 0666, makedev(major, minor)) != 0)
        return std::string("cannot make a device node here: ") + std::strerror(errno);
    // On a file system mounted nodev, making the node can succeed while opening it fails, so only
    // an open proves it usable.
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return std::string("a device node made here cannot be opened (nodev?): ") + std::strerror(errno);
    close(fd);
    return {};
}

std::string AccessControlListFor(uid_t uid, unsigned perm) {
    std::string acl;
    // All numbers are little-endian whatever the machine: uid 65534 becomes FE FF 00 00. The list
    // is 4 bytes plus five entries of 8, 44 in all.
    auto le16 = [&](unsigned v) { acl += static_cast<char>(v & 0xFF), acl += static_cast<char>(v >> 8); };
    auto le32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) acl += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    le32(2);  // version
    const uint32_t none = 0xFFFFFFFF;
    // In the ascending tag order the kernel expects: owner, the named user, owning group, mask,
    // others. The mask of 6 caps the named user, so a perm of 7 would still give only read and
    // write.
    struct { unsigned tag, perm; uint32_t id; } entries[] = {
        {0x01, 6, none}, {0x02, perm, uid}, {0x04, 4, none}, {0x10, 6, none}, {0x20, 4, none}};
    for (const auto& e : entries) {
        le16(e.tag);
        le16(e.perm);
        le32(e.id);
    }
    return acl;
}

std::string WhyNotRoot() {
    return geteuid() == 0 ? std::string() : std::string("needs root: files of another user, links planted by nobody, device nodes");
}

// Looks at this directory alone, not below it, and returns the names in no particular order.
std::vector<std::string> Temporaries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with(".vdtmp-") || name.starts_with(".vdnew-")) names.push_back(name);
    }
    return names;
}

}  // namespace vd::test
