#include "generator/output_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <exception>
#include <optional>
#include <string_view>

#include "platform/host_path.h"
#include "platform/interrupted_write.h"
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

OutputPlaces FinishInterruptedWrites(DirectoryHandles& handles, const std::vector<OutputFile>& files) {
    OutputPlaces outputs{&handles, {}, {}};
    for (const OutputFile& file : files) {
        std::optional<Place> place;
        if (std::optional<DosPath> path = TryPathOf(file)) place = Place::TryFind(handles, *path, FileOp::Create);
        outputs.places.emplace_back(file, std::move(place));
    }
    // Each directory once, for every output in it (those found through
    // handles share its handle); what was set aside told in the outputs'
    // order.
    const size_t count = outputs.places.size();
    std::vector<bool> done(count, false);
    std::vector<std::optional<SetAsideCopy>> setAside(count);
    for (size_t i = 0; i < count; ++i) {
        if (done[i] || !outputs.places[i].second) continue;
        std::vector<Place*> inDirectory;
        std::vector<size_t> which;
        for (size_t j = i; j < count; ++j) {
            std::optional<Place>& place = outputs.places[j].second;
            if (done[j] || !place || place->dirFd() != outputs.places[i].second->dirFd()) continue;
            inDirectory.push_back(&*place);
            which.push_back(j);
            done[j] = true;
        }
        std::vector<std::optional<SetAsideCopy>> found = RecoverInterruptedWrites(inDirectory);
        for (size_t k = 0; k < which.size(); ++k) setAside[which[k]] = std::move(found[k]);
    }
    for (const std::optional<SetAsideCopy>& aside : setAside)
        if (aside) outputs.setAside.push_back(aside->Message());
    return outputs;
}

// After a power failure the previous complete output is as good, so only
// the contents are flushed.
std::unique_ptr<ReplacingFile> WriteBulletin(Place place, const Output& output) {
    if (AlreadyHolds(place, output.bytes)) return nullptr;
    auto file = std::make_unique<ReplacingFile>(std::move(place), ReplacingFile::LeftoversFinished{});
    file->Write(output.bytes);
    file->StartWriteback();
    return file;
}

namespace {

// The place found for file early in the run, or found now (and what a
// killed run left there finished) for one that was not; looked at afresh.
Place PlaceFor(OutputPlaces& places, const OutputFile& file) {
    std::optional<Place> place;
    for (auto& [output, found] : places.places)
        if (output == file && found) {
            place = std::move(found);
            found.reset();
            break;
        }
    if (!place) {
        const DosPath path = file.dosName ? ResolveDosName(file.name, FileOp::Create) : DosPath{file.name, file.name};
        place = Place::Find(*places.handles, path, FileOp::Create);
        (void)RecoverInterruptedWrite(*place);
    }
    if (!place->Refresh() && errno != ENOENT) throw place->Error(FileOp::Create, errno, place->where());
    return std::move(*place);
}

// An output written, its name still to show it.
struct Pending {
    std::unique_ptr<ReplacingFile> file;
    std::optional<std::pair<dev_t, ino_t>> was;  // the file at the name when it was written
};

std::optional<std::pair<dev_t, ino_t>> FileAt(const Place& place) {
    if (!place.exists()) return std::nullopt;
    return std::pair{place.status().st_dev, place.status().st_ino};
}

// Each in turn; a failure stops there, and the outputs after it are left
// as they were (their temporaries removed).
void CommitAll(std::vector<Pending>& pending) {
    std::vector<Pending> todo = std::move(pending);
    pending.clear();
    for (Pending& written : todo) written.file->Commit(ReplacingFile::Durability::Contents);
}

}  // namespace

void WriteOutputs(OutputPlaces& places, const std::vector<Output>& outputs) {
    std::vector<Pending> pending;
    // A failure while writing is reported once the outputs before it are
    // complete, as though each had been written in turn.
    std::exception_ptr failure;
    for (const Output& output : outputs) {
        try {
            Place place = PlaceFor(places, output.file);
            // Two outputs of one file: the later one meets the earlier one's
            // text, as it would written after it.
            std::optional<std::pair<dev_t, ino_t>> was = FileAt(place);
            if (was && std::any_of(pending.begin(), pending.end(), [&](const Pending& p) { return p.was == was; })) {
                CommitAll(pending);
                if (!place.Refresh() && errno != ENOENT) throw place.Error(FileOp::Create, errno, place.where());
                was = FileAt(place);
            }
            if (std::unique_ptr<ReplacingFile> file = WriteBulletin(std::move(place), output))
                pending.push_back({std::move(file), was});
        } catch (const DosError&) {
            failure = std::current_exception();
            break;
        }
    }
    CommitAll(pending);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace vd
