#include "generator/history/history_series.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "generator/call_filters.h"

namespace vd {

namespace {

using std::chrono::days;
using std::chrono::months;

CallMonth MonthOf(CallDate day) {
    const std::chrono::year_month_day date{day};
    return date.year() / date.month();
}

CallDate FirstDayOf(CallMonth month) { return CallDate{month / std::chrono::day{1}}; }

int MonthsBetween(CallMonth from, CallMonth to) {
    return (static_cast<int>(to.year()) - static_cast<int>(from.year())) * 12 +
           (static_cast<int>(static_cast<unsigned>(to.month())) - static_cast<int>(static_cast<unsigned>(from.month())));
}

// The day the calls of --history-days begin.
std::optional<CallDate> KeptFrom(const SeriesRequest& request) {
    if (!request.keepDays) return std::nullopt;
    return request.anchor - days{*request.keepDays};
}

int64_t Sum(const auto& counts, auto field) {
    return std::accumulate(counts.begin(), counts.end(), int64_t{0}, [&](int64_t total, const auto& c) { return total + c.*field; });
}

// Whether the filters show a caller, asked once for each caller as the
// calls give them.
class Shown {
public:
    explicit Shown(const SeriesRequest& request) : shows_(request.shows) {}
    bool operator()(const StoredCall& call) {
        std::string key = call.name + '\0' + call.alias + '\0' + std::to_string(call.baud);
        auto found = known_.find(key);
        if (found != known_.end()) return found->second;
        CallLogRecord record;
        record.Name = ShortString<35>(call.name);
        record.Alias = ShortString<35>(call.alias);
        record.Baud = call.baud;
        const bool shown = shows_(record);
        known_.emplace(std::move(key), shown);
        return shown;
    }

private:
    const std::function<bool(const CallLogRecord&)>& shows_;
    std::unordered_map<std::string, bool> known_;
};

}  // namespace

int64_t HistorySeries::DayTotal() const { return Sum(perDay, &DayCount::calls); }
int64_t HistorySeries::MonthTotal() const { return Sum(perMonth, &MonthCount::count); }
int64_t HistorySeries::HourTotal() const { return std::accumulate(logonsByHour.begin(), logonsByHour.end(), int64_t{0}); }
int64_t HistorySeries::NewUserTotal() const { return Sum(newUsers, &MonthCount::count); }

CallDate SeriesReadFrom(const SeriesRequest& request) {
    CallDate from = FirstDayOf(MonthOf(request.anchor) - months{kSeriesMonths - 1});
    if (auto kept = KeptFrom(request)) from = std::max(from, *kept);
    return from;
}

std::optional<HistorySeries> ComputeSeries(const HistoryFacts& facts, const SeriesRequest& request) {
    if (!facts.firstDay || *facts.firstDay > request.anchor) return std::nullopt;
    HistorySeries s;
    s.anchor = request.anchor;
    s.start = *facts.firstDay;
    if (auto kept = KeptFrom(request)) s.start = std::max(s.start, *kept);

    const CallDate dayFrom = std::max(s.start, request.anchor - days{kSeriesDays - 1});
    for (CallDate day = dayFrom; day <= request.anchor; day += days{1}) s.perDay.push_back({day, 0});
    const CallMonth monthFrom = std::max(MonthOf(s.start), MonthOf(request.anchor) - months{kSeriesMonths - 1});
    for (CallMonth month = monthFrom; month <= MonthOf(request.anchor); month += months{1}) {
        s.perMonth.push_back({month, 0});
        s.newUsers.push_back({month, 0});
    }
    const CallDate hourFrom = std::max(s.start, request.anchor - days{kSeriesHourDays - 1});
    s.hourDays = static_cast<int>((request.anchor - hourFrom).count()) + 1;

    struct Caller {
        TopCaller top;
        size_t latest = 0;  // the position of its latest call, for a steady order
    };
    std::unordered_map<std::string, Caller> callers;
    Shown shown(request);
    for (size_t k = 0; k < facts.calls.size(); ++k) {
        const StoredCall& call = facts.calls[k];
        if (call.day < s.start || call.day > request.anchor || call.day < FirstDayOf(monthFrom)) continue;
        if (!shown(call)) continue;
        const auto month = static_cast<size_t>(MonthsBetween(monthFrom, MonthOf(call.day)));
        ++s.perMonth[month].count;
        if (call.firstCall) ++s.newUsers[month].count;
        if (call.day >= hourFrom) ++s.logonsByHour[static_cast<size_t>(MinuteOfDay(call.logon) / 60 % 24)];
        if (call.day >= dayFrom) {
            ++s.perDay[static_cast<size_t>((call.day - dayFrom).count())].calls;
            Caller& caller = callers[NameKey(call.name)];
            caller.top.name = call.name;
            caller.top.alias = call.alias;
            ++caller.top.calls;
            caller.latest = k;
        }
    }
    std::vector<Caller> ranked;
    ranked.reserve(callers.size());
    for (auto& [key, caller] : callers) ranked.push_back(std::move(caller));
    // Most calls first; among equals, who called last.
    std::sort(ranked.begin(), ranked.end(), [](const Caller& a, const Caller& b) {
        return a.top.calls != b.top.calls ? a.top.calls > b.top.calls : a.latest > b.latest;
    });
    for (size_t k = 0; k < ranked.size() && k < kTopCallers; ++k) s.topCallers.push_back(std::move(ranked[k].top));
    return s;
}

SeriesOutcome ReadSeries(HistoryStore& store, const SeriesRequest& request) {
    FactsOutcome read = store.Read(SeriesReadFrom(request), request.anchor);
    if (read.failure) return {std::nullopt, read.failure};
    return {ComputeSeries(read.facts, request), std::nullopt};
}

}  // namespace vd
