#pragma once

#include <cstdint>
#include <string_view>

#include "common/config_record.h"
#include "common/text_file.h"

namespace vd {

// The 0.31 text configuration, one value a line in record order:
//   lines 1-5   the five directories (first 60 characters kept)
//   line 6      MaxCallers
//   lines 7-18  colour slots 1 to 12
// Numbers follow the shared number rule; a bad or missing number is 0 and
// only its low 8 bits are kept. Missing lines read as empty.
ConfigRecord ReadOldConfig(TextReader& text);

// True when bytes (the first bytes of VARDO.CFG, up to one more than a
// record) are the 318-byte record of this release rather than 0.31 text:
// exactly one record long, each directory's length byte at most 60 and no
// line end or Ctrl-Z in a directory's text. A 0.31 text file whose first
// line begins with a letter or a backslash fails at once (code 65 or more);
// one beginning with "/" would need a first line of 48 characters or more,
// and four more lines as unlikely, to pass.
bool IsConfigRecord(std::string_view bytes);

// The low 8 bits of a number, two's complement: 300 gives 44, -1 gives 255.
uint8_t LowByte(int32_t value);

}  // namespace vd
