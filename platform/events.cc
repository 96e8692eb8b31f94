// Due-event queue of the device models.
#include "platform/events.h"

#include <algorithm>

namespace platform {

namespace {

// Order of the queue: the later event (or, at one time, the later scheduled) first.
bool runs_after(MicroTime when, EventId id, MicroTime other_when, EventId other_id) {
  return when != other_when ? when > other_when : id > other_id;
}

}  // namespace

EventId EventQueue::schedule(MicroTime when, std::function<void()> action) {
  const EventId id = next_id_++;
  events_.insert(place_of(when, id), Event{when, id, std::move(action)});
  return id;
}

void EventQueue::cancel(EventId id) {
  auto it = find(id);
  if (it != events_.end()) events_.erase(it);
}

EventId EventQueue::reschedule(EventId id, MicroTime when) {
  auto old = find(id);
  if (old == events_.end()) return 0;
  Event moved{when, next_id_++, std::move(old->action)};
  events_.erase(old);
  const EventId new_id = moved.id;
  events_.insert(place_of(when, new_id), std::move(moved));
  return new_id;
}

std::vector<EventQueue::Event>::iterator EventQueue::find(EventId id) {
  return std::find_if(events_.begin(), events_.end(), [id](const Event& e) { return e.id == id; });
}

std::vector<EventQueue::Event>::iterator EventQueue::place_of(MicroTime when, EventId id) {
  return std::find_if(events_.begin(), events_.end(),
                      [&](const Event& e) { return !runs_after(e.when, e.id, when, id); });
}

std::optional<MicroTime> EventQueue::next_due() const {
  if (events_.empty()) return std::nullopt;
  return events_.back().when;
}

void EventQueue::run_due(MicroTime now) {
  while (!events_.empty() && events_.back().when <= now) {
    // Taken out before it runs: the action may schedule and cancel events.
    std::function<void()> action = std::move(events_.back().action);
    events_.pop_back();
    action();
  }
}

void EventQueue::clear() { events_.clear(); }

}  // namespace platform
