// vdbenchrun: runs programs in turn, several times each, and reports for
// each its median wall time and its peak memory (the largest resident set
// of any of its runs). Taking turns spreads any drift of the machine over
// all of them alike.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Sample {
    double milliseconds = 0;
    long maxRssKiB = 0;
};

// One run with no input and its output thrown away, as from cron.
Sample RunOnce(const char* dir, const std::vector<char*>& argv) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) {
        std::perror("vdbenchrun: fork");
        std::exit(1);
    }
    if (pid == 0) {
        int null = open("/dev/null", O_RDWR);
        if (null < 0 || chdir(dir) != 0) _exit(126);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("vdbenchrun: wait4");
            std::exit(1);
        }
    }
    auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "vdbenchrun: %s failed (status %d)\n", argv[0], status);
        std::exit(1);
    }
    return {std::chrono::duration<double, std::milli>(end - start).count(), usage.ru_maxrss};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: vdbenchrun RUNS DIRECTORY PROGRAM [ARGUMENT...] [-- PROGRAM [ARGUMENT...]]...\n"
                     "  runs each program RUNS times in DIRECTORY, after one run that warms the cache,\n"
                     "  and prints a line for each: median wall time in ms, peak memory in KiB\n");
        return 2;
    }
    int runs = std::max(1, std::atoi(argv[1]));
    const char* dir = argv[2];
    std::vector<std::vector<char*>> commands(1);
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) commands.emplace_back();
        else commands.back().push_back(argv[i]);
    }
    for (auto& command : commands) {
        if (command.empty()) {
            std::fprintf(stderr, "vdbenchrun: empty command\n");
            return 2;
        }
        command.push_back(nullptr);
        RunOnce(dir, command);
    }
    std::vector<std::vector<double>> times(commands.size());
    std::vector<long> peaks(commands.size(), 0);
    for (int round = 0; round < runs; ++round) {
        for (size_t c = 0; c < commands.size(); ++c) {
            Sample s = RunOnce(dir, commands[c]);
            times[c].push_back(s.milliseconds);
            peaks[c] = std::max(peaks[c], s.maxRssKiB);
        }
    }
    for (size_t c = 0; c < commands.size(); ++c) std::printf("%.1f %ld\n", Median(times[c]), peaks[c]);
    return 0;
}
