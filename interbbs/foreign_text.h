#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vd {

// The character sets a message's CHRS kludge names that we read; anything
// else is read as CP437, the set of the boards that post these messages.
enum class MessageCharset { Cp437, Latin1, Utf8 };

// The set a CHRS kludge's value names ("UTF-8 4", "CP437 2", "LATIN-1 2").
MessageCharset CharsetOfKludge(std::string_view value);

// Text that came in a message from another board, made fit to show here:
// colour and control codes of every kind that boards use are taken out
// (pipe codes such as |07, Ctrl-A codes, ANSI escape sequences), then the
// bytes are read in the message's character set and every control
// character left (C0, DEL, C1) goes too, repeated until none is left.
// Blanks are folded into one and trimmed; at most maxCharacters
// characters are kept. The result is UTF-8.
std::string CleanForeignText(std::string_view raw, MessageCharset charset, size_t maxCharacters = 60);

}  // namespace vd
