#include "converter/converter.h"

#include <fcntl.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "common/config_contents.h"
#include "common/config_record.h"
#include "common/text_file.h"
#include "converter/old_config.h"
#include "platform/cp437.h"
#include "platform/dos_error.h"
#include "platform/host_file.h"
#include "platform/host_path.h"

namespace vd {

int RunConverter(FileSystem& fs, std::ostream& console, std::ostream& errors, const ConverterOptions& options) {
    if (!options.quiet) {
        console << Cp437ToUtf8(kConverterBanner) << "\r\n";
        console.flush();
    }

    // The old file is opened before the temporary file is created, so a
    // missing VARDO.CFG leaves nothing behind.
    Result<HostFile> opened = options.openConfig ? options.openConfig(O_RDONLY) : TryOpenConfigFile(fs, kConfigFileName);
    if (!opened) {
        const DosError& error = opened.error();
        if (error.code() != kFileNotFound) throw error;
        // Reported as any failed open, and then where it was looked for.
        ReportRuntimeError(error, errors);
        errors << "No VARDO.CFG in " << ConfigDirectoryText()
               << ": run vdconv in the directory that holds the text configuration of release 0.31.\n";
        errors.flush();
        return error.code();
    }
    HostFile oldFile = std::move(*opened);
    std::string head(ConfigRecord::kSize, '\0');
    head.resize(oldFile.ReadSome(head.data(), head.size()));
    if (ClassifyConfigContents(head) == ConfigContents::Record) {
        oldFile.Close();
        errors << Cp437ToUtf8("\xFE VARDO.CFG is already a 0.40 configuration record; nothing was converted or "
                              "changed. Edit it with VDCONFIG.")
               << "\n";
        errors.flush();
        return 0;
    }
    // No more than a text configuration holds is read: a longer file (a
    // sparse one of gigabytes, say) is none, and nothing is touched.
    if (const int64_t size = oldFile.Size(); size > static_cast<int64_t>(kLargestOldConfig)) {
        oldFile.Close();
        errors << Cp437ToUtf8("\xFE VARDO.CFG holds ") << size
               << " bytes, more than a text configuration of release 0.31 can (18 lines of at most 255 characters: "
               << kLargestOldConfig << " bytes); nothing was converted or changed.\n";
        errors.flush();
        return kExitNotAnOldConfig;
    }
    TextReader oldText(std::move(oldFile), head, kLargestOldConfig);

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

    // A number the rule reads as 0 ("10 " with its trailing blank) is
    // converted as the old release read it, but a bulletin of no callers is
    // rarely what the sysop meant.
    if (record.MaxCallers == 0) {
        errors << Cp437ToUtf8("\xFE Warning: the number of callers to show (line 6) converted to 0, so the "
                              "bulletins will list nobody; a blank or any other character beside the digits reads "
                              "as 0. Set the number with VDCONFIG.")
               << "\n";
        errors.flush();
    }
    return 0;
}

}  // namespace vd
