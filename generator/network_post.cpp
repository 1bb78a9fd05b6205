/*
 * Posts the logs' calls that the history store does not yet hold as done. PostNewCalls reads that
 * memory, lets FreshCopies pick the new calls, appends a message for each one that may be posted,
 * names the area in the echotoss file and then remembers what is done with. That order matters: a
 * run stopped before the last step leaves messages whose MSGIDs a later run recognises in the
 * base. Failures are collected in the result, and PostingSummary words the counts.
 */
#include "generator/network_post.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <unordered_map>

#include "generator/history/history_store.h"
#include "interbbs/echotoss.h"
#include "interbbs/jam_base.h"
#include "interbbs/last_call_message.h"
#include "platform/host_path.h"

namespace vd {

namespace {

constexpr std::string_view kLaterRunPosts = "The message base is as it was; a later run posts the call.";

// One copy of a call of the logs that is not done with yet.
struct Fresh {
    // Both pointers lead into the HistoryReading given to FreshCopies, which must outlive the
    // list.
    const HistoryLog* log;
    const CallLogRecord* record;
    int64_t fingerprint;
    // Counts from 1 among the records of one log that have the same identity.
    int64_t copy;
    bool listed;  // the filters list it: it may be posted
};

// The copies of the logs' calls beyond those done with, in the logs'
// order (yesterday's first): the oldest first.
std::vector<Fresh> FreshCopies(const HistoryReading& logs, const PostedCalls& done, const ListedCalls& listed) {
    std::vector<Fresh> fresh;
    for (const HistoryLog& log : logs.logs) {
        const auto day = done.copies.find(log.day);
        // Starts anew for each log, so equal records in two logs are each copy 1 of their own day.
        std::unordered_map<std::string, int64_t> seen;
        for (const CallLogRecord& record : log.calls) {
            if (!IsCall(record)) continue;
            const int64_t copy = ++seen[CallIdentity(record)];
            const int64_t fingerprint = CallFingerprint(log.day, record);
            int64_t held = 0;
            if (day != done.copies.end())
                if (auto found = day->second.find(fingerprint); found != day->second.end()) held = found->second;
            // The remembered number covers the copies up to it: with 2 held, three equal records
            // leave copy 3 as new. A later copy must therefore not be remembered while an earlier
            // one still waits.
            if (copy <= held) continue;
            fresh.push_back({&log, &record, fingerprint, copy, listed.Lists(record)});
        }
    }
    return fresh;
}

// The MSGID's serial: the same for the same copy of a call in every run.
uint32_t SerialOf(const Fresh& call) {
    // The copy number keeps equal records of one day apart; without it the second would have the
    // first one's MSGID and be taken for already posted.
    return MsgIdSerialFor(DateText(call.log->day) + " " + std::to_string(call.copy) + " " + CallIdentity(*call.record));
}

// The MSGID as ComposeLastCallMessage writes it.
std::string MsgIdText(const FtnAddress& address, uint32_t serial) {
    char text[16];
    // Eight lower-case hex digits, zero filled, so 0x1a2b becomes "00001a2b". The text is compared
    // whole with the MSGIDs in the base, so a different form would make a posted call look new.
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(serial));
    return address.ToString() + " " + text;
}

PostingBoard Poster(const VardoOptions& options) {
    PostingBoard board;
    board.name = options.board.name ? *options.board.name : options.title.value_or("");
    board.address = options.board.address.value_or("");
    board.system = options.board.system.value_or("");
    // Needs the address to be set; there is no fallback for it, unlike the name, which falls back
    // to the title, and the origin, which falls back to the name.
    board.ftn = *options.interbbs.address;
    board.origin = options.interbbs.origin.value_or(board.name);
    board.program = std::string(kPostingProgram);
    return board;
}

// The call as its message tells it: the log-on on this board's clock.
LastCallPost PostOf(const Fresh& call, const std::string& name) {
    const CallTimes times = TimesOf(*call.record, call.log->day, HostZone());
    using namespace std::chrono;
    // Adding the offset before splitting into date and time lets the date move with the clock:
    // 23:30 UTC with an offset of 3600 seconds becomes 00:30 of the next day, and 60 minutes in
    // the post.
    const sys_seconds local{seconds{static_cast<int64_t>(times.logon.instant) + times.logon.utcOffset}};
    const sys_days day = floor<days>(local);
    const year_month_day date{day};
    const hh_mm_ss<seconds> clock{local - day};
    LastCallPost post;
    post.alias = name;
    post.location = call.record->Location.text;
    post.when = {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
                 static_cast<int>(static_cast<unsigned>(date.day())), static_cast<int>(clock.hours().count()),
                 static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count())};
    post.utcOffsetMinutes = static_cast<int>(times.logon.utcOffset / 60);
    return post;
}

// The MSGIDs of the base's newest messages, or why it could not be read.
std::optional<NetworkFailure> MsgIdsInBase(FileSystem& fs, std::string_view area, std::set<std::string>& ids) {
    JamReading base;
    try {
        base = ReadJamBase(fs, area);
    } catch (const DosError& error) {
        return NetworkFileFailure("read the message base", error, "Nothing was posted; a later run posts the calls.");
    }
    if (!base.problem.empty())
        return NetworkBaseFailure(base.problem + "; nothing was posted", kExitMessageBaseDamaged,
                                  "A later run posts the calls once the base is repaired.");
    // Messages without a MSGID are passed by, as they can match no call.
    for (const JamMessage& message : base.messages)
        if (const std::string* id = message.Field(jam::kFieldMsgId)) ids.insert(*id);
    return std::nullopt;
}

std::string Counted(int n, std::string_view one, std::string_view many) {
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

}  // namespace

PostingResult PostNewCalls(FileSystem& fs, const VardoOptions& options, const ListedCalls& listed,
                           const HistoryReading& logs, std::chrono::milliseconds lockWait) {
    PostingResult result;
    const InterBbsSettings& net = options.interbbs;
    if (logs.error) {
        result.failures.push_back(
            NetworkFileFailure("read the calls to post from", *logs.error, "Nothing was posted; a later run posts the calls."));
        return result;
    }
    if (logs.logs.empty()) return result;
    std::vector<CallDate> days;
    for (const HistoryLog& log : logs.logs) days.push_back(log.day);
    // The return on empty logs above makes it valid to dereference these.
    const CallDate oldest = *std::min_element(days.begin(), days.end());
    const CallDate newest = *std::max_element(days.begin(), days.end());

    HistoryStore store(fs, options.history.Path(), SettingsOf(options.history));
    const PostedOutcome memory = store.ReadPosted(days);
    // Without the memory, calls already done with would look new, so nothing is posted.
    if (memory.failure) {
        result.failures.push_back({memory.failure->message, memory.failure->exitCode});
        return result;
    }
    const std::vector<Fresh> fresh = FreshCopies(logs, memory.posted, listed);

    std::vector<PostedCall> done;
    // The empty MSGID marks a call that has no message; the echotoss step below relies on it to
    // tell these from posted ones.
    auto passOver = [&](const Fresh& call) { done.push_back({call.log->day, call.fingerprint, call.copy, ""}); };
    auto remember = [&] {
        if (auto failure = store.RememberPosted(done, newest, oldest))
            result.failures.push_back({failure->message, failure->exitCode});
    };

    // The first run posts nothing: what the logs hold now is the past.
    if (!memory.posted.begun) {
        // Comes before the check for an empty list, so posting also begins on logs that hold no
        // calls yet.
        for (const Fresh& call : fresh) passOver(call);
        result.began = true;
        remember();
        return result;
    }
    if (fresh.empty()) return result;

    const std::string area = net.area.value_or("");
    std::set<std::string> inBase;
    // The base is not read when the new calls are all hidden ones.
    const bool anyToPost = std::any_of(fresh.begin(), fresh.end(), [](const Fresh& f) { return f.listed; });
    if (anyToPost)
        if (std::optional<NetworkFailure> failure = MsgIdsInBase(fs, area, inBase)) {
            result.failures.push_back(std::move(*failure));
            // Nothing is remembered here, the hidden calls included, so the next run meets the
            // same list again.
            return result;
        }

    const PostingBoard board = Poster(options);
    bool appended = false;
    for (const Fresh& call : fresh) {
        const std::string& name = net.names == InterBbsSettings::Names::Alias ? call.record->Alias.text : call.record->Name.text;
        // Hidden, or nothing to name the caller by: never posted.
        if (!call.listed || NameKey(name).empty()) {
            passOver(call);
            continue;
        }
        // After a failure no further post is tried, which also keeps a later copy from being
        // remembered ahead of the failed one. Calls found in the base count towards the limit: 15
        // posted and 5 found make 20, and the next listed call waits.
        if (!result.failures.empty() || result.posted + result.found == kMostPostsPerRun) {
            ++result.waiting;
            continue;
        }
        const uint32_t serial = SerialOf(call);
        const std::string msgId = MsgIdText(*net.address, serial);
        if (inBase.contains(msgId)) {
            ++result.found;
            done.push_back({call.log->day, call.fingerprint, call.copy, msgId});
            continue;
        }
        try {
            AppendJamMessage(fs, area, ComposeLastCallMessage(PostOf(call, name), board, serial), lockWait);
        } catch (const MessageBaseError& error) {
            // A failed call is counted as waiting and stays out of done, so the next run sees it
            // as new.
            result.failures.push_back(NetworkBaseFailure(error.what(), error.exitCode(), "A later run posts the call."));
            ++result.waiting;
            continue;
        } catch (const DosError& error) {
            result.failures.push_back(NetworkFileFailure("post a call to", error, kLaterRunPosts));
            ++result.waiting;
            continue;
        }
        // Set once the append has returned without throwing; from here the message is in the base
        // and the call may be remembered.
        appended = true;
        ++result.posted;
        done.push_back({call.log->day, call.fingerprint, call.copy, msgId});
    }

    // The tosser's next scan sends them on; until the tag is written they
    // are not remembered, so that a later run finds them and writes it.
    if ((appended || result.found > 0) && net.echotoss) {
        // Calls found in the base lead here too, since the run that posted them may have stopped
        // before it named the area.
        const std::string& toss = *net.echotoss;
        try {
            AddToEchotoss(fs, ResolveDosName(toss, FileOp::Create), net.tag);
        } catch (const DosError& error) {
            result.failures.push_back(NetworkFileFailure(
                "name " + net.tag + " in the echotoss file", error,
                "The messages are in the base: a later run finds them there and names the area again."));
            // Drops the posted and found calls but keeps those passed over, which have no message
            // that the tosser must be told of.
            std::erase_if(done, [](const PostedCall& call) { return !call.msgId.empty(); });
        }
    }
    // Also runs after a failed post, so the calls done before it are not taken up again.
    if (!done.empty()) remember();
    return result;
}

std::string PostingSummary(const PostingResult& r, std::string_view tag) {
    // On the first run the other counts are still zero, so this line stands alone.
    if (r.began) return "\xFE Posting to " + std::string(tag) + " begins: the calls from now on are posted";
    std::string line;
    if (r.posted > 0) line = "\xFE Posted " + Counted(r.posted, "call", "calls") + " to " + std::string(tag);
    if (r.found > 0)
        line += (line.empty() ? "\xFE " : "; ") + Counted(r.found, "call was", "calls were") + " in the base already";
    // Left out after a failure, whose own message says what becomes of the calls. Otherwise 20
    // posted and 3 waiting read "Posted 20 calls to" the tag, then "; 3 calls wait for the next
    // run".
    if (r.waiting > 0 && r.failures.empty())
        line += (line.empty() ? "\xFE " : "; ") + Counted(r.waiting, "call waits", "calls wait") + " for the next run";
    return line;
}

}  // namespace vd
