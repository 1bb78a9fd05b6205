#pragma once

// The numbers the page, the JSON and the history bulletin show of the
// board's history, counted from the stored calls alone: no clock is read.
// "The last 30 days" are the 30 days that end with the anchor, the day of
// today's log (the date the page gives it), so a run without a new call
// gives the same numbers. Each window begins no earlier than the history
// does (nor than --history-days keeps), so a history of one day shows that
// day and no empty days before it.
//
//   per day     calls of each of the last 30 days, by the log's day
//   per month   calls of each of the last 12 calendar months
//   by hour     log-ons in each hour of the day over the last 90 days
//   top callers the ten callers with the most calls in the last 30 days
//   new users   callers whose first stored call fell in each of the last
//               12 months ("new": the first call of that name the history
//               ever stored)
//
// Callers the run's filters hide (--hide, --hide-local, --hide-excluded)
// are stored, and counted in none of them.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/bbs_records.h"
#include "generator/history/history_calls.h"
#include "generator/history/history_store.h"

namespace vd {

using CallMonth = std::chrono::year_month;

struct DayCount {
    CallDate day;
    int64_t calls = 0;
};

struct MonthCount {
    CallMonth month;
    int64_t count = 0;
};

struct TopCaller {
    std::string name;   // CP437, of the caller's latest call
    std::string alias;  // the same
    int64_t calls = 0;
};

struct HistorySeries {
    CallDate anchor;
    CallDate start;                     // the first day counted
    std::vector<DayCount> perDay;       // each day from max(start, anchor - 29) to the anchor
    std::vector<MonthCount> perMonth;   // each month from the start's (at most 12) to the anchor's
    std::array<int64_t, 24> logonsByHour{};
    int hourDays = 0;                   // the days the hours count: up to 90
    std::vector<TopCaller> topCallers;  // most calls first, at most ten
    std::vector<MonthCount> newUsers;   // the months of perMonth

    int64_t DayTotal() const;
    int64_t MonthTotal() const;
    int64_t HourTotal() const;
    int64_t NewUserTotal() const;
};

struct SeriesRequest {
    using Shows = std::function<bool(const CallLogRecord&)>;
    SeriesRequest(CallDate anchorDay, std::optional<int> days = std::nullopt, Shows filter = ShowAll)
        : anchor(anchorDay), keepDays(days), shows(std::move(filter)) {}
    static bool ShowAll(const CallLogRecord&) { return true; }

    CallDate anchor;
    std::optional<int> keepDays;  // --history-days
    // Whether the run's filters list a call of this caller (the record
    // holds the call's name, alias and baud): ListedCalls::Lists.
    Shows shows;
};

inline constexpr int kSeriesDays = 30;
inline constexpr int kSeriesMonths = 12;
inline constexpr int kSeriesHourDays = 90;
inline constexpr size_t kTopCallers = 10;

// The first day whose calls any series counts, before the history's start
// is known: what to read from the store.
CallDate SeriesReadFrom(const SeriesRequest& request);

// Counts the series call by call, as the store reads them, so that what
// it holds is the buckets and one entry for each caller, whatever the
// length of the history.
class SeriesCounter : public HistoryVisitor {
public:
    explicit SeriesCounter(SeriesRequest request);
    ~SeriesCounter() override;
    SeriesCounter(const SeriesCounter&) = delete;
    SeriesCounter& operator=(const SeriesCounter&) = delete;

    void Begin(std::optional<CallDate> firstDay) override;
    void Take(const StoredCall& call) override;
    // Nothing when the history holds no call up to the anchor.
    std::optional<HistorySeries> Finish();

private:
    struct Callers;
    SeriesRequest request_;
    std::optional<HistorySeries> series_;
    CallDate dayFrom_{}, hourFrom_{}, monthStart_{};
    CallMonth monthFrom_{};
    std::unique_ptr<Callers> callers_;
    size_t taken_ = 0;
};

// The series of facts read for the days from SeriesReadFrom to the anchor.
std::optional<HistorySeries> ComputeSeries(const HistoryFacts& facts, const SeriesRequest& request);

struct SeriesOutcome {
    std::optional<HistorySeries> series;
    std::optional<HistoryFailure> failure;
};

// Reads what the series need from the store and counts them.
SeriesOutcome ReadSeries(HistoryStore& store, const SeriesRequest& request);

}  // namespace vd
