// Due-event queue of the device models.
#include "platform/events.h"

namespace platform {

// Keeps each pending action in a map ordered by time and then id, with a second map from id to
// time so that cancel can rebuild the key; entries enter and leave both maps together.
EventId EventQueue::schedule(MicroTime when, std::function<void()> action) {
  EventId id = next_id_++;
  events_.emplace(Key{when, id}, std::move(action));
  when_.emplace(id, when);
  return id;
}

void EventQueue::cancel(EventId id) {
  auto it = when_.find(id);
  if (it == when_.end()) return;
  events_.erase(Key{it->second, id});
  when_.erase(it);
}

std::optional<MicroTime> EventQueue::next_due() const {
  if (events_.empty()) return std::nullopt;
  return events_.begin()->first.first;
}

void EventQueue::run_due(MicroTime now) {
  while (!events_.empty() && events_.begin()->first.first <= now) {
    // The entry leaves both maps before its action runs, so the action may itself schedule, cancel
    // or clear.
    auto node = events_.extract(events_.begin());
    when_.erase(node.key().second);
    node.mapped()();
  }
}

void EventQueue::clear() {
  events_.clear();
  when_.clear();
}

}  // namespace platform
