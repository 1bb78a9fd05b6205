#pragma once

#include <cstddef>
#include <cstdint>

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

// The most an 18-line text configuration holds: 18 lines of at most 255
// characters (the longest line 0.31 read), each with CR LF, and a closing
// Ctrl-Z. A longer file is no configuration of 0.31's.
inline constexpr size_t kLargestOldConfig = 18 * (255 + 2) + 1;
static_assert(kLargestOldConfig == 4627);

// The low 8 bits of a number, two's complement: 300 gives 44, -1 gives 255.
uint8_t LowByte(int32_t value);

}  // namespace vd
