/*
 * Runs a small FidoNet node for tests inside one temporary directory: it writes the configuration
 * of a tosser and a mailer, runs both as child processes and decodes the packets they leave. The
 * constructor must come first, since it lays out the directories and crashmail.prefs that the
 * tools depend on. Both configurations name the same in and out directories, so what the tosser
 * exports the mailer can send, and what arrives can be tossed. Short runs go through Run under a
 * time limit, while the listening binkd is forked here and its pid kept for the destructor to end.
 */
#include "tests/support/ftn_harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace vd::test {

namespace fs = std::filesystem;

namespace {

constexpr const char* kQemu = "/usr/bin/qemu-arm-static";
constexpr const char* kArmLibraries = "/usr/arm-linux-gnueabihf";
constexpr const char* kBinkd = "/usr/sbin/binkd";
constexpr const char* kTimeout = "/usr/bin/timeout";
constexpr const char* kDefaultArmhfRoot = "/opt/vardo-test-tools/armhf";
// Handed to timeout as its first argument; timeout exits with 124 when the time runs out.
constexpr int kToolSeconds = 60;

// A path that cannot be opened also ends in the exception, because a failed open leaves the stream
// in a failed state.
void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

// A file that does not exist gives an empty text, not an exception, so the logs can be asked for
// before a tool has written one.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Low byte first: the bytes 02 00 give 2. The casts to uint8_t keep a byte of 0x80 or more from
// being sign-extended over the other half. The caller must have checked that at + 1 lies inside
// the packet.
uint16_t U16(const Bytes& b, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}

// A NUL-terminated field from at, moving at past it; nothing when the
// bytes end first.
std::optional<std::string> CString(const Bytes& b, size_t& at) {
    const size_t end = b.find('\0', at);
    // No terminator: at stays where it was. With the text "Al" at 5, end is 7 and at moves on to
    // 8.
    if (end == std::string::npos) return std::nullopt;
    std::string text = b.substr(at, end - at);
    at = end + 1;
    return text;
}

// A directory on tmpfs of its own (the emulated tools list directories).
fs::path NewShmDirectory(const std::string& name) {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / ("vd-ftn-" + name + "-XXXXXX")).string();
    // mkdtemp writes the chosen name over the X's in place, so pattern is the real path from here
    // on.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

}  // namespace

std::optional<fs::path> ArmhfToolsRoot() {
    const char* given = std::getenv("VD_ARMHF_ROOT");
    // An empty VD_ARMHF_ROOT counts as not set.
    const fs::path root = given && *given ? fs::path(given) : fs::path(kDefaultArmhfRoot);
    if (fs::exists(root / "usr/bin/crashmail") && fs::exists(root / "usr/bin/crashwrite")) return root;
    return std::nullopt;
}

// Stops at the first thing missing, so putting that right may bring up the next reason.
std::string MissingFtnTools() {
    if (!fs::exists(kQemu)) return "qemu-arm-static (qemu-user-static) is not installed";
    if (!fs::exists(fs::path(kArmLibraries) / "lib/ld-linux-armhf.so.3"))
        return "the armhf C library (libc6-armhf-cross) is not installed";
    if (!ArmhfToolsRoot()) return "the armhf crashmail is not unpacked (scripts/install-deps.sh test)";
    if (!fs::exists(kBinkd)) return "binkd is not installed";
    return "";
}

// Walks the packet with one offset that each step moves on. A damaged message ends the walk, but
// the messages before it are still returned.
std::vector<PacketMessage> ReadPacket(const Bytes& packet) {
    // kFixed includes the two type bytes that the loop condition has just looked at. The first
    // message starts at 58, so its strings start at 58 + 14 + 20 = 92.
    constexpr size_t kHeader = 58, kFixed = 14, kDate = 20;
    std::vector<PacketMessage> messages;
    if (packet.size() < kHeader) return messages;
    size_t at = kHeader;
    // The zero word that closes a packet is not 2 and ends the loop, as does having fewer than two
    // bytes left.
    while (at + 2 <= packet.size() && U16(packet, at) == 2) {
        at += kFixed;
        if (at + kDate > packet.size()) break;
        at += kDate;
        PacketMessage m;
        // The order of these declarators is the order of the fields in the packet, as each call
        // starts where the one before it stopped.
        auto to = CString(packet, at), from = CString(packet, at), subject = CString(packet, at), text = CString(packet, at);
        if (!to || !from || !subject || !text) break;
        m.to = *to;
        m.from = *from;
        m.subject = *subject;
        m.text = *text;
        size_t line = 0;
        while (line < m.text.size()) {
            size_t end = m.text.find('\r', line);
            // The last line may lack its CR. Then end is the size and the step to end + 1 finishes
            // the loop; a text that does end in CR gets no extra empty line.
            if (end == std::string::npos) end = m.text.size();
            std::string l = m.text.substr(line, end - line);
            if (!l.empty() && l.front() == '\n') l.erase(0, 1);  // a soft line feed after CR
            // An AREA: line counts only before anything else has been stored, so the same word
            // further down a message stays ordinary text. "AREA:FSX_DAT" as the first line gives
            // the area "FSX_DAT".
            if (!l.empty() && l.front() == '\x01') m.kludges.push_back(l.substr(1));
            else if (m.area.empty() && m.lines.empty() && m.kludges.empty() && l.starts_with("AREA:")) m.area = l.substr(5);
            else m.lines.push_back(l);
            line = end + 1;
        }
        messages.push_back(std::move(m));
    }
    return messages;
}

FtnBoard::FtnBoard(const FtnBoardOptions& options) : options_(options), root_(NewShmDirectory(options.name)) {
    // Missing tools do not fail the constructor; the default path is taken and the failure shows
    // when a tool is run. Tests ask MissingFtnTools beforehand.
    tools_ = ArmhfToolsRoot().value_or(fs::path(kDefaultArmhfRoot)) / "usr/bin";
    // These are the directories that crashmail.prefs and binkd.cfg refer to; tmp-in is used by the
    // mailer alone.
    for (const char* dir : {"in", "out", "tmp", "pkt", "msgs", "tmp-in"}) fs::create_directories(root_ / dir);
    const std::string r = root_.string();
    // Addresses get the point number added, so "21:4/107" becomes "21:4/107.0". The EXPORT line
    // must stay directly after the FSX_DAT area, as it belongs to the area before it. Paths are
    // absolute and do not depend on where a tool is started.
    WriteText(root_ / "crashmail.prefs",
              "SYSOP \"Sysop\"\n"
              "LOGFILE \"" + r + "/crashmail.log\"\n"
              "LOGLEVEL 5\n"
              "DUPEFILE \"" + r + "/crashmail.dupes\" 200\n"
              "DUPEMODE BAD\n"
              "DEFAULTZONE 21\n"
              "INBOUND \"" + r + "/in\"\n"
              "OUTBOUND \"" + r + "/out\"\n"
              "TEMPDIR \"" + r + "/tmp\"\n"
              "CREATEPKTDIR \"" + r + "/tmp\"\n"
              "PACKETDIR \"" + r + "/pkt\"\n"
              "STATSFILE \"" + r + "/crashmail.stats\"\n"
              "AKA " + options.address + ".0\n"
              "DOMAIN \"fsxNet\"\n"
              "NODE " + options.uplink + ".0 \"\" \"\"\n"
              "AREA \"BAD\" " + options.address + ".0 JAM \"" + r + "/msgs/bad\"\n"
              "AREA \"FSX_DAT\" " + options.address + ".0 JAM \"" + r + "/msgs/fsx_dat\"\n"
              "EXPORT " + options.uplink + ".0\n");
}

FtnBoard::~FtnBoard() {
    // mailer_ is -1 until StartMailer has forked, and kill with -1 would signal every process this
    // user may signal.
    if (mailer_ > 0) {
        kill(mailer_, SIGTERM);
        // Gives binkd 50 turns of 20 ms, about one second, to end on SIGTERM; waitpid returns 0 as
        // long as it is still running.
        for (int k = 0; k < 50 && waitpid(mailer_, nullptr, WNOHANG) == 0; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        kill(mailer_, SIGKILL);
        waitpid(mailer_, nullptr, 0);
    }
    std::error_code ignored;
    // Any value of VD_FTN_KEEP, even an empty one, keeps the directory. The removal comes after
    // the mailer has ended, since binkd writes there, and takes an error_code because a destructor
    // must not throw.
    if (!std::getenv("VD_FTN_KEEP")) fs::remove_all(root_, ignored);
}

// Puts the command together for timeout: the seconds, then the program, then the caller's words.
// With VD_FTN_NATIVE_TOOLS set the whole list is replaced, so neither qemu nor its library path is
// used.
RunResult FtnBoard::Emulated(const std::string& tool, const std::vector<std::string>& words) const {
    RunOptions run;
    run.cwd = root_;
    // -L tells qemu where to look for the ARM loader and libraries, which the host does not have
    // in its own places.
    run.args = {std::to_string(kToolSeconds), kQemu, "-L", kArmLibraries, (tools_ / tool).string()};
    // Another build in its place, to see what it makes of the same bases.
    if (const char* native = std::getenv("VD_FTN_NATIVE_TOOLS"); native && *native)
        run.args = {std::to_string(kToolSeconds), (fs::path(native) / tool).string()};
    run.args.insert(run.args.end(), words.begin(), words.end());
    // kTimeout is an absolute path, so Run takes it as it is and does not look among the built
    // programs.
    return Run(kTimeout, run);
}

// The settings file goes in front of the caller's words, so each run uses this board's own bases
// and directories.
RunResult FtnBoard::Crashmail(const std::vector<std::string>& words) const {
    std::vector<std::string> all = {"SETTINGS", (root_ / "crashmail.prefs").string()};
    all.insert(all.end(), words.begin(), words.end());
    return Emulated("crashmail", all);
}

RunResult FtnBoard::Crashwrite(const fs::path& dir, const std::string& from, const std::string& subject,
                               const std::string& text, const std::string& fromAddress) const {
    // The message text travels in a file. Each call overwrites the same one, so calls on one board
    // must not overlap.
    const fs::path textFile = root_ / "tmp" / "crashwrite.txt";
    WriteText(textFile, text);
    // The packet is addressed to this board itself, with fromAddress as the sender, so it looks
    // like mail from another node once it lies in the inbound.
    return Emulated("crashwrite", {"DIR", dir.string(), "FROMNAME", from, "FROMADDR", fromAddress, "TONAME", "All",
                                   "SUBJECT", subject, "AREA", "FSX_DAT", "ORIGIN", "A board of the tests", "TEXT",
                                   textFile.string(), "PKTTOADDR", options_.address});
}

std::vector<PacketMessage> FtnBoard::OutboundMessages() const {
    // Packets as .out files of the outbound, or named in its flow files
    // (.flo, .clo, ...; a line may begin with ^, # or ~, what the mailer is
    // to do with the file afterwards).
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(Outbound())) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = entry.path().extension().string();
        // The extension includes its dot and the letter after it is left open: ".out" and ".cut"
        // both match here, as ".flo" and ".clo" do below.
        if (ext.size() == 4 && ext.substr(2) == "ut") files.push_back(entry.path());
        if (ext.size() == 4 && ext.substr(2) == "lo") {
            std::istringstream lines(ReadText(entry.path()));
            for (std::string line; std::getline(lines, line);) {
                while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
                // Takes off one leading mark at most, leaving the plain path.
                if (!line.empty() && std::string_view("^#~-!@").find(line.front()) != std::string_view::npos) line.erase(0, 1);
                // A flow file may name a packet that is no longer there; such a line is passed
                // over.
                if (!line.empty() && fs::exists(line)) files.push_back(line);
            }
        }
    }
    // Directory iteration has no fixed order; sorting by path makes the result repeatable.
    std::sort(files.begin(), files.end());
    std::vector<PacketMessage> all;
    for (const fs::path& file : files)
        for (PacketMessage& m : ReadPacket(ReadText(file))) all.push_back(std::move(m));
    return all;
}

std::string FtnBoard::Log() const { return ReadText(root_ / "crashmail.log"); }

// Empty as long as binkd has written no log, which lets StartMailer quote it even when the program
// never ran.
std::string FtnBoard::MailerLog() const { return ReadText(root_ / "binkd.log"); }

// Written anew by StartMailer and PollUplink, as the ports differ from call to call.
void FtnBoard::WriteMailerConfig(int port, int peerPort) const {
    const std::string r = root_.string();
    // The "-" at the end of the node line stands for no password, so sessions are not secure ones.
    // Both kinds of inbound are therefore the same directory, the one crashmail reads.
    WriteText(root_ / "binkd.cfg",
              "domain fsxnet " + r + "/out 21\n"
              "address " + options_.address + "@fsxnet\n"
              "sysname \"Board " + options_.name + "\"\n"
              "location \"Loopback\"\n"
              "sysop \"Sysop\"\n"
              "nodeinfo 115200,TCP,BINKP\n"
              "iport " + std::to_string(port) + "\n"
              "listen 127.0.0.1\n"
              "inbound " + r + "/in\n"
              "inbound-nonsecure " + r + "/in\n"
              "temp-inbound " + r + "/tmp-in\n"
              "log " + r + "/binkd.log\n"
              "loglevel 5\n"
              "conlog 0\n"
              "pid-file " + r + "/binkd.pid\n"
              "rescan-delay 1\n"
              "call-delay 1\n"
              "timeout 20\n"
              "node " + options_.uplink + "@fsxnet 127.0.0.1:" + std::to_string(peerPort) + " -\n");
}

// Returns only once the port accepts connections, so a peer may call straight away. mailer_ holds
// one pid, so the destructor can end one listening binkd per board.
void FtnBoard::StartMailer(int port, int peerPort) {
    WriteMailerConfig(port, peerPort);
    const std::string config = (root_ / "binkd.cfg").string();
    mailer_ = fork();
    if (mailer_ < 0) throw std::runtime_error("fork failed");
    if (mailer_ == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // Descriptors of the test must not live on in binkd: a pipe end held there would keep its
        // reader from seeing the end.
        close_range(3, ~0u, 0);
        // Answering only: this board waits for its uplink's call.
        execl(kBinkd, kBinkd, "-s", config.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl failed. _exit leaves out the exit handlers and buffered output
        // copied from the test process.
        _exit(127);
    }
    // Listening once the port answers.
    for (int k = 0; k < 250; ++k) {
        // Each try needs a fresh socket. 250 tries with 20 ms between them wait about five
        // seconds.
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool up = connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
        close(s);
        if (up) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // mailer_ stays set, so the destructor still ends a binkd that runs without listening.
    throw std::runtime_error("binkd did not start listening on port " + std::to_string(port) + ": " + MailerLog());
}

// Waits for the call to finish, unlike StartMailer, and leaves mailer_ alone. The limit must be
// above zero, as timeout takes 0 to mean no limit.
bool FtnBoard::PollUplink(int port, int peerPort, std::chrono::seconds limit) {
    WriteMailerConfig(port, peerPort);
    RunOptions run;
    run.cwd = root_;
    // -p: call what there is to call (here: -P the uplink), then end.
    run.args = {std::to_string(limit.count()), kBinkd, "-p", "-P", options_.uplink + "@fsxnet", (root_ / "binkd.cfg").string()};
    // False covers both the time running out, where timeout gives 124, and a nonzero exit of binkd
    // itself.
    return Run(kTimeout, run).exitCode == 0;
}

int FreeLoopbackPort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    // sin_port is still 0, which has the kernel choose a free port; getsockname then writes that
    // port into at.
    if (bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || getsockname(s, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
        close(s);
        throw std::runtime_error("no free port");
    }
    // The port has to be released for binkd to bind it, so nothing reserves it after this; use it
    // soon.
    close(s);
    return ntohs(at.sin_port);
}

}  // namespace vd::test
