#include "common/config_contents.h"

#include <filesystem>
#include <system_error>

#include "platform/dos_error.h"
#include "platform/host_file.h"

namespace vd {

namespace {

// The first bytes fail as the record's five directories.
bool FailsAsDirectories(std::string_view head) {
    for (const ConfigDirectory& d : kConfigDirectories) {
        if (d.at >= head.size()) break;
        const size_t length = static_cast<unsigned char>(head[d.at]);
        if (length > ConfigRecord::Path::kCapacity) return true;
        if (head.substr(d.at + 1, length).find_first_of("\n\x1A") != std::string_view::npos) return true;
    }
    return false;
}

// A NUL byte with something other than NULs after it.
bool HoldsNulInside(std::string_view head) {
    const size_t nul = head.find('\0');
    return nul != std::string_view::npos && head.find_first_not_of('\0', nul) != std::string_view::npos;
}

}  // namespace

ConfigContents ClassifyConfigContents(std::string_view head) {
    head = head.substr(0, ConfigRecord::kSize);
    if (FailsAsDirectories(head) && !HoldsNulInside(head)) return ConfigContents::OldText;
    return head.size() == ConfigRecord::kSize ? ConfigContents::Record : ConfigContents::Short;
}

std::optional<ConfigRecord::Bytes> ReadConfigUnlessOldText(HostFile& file) {
    ConfigRecord::Bytes bytes{};
    const size_t got = file.ReadSome(bytes.data(), bytes.size());
    if (ClassifyConfigContents(std::string_view(reinterpret_cast<const char*>(bytes.data()), got)) ==
        ConfigContents::OldText) {
        file.Close();
        return std::nullopt;
    }
    // At the end of a short file: fails as a read past it.
    if (got < bytes.size()) file.ReadExact(bytes.data() + got, bytes.size() - got);
    file.Close();
    return bytes;
}

bool HoldsOldTextConfig(Result<HostFile> file) {
    try {
        if (!file) return false;
        std::string head(ConfigRecord::kSize, '\0');
        head.resize(file->ReadSome(head.data(), head.size()));
        file->Close();
        return ClassifyConfigContents(head) == ConfigContents::OldText;
    } catch (const DosError&) {
        // Someone else's link, a device, a file that cannot be read: the
        // load that comes next reports it in its own words.
        return false;
    }
}

std::string ConfigDirectoryText() {
    std::error_code error;
    std::string directory = std::filesystem::current_path(error).string();
    // Shown on the sysop's terminal: no name may drive it.
    return error ? "the current directory" : EscapeControls(directory);
}

}  // namespace vd
