#pragma once

// Where a run's outputs go, and the last of its three steps: writing them.
// A bulletin (or page) is made anew on every run and replaced whole, or
// left alone when it holds the new text already (platform/replacing_file.h).

#include <string>
#include <vector>

#include "common/config_record.h"
#include "generator/vardo_options.h"

namespace vd {

class FileSystem;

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
};

struct Output {
    OutputFile file;
    std::string bytes;
};

// In the order a run writes them: the three bulletins, the network's three
// beside them (--network-bulletin), the history's three (--history-bulletin),
// then the outputs of the long options that were asked for.
std::vector<OutputFile> OutputFiles(const ConfigRecord& config, const VardoOptions& options);

// Finishes what a killed run left of writing each file (a copy of an
// in-place write, temporaries), before the run reads anything else. A file
// on a drive that is not mapped is left to its write, which reports it.
// A copy larger than any output is none of ours: it is set aside unread,
// and what became of it is returned, a line for standard error each.
std::vector<std::string> FinishInterruptedWrites(FileSystem& fs, const std::vector<OutputFile>& files);

// Whether the output is one of the network's bulletins, or the history's.
bool IsNetworkBulletin(OutputKind kind);
bool IsHistoryBulletin(OutputKind kind);

// Writes one output at its place, unless it holds the bytes already.
void WriteBulletin(FileSystem& fs, const Output& output);

// Writes each output in turn. A failure stops there: the outputs before it
// are written whole, the failing one and those after it as they were.
void WriteOutputs(FileSystem& fs, const std::vector<Output>& outputs);

}  // namespace vd
