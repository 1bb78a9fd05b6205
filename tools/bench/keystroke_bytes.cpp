// vdbenchkeys: how many bytes vdconfig sends to the terminal for each key.
// Runs vdconfig in a pseudo-terminal of 80 x 25 on a configuration with the
// defaults, types a scripted session and counts what comes back after each
// key, once the output has settled:
//   typing     30 characters at the end of the first directory field
//   inserting  20 characters in the middle of the same field
//   changing   17 moves to the next field (Down), through the whole form
//
//     vdbenchkeys build/bin/vdconfig [TERM ...]   (default: xterm-256color tmux-256color linux vt100)

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/config_record.h"

#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace {

namespace fs = std::filesystem;

// Whether the terminal can insert and delete characters; without that an
// insertion rewrites the rest of the field.
bool ShiftsCharacters(const std::string& term) {
    int error = 0;
    if (setupterm(term.c_str(), STDOUT_FILENO, &error) != OK) return false;
    const auto has = [](const char* name) {
        const char* value = tigetstr(name);
        return value != nullptr && value != reinterpret_cast<char*>(-1);
    };
    const bool shifts = (has("ich1") || has("ich")) && (has("dch1") || has("dch"));
    del_curterm(cur_term);
    return shifts;
}
using Clock = std::chrono::steady_clock;

// Everything the program writes until it has been quiet for a while; the
// first byte may take up to the timeout.
std::string ReadSettled(int fd, int quietMs = 40, int timeoutMs = 3000) {
    std::string out;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int wait = out.empty()
            ? static_cast<int>(std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()))
            : quietMs;
        if (poll(&p, 1, wait) <= 0) return out;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return out;
        out.append(buffer, static_cast<size_t>(n));
    }
}

void Send(int fd, const std::string& keys) {
    if (write(fd, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) std::perror("write");
}

struct Figures {
    size_t firstScreen = 0;
    double typing = 0, inserting = 0, changing = 0;
    bool ok = false;
};

// Bytes per key over the keys, each sent once the previous one's output has settled.
double PerKey(int fd, const std::vector<std::string>& keys) {
    size_t total = 0;
    for (const std::string& key : keys) {
        Send(fd, key);
        total += ReadSettled(fd).size();
    }
    return static_cast<double>(total) / static_cast<double>(keys.size());
}

Figures Measure(const std::string& vdconfig, const std::string& term) {
    Figures figures;
    char dirTemplate[] = "/tmp/vdbenchkeys.XXXXXX";
    if (mkdtemp(dirTemplate) == nullptr) return figures;
    const fs::path dir = dirTemplate;
    {
        const auto bytes = vd::ConfigRecord::Defaults().Encode();
        std::ofstream(dir / "VARDO.CFG", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) return figures;
    if (child == 0) {
        if (chdir(dir.c_str()) != 0) _exit(127);
        setenv("TERM", term.c_str(), 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        execl(vdconfig.c_str(), vdconfig.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string first = ReadSettled(master, 300, 5000);
    figures.firstScreen = first.size();
    if (first.find("MOVE WITH [UP]") != std::string::npos) {
        // Varied text, so that a shifted stretch never happens to match itself.
        std::vector<std::string> typed, inserted;
        for (int i = 0; i < 30; ++i) typed.emplace_back(1, static_cast<char>('a' + i % 26));
        for (int i = 0; i < 20; ++i) inserted.emplace_back(1, static_cast<char>('0' + i % 10));
        figures.typing = PerKey(master, typed);
        for (int i = 0; i < 20; ++i) {
            Send(master, "\x1b[D");  // Left, not counted
            ReadSettled(master);
        }
        figures.inserting = PerKey(master, inserted);
        figures.changing = PerKey(master, std::vector<std::string>(17, "\x1b[B"));
        figures.ok = true;
    }
    Send(master, "\x1b");
    ReadSettled(master, 300);
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    fs::remove_all(dir);
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vdbenchkeys VDCONFIG [TERM ...]\n");
        return 2;
    }
    std::vector<std::string> terms(argv + 2, argv + argc);
    if (terms.empty()) terms = {"xterm-256color", "tmux-256color", "linux", "vt100"};
    std::printf("Bytes vdconfig sends to the terminal per key, 80 x 25, C.UTF-8\n\n");
    std::printf("%-16s %12s %8s %10s %15s  %s\n", "TERM", "first screen", "typing", "inserting", "changing field", "target");
    bool met = true;
    for (const std::string& term : terms) {
        const Figures f = Measure(fs::absolute(argv[1]).string(), term);
        if (!f.ok) {
            std::printf("%-16s  vdconfig did not show its form\n", term.c_str());
            met = false;
            continue;
        }
        // Typing at most 16 bytes a key, inserting at most 24 where the
        // terminal can shift characters itself.
        const bool shifts = ShiftsCharacters(term);
        const bool ok = f.typing <= 16 && (!shifts || f.inserting <= 24);
        std::printf("%-16s %12zu %8.1f %10.1f %15.1f  %s\n", term.c_str(), f.firstScreen, f.typing, f.inserting, f.changing,
                    ok ? (shifts ? "met" : "met (typing; no insert/delete)") : "MISSED");
        met = met && ok;
    }
    std::printf("\ntargets: typing at most 16 bytes a key, inserting at most 24 on terminals that insert and\n"
                "delete characters: %s\n", met ? "met" : "MISSED");
    return 0;
}
