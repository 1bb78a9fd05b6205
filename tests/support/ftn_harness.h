#pragma once

// The FidoNet side of a board, made of Debian's real tools, for tests
// that send what vardo posts through a tosser and a mailer:
//
//  - crashmail and crashwrite of Debian's armhf build (32-bit long,
//    unsigned char: they read and write JAM as the JAM document lays it
//    out, where the amd64 build reads header numbers as signed bytes),
//    run under qemu-arm-static with the armhf C library of
//    libc6-armhf-cross; scripts/install-deps.sh test unpacks them into
//    /opt/vardo-test-tools/armhf (VD_ARMHF_ROOT names another place);
//  - Debian's binkd (amd64) as the mailer, on loopback ports of its own.
//
// Under the emulator the tools' 32-bit readdir fails on ext4, so a board
// lives in a directory on tmpfs (/dev/shm), made new and removed with
// the object (kept when VD_FTN_KEEP is set). VD_FTN_NATIVE_TOOLS=/usr/bin
// runs the host's own build of crashmail instead, to see its faults.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace vd::test {

// Where the armhf tools are, or nothing (the tests then skip, unless
// VARDO_FTN_REQUIRED is set: then they fail).
std::optional<std::filesystem::path> ArmhfToolsRoot();
// Why the FTN tests cannot run here, or an empty text.
std::string MissingFtnTools();

// One message of a type 2+ packet (FSC-0039), as a mailer carries it.
struct PacketMessage {
    std::string from, to, subject;
    std::string area;                 // the AREA: line's tag; empty for netmail
    std::vector<std::string> kludges;  // ^A lines, without the ^A
    std::vector<std::string> lines;    // the other lines, CR taken off
    std::string text;                  // the text as it came, AREA line and kludges included
};
// The messages of a packet; nothing past the first damaged one.
std::vector<PacketMessage> ReadPacket(const Bytes& packet);

struct FtnBoardOptions {
    std::string name;       // "a", "b": names the directory and the logs
    std::string address;    // "21:4/107"
    std::string uplink;     // the one node it exchanges with, "21:4/100"
};

class FtnBoard {
public:
    explicit FtnBoard(const FtnBoardOptions& options);
    ~FtnBoard();
    FtnBoard(const FtnBoard&) = delete;
    FtnBoard& operator=(const FtnBoard&) = delete;

    const std::filesystem::path& root() const { return root_; }
    // The JAM base of FSX_DAT, as VARDO.INI's area names it (no .jhr).
    std::string Area() const { return (root_ / "msgs" / "fsx_dat").string(); }
    std::filesystem::path Echotoss() const { return root_ / "echotoss.log"; }
    std::filesystem::path Inbound() const { return root_ / "in"; }
    std::filesystem::path Outbound() const { return root_ / "out"; }

    // crashmail with this board's configuration and these words; 60 s at most.
    RunResult Crashmail(const std::vector<std::string>& words) const;
    // crashwrite writing a packet of one echomail message into dir.
    RunResult Crashwrite(const std::filesystem::path& dir, const std::string& from, const std::string& subject,
                         const std::string& text, const std::string& fromAddress) const;
    // Every message of every packet in the outbound, oldest file first.
    std::vector<PacketMessage> OutboundMessages() const;
    // crashmail's log, for a failure's message.
    std::string Log() const;

    // binkd answering on port (loopback), calling its uplink at peerPort.
    void StartMailer(int port, int peerPort);
    // binkd calling the uplink once and ending when the session is over;
    // false when it did not end within limit.
    bool PollUplink(int port, int peerPort, std::chrono::seconds limit);
    std::string MailerLog() const;

private:
    void WriteMailerConfig(int port, int peerPort) const;
    RunResult Emulated(const std::string& tool, const std::vector<std::string>& words) const;

    FtnBoardOptions options_;
    std::filesystem::path root_;
    std::filesystem::path tools_;
    pid_t mailer_ = -1;
};

// A loopback TCP port that nothing listens on now.
int FreeLoopbackPort();

}  // namespace vd::test
