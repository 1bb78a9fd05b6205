/*
 * Judges VARDO.CFG and settles whose rights the run uses, then serves the configuration from the
 * directory judged. The constructor judges, locks and recovers in that order; a missing or
 * irregular configuration ends it before the lock. OpenConfig goes through ConfigPlace, which
 * looks at the place afresh on each call and compares what it finds with the file remembered at
 * the start. An ordinary failure comes back in the Result, a refused link as an exception.
 */
#include "common/board_run.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/interrupted_write.h"

namespace vd {

namespace {

// An inode number is unique only within its device, so both must match.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_ino == b.st_ino && a.st_dev == b.st_dev; }

JudgedConfig Judge(FileSystem& fs, IdentityCalls& identity, const BoardRunOptions& options) {
    return TakeBoardOwnersRights(fs, identity, options.user, DosPath{std::string(kConfigFileName), std::string(kConfigFileName)});
}

}  // namespace

BoardRun::BoardRun(FileSystem& fs, IdentityCalls& identity, const BoardRunOptions& options, TextOut errors)
    : fs_(fs),
      tookRights_(identity.EffectiveUser() == 0),
      judged_(Judge(fs, identity, options)),
      lock_(judged_.place ? std::optional<Place>(judged_.place->Again()) : std::nullopt, options.lockWait) {
    tookRights_ = tookRights_ && !judged_.keptRoot;
    if (!judged_.place) return;
    const Place& config = *judged_.place;
    if (config.exists()) judgedFile_ = config.status();
    // A board to work with: a run that only reports a missing or unusable
    // configuration leaves nothing behind.
    if (!config.exists() || !S_ISREG(config.status().st_mode)) return;
    // Taken before the recovery, so that a write another run still has under way is not mistaken
    // for one a killed run left.
    lock_.Acquire();
    if (std::optional<SetAsideCopy> aside = RecoverInterruptedWrite(config, static_cast<int64_t>(ConfigRecord::kSize))) {
        errors << aside->Message() + "\n";
        errors.flush();
    }
}

Result<Place> BoardRun::ConfigPlace() {
    if (!judged_.place) {
        if (judged_.wayFailure) return *judged_.wayFailure;
        return DosError::FromErrno(FileOp::Open, DosPath{std::string(kConfigFileName), std::string(kConfigFileName)}, ENOENT);
    }
    try {
        Place place = judged_.place->Again();
        // With no file at the start judgedFile_ is empty, and one that appears later counts as not
        // judged.
        const bool judged = place.exists() && judgedFile_ && SameFile(place.status(), *judgedFile_);
        if (judged_.keptRoot && place.exists() && !judged && S_ISREG(place.status().st_mode)) {
            // Made anew since: root keeps its rights over it only as over
            // the one judged.
            HostFile file = HostFile::OpenRegular(place, O_RDONLY, FileOp::Open);
            // Asked of the open descriptor, so the answer is about the file opened, whatever the
            // name leads to by then.
            struct stat st;
            if (fs_.Status(file.fd(), st) != 0) return place.Error(FileOp::Open, errno, place.shown());
            RequireRootsAlone(fs_, file.fd(), st, place);
        }
        return place;
    } catch (const LinkRefused&) {
        throw;
    } catch (const DosError& error) {
        return error;
    }
}

Result<HostFile> BoardRun::OpenConfig(int flags) {
    Result<Place> place = ConfigPlace();
    if (!place) return place.error();
    try {
        return HostFile::OpenRegular(*place, flags, FileOp::Open);
    } catch (const LinkRefused&) {
        throw;
    } catch (const DosError& error) {
        return error;
    }
}

}  // namespace vd
