// Due events of the device models: actions scheduled at a machine time. The machine
// runs every event that has come due at each platform call, so a model acts "in time"
// without threads, and an idle station can sleep (or a virtual clock jump) to the next one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "platform/clock.h"

namespace platform {

using EventId = uint64_t;

class EventQueue {
 public:
  EventId schedule(MicroTime when, std::function<void()> action);
  void cancel(EventId id);  // harmless for an event already run or cancelled
  // The same as cancelling event `id` and scheduling its action anew for `when` (the
  // returned id, which ties order as a new one), without making the action again; 0 when
  // `id` has run or gone, and nothing is scheduled.
  EventId reschedule(EventId id, MicroTime when);
  // From an event's action while it runs: the same as scheduling that action anew for
  // `when` (the returned id, which ties order as a new one), without making it again; a
  // model's wake that books its next one. 0 outside an action, and nothing is scheduled.
  EventId schedule_again(MicroTime when);
  std::optional<MicroTime> next_due() const;
  bool due(MicroTime now) const { return !events_.empty() && events_.back().when <= now; }
  // Runs, in time order (ties in scheduling order), every event due at or before `now`,
  // including events that the actions themselves schedule for no later than `now`.
  void run_due(MicroTime now);
  void clear();

 private:
  struct Event {
    MicroTime when;
    EventId id;
    size_t action;  // in actions_
  };
  // The models keep a handful of events at a time, and the machine looks at the first
  // one at every platform call: a short vector, latest first, so the next one is last.
  std::vector<Event> events_;
  // The events' actions, each where it was made until its event has run or gone (a deque
  // keeps them in place as it grows): an action runs where it is, and booking it again
  // or moving its event moves no action.
  std::deque<std::function<void()>> actions_;
  std::vector<size_t> free_actions_;
  std::vector<size_t> running_;  // the actions under way, the innermost last
  std::vector<Event>::iterator find(EventId id);
  // Where an event for `when` with `id` goes in the order.
  std::vector<Event>::iterator place_of(MicroTime when, EventId id);
  EventId insert(MicroTime when, size_t action);
  // Frees action `action` unless an event still books it or it is running (run_due frees
  // it once it has returned).
  void release(size_t action);
  bool booked(size_t action) const;
  EventId next_id_ = 1;
};

}  // namespace platform
