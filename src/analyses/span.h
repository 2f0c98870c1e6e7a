// Growth between two stored price dates and the stored date nearest a calendar day: the pieces
// that the calendar years and the risk figures share. The dividend walk and the index credit
// are the performance tables' own, without the rescaling of an approximate period.
#pragma once

#include <string>

#include "store/archive.h"
#include "store/store.h"

namespace torvex {

// A stored date counts as a calendar day's when it lies at most this many days from it.
inline constexpr int kNearDays = 10;

// price(e) / price(s) for records s (older) and e (newer) of a series, every dividend dated
// after s and on or before e reinvested; the index is credited with its annual return over
// V(e) - V(s) months. 0 when either price is 0: no figure.
// Record numbers are those of the whole history (store/archive.h): the stored dates, then the
// archived ones.
float SpanGrowth(const PriceHistory& history, int series, int start_record, int end_record);
float SpanGrowth(const Store& store, int series, int start_record, int end_record);

// 100 x growth - 100, stored.
float GrowthPercent(float growth);

// Days from 01/01/1980 to the date of a stored "MM/DD/YY" text.
int DayNumberOf(const DateText& text);
// Days from 01/01/1980 to a calendar day.
int DayNumber(int year, int month, int day);

// The stored date from record `newest_record` on (it and the older ones) nearest the calendar
// day, at most kNearDays from it; 0 when none is. Of two equally near the older is taken, as
// the tables take it.
int NearestStoredDate(const PriceHistory& history, int newest_record, int year, int month, int day);
int NearestStoredDate(const Store& store, int newest_record, int year, int month, int day);

}  // namespace torvex
