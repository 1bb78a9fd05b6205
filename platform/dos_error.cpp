/*
 * Carries a failed file operation from its errno to the lines the user sees. FromErrno lets the
 * kind of operation choose the table that maps errno to a DOS number, and keeps that number with
 * both names of the file and a reason. ReportRuntimeError later prints these, passing names and
 * reason through EscapeControls. The same errno can thus give different numbers: EIO is 101 after
 * a write but 5 after an open.
 */
#include "platform/dos_error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/cp437.h"

namespace vd {

DosError::DosError(int code, FileOp op, std::string dosName, std::string hostPath, std::string reason)
    : code_(code), op_(op), dosName_(std::move(dosName)), hostPath_(std::move(hostPath)), reason_(std::move(reason)) {}

DosError DosError::FromErrno(FileOp op, const DosPath& path, int err, std::string reason) {
    // Without a reason of the caller's own, the system's text for err is used.
    return WithCode(op, path, DosCodeFor(op, err), reason.empty() ? std::string(std::strerror(err)) : std::move(reason));
}

DosError DosError::WithCode(FileOp op, const DosPath& path, int code, std::string reason) {
    return DosError(code, op, path.dosName, path.host.string(), std::move(reason));
}

int DosCodeForOpen(int err, bool directoryExists) {
    switch (err) {
    case ENOENT: return directoryExists ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskWriteFailure;
    default: return kAccessDenied;  // EACCES, EPERM, EROFS, EISDIR, ETXTBSY and the rest
    }
}

int DosCodeForWrite(int err) {
    switch (err) {
    case EACCES:
    case EPERM:
    case EROFS: return kAccessDenied;
    default: return kDiskWriteFailure;  // ENOSPC, EFBIG, EDQUOT, EIO, a short write
    }
}

int DosCodeForRename(int err) {
    switch (err) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case ENOSPC:
    case EDQUOT: return kDiskWriteFailure;
    default: return kAccessDenied;  // EEXIST (never replace), EACCES, EXDEV, ...
    }
}

int DosCodeFor(FileOp op, int err) {
    switch (op) {
    case FileOp::Open:
    case FileOp::Create:
    // With true passed here, ENOENT gives "file not found" (2); "path not found" for a missing
    // directory needs a direct call of DosCodeForOpen.
    case FileOp::RunAs: return DosCodeForOpen(err, true);
    case FileOp::Write:
    case FileOp::Flush:
    case FileOp::Close: return DosCodeForWrite(err);
    case FileOp::Rename: return DosCodeForRename(err);
    case FileOp::Read: return err == EISDIR ? kAccessDenied : kReadPastEnd;
    case FileOp::Size: return kAccessDenied;
    }
    return kAccessDenied;
}

namespace {

const char* OpName(FileOp op) {
    switch (op) {
    case FileOp::Open: return "open";
    case FileOp::Create: return "create";
    case FileOp::Read: return "read";
    case FileOp::Write: return "write";
    case FileOp::Close: return "close";
    case FileOp::Rename: return "rename";
    case FileOp::Size: return "size";
    case FileOp::Flush: return "flush";
    case FileOp::RunAs: return "run as";
    }
    return "access";
}

// The length of the UTF-8 sequence at text[i], or 0 when it is none.
size_t Utf8Length(std::string_view text, size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // 0xC0 and 0xC1 could only start overlong forms, and leads from 0xF5 up lie beyond Unicode, so
    // they count as stray bytes, as do continuation bytes in the lead's place.
    const size_t length = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    // A sequence cut off by the end of the text is no sequence; this also keeps the loop below
    // within bounds.
    if (length == 0 || i + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
    return length;
}

}  // namespace

std::string EscapeControls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char hex[8];
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // Below 0x80 only controls and DEL get this far, so they take length 0 and end up in the
        // \x branch. Line breaks are among them, so a name cannot start a new line.
        const size_t length = c < 0x80 ? 0 : Utf8Length(text, i);
        // U+0080 to U+009F: the 8-bit control characters, which some
        // terminals obey in their UTF-8 form too.
        if (length == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned char>(text[i + 1]));
            out += hex;
            i += 2;
        } else if (length > 0) {
            out.append(text, i, length);
            i += length;
        } else {
            // Only one byte is used up, so reading resumes at the very next one and valid text
            // after a stray byte is still shown.
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
            ++i;
        }
    }
    return out;
}

void ReportRuntimeError(const DosError& error, TextOut out) {
    char line[64];
    // The remainder keeps the number to three digits; the operation's enum value fills the place
    // of the code address.
    std::snprintf(line, sizeof line, "Runtime error %03d at 0000:%04X.", error.code() % 1000,
                  static_cast<unsigned>(error.op()));
    std::string text = std::string(line) + "\n";
    // Names come from the configuration and from directories others may
    // write: shown with their control characters escaped, so that no name
    // can drive the sysop's terminal.
    text += "Cannot " + std::string(OpName(error.op())) + " " + EscapeControls(Cp437ToUtf8(error.dosName()));
    // The host path is added only when it tells more than the DOS name. It is not converted from
    // CP437 as that name is.
    if (!error.hostPath().empty() && error.hostPath() != error.dosName()) text += " (" + EscapeControls(error.hostPath()) + ")";
    text += ": " + EscapeControls(error.reason()) + "\n";
    out << text;
    out.flush();
}

}  // namespace vd
