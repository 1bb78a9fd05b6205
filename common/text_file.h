#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_file.h"

namespace vd {

// A DOS text file read line by line: a line ends at CR, at CR LF or at a
// LF alone (a file that passed through dos2unix, a text-mode transfer or a
// git checkout); Ctrl-Z or the physical end ends the input, after which
// every line reads as empty.
class TextReader {
public:
    TextReader(FileSystem& fs, const DosPath& path);
    // A file already open, whose first bytes were read as head; no more than
    // limit bytes of it are read (there the input ends).
    TextReader(HostFile file, std::string_view head, size_t limit = SIZE_MAX);

    // The next line, at most maxKeep characters of it; the rest of an
    // over-long line is skipped so the next read starts on the next line.
    std::string ReadLine(size_t maxKeep);
    bool AtEnd();
    void Close() { file_.Close(); }

private:
    int Next();  // the next byte, or -1 at the end of the input
    int Peek();

    HostFile file_;
    std::vector<char> buffer_;
    size_t begin_ = 0;
    size_t end_ = 0;
    size_t left_ = SIZE_MAX;  // bytes the file may still give
    bool ended_ = false;
};

}  // namespace vd
