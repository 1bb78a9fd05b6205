#pragma once

// Where a run's outputs go, and the last of its three steps: writing them.
// A bulletin (or page) is made anew on every run and replaced whole, or
// left alone when it holds the new text already (platform/replacing_file.h).

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/config_record.h"
#include "generator/vardo_options.h"
#include "platform/path_walk.h"
#include "platform/replacing_file.h"

namespace vd {

enum class OutputKind {
    Ascii, Ansi, Avatar,
    NetworkAscii, NetworkAnsi, NetworkAvatar,
    HistoryAscii, HistoryAnsi, HistoryAvatar,
    Text, Html, HtmlTerminal, Json
};

struct OutputFile {
    OutputKind kind;
    // LASTCALL.ASC, .ANS and .AVT (and LASTNET's, HISTORY's): the configured
    // directory, a backslash and the file name, a DOS name resolved when it
    // is written; the files of the long options: host paths as given.
    std::string name;
    bool dosName = false;

    bool operator==(const OutputFile&) const = default;
};

struct Output {
    OutputFile file;
    std::string bytes;
};

// In the order a run writes them: the three bulletins, the network's three
// beside them (--network-bulletin), the history's three (--history-bulletin),
// then the outputs of the long options that were asked for.
std::vector<OutputFile> OutputFiles(const ConfigRecord& config, const VardoOptions& options);

// Where a run's outputs go, each walked to once, early in the run, and
// written later from the same directories (held in handles).
struct OutputPlaces {
    DirectoryHandles* handles;
    std::vector<std::pair<OutputFile, std::optional<Place>>> places;  // none where the way was not found
    // Copies larger than any output, none of ours: set aside unread, a
    // line for standard error each.
    std::vector<std::string> setAside;
};

// Whether the output is one of the network's bulletins, or the history's.
bool IsNetworkBulletin(OutputKind kind);
bool IsHistoryBulletin(OutputKind kind);

// Walks to each file and finishes what a killed run left of writing it (a
// copy of an in-place write, temporaries), before the run reads anything
// else; each directory is listed once for all its files. A file on a drive
// that is not mapped, or whose way cannot be found, is left to its write,
// which reports it.
OutputPlaces FinishInterruptedWrites(DirectoryHandles& handles, const std::vector<OutputFile>& files);

// One output at its place (as last looked at), unless it holds the bytes
// already (then none): the new text written beside it (or kept for a
// write in place) and its writing to the disk started; the file's name
// shows it on Commit.
std::unique_ptr<ReplacingFile> WriteBulletin(Place place, const Output& output);

// Writes every output at the place found for it (found now for one that
// was not), then flushes and renames each in turn: every file's data is on
// the disk before its name changes, and the files reach the disk together.
// A failure stops there: the outputs before it are written whole, the
// failing one and those after it as they were.
void WriteOutputs(OutputPlaces& places, const std::vector<Output>& outputs);

}  // namespace vd
