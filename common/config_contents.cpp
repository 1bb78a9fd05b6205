#include "common/config_contents.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "common/config_record.h"
#include "platform/dos_error.h"
#include "platform/host_file.h"

namespace vd {

ConfigContents ClassifyConfigContents(std::string_view head) {
    head = head.substr(0, ConfigRecord::kSize);
    for (const ConfigDirectory& d : kConfigDirectories) {
        if (d.at >= head.size()) break;
        const size_t length = static_cast<unsigned char>(head[d.at]);
        if (length > ConfigRecord::Path::kCapacity) return ConfigContents::OldText;
        if (head.substr(d.at + 1, length).find_first_of("\r\n\x1A") != std::string_view::npos)
            return ConfigContents::OldText;
    }
    return head.size() == ConfigRecord::kSize ? ConfigContents::Record : ConfigContents::Short;
}

bool HoldsOldTextConfig(FileSystem& fs, std::string_view name) {
    try {
        HostFile file = HostFile::OpenForReading(fs, ResolveDosName(name, FileOp::Open));
        std::string head(ConfigRecord::kSize, '\0');
        head.resize(file.ReadSome(head.data(), head.size()));
        file.Close();
        return ClassifyConfigContents(head) == ConfigContents::OldText;
    } catch (const DosError&) {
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
