/*
 * Counts calls into buckets by day, month and hour and ranks the callers, in one pass.
 * SeriesCounter is driven in a fixed order: Begin sets the windows and makes the buckets, Take
 * adds one call, Finish ranks and hands the series over. ReadSeries has the store drive it row by
 * row, while ComputeSeries feeds it calls already in memory. Dates come from the request's anchor
 * and the history's first day, never from a clock.
 */
#include "generator/history/history_series.h"

#include <algorithm>
#include <deque>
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

// From November 2023 to February 2024: 12 + (2 - 11) = 3.
int MonthsBetween(CallMonth from, CallMonth to) {
    return (static_cast<int>(to.year()) - static_cast<int>(from.year())) * 12 +
           (static_cast<int>(static_cast<unsigned>(to.month())) - static_cast<int>(static_cast<unsigned>(from.month())));
}

// The day the calls of --history-days begin.
std::optional<CallDate> KeptFrom(const SeriesRequest& request) {
    if (!request.keepDays) return std::nullopt;
    // The day reached is itself still kept, as Store deletes only days before it: keepDays of 30
    // spans 31 days with the anchor.
    return request.anchor - days{*request.keepDays};
}

int64_t Sum(const auto& counts, auto field) {
    return std::accumulate(counts.begin(), counts.end(), int64_t{0}, [&](int64_t total, const auto& c) { return total + c.*field; });
}

struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

}  // namespace

int64_t HistorySeries::DayTotal() const { return Sum(perDay, &DayCount::calls); }
int64_t HistorySeries::MonthTotal() const { return Sum(perMonth, &MonthCount::count); }
int64_t HistorySeries::HourTotal() const { return std::accumulate(logonsByHour.begin(), logonsByHour.end(), int64_t{0}); }
int64_t HistorySeries::NewUserTotal() const { return Sum(newUsers, &MonthCount::count); }

CallDate SeriesReadFrom(const SeriesRequest& request) {
    // For an anchor of 4 June 2024 this is 1 July 2023. The month window reaches back further than
    // the 30 and 90 day ones, so reading from here serves them all.
    CallDate from = FirstDayOf(MonthOf(request.anchor) - months{kSeriesMonths - 1});
    if (auto kept = KeptFrom(request)) from = std::max(from, *kept);
    return from;
}

// Who called: for each name as the calls give it, what the filters say of
// each alias and baud it came with (asked once each), and the caller it
// is as the filters compare names, with that caller's count.
struct SeriesCounter::Callers {
    // One caller may have several spellings that share a NameKey. The pointers lead into names and
    // its variants, which stay put as more come: an unordered_map keeps its elements' addresses
    // when it grows, and a deque when it is appended to.
    struct Caller {
        int64_t calls = 0;
        size_t latest = 0;  // the latest call's position, for a steady order
        const std::string* name = nullptr;
        const std::string* alias = nullptr;
    };
    struct Variant {
        std::string alias;
        int32_t baud;
        bool shown;
    };
    struct Name {
        Caller* caller;
        const std::string* text = nullptr;  // the name itself, as the map keeps it
        std::deque<Variant> variants;       // where a variant stays when more come
    };

    // The entry of a call's name and the way it came, shown or not.
    std::pair<Name*, const Variant*> Of(const StoredCall& call, const SeriesRequest::Shows& shows) {
        auto found = names.find(std::string_view(call.name));
        if (found == names.end()) {
            found = names.emplace(call.name, Name{&byKey[NameKey(call.name)], nullptr, {}}).first;
            found->second.text = &found->first;
        }
        Name& name = found->second;
        for (const Variant& v : name.variants)
            if (v.baud == call.baud && v.alias == call.alias) return {&name, &v};
        // The filter sees only these three fields, and its answer is kept for later calls of the
        // same variant.
        CallLogRecord record;
        record.Name = ShortString<35>(call.name);
        record.Alias = ShortString<35>(call.alias);
        record.Baud = call.baud;
        name.variants.push_back({call.alias, call.baud, shows(record)});
        return {&name, &name.variants.back()};
    }

    std::unordered_map<std::string, Name, TextHash, std::equal_to<>> names;
    std::unordered_map<std::string, Caller> byKey;
};

SeriesCounter::SeriesCounter(SeriesRequest request) : request_(std::move(request)), callers_(std::make_unique<Callers>()) {}

SeriesCounter::~SeriesCounter() = default;

void SeriesCounter::Begin(std::optional<CallDate> firstDay) {
    // Only the series starts anew; callers_ and taken_ carry on, so a counter serves a single
    // pass.
    series_.reset();
    if (!firstDay || *firstDay > request_.anchor) return;
    HistorySeries& s = series_.emplace();
    s.anchor = request_.anchor;
    s.start = *firstDay;
    if (auto kept = KeptFrom(request_)) s.start = std::max(s.start, *kept);
    dayFrom_ = std::max(s.start, request_.anchor - days{kSeriesDays - 1});
    // Days without calls get a bucket too, so that Take can use the distance from dayFrom_ as the
    // index.
    for (CallDate day = dayFrom_; day <= request_.anchor; day += days{1}) s.perDay.push_back({day, 0});
    monthFrom_ = std::max(MonthOf(s.start), MonthOf(request_.anchor) - months{kSeriesMonths - 1});
    // The first month may be partial: a history begun on 20 May counts May from the 20th.
    monthStart_ = std::max(s.start, FirstDayOf(monthFrom_));
    for (CallMonth month = monthFrom_; month <= MonthOf(request_.anchor); month += months{1}) {
        s.perMonth.push_back({month, 0});
        s.newUsers.push_back({month, 0});
    }
    hourFrom_ = std::max(s.start, request_.anchor - days{kSeriesHourDays - 1});
    s.hourDays = static_cast<int>((request_.anchor - hourFrom_).count()) + 1;
}

void SeriesCounter::Take(const StoredCall& call) {
    const size_t position = taken_++;
    // monthStart_ is the earliest of the window starts, so this check also keeps the month index
    // from going below zero or past the last bucket.
    if (!series_ || call.day < monthStart_ || call.day > request_.anchor) return;
    const auto [name, variant] = callers_->Of(call, request_.shows);
    if (!variant->shown) return;
    HistorySeries& s = *series_;
    const auto month = static_cast<size_t>(MonthsBetween(monthFrom_, MonthOf(call.day)));
    ++s.perMonth[month].count;
    if (call.firstCall) ++s.newUsers[month].count;
    // A log-on at 20:35 is minute 1235, hour 20; the remainder keeps the index within the 24
    // buckets.
    if (call.day >= hourFrom_) ++s.logonsByHour[static_cast<size_t>(MinuteOfDay(call.logon) / 60 % 24)];
    if (call.day >= dayFrom_) {
        ++s.perDay[static_cast<size_t>((call.day - dayFrom_).count())].calls;
        Callers::Caller& caller = *name->caller;
        ++caller.calls;
        // Each call overwrites the one before, so name and alias are the latest only if calls come
        // oldest first, as Visit's ORDER BY gives them.
        caller.latest = position;
        caller.name = name->text;
        caller.alias = &variant->alias;
    }
}

std::optional<HistorySeries> SeriesCounter::Finish() {
    if (!series_) return std::nullopt;
    std::vector<const Callers::Caller*> ranked;
    for (const auto& [key, caller] : callers_->byKey)
        if (caller.calls > 0) ranked.push_back(&caller);
    // Most calls first; among equals, who called last.
    std::sort(ranked.begin(), ranked.end(), [](const Callers::Caller* a, const Callers::Caller* b) {
        // No two callers share a latest position, so the ranking does not depend on the map's
        // order.
        return a->calls != b->calls ? a->calls > b->calls : a->latest > b->latest;
    });
    for (size_t k = 0; k < ranked.size() && k < kTopCallers; ++k)
        series_->topCallers.push_back({*ranked[k]->name, *ranked[k]->alias, ranked[k]->calls});
    // The series is moved out, so Finish is for one call only.
    return std::move(series_);
}

std::optional<HistorySeries> ComputeSeries(const HistoryFacts& facts, const SeriesRequest& request) {
    SeriesCounter counter(request);
    counter.Begin(facts.firstDay);
    for (const StoredCall& call : facts.calls) counter.Take(call);
    return counter.Finish();
}

SeriesOutcome ReadSeries(HistoryStore& store, const SeriesRequest& request) {
    SeriesCounter counter(request);
    // A failure part way drops what was counted so far, so a partial series is not returned.
    if (auto failure = store.Visit(SeriesReadFrom(request), request.anchor, counter)) return {std::nullopt, failure};
    return {counter.Finish(), std::nullopt};
}

}  // namespace vd
