// The due-event queue on its own: the order events run in, however they were scheduled,
// cancels from outside and from inside a running action, a reschedule, and an action that
// books itself again.
#include "platform/events.h"

#include <gtest/gtest.h>

#include <vector>

namespace platform {
namespace {

TEST(EventQueueTest, EventsRunByTimeThenBySchedulingOrder) {
  EventQueue q;
  std::vector<int> order;
  // Scheduled out of order, with ties at 20 and at 30.
  const MicroTime times[] = {30, 10, 20, 30, 20, 5, 30};
  for (int i = 0; i < 7; ++i) q.schedule(times[i], [&order, i] { order.push_back(i); });
  EXPECT_EQ(q.next_due(), 5);
  q.run_due(19);
  EXPECT_EQ(order, (std::vector<int>{5, 1}));
  EXPECT_EQ(q.next_due(), 20);
  q.run_due(30);
  EXPECT_EQ(order, (std::vector<int>{5, 1, 2, 4, 0, 3, 6}));
  EXPECT_EQ(q.next_due(), std::nullopt);
}

TEST(EventQueueTest, ActionsScheduleAndCancelWhileTheQueueRuns) {
  EventQueue q;
  std::vector<int> order;
  EventId doomed = 0;
  q.schedule(10, [&] {
    order.push_back(1);
    q.cancel(doomed);                             // due in this same pass: never runs
    q.schedule(12, [&] { order.push_back(3); });  // due in this pass, after 11
    q.schedule(40, [&] { order.push_back(5); });  // not yet
    q.schedule(10, [&] { order.push_back(2); });  // at once, after the running one
  });
  doomed = q.schedule(15, [&] { order.push_back(99); });
  q.schedule(11, [&] { order.push_back(21); });
  const EventId later = q.schedule(30, [&] { order.push_back(4); });
  q.run_due(20);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 21, 3}));
  q.cancel(doomed);  // already gone: harmless
  q.cancel(later);
  EXPECT_EQ(q.next_due(), 40);
  q.run_due(100);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 21, 3, 5}));
  q.schedule(50, [&] { order.push_back(6); });
  q.clear();
  q.run_due(100);
  EXPECT_EQ(order.size(), 5u);
}

// A rescheduled event runs its action at its new time, tied with others as one scheduled
// anew would be; an event gone cannot be rescheduled.
TEST(EventQueueTest, RescheduleMovesAnEventAsCancelAndScheduleWould) {
  EventQueue q;
  std::vector<int> order;
  const EventId moved = q.schedule(10, [&] { order.push_back(1); });
  q.schedule(20, [&] { order.push_back(2); });
  const EventId fresh = q.reschedule(moved, 20);
  EXPECT_NE(fresh, 0u);
  EXPECT_NE(fresh, moved);
  q.schedule(20, [&] { order.push_back(3); });
  EXPECT_EQ(q.next_due(), 20);
  EXPECT_EQ(q.reschedule(moved, 5), 0u);  // its old id is gone with the move
  q.run_due(20);
  EXPECT_EQ(order, (std::vector<int>{2, 1, 3}));
  EXPECT_EQ(q.reschedule(fresh, 30), 0u);  // it has run
  EXPECT_EQ(q.next_due(), std::nullopt);
}

// An action booked again from inside itself runs again at its new time, tied with others as
// one scheduled anew at that moment would be; its new events can be moved and cancelled as
// any, and outside an action nothing is booked.
TEST(EventQueueTest, AnActionBooksItselfAgainAsScheduleWould) {
  EventQueue q;
  std::vector<int> order;
  EXPECT_EQ(q.schedule_again(5), 0u);
  EXPECT_EQ(q.next_due(), std::nullopt);
  int runs = 0;
  EventId second = 0;
  q.schedule(10, [&] {
    order.push_back(100 + runs);
    if (++runs == 1) {
      q.schedule(20, [&] { order.push_back(1); });  // before the booking: runs first at 20
      EXPECT_NE(q.schedule_again(20), 0u);
      q.schedule(20, [&] { order.push_back(2); });  // after it
      second = q.schedule_again(25);                // a second booking of the same action
      second = q.reschedule(second, 30);
    } else if (runs == 2) {
      q.cancel(second);  // the other booking goes; the action itself stays for this run
      q.schedule_again(40);
    }
  });
  q.run_due(35);
  EXPECT_EQ(order, (std::vector<int>{100, 1, 101, 2}));
  EXPECT_EQ(q.next_due(), 40);
  q.run_due(40);
  EXPECT_EQ(order, (std::vector<int>{100, 1, 101, 2, 102}));
  EXPECT_EQ(q.next_due(), std::nullopt);
  // Actions made after all that go into the places of those gone, and run as ever.
  for (int i = 0; i < 3; ++i) q.schedule(50 + i, [&order, i] { order.push_back(200 + i); });
  q.run_due(60);
  EXPECT_EQ(order, (std::vector<int>{100, 1, 101, 2, 102, 200, 201, 202}));
}

// The queue cleared from inside an action: every other event goes, the running action
// finishes and may still book itself again.
TEST(EventQueueTest, ClearFromInsideAnActionKeepsTheRunningOne) {
  EventQueue q;
  std::vector<int> order;
  bool again = true;
  q.schedule(10, [&] {
    order.push_back(1);
    q.clear();
    if (again) q.schedule_again(20);
    again = false;
  });
  q.schedule(15, [&] { order.push_back(2); });
  q.run_due(100);
  EXPECT_EQ(order, (std::vector<int>{1, 1}));
  EXPECT_EQ(q.next_due(), std::nullopt);
}

}  // namespace
}  // namespace platform
