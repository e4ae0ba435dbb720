#include "qel/core/exceptions.h"
#include "qel/core/scheduler.h"
#include "runtime_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Qel::LgrDate;
constexpr int64 second = LgrDate::nsec_per_sec;
constexpr int64 minute = LgrDate::nsec_per_min;

struct Client : SchedulerClient {
  void onScheduleExpired(uint32 id) override { expired.push_back(id); }
  void onScheduleRebased(uint32 id) override { rebased.push_back(id); }
  std::vector<uint32> expired;
  std::vector<uint32> rebased;
};

// The check pass driven by hand at times set by the test.
class SchedulerTest : public QelTest::DispatchFixture {
protected:
  SchedulerTest() : scheduler_(Qel::SharedPtr<OneShot>(new OneShot), [this] { return now_; }) {}
  void check_at(int64 when) {
    now_ = when;
    scheduler_.onOneShotFired(0);
  }
  LgrDate now_{LgrDate(2024, 5, 1, 12, 0, 30)};
  Scheduler scheduler_;
  Client client_;
};

TEST_F(SchedulerTest, PastBaseFiresAtOnceThenOnWholeBoundaries) {
  const LgrDate base(2024, 5, 1, 0, 0, 0);
  const int64 start = now_.get_nanoseconds();
  const uint32 id = scheduler_.start(&client_, base, 60000);
  EXPECT_EQ(scheduler_.get_last_wait_ms(), 10u);
  EXPECT_EQ(scheduler_.next_time(id).get_nanoseconds(), start - 30 * second);
  check_at(start + 10000000);
  EXPECT_EQ(client_.expired, std::vector<uint32>{id});
  EXPECT_EQ(scheduler_.next_time(id).get_nanoseconds(), start + 30 * second);
  EXPECT_EQ(scheduler_.get_last_wait_ms(), 10000u);
  check_at(start + 29 * second);
  EXPECT_EQ(client_.expired.size(), 1u);
  EXPECT_EQ(scheduler_.get_last_wait_ms(), 1000u);
  check_at(start + 30 * second);
  EXPECT_EQ(client_.expired.size(), 2u);
}

TEST_F(SchedulerTest, SkipCurrentWaitsForTheFirstBoundaryAfterNow) {
  const LgrDate base(2024, 5, 1, 0, 0, 0);
  const int64 start = now_.get_nanoseconds();
  const uint32 id = scheduler_.start(&client_, base, 60000, true);
  check_at(start + 10000000);
  EXPECT_TRUE(client_.expired.empty());
  EXPECT_EQ(scheduler_.next_time(id).get_nanoseconds(), start + 30 * second);
}

TEST_F(SchedulerTest, StallSkipsMissedBoundariesAndClockMovesAreHandled) {
  const int64 start = now_.get_nanoseconds();
  const uint32 id = scheduler_.start(&client_, LgrDate(start + minute), 60000);
  // Stalled for three intervals: one call, next boundary after now.
  check_at(start + 4 * minute + 5 * second);
  EXPECT_EQ(client_.expired.size(), 1u);
  EXPECT_EQ(scheduler_.next_time(id).get_nanoseconds(), start + 5 * minute);

  // Clock set back by 4 minutes: no re-basing (and nothing is due).
  check_at(start + 5 * second);
  EXPECT_TRUE(client_.rebased.empty());
  EXPECT_EQ(scheduler_.next_time(id).get_nanoseconds(), start + 5 * minute);

  // Set back by 10 minutes from the last check: re-based after the new now.
  check_at(start + 5 * second - 10 * minute);
  EXPECT_EQ(client_.rebased, std::vector<uint32>{id});
  EXPECT_EQ(scheduler_.next_time(id).get_nanoseconds(), start - 9 * minute);

  // Exactly 300 s back does not count.
  client_.rebased.clear();
  const int64 last = start + 5 * second - 10 * minute;
  check_at(last - 300 * second);
  EXPECT_TRUE(client_.rebased.empty());

  // Clock moved forward a day: one call, next boundary after the new now.
  const size_t calls = client_.expired.size();
  check_at(last + LgrDate::nsec_per_day);
  EXPECT_EQ(client_.expired.size(), calls + 1);
  EXPECT_GT(scheduler_.next_time(id).get_nanoseconds(), last + LgrDate::nsec_per_day);
}

TEST_F(SchedulerTest, LongIntervalsStillWakeEveryTenSeconds) {
  const int64 start = now_.get_nanoseconds();
  scheduler_.start(&client_, LgrDate(start + 2 * LgrDate::nsec_per_hour), 3600000);
  check_at(start);
  EXPECT_EQ(scheduler_.get_last_wait_ms(), 10000u);
  EXPECT_TRUE(scheduler_.is_running());
}

TEST_F(SchedulerTest, GoneClientsAreRemovedAndBadIntervalsRefused) {
  const int64 start = now_.get_nanoseconds();
  auto* gone = new Client;
  const uint32 id = scheduler_.start(gone, LgrDate(start), 1000);
  delete gone;
  check_at(start + second);
  EXPECT_EQ(scheduler_.next_time(id).get_nanoseconds(), 0);
  try {
    scheduler_.start(&client_, LgrDate(start), 0);
    FAIL() << "no exception";
  } catch (const Qel::MsgExcept& error) {
    EXPECT_STREQ(error.what(), "Schedule started with an invalid interval");
  }
  const uint32 kept = scheduler_.start(&client_, LgrDate(start + minute), 1000);
  scheduler_.cancel(kept);
  EXPECT_EQ(scheduler_.next_time(kept).get_nanoseconds(), 0);
}

}  // namespace
