#pragma once

#include <sys/types.h>

#include <string>

namespace vd {

// An account as messages name it: "bbs", or "uid 1234" when it has no name.
std::string AccountName(uid_t uid);

// The same with the number: "nobody (uid 65534)".
std::string AccountNameAndId(uid_t uid);

// A group as messages name it: "bbs", or "gid 1234" when it has no name.
std::string GroupName(gid_t gid);

// "owned by root; running as bbs": why a file refused us, in the words of
// a message about permissions.
std::string OwnedByAndRunningAs(uid_t owner);

}  // namespace vd
