#include "tmux_session.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "test_support.h"

namespace vd::test {

namespace fs = std::filesystem;

fs::path TmuxSession::TmuxPath() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) continue;
        const fs::path candidate = fs::path(dir) / "tmux";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

std::string TmuxSession::Tmux(const std::vector<std::string>& args) const {
    RunOptions options;
    options.args = {"-L", socket_, "-f", "/dev/null"};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.env = {{"LC_ALL", "C.UTF-8"}, {"TMUX", ""}};
    const RunResult result = Run(TmuxPath().string(), options);
    if (result.exitCode != 0) throw std::runtime_error("tmux " + args.front() + " failed: " + result.err);
    return result.out;
}

TmuxSession::TmuxSession(const std::string& command, const Options& options) {
    static std::atomic<int> counter{0};
    socket_ = "vdtest-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    std::string environment = "export LC_ALL=C.UTF-8";
    for (const auto& [name, value] : options.env) environment += " " + name + "='" + value + "'";
    Tmux({"start-server", ";",
          "set", "-g", "remain-on-exit", "on", ";",
          "set", "-g", "default-terminal", options.term, ";",
          "set", "-g", "status", "off", ";",
          "new-session", "-d", "-s", "t", "-x", std::to_string(options.columns), "-y", std::to_string(options.rows),
          environment + "; " + command});
}

TmuxSession::~TmuxSession() {
    try {
        Tmux({"kill-server"});
    } catch (...) {
    }
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", "t"};
    args.insert(args.end(), keys.begin(), keys.end());
    Tmux(args);
}

void TmuxSession::SendLiteral(const std::string& text) { Tmux({"send-keys", "-t", "t", "-l", text}); }

void TmuxSession::SendBytes(const std::string& bytes) {
    std::vector<std::string> args = {"send-keys", "-t", "t", "-H"};
    char hex[3];
    for (unsigned char c : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", c);
        args.emplace_back(hex);
    }
    Tmux(args);
}

std::string TmuxSession::Screen() const { return Tmux({"capture-pane", "-p", "-t", "t"}); }

std::string TmuxSession::History() const { return Tmux({"capture-pane", "-p", "-S", "-", "-t", "t"}); }

std::string TmuxSession::ScreenWithColours() const { return Tmux({"capture-pane", "-p", "-e", "-t", "t"}); }

std::string TmuxSession::Format(const std::string& format) const {
    std::string out = Tmux({"display-message", "-p", "-t", "t", format});
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

void TmuxSession::RecordOutput(const fs::path& file) {
    Tmux({"pipe-pane", "-O", "-t", "t", "cat >> '" + file.string() + "'"});
}

int TmuxSession::PanePid() const { return std::stoi(Format("#{pane_pid}")); }

void TmuxSession::Resize(int columns, int rows) {
    Tmux({"resize-window", "-t", "t", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

bool TmuxSession::WaitFor(const std::function<bool(const std::string&)>& ready, std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (ready(Screen())) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool TmuxSession::WaitForText(const std::string& text, std::chrono::milliseconds timeout) const {
    return WaitFor([&text](const std::string& screen) { return screen.find(text) != std::string::npos; }, timeout);
}

}  // namespace vd::test
