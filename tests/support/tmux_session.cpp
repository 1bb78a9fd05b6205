/*
 * Drives a program in a real tmux terminal on a private server and reads back what the pane shows.
 * The constructor builds a shell script around the command and starts the server; the destructor
 * kills it and removes its socket. Keys, captures and queries go through Tmux, which runs one tmux
 * client and throws when it fails. Captures with colours are turned by ParseCapture into a grid of
 * 80 by 25 cells. Since the pane changes on its own time, tests send keys and then use a WaitFor
 * method, which polls until a condition holds or time runs out.
 */
#include "tests/support/tmux_session.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace vd::test {

namespace fs = std::filesystem;

namespace {

// Makes one shell word of any text: a single quote inside closes the word, adds an escaped quote
// and opens it again, so it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white)
// as PC colour numbers.
constexpr int kPcOfAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Takes 0 to 15. Red is 1 in ANSI order and 4 on the PC; bright red, 9, becomes 8 + 4 = 12.
int PcColour(int ansi) { return ansi < 8 ? kPcOfAnsi[ansi] : 8 + kPcOfAnsi[ansi - 8]; }

// The leading bits tell the length in bytes: 0xC3 >> 5 is 6, so two; 0xE2 >> 4 is 14, so three.
size_t Utf8Length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 6) return 2;
    if ((lead >> 4) == 14) return 3;
    return 4;
}

std::string WithoutLineEnds(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

}  // namespace

std::string PaneScreen::Row(int r) const {
    std::string out;
    // Rows count from 1; at() throws for a row outside the screen.
    for (const Cell& cell : rows.at(r - 1)) out += cell.text;
    return out;
}

std::string PaneScreen::Text(int column, int row, int length) const {
    std::string out;
    for (int i = 0; i < length; ++i) out += At(column + i, row).text;
    return out;
}

std::string PaneScreen::All() const {
    std::string out;
    for (int r = 1; r <= static_cast<int>(rows.size()); ++r) {
        std::string row = Row(r);
        // For a row of spaces the search gives npos, and npos + 1 is 0, so the whole row is
        // erased.
        row.erase(row.find_last_not_of(' ') + 1);
        out += row + "\n";
    }
    return out;
}

// Reads the text of a tmux capture with its colour sequences, one cell per character.
PaneScreen ParseCapture(const std::string& capture) {
    PaneScreen screen;
    std::istringstream lines(capture);
    std::string line;
    // Kept outside the line loop, so a colour set on one line holds on the next until it is
    // changed.
    int fg = -1, bg = -1;  // -1: the terminal's default
    bool bold = false;
    while (std::getline(lines, line) && screen.rows.size() < 25) {
        std::vector<PaneScreen::Cell> row;
        for (size_t i = 0; i < line.size();) {
            if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
                // Finds the letter that ends the sequence. Sequences other than m are skipped
                // without effect, and one with no end drops the rest of the line.
                size_t end = line.find_first_of("ABCDEFGHJKSTfmnsu", i + 2);
                if (end == std::string::npos) break;
                if (line[end] == 'm') {
                    std::vector<int> params;
                    std::istringstream p(line.substr(i + 2, end - i - 2));
                    std::string item;
                    while (std::getline(p, item, ';')) params.push_back(item.empty() ? 0 : std::atoi(item.c_str()));
                    // A sequence with no numbers, ESC[m, means a reset, the same as 0.
                    if (params.empty()) params.push_back(0);
                    // The numbers apply from left to right, so in 0;1;33 the reset comes first and
                    // leaves bold and yellow in force.
                    for (size_t k = 0; k < params.size(); ++k) {
                        const int v = params[k];
                        if (v == 0) {
                            fg = bg = -1;
                            bold = false;
                        } else if (v == 1) {
                            bold = true;
                        } else if (v == 22) {
                            bold = false;
                        } else if (v >= 30 && v <= 37) {
                            fg = v - 30;
                        } else if (v >= 90 && v <= 97) {
                            fg = v - 90 + 8;
                        } else if (v == 39) {
                            fg = -1;
                        } else if (v >= 40 && v <= 47) {
                            bg = v - 40;
                        } else if (v >= 100 && v <= 107) {
                            bg = v - 100 + 8;
                        } else if (v == 49) {
                            bg = -1;
                        } else if ((v == 38 || v == 48) && k + 2 < params.size() && params[k + 1] == 5) {
                            (v == 38 ? fg : bg) = params[k + 2] < 16 ? params[k + 2] : -1;
                            // Steps over the 5 and the colour number, which would otherwise be
                            // read as codes of their own: the last 1 of 38;5;1 would switch bold
                            // on. Colours of 16 and above have become the default.
                            k += 2;
                        }
                    }
                }
                i = end + 1;
                continue;
            }
            const size_t n = Utf8Length(static_cast<unsigned char>(line[i]));
            PaneScreen::Cell cell;
            cell.text = line.substr(i, n);
            // The default is light grey (7) on black (0). Bold brightens only the lower eight:
            // yellow is 3 in ANSI order, 6 on the PC and 14 when bold, while a colour already
            // bright stays within 15.
            int f = fg < 0 ? 7 : PcColour(fg);
            if (bold && f < 8) f += 8;
            cell.fg = f;
            cell.bg = bg < 0 ? 0 : PcColour(bg);
            row.push_back(cell);
            i += n;
        }
        // Short lines are filled with default cells and long ones cut, and the rows are made up to
        // 25 below, so tests can use fixed coordinates whatever the capture held.
        row.resize(80);
        screen.rows.push_back(row);
    }
    screen.rows.resize(25, std::vector<PaneScreen::Cell>(80));
    return screen;
}

fs::path TmuxSession::TmuxPath() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty part of PATH would mean the current directory; it is passed over.
        if (dir.empty()) continue;
        const fs::path candidate = fs::path(dir) / "tmux";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    // An empty path tells the caller that no tmux was found.
    return {};
}

std::string TmuxSession::Tmux(const std::vector<std::string>& args) const {
    RunOptions options;
    // A socket of its own keeps the session apart from the user's tmux server, and /dev/null in
    // place of a configuration file keeps personal settings out.
    options.args = {"-L", socket_, "-f", "/dev/null"};
    options.args.insert(options.args.end(), args.begin(), args.end());
    // UTF-8 whatever the caller's locale, so the PC characters come back as sent.
    options.env = {{"LC_ALL", "C.UTF-8"}, {"TMUX", ""}};
    const RunResult result = Run(TmuxPath().string(), options);
    if (result.exitCode != 0) throw std::runtime_error("tmux " + args.front() + " failed: " + result.err);
    return result.out;
}

std::string ProgramScript(const TempDir& dir, const std::string& program, const std::string& arguments,
                          const std::string& before) {
    // The text of before goes in as it is, so it must bring its own line end, and arguments is
    // left for the shell to split and expand. rc is taken directly after the program because the
    // next command replaces $?. The END line tells a test that the program is over and whether the
    // terminal settings came back; the sleep then keeps the pane alive.
    const std::string script =
        "ulimit -c 0\n"
        "cd " + Quote(dir.path().string()) + "\n" + before +
        "stty -g > .before\n" +
        Quote(ProgramPath(program).string()) + " " + arguments + "\n"
        "rc=$?\n"
        "stty -g > .after\n"
        "if cmp -s .before .after; then s=same; else s=changed; fi\n"
        "echo \"END rc=$rc stty=$s\"\n"
        "exec sleep 600\n";
    WriteFile(dir / ".run.sh", script);
    return "sh " + Quote((dir / ".run.sh").string());
}

TmuxSession::TmuxSession(const std::string& command, const Options& options) {
    // The process number separates test programs that run together, the counter the sessions
    // within one: vdtest-1234-0, then vdtest-1234-1.
    static std::atomic<int> counter{0};
    socket_ = "vdtest-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    // A short escape delay (unless the test sets its own): a lone Esc is
    // told from a key's sequence long before the next key comes, even when
    // a loaded machine wakes the program late.
    std::map<std::string, std::string> env = options.env;
    env.emplace("ESCDELAY", "25");
    std::string environment = "export LC_ALL=C.UTF-8";
    // Only the value is quoted; a name must already be a valid shell variable name.
    for (const auto& [name, value] : env) environment += " " + name + "=" + Quote(value);
    // Without the status the command is the shell's last, which the shell
    // runs in its own place: the pane's process is then the program's
    // parent. With it, the status is written when the command ends and the
    // shell stays, so the pane keeps the program's last screen as it left
    // it.
    std::string script = environment + "\n" + command;
    // WaitForExit reads this file, so without keepExitStatus it can only time out.
    if (options.keepExitStatus)
        script += "\necho $? > " + Quote((statusDir_ / "status").string()) + "\nexec sleep 600";
    std::vector<std::string> create = {"new-session", "-d", "-s", "t", "-x", std::to_string(options.columns),
                                       "-y", std::to_string(options.rows)};
    if (!options.cwd.empty()) create.insert(create.end(), {"-c", options.cwd.string()});
    create.push_back(script);
    // One tmux call carries all commands, parted by the ";" arguments. The settings stand before
    // new-session so that the first pane already starts with them, and start-server must share the
    // call because a server without sessions exits.
    std::vector<std::string> args = {"start-server", ";",
                                     "set", "-g", "remain-on-exit", "on", ";",
                                     "set", "-g", "default-terminal", options.term, ";",
                                     "set", "-g", "status", "off", ";"};
    args.insert(args.end(), create.begin(), create.end());
    Tmux(args);
    // Asked now because the destructor needs the path after the server, which alone could tell it,
    // has been killed.
    socketPath_ = WithoutLineEnds(Tmux({"display-message", "-p", "#{socket_path}"}));
}

TmuxSession::~TmuxSession() {
    // The server may already be gone, and a destructor must not throw.
    try {
        Tmux({"kill-server"});
    } catch (...) {
    }
    // The server leaves its socket behind.
    std::error_code ec;
    if (!socketPath_.empty()) fs::remove(socketPath_, ec);
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> args = {"send-keys", "-t", "t"};
    // tmux reads these as key names where it can, so "Enter" is the key. SendLiteral passes -l,
    // which sends the same word as five letters.
    args.insert(args.end(), keys.begin(), keys.end());
    Tmux(args);
}

void TmuxSession::SendLiteral(const std::string& text) { Tmux({"send-keys", "-t", "t", "-l", text}); }

void TmuxSession::SendBytes(const std::string& bytes) {
    std::vector<std::string> args = {"send-keys", "-t", "t", "-H"};
    // Two hex digits and the closing zero: the byte 27 is sent as "1b".
    char hex[3];
    for (unsigned char c : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", c);
        args.emplace_back(hex);
    }
    Tmux(args);
}

void TmuxSession::Keys(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        SendKeys({name});
        // The pause after Escape is far longer than the usual ESCDELAY of 25 ms, so the program
        // has settled on a lone Esc before the next key and does not join the two.
        std::this_thread::sleep_for(std::chrono::milliseconds(name == "Escape" ? 250 : 60));
    }
}

void TmuxSession::Type(const std::string& text) {
    // Sends single bytes, so the text should be plain ASCII; a longer UTF-8 character would be
    // split over several calls.
    for (char c : text) {
        SendLiteral(std::string(1, c));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
}

std::string TmuxSession::Screen() const { return Tmux({"capture-pane", "-p", "-t", "t"}); }

// The "-" after -S starts the capture at the oldest line of the history instead of the top of the
// screen.
std::string TmuxSession::History() const { return Tmux({"capture-pane", "-p", "-S", "-", "-t", "t"}); }

std::string TmuxSession::ScreenWithColours() const { return Tmux({"capture-pane", "-p", "-e", "-t", "t"}); }

PaneScreen TmuxSession::Cells() const {
    // -e adds the colour sequences and -N keeps trailing spaces, whose background colour would
    // otherwise be lost.
    PaneScreen screen = ParseCapture(Tmux({"capture-pane", "-p", "-e", "-N", "-t", "t"}));
    // The cursor comes from a second tmux call, so on a screen still changing it can be newer than
    // the cells. tmux counts from 0 and the cells from 1, hence the increments.
    std::istringstream cursor(Format("#{cursor_x} #{cursor_y}"));
    cursor >> screen.cursorColumn >> screen.cursorRow;
    ++screen.cursorColumn;
    ++screen.cursorRow;
    return screen;
}

std::string TmuxSession::Format(const std::string& format) const {
    return WithoutLineEnds(Tmux({"display-message", "-p", "-t", "t", format}));
}

void TmuxSession::RecordOutput(const fs::path& file) {
    // -O passes on only what the pane puts out, from this call onwards; cat appends, so earlier
    // contents of the file stay.
    Tmux({"pipe-pane", "-O", "-t", "t", "cat >> " + Quote(file.string())});
}

int TmuxSession::PanePid() const { return std::stoi(Format("#{pane_pid}")); }

bool TmuxSession::BellRang() const { return Format("#{window_bell_flag}").starts_with("1"); }

std::string TmuxSession::Modes() const {
    // All flags come in one string, so a test can compare the terminal's state before and after a
    // program as a whole.
    return Format(
        "alternate_on=#{alternate_on} cursor_flag=#{cursor_flag} insert_flag=#{insert_flag} "
        "keypad_cursor_flag=#{keypad_cursor_flag} keypad_flag=#{keypad_flag} mouse_any_flag=#{mouse_any_flag} "
        "mouse_button_flag=#{mouse_button_flag} mouse_standard_flag=#{mouse_standard_flag} "
        "mouse_all_flag=#{mouse_all_flag} mouse_sgr_flag=#{mouse_sgr_flag} origin_flag=#{origin_flag} "
        "wrap_flag=#{wrap_flag}");
}

void TmuxSession::Resize(int columns, int rows) {
    Tmux({"resize-window", "-t", "t", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

bool TmuxSession::WaitFor(const std::function<bool(const std::string&)>& ready, std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The screen is looked at before the clock, so even a timeout of zero gives one check.
        if (ready(Screen())) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool TmuxSession::WaitForText(const std::string& text, std::chrono::milliseconds timeout) const {
    return WaitFor([&text](const std::string& screen) { return screen.find(text) != std::string::npos; }, timeout);
}

PaneScreen TmuxSession::WaitForCells(const std::function<bool(const PaneScreen&)>& ready,
                                     std::chrono::milliseconds timeout) const {
    const auto until = std::chrono::steady_clock::now() + timeout;
    PaneScreen screen = Cells();
    while (!ready(screen) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        screen = Cells();
    }
    // Returns the last screen read whether or not the condition was met, so the test must check
    // it; a failed check can then show what was there.
    return screen;
}

PaneScreen TmuxSession::WaitForCellsText(const std::string& text, std::chrono::milliseconds timeout) const {
    // All() trims the spaces at the end of each row and parts rows with line ends, so the text
    // must lie within one row and not count on trailing spaces.
    return WaitForCells([&](const PaneScreen& s) { return s.All().find(text) != std::string::npos; }, timeout);
}

std::optional<int> TmuxSession::WaitForExit(std::chrono::milliseconds timeout) const {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        std::ifstream in(statusDir_ / "status");
        int status = -1;
        // The shell creates the file before echo fills it. An empty or absent file fails this read
        // and is opened anew in the next round.
        if (in >> status) return status;
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace vd::test
