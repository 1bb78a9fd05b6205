#include "converter/converter.h"

#include <ostream>
#include <string>
#include <utility>

#include "common/config_record.h"
#include "platform/cp437.h"
#include "platform/host_file.h"
#include "platform/host_path.h"
#include "converter/old_config.h"
#include "common/text_file.h"

namespace vd {

int RunConverter(FileSystem& fs, std::ostream& console, std::ostream& errors, const ConverterOptions& options) {
    if (!options.quiet) {
        console << Cp437ToUtf8(kConverterBanner) << "\r\n";
        console.flush();
    }

    // The old file is opened before the temporary file is created, so a
    // missing VARDO.CFG leaves nothing behind.
    HostFile oldFile = HostFile::OpenForReading(fs, ResolveDosName(kConfigFileName, FileOp::Open));
    // One byte more than a record tells a record from a longer text.
    std::string head(ConfigRecord::kSize + 1, '\0');
    head.resize(oldFile.ReadSome(head.data(), head.size()));
    if (IsConfigRecord(head)) {
        oldFile.Close();
        errors << Cp437ToUtf8("\xFE VARDO.CFG is already a 0.40 configuration record; nothing was converted or "
                              "changed. Edit it with VDCONFIG.")
               << "\n";
        errors.flush();
        return kExitAlreadyConverted;
    }
    TextReader oldText(std::move(oldFile), head);

    // Made new: nothing that was at the name (a file, a link to anything)
    // is ever written through.
    HostFile temp = HostFile::CreateNew(fs, ResolveDosName(kConverterTempName, FileOp::Create));
    ConfigRecord record = ReadOldConfig(oldText);
    oldText.Close();

    // On the disk before any rename, so VARDO.CFG never names a partial record.
    WriteConfigRecord(temp, record.Encode());

    // Each name is resolved when its step comes: after the first rename the
    // name VARDO.CFG is free again.
    RenameNoReplace(fs, ResolveDosName(kConfigFileName, FileOp::Rename), ResolveDosName(kConverterBackupName, FileOp::Rename));
    RenameNoReplace(fs, ResolveDosName(kConverterTempName, FileOp::Rename), ResolveDosName(kConfigFileName, FileOp::Rename));
    return 0;
}

}  // namespace vd
