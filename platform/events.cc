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
  size_t slot;
  if (free_actions_.empty()) {
    slot = actions_.size();
    actions_.push_back(std::move(action));
  } else {
    slot = free_actions_.back();
    free_actions_.pop_back();
    actions_[slot] = std::move(action);
  }
  return insert(when, slot);
}

EventId EventQueue::insert(MicroTime when, size_t action) {
  const EventId id = next_id_++;
  events_.insert(place_of(when, id), Event{when, id, action});
  return id;
}

void EventQueue::cancel(EventId id) {
  auto it = find(id);
  if (it == events_.end()) return;
  const size_t action = it->action;
  events_.erase(it);
  release(action);
}

EventId EventQueue::reschedule(EventId id, MicroTime when) {
  auto old = find(id);
  if (old == events_.end()) return 0;
  const size_t action = old->action;
  events_.erase(old);
  return insert(when, action);
}

EventId EventQueue::schedule_again(MicroTime when) {
  return running_.empty() ? 0 : insert(when, running_.back());
}

std::vector<EventQueue::Event>::iterator EventQueue::find(EventId id) {
  return std::find_if(events_.begin(), events_.end(), [id](const Event& e) { return e.id == id; });
}

std::vector<EventQueue::Event>::iterator EventQueue::place_of(MicroTime when, EventId id) {
  return std::find_if(events_.begin(), events_.end(),
                      [&](const Event& e) { return !runs_after(e.when, e.id, when, id); });
}

bool EventQueue::booked(size_t action) const {
  return std::any_of(events_.begin(), events_.end(),
                     [action](const Event& e) { return e.action == action; });
}

void EventQueue::release(size_t action) {
  if (std::find(running_.begin(), running_.end(), action) != running_.end() || booked(action))
    return;
  actions_[action] = nullptr;  // what it holds goes now, as with a cancelled event
  free_actions_.push_back(action);
}

std::optional<MicroTime> EventQueue::next_due() const {
  if (events_.empty()) return std::nullopt;
  return events_.back().when;
}

void EventQueue::run_due(MicroTime now) {
  while (!events_.empty() && events_.back().when <= now) {
    // Off the queue before it runs: the action may schedule and cancel events, and book
    // itself again.
    const size_t action = events_.back().action;
    events_.pop_back();
    struct Running {  // while the action runs, even one that throws
      std::vector<size_t>& actions;
      ~Running() { actions.pop_back(); }
    };
    running_.push_back(action);
    {
      Running running{running_};
      actions_[action]();
    }
    release(action);
  }
}

void EventQueue::clear() {
  events_.clear();
  free_actions_.clear();
  for (size_t n = 0; n < actions_.size(); ++n) {
    if (std::find(running_.begin(), running_.end(), n) != running_.end())
      continue;  // it goes once it has returned
    actions_[n] = nullptr;
    free_actions_.push_back(n);
  }
}

}  // namespace platform
