#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vd::test {

// A program running in a real terminal: a private tmux server (its own
// socket, no user configuration) with one window of the given size. The
// pane stays after the program ends, so its last screen can be read. The
// server is killed when the object goes away.
class TmuxSession {
public:
    struct Options {
        int columns = 80;
        int rows = 25;
        std::string term = "tmux-256color";           // TERM inside the pane
        std::map<std::string, std::string> env;       // for the shell in the pane
    };

    // The tmux program, or empty when it is not installed.
    static std::filesystem::path TmuxPath();

    // Runs the shell command (sh -c) in the pane, with LC_ALL=C.UTF-8 and
    // the options' environment exported.
    TmuxSession(const std::string& command, const Options& options);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    void SendKeys(const std::vector<std::string>& keys);  // tmux key names: Up, C-c, M-e, ...
    void SendLiteral(const std::string& text);            // UTF-8 text as typed
    void SendBytes(const std::string& bytes);             // raw bytes (escape sequences)

    std::string Screen() const;         // the visible rows, without colours
    std::string History() const;        // the rows scrolled off the top, then the visible ones
    std::string ScreenWithColours() const;  // with SGR sequences
    std::string Format(const std::string& format) const;  // display-message -p
    // Appends everything the program writes to the terminal from now on to the file.
    void RecordOutput(const std::filesystem::path& file);
    int PanePid() const;
    // Resizes the window as a user drags its corner; the program gets SIGWINCH.
    void Resize(int columns, int rows);

    // Polls the screen until the predicate holds; false on timeout.
    bool WaitFor(const std::function<bool(const std::string& screen)>& ready,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    bool WaitForText(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    std::string Tmux(const std::vector<std::string>& args) const;

    std::string socket_;
};

}  // namespace vd::test
