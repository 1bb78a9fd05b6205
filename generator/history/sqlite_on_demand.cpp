// SQLite, loaded when the history first needs it. Most runs of vardo keep
// no history, and mapping and relocating the library (and the maths
// library it brings) at every start cost as much as a run on a small board
// reads; so vardo is not linked against it, and the SQLite calls the
// history makes are these, each passing on to the library opened with
// dlopen on the first call (libsqlite3.so.0, the package's dependency).
// Every function is looked up at that first call, so a library that lacks
// one fails there, in the history's own code, and never inside a call the
// library makes back. A call that the history starts to make is added here
// (the link fails until it is).
#include "generator/history/sqlite_on_demand.h"

#include <dlfcn.h>
#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace {

// Definitions of SQLite's own C functions that stand in for the linked library: each fetches one
// shared table of function pointers and calls the entry of the same name with its arguments
// unchanged. The table is filled in one go, on whichever call comes first, and stays for the rest
// of the process. A failed load reaches the caller as a std::runtime_error, not as an SQLite
// result code. A new function needs both a line in the list below and a definition at the end; a
// definition without its line does not compile.
constexpr const char* kLibrary = "libsqlite3.so.0";

// Each function of the library the history calls: X(name).
#define VD_SQLITE_FUNCTIONS(X)                                                                                    \
    X(sqlite3_bind_int64)                                                                                         \
    X(sqlite3_bind_text)                                                                                          \
    X(sqlite3_busy_timeout)                                                                                       \
    X(sqlite3_changes64)                                                                                          \
    X(sqlite3_clear_bindings)                                                                                     \
    X(sqlite3_close_v2)                                                                                           \
    X(sqlite3_column_bytes)                                                                                       \
    X(sqlite3_column_int64)                                                                                       \
    X(sqlite3_column_text)                                                                                        \
    X(sqlite3_column_type)                                                                                        \
    X(sqlite3_create_function_v2)                                                                                 \
    X(sqlite3_errmsg)                                                                                             \
    X(sqlite3_errstr)                                                                                             \
    X(sqlite3_exec)                                                                                               \
    X(sqlite3_extended_errcode)                                                                                   \
    X(sqlite3_finalize)                                                                                           \
    X(sqlite3_open_v2)                                                                                            \
    X(sqlite3_prepare_v2)                                                                                         \
    X(sqlite3_reset)                                                                                              \
    X(sqlite3_result_null)                                                                                        \
    X(sqlite3_result_text)                                                                                        \
    X(sqlite3_step)                                                                                               \
    X(sqlite3_system_errno)                                                                                       \
    X(sqlite3_value_bytes)                                                                                        \
    X(sqlite3_value_text)                                                                                         \
    X(sqlite3_vfs_find)                                                                                           \
    X(sqlite3_vfs_register)

// The library's functions, each of the type sqlite3.h declares.
struct Library {
// For sqlite3_step this gives a field sqlite3_step of type int (*)(sqlite3_stmt*). The leading ::
// is needed because the field takes the function's name, and the type must come from the global
// declaration.
#define VD_FIELD(name) decltype(&::name) name;
    VD_SQLITE_FUNCTIONS(VD_FIELD)
#undef VD_FIELD
};

// Opens the library and fills the whole table, or throws; a table with some pointers still null is
// never returned. The handle is not closed, since the pointers are valid only while the library
// stays mapped.
Library Load() {
    // RTLD_NOW resolves the library's own undefined symbols here, so a broken dependency fails
    // this call and not a later one. RTLD_LOCAL keeps its symbols out of the lookups of libraries
    // loaded afterwards.
    void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    // dlerror describes the latest failure only, so it is read before any other dl call.
    if (handle == nullptr) throw std::runtime_error(std::string("cannot load SQLite for the history: ") + dlerror());
    Library library{};
    auto find = [handle](const char* name) {
        // A lookup by handle searches the library and what it depends on, not this program. It
        // therefore finds the real function and not the one of the same name defined below, which
        // would call itself without end.
        void* symbol = dlsym(handle, name);
        // The version named follows from sqlite3_changes64, which first came with SQLite 3.37.
        if (symbol == nullptr) throw std::runtime_error(std::string(kLibrary) + " has no " + name + "; SQLite 3.37 or later is needed");
        return symbol;
    };
// #name gives the string to look up and decltype the type to cast to, so one list keeps field,
// type and symbol in step. dlsym returns void*, which POSIX lets be cast to a function pointer.
#define VD_FIND(name) library.name = reinterpret_cast<decltype(&::name)>(find(#name));
    VD_SQLITE_FUNCTIONS(VD_FIND)
#undef VD_FIND
    return library;
}

const Library& Sqlite() {
    // Initialisation of a local static is thread-safe: a second thread arriving during the load
    // waits for it and then shares the table. If Load throws, the static stays uninitialised and
    // the next call tries again, which is how a failure swallowed by LoadSqliteAhead comes up once
    // more.
    static const Library library = Load();
    return library;
}

}  // namespace

namespace vd {

// Fills the same table that the calls below use, so a history call made meanwhile waits instead of
// loading twice. Nothing may escape: an exception leaving a noexcept function ends the process.
void LoadSqliteAhead() noexcept {
    try {
        (void)Sqlite();
    } catch (...) {
        // Told by the history's first call, which meets it again.
    }
}

}  // namespace vd

extern "C" {

int sqlite3_bind_int64(sqlite3_stmt* statement, int index, sqlite3_int64 value) {
    // Member access picks the pointer in the table, not this function again, although the names
    // are equal. The other definitions rely on the same.
    return Sqlite().sqlite3_bind_int64(statement, index, value);
}

int sqlite3_bind_text(sqlite3_stmt* statement, int index, const char* text, int bytes, void (*destructor)(void*)) {
    // The destructor is handed on and never called here, so special values such as
    // SQLITE_TRANSIENT reach the library intact.
    return Sqlite().sqlite3_bind_text(statement, index, text, bytes, destructor);
}

int sqlite3_busy_timeout(sqlite3* db, int ms) { return Sqlite().sqlite3_busy_timeout(db, ms); }

sqlite3_int64 sqlite3_changes64(sqlite3* db) { return Sqlite().sqlite3_changes64(db); }

int sqlite3_clear_bindings(sqlite3_stmt* statement) { return Sqlite().sqlite3_clear_bindings(statement); }

int sqlite3_close_v2(sqlite3* db) { return Sqlite().sqlite3_close_v2(db); }

int sqlite3_column_bytes(sqlite3_stmt* statement, int column) { return Sqlite().sqlite3_column_bytes(statement, column); }

sqlite3_int64 sqlite3_column_int64(sqlite3_stmt* statement, int column) {
    return Sqlite().sqlite3_column_int64(statement, column);
}

const unsigned char* sqlite3_column_text(sqlite3_stmt* statement, int column) {
    return Sqlite().sqlite3_column_text(statement, column);
}

int sqlite3_column_type(sqlite3_stmt* statement, int column) { return Sqlite().sqlite3_column_type(statement, column); }

// The library keeps these pointers and calls them later, from inside its own code. When they use
// the value and result functions below, the table is already filled, so no load error can be
// thrown through the library's C frames.
int sqlite3_create_function_v2(sqlite3* db, const char* name, int arguments, int encoding, void* application,
                               void (*function)(sqlite3_context*, int, sqlite3_value**),
                               void (*step)(sqlite3_context*, int, sqlite3_value**), void (*final)(sqlite3_context*),
                               void (*destroy)(void*)) {
    return Sqlite().sqlite3_create_function_v2(db, name, arguments, encoding, application, function, step, final, destroy);
}

// Fetching the table makes no SQLite call, so the error state of the connection is still that of
// the caller's last one.
const char* sqlite3_errmsg(sqlite3* db) { return Sqlite().sqlite3_errmsg(db); }

const char* sqlite3_errstr(int code) { return Sqlite().sqlite3_errstr(code); }

// sqlite3_free is not in the list, so a caller that wants the message through error must have it
// added first.
int sqlite3_exec(sqlite3* db, const char* sql, int (*callback)(void*, int, char**, char**), void* argument, char** error) {
    return Sqlite().sqlite3_exec(db, sql, callback, argument, error);
}

int sqlite3_extended_errcode(sqlite3* db) { return Sqlite().sqlite3_extended_errcode(db); }

int sqlite3_finalize(sqlite3_stmt* statement) { return Sqlite().sqlite3_finalize(statement); }

// A connection comes from here, so functions that take one, or a statement prepared on it, find
// the library loaded.
int sqlite3_open_v2(const char* file, sqlite3** db, int flags, const char* vfs) {
    return Sqlite().sqlite3_open_v2(file, db, flags, vfs);
}

int sqlite3_prepare_v2(sqlite3* db, const char* sql, int bytes, sqlite3_stmt** statement, const char** tail) {
    return Sqlite().sqlite3_prepare_v2(db, sql, bytes, statement, tail);
}

int sqlite3_reset(sqlite3_stmt* statement) { return Sqlite().sqlite3_reset(statement); }

void sqlite3_result_null(sqlite3_context* context) { Sqlite().sqlite3_result_null(context); }

void sqlite3_result_text(sqlite3_context* context, const char* text, int bytes, void (*destructor)(void*)) {
    Sqlite().sqlite3_result_text(context, text, bytes, destructor);
}

int sqlite3_step(sqlite3_stmt* statement) { return Sqlite().sqlite3_step(statement); }

int sqlite3_system_errno(sqlite3* db) { return Sqlite().sqlite3_system_errno(db); }

int sqlite3_value_bytes(sqlite3_value* value) { return Sqlite().sqlite3_value_bytes(value); }

const unsigned char* sqlite3_value_text(sqlite3_value* value) { return Sqlite().sqlite3_value_text(value); }

// Needs no connection, so this may be the call that loads the library and throws if it cannot.
sqlite3_vfs* sqlite3_vfs_find(const char* name) { return Sqlite().sqlite3_vfs_find(name); }

int sqlite3_vfs_register(sqlite3_vfs* vfs, int makeDefault) { return Sqlite().sqlite3_vfs_register(vfs, makeDefault); }

}  // extern "C"
