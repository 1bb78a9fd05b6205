#include "common/host_release.h"

#include <cctype>

namespace vd {

namespace {

constexpr size_t k102 = CallLogRecord::kLayout102.size;
constexpr size_t k148 = CallLogRecord::kLayout148.size;

std::optional<HostRelease> Decisive(const std::optional<LogSize>& size) {
    if (size == LogSize::Only102) return HostRelease::V1_02;
    if (size == LogSize::Only148) return HostRelease::V1_48;
    return std::nullopt;
}

}  // namespace

std::optional<HostRelease> ParseHostRelease(std::string_view text) {
    if (text == "1.02") return HostRelease::V1_02;
    if (text.size() != 4 || text.substr(0, 2) != "1." || !std::isdigit(static_cast<unsigned char>(text[2])) ||
        !std::isdigit(static_cast<unsigned char>(text[3])))
        return std::nullopt;
    int minor = (text[2] - '0') * 10 + (text[3] - '0');
    if (minor >= 10 && minor <= 48) return HostRelease::V1_48;
    return std::nullopt;
}

const char* ReleaseName(HostRelease release) { return release == HostRelease::V1_02 ? "1.02" : "1.48"; }

HostRelease OtherRelease(HostRelease release) {
    return release == HostRelease::V1_02 ? HostRelease::V1_48 : HostRelease::V1_02;
}

LogSize ClassifyCallLogSize(int64_t bytes) {
    bool fits102 = bytes % static_cast<int64_t>(k102) == 0;
    bool fits148 = bytes % static_cast<int64_t>(k148) == 0;
    if (fits102 && fits148) return LogSize::Either;
    if (fits102) return LogSize::Only102;
    if (fits148) return LogSize::Only148;
    return LogSize::Neither;
}

HostRelease UsersExtRelease(int64_t users, int64_t usersExtBytes) {
    return users > 0 && usersExtBytes == users * static_cast<int64_t>(UserExtRecord::kSize148) ? HostRelease::V1_48
                                                                                               : HostRelease::V1_02;
}

namespace {

// A log's release from its own size, checked against its own records where
// nothing else confirms it; none where the size cannot tell.
std::optional<CallLogDecision> OwnRelease(const std::optional<LogSize>& size, const std::optional<LogSize>& otherSize,
                                          const std::optional<HostRelease>& userBase,
                                          const std::function<ReadingsValid()>& records) {
    using By = CallLogDecision::By;
    std::optional<HostRelease> bySize = Decisive(size);
    if (!bySize) return std::nullopt;
    if (Decisive(otherSize) == bySize || userBase == bySize) return CallLogDecision{*bySize, By::LogSize};
    // Its size alone: it may be a record of the other release caught half
    // written; the records tell.
    ReadingsValid valid = records();
    if (!valid.Of(*bySize) && valid.Of(OtherRelease(*bySize))) return CallLogDecision{OtherRelease(*bySize), By::Records};
    return CallLogDecision{*bySize, By::LogSize};
}

}  // namespace

CallLogReleases DecideCallLogReleases(std::optional<HostRelease> stated, const CallLogEvidence& evidence,
                                      const std::function<ReadingsValid(LogsToCheck)>& content) {
    using By = CallLogDecision::By;
    if (stated) return {{*stated, By::Stated}, {*stated, By::Stated}};

    std::optional<CallLogDecision> yesterday = OwnRelease(evidence.yesterday, evidence.today, evidence.userBase,
                                                          [&] { return content(LogsToCheck::Yesterday); });
    std::optional<CallLogDecision> today = OwnRelease(evidence.today, evidence.yesterday, evidence.userBase,
                                                      [&] { return content(LogsToCheck::Today); });
    if (yesterday && today) return {*yesterday, *today};
    // A log that cannot tell follows the other log, or else the user base,
    // unless its own records make sense only as the other release: the
    // later release's log torn on the day of the upgrade, or yesterday's
    // 1.02 calls in a block of 6,784 bytes beside an empty TODAY.BBS and the
    // user base the upgrade has converted.
    auto follow = [&](HostRelease release, By by, LogsToCheck own) {
        ReadingsValid valid = content(own);
        if (!valid.Of(release) && valid.Of(OtherRelease(release)))
            return CallLogDecision{OtherRelease(release), By::Records};
        return CallLogDecision{release, by};
    };
    if (yesterday) return {*yesterday, follow(yesterday->release, By::OtherLog, LogsToCheck::Today)};
    if (today) return {follow(today->release, By::OtherLog, LogsToCheck::Yesterday), *today};

    if (evidence.userBase)
        return {follow(*evidence.userBase, By::UserBase, LogsToCheck::Yesterday),
                follow(*evidence.userBase, By::UserBase, LogsToCheck::Today)};
    ReadingsValid valid = content(LogsToCheck::Both);
    // Release 1.02 unless only the later reading makes sense: an old board's
    // files read as they always were.
    const HostRelease release = valid.v148 && !valid.v102 ? HostRelease::V1_48 : HostRelease::V1_02;
    return {{release, By::Records}, {release, By::Records}};
}

}  // namespace vd
