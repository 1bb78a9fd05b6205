#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "interbbs/jam_records.h"
#include "platform/file_system.h"

namespace vd {

// One subfield of a message header: its ID and its data, as stored.
struct JamSubfield {
    uint16_t id = 0;
    std::string data;
};

struct JamMessage {
    uint32_t number = 0;  // the message number (base + index record); set by reading and by AppendJamMessage
    // The fixed fields. AppendJamMessage sets the number, the text's place
    // and length, the subfields' length and the MSGID CRC itself.
    jam::MessageHeader header;
    std::vector<JamSubfield> subfields;
    std::string text;  // as stored: lines end in CR

    // The data of the first subfield with that ID, or null.
    const std::string* Field(uint16_t id) const;
};

// What the reader takes on, so that no base, however large or hostile,
// holds it for long or fills the memory.
struct JamReadLimits {
    size_t newest = 5000;                // the newest index records looked at
    size_t maxSubfieldBytes = 16 * 1024;  // one message's subfields
    size_t maxTextBytes = 64 * 1024;      // one message's text
    size_t maxTotalBytes = 8 * 1024 * 1024;  // all that one reading reads
    std::chrono::milliseconds lockWait{5000};  // for a writer to finish
};

struct JamReading {
    bool exists = false;  // the base's header file is there
    std::vector<JamMessage> messages;  // oldest first; deleted ones are left out
    // Messages whose header, subfields or text are not where and what the
    // index and the header say: left out, never guessed at.
    size_t skipped = 0;
    // Why nothing could be read, when the base itself is damaged (its
    // header file too short, or without the signature); empty otherwise.
    std::string problem;
    bool locked = false;  // read while holding the base's lock against writers
};

// The newest messages of the JAM base whose files are area.jhr, .jdt, .jdx
// (area as configured: a host or DOS path without the extension; each file
// found as every file of a run is, its extension in either case). Read
// only: nothing of the base is written. While it reads it holds a shared
// lock on the first byte of the .jhr, as writers take an exclusive one, so
// that no message is seen half-written; a writer that holds it past
// limits.lockWait is read past, and what is half-written then is skipped.
// A base that is not there reads as empty. The files that cannot be opened
// or read fail as DosError.
JamReading ReadJamBase(FileSystem& fs, std::string_view area, const JamReadLimits& limits = {});

// Exit codes of a post that did not happen; the base is as it was.
inline constexpr int kExitMessageBaseBusy = 75;     // locked by another program past the wait
inline constexpr int kExitMessageBaseDamaged = 76;  // not a JAM base, or one past its 4 GB offsets

class MessageBaseError : public std::runtime_error {
public:
    MessageBaseError(int exitCode, const std::string& text) : std::runtime_error(text), exitCode_(exitCode) {}
    int exitCode() const { return exitCode_; }

private:
    int exitCode_;
};

// Adds message to the base (made when it is not there: all four files,
// .jlr included, since readers open the four together), as the JAM
// document asks: with the exclusive lock of the .jhr's first byte, taken
// within lockWait (or MessageBaseError kExitMessageBaseBusy), under the
// next message number. Returns that number.
//
// The order of the writes makes a message visible only whole: the text is
// appended to the .jdt and the header with its subfields to the .jhr, and
// both are flushed to the disk; only then is the 8-byte index record
// written in its place (one write within one sector) and flushed, which is
// what makes the message exist for anyone who reads through the index;
// then the base header's counters (active messages, modification counter)
// are raised and flushed. A kill before the index record leaves bytes past
// the end that nothing points to (the next writer writes its own after
// them); a kill after it, a whole message whose base header counts one
// message less. Any failure (a full disk, an error of the disk) takes back
// what was written, in the reverse order, and is reported as DosError: the
// base is then as it was.
uint32_t AppendJamMessage(FileSystem& fs, std::string_view area, JamMessage message,
                          std::chrono::milliseconds lockWait = std::chrono::seconds(30));

}  // namespace vd
