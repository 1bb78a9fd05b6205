#include "generator/output_files.h"

#include <array>
#include <optional>
#include <string_view>

#include "platform/host_path.h"
#include "platform/replacing_file.h"

namespace vd {

namespace {

struct BulletinFile {
    OutputKind kind;
    std::string_view name;
    ConfigRecord::Path ConfigRecord::*directory;
};

constexpr std::array<BulletinFile, 3> kBulletinFiles = {{
    {OutputKind::Ascii, "LASTCALL.ASC", &ConfigRecord::AsciiPath},
    {OutputKind::Ansi, "LASTCALL.ANS", &ConfigRecord::AnsiPath},
    {OutputKind::Avatar, "LASTCALL.AVT", &ConfigRecord::AvatarPath},
}};
constexpr std::array<BulletinFile, 3> kNetworkBulletinFiles = {{
    {OutputKind::NetworkAscii, "LASTNET.ASC", &ConfigRecord::AsciiPath},
    {OutputKind::NetworkAnsi, "LASTNET.ANS", &ConfigRecord::AnsiPath},
    {OutputKind::NetworkAvatar, "LASTNET.AVT", &ConfigRecord::AvatarPath},
}};
constexpr std::array<BulletinFile, 3> kHistoryBulletinFiles = {{
    {OutputKind::HistoryAscii, "HISTORY.ASC", &ConfigRecord::AsciiPath},
    {OutputKind::HistoryAnsi, "HISTORY.ANS", &ConfigRecord::AnsiPath},
    {OutputKind::HistoryAvatar, "HISTORY.AVT", &ConfigRecord::AvatarPath},
}};

std::optional<DosPath> TryPathOf(const OutputFile& file) {
    if (file.dosName) return TryResolveDosName(file.name);
    return DosPath{file.name, file.name};
}

}  // namespace

std::vector<OutputFile> OutputFiles(const ConfigRecord& config, const VardoOptions& options) {
    std::vector<OutputFile> files;
    auto bulletins = [&](const std::array<BulletinFile, 3>& those) {
        for (const BulletinFile& bulletin : those)
            files.push_back({bulletin.kind, (config.*bulletin.directory).text + "\\" + std::string(bulletin.name), true});
    };
    bulletins(kBulletinFiles);
    if (options.networkBulletin) bulletins(kNetworkBulletinFiles);
    if (options.history.bulletin) bulletins(kHistoryBulletinFiles);
    const std::pair<OutputKind, const std::optional<std::string>*> asked[] = {
        {OutputKind::Text, &options.textFile},
        {OutputKind::Html, &options.htmlFile},
        {OutputKind::HtmlTerminal, &options.htmlTerminalFile},
        {OutputKind::Json, &options.jsonFile},
    };
    for (const auto& [kind, file] : asked)
        if (*file) files.push_back({kind, **file, false});
    return files;
}

bool IsNetworkBulletin(OutputKind kind) {
    return kind == OutputKind::NetworkAscii || kind == OutputKind::NetworkAnsi || kind == OutputKind::NetworkAvatar;
}

bool IsHistoryBulletin(OutputKind kind) {
    return kind == OutputKind::HistoryAscii || kind == OutputKind::HistoryAnsi || kind == OutputKind::HistoryAvatar;
}

std::vector<std::string> FinishInterruptedWrites(FileSystem& fs, const std::vector<OutputFile>& files) {
    std::vector<std::string> setAside;
    for (const OutputFile& file : files)
        if (std::optional<DosPath> path = TryPathOf(file))
            if (std::optional<SetAsideCopy> aside = RecoverInterruptedWrite(fs, *path)) setAside.push_back(aside->Message());
    return setAside;
}

// One output: after a power failure the previous complete one is as good,
// so only the contents are flushed.
void WriteBulletin(FileSystem& fs, const Output& output) {
    const OutputFile& file = output.file;
    const DosPath path = file.dosName ? ResolveDosName(file.name, FileOp::Create) : DosPath{file.name, file.name};
    WriteUnlessSame(fs, path, output.bytes, ReplacingFile::Durability::Contents);
}

void WriteOutputs(FileSystem& fs, const std::vector<Output>& outputs) {
    for (const Output& output : outputs) WriteBulletin(fs, output);
}

}  // namespace vd
