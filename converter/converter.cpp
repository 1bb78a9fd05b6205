#include "converter.h"

#include <ostream>

#include "config_record.h"
#include "cp437.h"
#include "host_file.h"
#include "host_path.h"
#include "old_config.h"
#include "text_file.h"

namespace vd {

int RunConverter(std::ostream& console) {
    console << Cp437ToUtf8(kConverterBanner) << "\r\n";
    console.flush();

    // The old file is opened before the temporary file is created, so a
    // missing VARDO.CFG leaves nothing behind.
    TextReader oldText(ResolveDosName(kConfigFileName, FileOp::Open));
    HostFile temp = HostFile::Create(ResolveDosName(kConverterTempName, FileOp::Create));
    ConfigRecord record = ReadOldConfig(oldText);
    oldText.Close();

    // On the disk before any rename, so VARDO.CFG never names a partial record.
    WriteConfigRecord(temp, record.Encode());

    // Each name is resolved when its step comes: after the first rename the
    // name VARDO.CFG is free again.
    RenameNoReplace(ResolveDosName(kConfigFileName, FileOp::Rename), ResolveDosName(kConverterBackupName, FileOp::Rename));
    RenameNoReplace(ResolveDosName(kConverterTempName, FileOp::Rename), ResolveDosName(kConfigFileName, FileOp::Rename));
    return 0;
}

}  // namespace vd
