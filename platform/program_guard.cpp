#include "platform/program_guard.h"

#include <cxxabi.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <typeinfo>

#include "platform/dos_error.h"
#include "platform/program_exit.h"
#include "platform/standard_streams.h"

namespace vd {

namespace {

// The readable name of a type ("std::bad_alloc", not "St9bad_alloc").
std::string TypeName(const std::type_info* type) {
    if (type == nullptr) return "unknown exception";
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(abi::__cxa_demangle(type->name(), nullptr, nullptr, &status),
                                                     &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type->name());
}

// One line, whatever the exception's text holds.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

void ReportInternalError(const std::string& what, TextOut out, TextOut errors) {
    out.flush();
    errors << "Internal error: " + OneLine(what) + "\n";
    errors.flush();
}

}  // namespace

int GuardedMain(const std::function<int()>& body, TextOut out, TextOut errors) {
    KeepStandardStreamsSafe();
    // Past a file-size limit a write must fail like a full disk instead of
    // killing the process.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        return body();
    } catch (const ProgramExit& exit) {
        TextOut to = exit.toStandardError ? errors : out;
        to << exit.text;
        to.flush();
        return exit.code;
    } catch (const DosError& error) {
        out.flush();
        ReportRuntimeError(error, errors);
        return error.code();
    } catch (const std::exception& error) {
        // The body's objects (the terminal among them) are gone by now, so
        // the line lands on the normal screen.
        ReportInternalError(TypeName(&typeid(error)) + ": " + error.what(), out, errors);
        return kExitInternalError;
    } catch (...) {
        ReportInternalError(TypeName(abi::__cxa_current_exception_type()), out, errors);
        return kExitInternalError;
    }
}

}  // namespace vd
