// Work spread over threads with its results taken in order: the slow part of each item
// runs on worker threads, what must happen one item after the other (writing, reporting)
// runs on the calling thread in the items' order, as a plain loop would do it.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace qxfile {

// Runs work(i) for each i in [0, count) on up to `jobs` threads, and take(i, result) on the
// calling thread in order of i. At most 2 * jobs results wait to be taken, so memory
// stays bounded. With one job (or one item) no thread is started; where none can be
// started (a process short of address space) the calling thread does the work itself.
template <typename Result>
void in_order(size_t count, unsigned jobs, const std::function<Result(size_t)>& work,
              const std::function<void(size_t, Result&)>& take) {
  auto one_by_one = [&] {
    for (size_t i = 0; i < count; ++i) {
      Result r = work(i);
      take(i, r);
    }
  };
  jobs = unsigned(std::clamp<size_t>(std::min<size_t>(jobs, count), 1, 256));
  if (jobs == 1) return one_by_one();
  std::vector<std::optional<Result>> results(count);
  // Each wake-up goes to the one thread that can go on: the calling thread when the result
  // it waits for comes, a worker when a result is taken and makes room.
  std::mutex mutex;
  std::condition_variable result_came, room_made;
  size_t next = 0, taken = 0;
  const size_t ahead = 2 * size_t(jobs);
  auto worker = [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      room_made.wait(lock, [&] { return next >= count || next < taken + ahead; });
      if (next >= count) return;
      size_t i = next++;
      if (next == count) room_made.notify_all();  // the workers waiting for room can end
      lock.unlock();
      Result r = work(i);
      lock.lock();
      results[i] = std::move(r);
      if (i == taken) result_came.notify_one();
    }
  };
  std::vector<std::thread> threads;
  try {
    for (unsigned j = 0; j < jobs; ++j) threads.emplace_back(worker);
  } catch (const std::system_error&) {
    if (threads.empty()) return one_by_one();
  }
  for (size_t i = 0; i < count; ++i) {
    Result r;
    {
      std::unique_lock lock(mutex);
      result_came.wait(lock, [&] { return results[i].has_value(); });
      r = std::move(*results[i]);
      results[i].reset();
      taken = i + 1;
    }
    room_made.notify_one();
    take(i, r);
  }
  for (std::thread& t : threads) t.join();
}

}  // namespace qxfile
