#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// StrToInt and StrToLong are the shared whole-number rule of vd_common.
#include "common/number_parse.h"

namespace vd {

// The editor's real number type. Shown with at most 12 significant digits.
using Real = double;

// Decimal text of N ("-2147483648" for the smallest value).
std::string LongToStr(int32_t n);

// Fixed-point text of R with min(Decimals, 11) decimals, rounded half away
// from zero at the last shown decimal or at the 12th significant digit,
// whichever comes first; later digit positions show 0. A negative value
// keeps its "-" even when it rounds to zero (-0.4 gives "-0"). Decimals 255
// drops trailing zeros and then a trailing point. No leading blanks; a text
// longer than 255 characters (only magnitudes above 1e240) is cut.
std::string RealToStr(Real r, uint8_t decimals);

// The strict text-to-real conversion: optional leading blanks, an optional
// sign, digits with an optional point and fraction (at least one digit on
// each side of the point), an optional exponent (E or e, optional sign,
// digits), filling the whole rest of the text, within the range of Real.
// Anything else is no number at all.
std::optional<Real> ParseReal(std::string_view text);

// The forgiving form: ".5" and "-.5" get their leading 0 and "5." loses its
// point before ParseReal; a bad or empty text gives 0.
Real StrToReal(std::string_view s);

}  // namespace vd
