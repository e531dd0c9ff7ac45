// The reorder buffer of a sweep: rows handed on in the order of the list
// whatever order they are done in, and a worker that runs ahead held back
// once the buffer is full.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "sweep/sweep_runner.h"

namespace korva {
namespace {

using std::chrono::milliseconds;

SweepRow rowOf(std::int64_t variant) {
  SweepRow r;
  r.variant = variant;
  return r;
}

TEST(RowReorder, HandsRowsOnInTheOrderOfTheListWhateverOrderTheyAreDoneIn) {
  RowReorder reorder(4);
  for (std::int64_t i : {0, 1, 2}) ASSERT_TRUE(reorder.admit(i));
  reorder.put(2, rowOf(30));
  reorder.put(1, rowOf(20));
  EXPECT_FALSE(reorder.next(milliseconds(1)));  // the row of place 0 is not done
  EXPECT_EQ(reorder.waiting(), 2u);
  reorder.put(0, rowOf(10));
  for (std::int64_t variant : {10, 20, 30}) {
    const std::optional<SweepRow> row = reorder.next(milliseconds(1));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->variant, variant);
  }
  EXPECT_EQ(reorder.waiting(), 0u);
}

TEST(RowReorder, AWorkerAheadWaitsUntilARowIsHandedOnAndAStopLetsItGo) {
  RowReorder reorder(2);
  ASSERT_TRUE(reorder.admit(0));
  ASSERT_TRUE(reorder.admit(1));  // the last place with room
  std::atomic<int> admitted{-1};
  std::thread ahead([&] { admitted = reorder.admit(2) ? 1 : 0; });
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_EQ(admitted.load(), -1);  // two rows may wait, not three
  reorder.put(1, rowOf(2));
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_EQ(admitted.load(), -1);  // done out of order makes no room
  reorder.put(0, rowOf(1));
  ASSERT_TRUE(reorder.next(milliseconds(1)));
  ahead.join();
  EXPECT_EQ(admitted.load(), 1);

  std::thread stopped([&] { admitted = reorder.admit(5) ? 1 : 0; });
  reorder.stop();
  stopped.join();
  EXPECT_EQ(admitted.load(), 0);
}

}  // namespace
}  // namespace korva
