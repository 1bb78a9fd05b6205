#pragma once

namespace vd {

// Maps SQLite now (a run with the history calls it on a thread of its own
// while the board is read, so the history does not wait for the library);
// a library that cannot be loaded is left to the history's first call to
// report.
void LoadSqliteAhead() noexcept;

}  // namespace vd
