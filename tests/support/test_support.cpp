/*
 * Gives tests scratch directories, a way to run programs with chosen input, rights and limits, and
 * snapshots of directory trees to compare. Run prepares arguments and environment, forks, sets up
 * the child, then moves data through three pipes until both outputs end and collects the exit
 * status. Trouble before the fork is thrown as an exception, while trouble in the child's set-up
 * can only show as an exit code from 124 to 127. TempDir and InDirectory undo their work when they
 * go out of scope.
 */
#include "tests/support/test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

// POSIX leaves this declaration to the program; Run starts the child's environment from it.
extern char** environ;

namespace vd::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "vdtest-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    // mkdtemp has replaced the X's in pattern, so this is the real name.
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests may leave read-only directories behind; give the rights back first.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // The iterator enters a directory only on its next step, so the rights given here come in
        // time to read it. Links are left out because changing their permissions would reach the
        // target, perhaps outside the tree.
        if (it->is_directory(ec) && !it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // The walk does not yield the top directory itself, and remove_all needs write permission on
    // it.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

// The old directory is stored before the change. The current directory belongs to the whole
// process, so other threads see the change, and nested objects must end in reverse order.
InDirectory::InDirectory(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }

InDirectory::~InDirectory() {
    std::error_code ec;
    fs::current_path(old_, ec);
}

fs::path ProgramPath(const std::string& name) {
    const char* elsewhere = std::getenv("VD_TEST_BIN_DIR");
    // An empty VD_TEST_BIN_DIR counts as not set.
    return fs::path(elsewhere != nullptr && *elsewhere != '\0' ? elsewhere : VD_BIN_DIR) / name;
}

fs::path SourcePath(const std::string& relative) { return fs::path(VD_SOURCE_DIR) / relative; }

namespace {

// A negative value keeps the inherited limit; 0 is a real limit. Soft and hard limit are set
// alike, so an unprivileged program cannot raise it again.
void SetLimit(int resource, long value) {
    if (value < 0) return;
    rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
    setrlimit(resource, &limit);
}

}  // namespace

RunResult Run(const std::string& program, const RunOptions& options) {
    int inPipe[2], outPipe[2], errPipe[2];
    if (pipe(inPipe) != 0 || pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");

    std::vector<std::string> argStore;
    // There is no search through PATH: a name that is not absolute is taken from the directory of
    // the built programs.
    argStore.push_back(fs::path(program).is_absolute() ? program : ProgramPath(program).string());
    argStore.insert(argStore.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    // Pointers are taken only after argStore is complete, since a growing vector would move the
    // strings. envStore below follows the same rule.
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::map<std::string, std::string> envMap;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        auto eq = entry.find('=');
        // Splits at the first '=', so "A=b=c" gives the name "A" and the value "b=c".
        if (eq != std::string::npos) envMap[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    // Going through the map lets these values replace inherited ones without leaving a name in
    // twice.
    for (const auto& [k, v] : options.env) envMap[k] = v;
    std::vector<std::string> envStore;
    for (const auto& [k, v] : envMap) envStore.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        // As a shell starts it: the ignored SIGPIPE of this process must
        // not carry over to the program.
        signal(SIGPIPE, SIG_DFL);
        if (options.standardOutput == StandardOutput::BrokenPipe) {
            int gone[2];
            if (pipe(gone) != 0) _exit(124);
            // With the reading end closed, the program's first write to standard output meets a
            // broken pipe.
            close(gone[0]);
            dup2(gone[1], 1);
        } else if (options.standardOutput == StandardOutput::Closed) {
            close(1);
        }
        // Only the three standard streams go over, so limits on open files mean what they say.
        close_range(3, ~0u, 0);
        // Done while still root, so the directory need not be open to the account chosen below.
        if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
        if (options.unprivileged && geteuid() == 0) {
            constexpr uid_t kNobody = 65534;
            // Groups go first and the user last, as after setuid the process may no longer change
            // its groups.
            if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(125);
        }
        // After the unprivileged step the process is no longer root, so that option wins when both
        // are given. Without root neither has an effect.
        if (options.runAs && geteuid() == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(options.runAs->gid) != 0 || setuid(options.runAs->uid) != 0) _exit(125);
        }
        SetLimit(RLIMIT_FSIZE, options.fileSizeLimit);
        SetLimit(RLIMIT_NOFILE, options.openFilesLimit);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The parent must give up the child's ends: with a writing end still open here, the reads
    // below would never see the end of output.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);

    // Feed the input and drain both outputs together so no pipe fills up.
    signal(SIGPIPE, SIG_IGN);
    std::string input = options.input;
    size_t written = 0;
    if (input.empty()) {
        // With no input the program sees the end of its standard input at once; -1 marks the pipe
        // as closed for the checks below.
        close(inPipe[1]);
        inPipe[1] = -1;
    }
    RunResult result;
    bool outOpen = true, errOpen = true;
    // Ends when both outputs are closed, not when the program exits, so a background process that
    // still holds one keeps Run waiting.
    while (outOpen || errOpen) {
        std::vector<pollfd> fds;
        if (outOpen) fds.push_back({outPipe[0], POLLIN, 0});
        if (errOpen) fds.push_back({errPipe[0], POLLIN, 0});
        if (inPipe[1] >= 0) fds.push_back({inPipe[1], POLLOUT, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (const auto& p : fds) {
            if (p.revents == 0) continue;
            if (p.fd == inPipe[1]) {
                ssize_t n = write(inPipe[1], input.data() + written, input.size() - written);
                if (n > 0) written += static_cast<size_t>(n);
                // Closing is what tells the program its input is over; a failed write means nobody
                // reads any more.
                if (n < 0 || written == input.size()) {
                    close(inPipe[1]);
                    inPipe[1] = -1;
                }
                continue;
            }
            char buffer[65536];
            ssize_t n = read(p.fd, buffer, sizeof buffer);
            if (n <= 0) {
                if (p.fd == outPipe[0]) outOpen = false;
                else errOpen = false;
                continue;
            }
            (p.fd == outPipe[0] ? result.out : result.err).append(buffer, static_cast<size_t>(n));
        }
    }
    // Still open when the program closed its outputs before taking all of the input.
    if (inPipe[1] >= 0) close(inPipe[1]);
    close(outPipe[0]);
    close(errPipe[0]);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A signal is reported as a shell does it: SIGKILL, number 9, gives 128 + 9 = 137.
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) result.exitCode = 128 + WTERMSIG(status);
    return result;
}

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

void WriteFile(const fs::path& path, const Bytes& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path.string());
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

void ShareWithEveryone(const fs::path& dir) {
    fs::permissions(dir, fs::perms::all, fs::perm_options::add);
    // Others need the execute right on the parent to pass through it, and mkdtemp makes
    // directories for their owner alone. Only this one level is opened.
    fs::permissions(dir.parent_path(), fs::perms::others_exec, fs::perm_options::add);
}

// Unlike ShareWithEveryone, this replaces the rights with 0755: others may list and enter, but not
// write.
void LetEveryoneIn(const fs::path& dir) {
    fs::permissions(dir, fs::perms(0755), fs::perm_options::replace);
    fs::permissions(dir.parent_path(), fs::perms::others_exec, fs::perm_options::add);
}

DirSnapshot Snapshot(const fs::path& dir, SnapshotOptions options) {
    DirSnapshot entries;
    // A missing directory gives the same empty snapshot as an empty one.
    if (!fs::exists(dir)) return entries;
    if (options.reclaimRights) fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    auto take = [&](const fs::directory_entry& entry) {
        if (entry.path().filename().string().starts_with(kRunLockPrefix) && entry.is_regular_file()) return;
        // Names are relative to dir, so snapshots of two different places can be compared.
        const std::string name = fs::relative(entry.path(), dir).string();
        if (entry.is_directory()) {
            // Comes before the iterator goes into the directory, which could otherwise fail.
            // Rights added for a snapshot stay on disk afterwards.
            if (options.reclaimRights) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
            entries[name] = kDirectoryEntry;
        } else if (entry.is_regular_file()) {
            if (options.reclaimRights) fs::permissions(entry.path(), fs::perms::owner_read, fs::perm_options::add);
            entries[name] = ReadFile(entry.path());
        } else {
            // The tests above follow links, so a link to a file is stored with the file's
            // contents; a dangling link or a socket ends up here.
            entries[name] = kSpecialEntry;
        }
    };
    if (options.recursive) {
        for (const auto& entry : fs::recursive_directory_iterator(dir)) take(entry);
    } else {
        for (const auto& entry : fs::directory_iterator(dir)) take(entry);
    }
    return entries;
}

}  // namespace vd::test
