// vdbenchrun: runs programs in turn, several times each, and reports for
// each its median wall time and its peak memory (the largest resident set
// of any of its runs). Taking turns spreads any drift of the machine over
// all of them alike. --spoil FILE changes the first byte of FILE before
// each run of the first program, untimed, so that its outputs differ from
// what it will write, as after a new call. --stamp FILE OFFSET writes a
// new 16-bit number at OFFSET of FILE (from its end when negative) before
// every run of every program, so that each run finds a call it has never
// seen (the baud of a log's last call, say). --ratio-to K adds to each
// line the median, over the rounds, of the program's time divided by the
// K-th program's time in the same round (1 for the first): paired, so a
// drift of the machine's speed cancels.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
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

void Spoil(const std::vector<const char*>& files) {
    for (const char* file : files) {
        int fd = open(file, O_RDWR);
        if (fd < 0) continue;
        unsigned char byte = 0;
        if (pread(fd, &byte, 1, 0) == 1) {
            byte = static_cast<unsigned char>(~byte);
            if (pwrite(fd, &byte, 1, 0) != 1) std::perror("vdbenchrun: spoil");
        }
        close(fd);
    }
}

struct Stamp {
    const char* file;
    long offset;
    uint16_t next = 1;
};

void Apply(Stamp& stamp) {
    int fd = open(stamp.file, O_RDWR);
    if (fd < 0) {
        std::perror("vdbenchrun: stamp");
        std::exit(1);
    }
    const off_t at = stamp.offset >= 0 ? stamp.offset : lseek(fd, 0, SEEK_END) + stamp.offset;
    const unsigned char bytes[2] = {static_cast<unsigned char>(stamp.next & 0xFF), static_cast<unsigned char>(stamp.next >> 8)};
    if (pwrite(fd, bytes, 2, at) != 2) std::perror("vdbenchrun: stamp");
    close(fd);
    ++stamp.next;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<const char*> spoiled;
    std::vector<Stamp> stamps;
    int ratioTo = 0;  // none
    int first = 1;
    for (;;) {
        if (first + 1 < argc && std::strcmp(argv[first], "--ratio-to") == 0) {
            ratioTo = std::atoi(argv[first + 1]);
            first += 2;
        } else if (first + 1 < argc && std::strcmp(argv[first], "--spoil") == 0) {
            spoiled.push_back(argv[first + 1]);
            first += 2;
        } else if (first + 2 < argc && std::strcmp(argv[first], "--stamp") == 0) {
            stamps.push_back({argv[first + 1], std::atol(argv[first + 2])});
            first += 3;
        } else {
            break;
        }
    }
    if (argc - first < 3) {
        std::fprintf(stderr,
                     "usage: vdbenchrun [--spoil FILE]... [--stamp FILE OFFSET]... [--ratio-to K] RUNS DIRECTORY\n"
                     "                  PROGRAM [ARGUMENT...]\n"
                     "                  [-- PROGRAM [ARGUMENT...]]...\n"
                     "  runs each program RUNS times in DIRECTORY, after one run that warms the cache,\n"
                     "  and prints a line for each: median wall time in ms, peak memory in KiB;\n"
                     "  each FILE is changed before every run of the first program, each stamp before\n"
                     "  every run of every program; --ratio-to K adds the median of each program's\n"
                     "  time divided by the K-th program's in the same round\n");
        return 2;
    }
    int runs = std::max(1, std::atoi(argv[first]));
    const char* dir = argv[first + 1];
    std::vector<std::vector<char*>> commands(1);
    for (int i = first + 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) commands.emplace_back();
        else commands.back().push_back(argv[i]);
    }
    for (auto& command : commands) {
        if (command.empty()) {
            std::fprintf(stderr, "vdbenchrun: empty command\n");
            return 2;
        }
        command.push_back(nullptr);
        for (Stamp& stamp : stamps) Apply(stamp);
        RunOnce(dir, command);
    }
    std::vector<std::vector<double>> times(commands.size());
    std::vector<long> peaks(commands.size(), 0);
    for (int round = 0; round < runs; ++round) {
        for (size_t c = 0; c < commands.size(); ++c) {
            if (c == 0) Spoil(spoiled);
            for (Stamp& stamp : stamps) Apply(stamp);
            Sample s = RunOnce(dir, commands[c]);
            times[c].push_back(s.milliseconds);
            peaks[c] = std::max(peaks[c], s.maxRssKiB);
        }
    }
    if (ratioTo < 0 || static_cast<size_t>(ratioTo) > commands.size()) {
        std::fprintf(stderr, "vdbenchrun: --ratio-to %d: there is no such program\n", ratioTo);
        return 2;
    }
    for (size_t c = 0; c < commands.size(); ++c) {
        std::printf("%.3f %ld", Median(times[c]), peaks[c]);
        if (ratioTo > 0) {
            std::vector<double> ratios;
            for (int round = 0; round < runs; ++round)
                ratios.push_back(times[c][round] / times[static_cast<size_t>(ratioTo - 1)][round]);
            std::printf(" %.4f", Median(ratios));
        }
        std::printf("\n");
    }
    return 0;
}
