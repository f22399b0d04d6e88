// The run's threads: as many started as the system allows, every task run
// once with its results taken in order, and a task's failure thrown on the
// caller only once no task runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "pool/worker_pool.h"

namespace taxweight::datafile {
namespace {

// Starts the first `allowed` threads, then fails as the system does when it
// has no room for another (or as an allocation does).
ThreadStarter starter_of(std::size_t allowed, bool as_allocation) {
  auto started = std::make_shared<std::size_t>(0);
  return [=](std::function<void(std::stop_token)> work) {
    if (*started == allowed) {
      if (as_allocation) throw std::bad_alloc();
      throw std::system_error(EAGAIN, std::generic_category(), "pthread_create");
    }
    ++*started;
    return start_thread(std::move(work));
  };
}

// What a run of `count` tasks did: how often each task ran, the order of
// the in-order calls, whether each came after its task, and the threads.
struct Record {
  explicit Record(std::size_t count) : runs(count) {}
  std::vector<std::atomic<int>> runs;
  std::vector<std::size_t> taken;
  bool taken_after_its_task = true;
  std::mutex mutex;
  std::set<std::thread::id> threads;
};

void run_recorded(WorkerPool& pool, Record& record) {
  const std::size_t count = record.runs.size();
  pool.run(
      count,
      [&](std::size_t i) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));  // time for every thread
        {
          const std::lock_guard<std::mutex> lock(record.mutex);
          record.threads.insert(std::this_thread::get_id());
        }
        ++record.runs[i];
      },
      [&](std::size_t i) {
        record.taken_after_its_task = record.taken_after_its_task && record.runs[i] == 1;
        record.taken.push_back(i);
      });
}

TEST(WorkerPool, RunsOnTheThreadsItCouldStart) {
  struct Case {
    std::size_t workers;
    std::size_t allowed;  // threads the system lets start
    bool as_allocation;   // the refusal is an allocation's
  };
  const Case cases[] = {{4, 4, false},  {4, 2, false}, {4, 0, false},
                        {14, 5, false}, {14, 5, true}, {0, 0, false}};
  for (const Case& c : cases) {
    const std::string what =
        std::to_string(c.workers) + " workers, " + std::to_string(c.allowed) + " allowed";
    WorkerPool pool(c.workers, starter_of(c.allowed, c.as_allocation));
    EXPECT_EQ(pool.threads_wanted(), c.workers + 1) << what;
    EXPECT_EQ(pool.missing(), 0u) << what << ": none started before they are needed";
    for (int round = 0; round < 2; ++round) {  // the threads started once, used again
      Record record(200);
      run_recorded(pool, record);
      for (std::size_t i = 0; i < record.runs.size(); ++i) ASSERT_EQ(record.runs[i], 1) << what;
      std::vector<std::size_t> in_order(record.runs.size());
      for (std::size_t i = 0; i < in_order.size(); ++i) in_order[i] = i;
      EXPECT_EQ(record.taken, in_order) << what;
      EXPECT_TRUE(record.taken_after_its_task) << what;
      EXPECT_LE(record.threads.size(), c.allowed + 1) << what;
      EXPECT_EQ(pool.missing(), c.workers - c.allowed) << what;
    }
  }
}

// Tasks that count themselves while they run; task `failing` throws.
struct FailingRun {
  std::atomic<int> running{0};
  std::atomic<std::size_t> begun{0};
  // The tasks begun when the first failure in time was thrown.
  std::atomic<std::size_t> begun_at_failure{0};
  void failed() {
    std::size_t none = 0;
    begun_at_failure.compare_exchange_strong(none, begun.load());
  }
  std::vector<std::size_t> taken;
};

TEST(WorkerPool, AFailureIsThrownOnTheCallerOnceNoTaskRuns) {
  // The failing task in the middle and at either end, on several threads
  // and on the caller alone; the task after it fails too, sooner.
  struct Case {
    std::size_t workers;
    std::size_t failing;
  };
  const Case cases[] = {{3, 7}, {3, 0}, {3, 49}, {0, 7}};
  for (const Case& c : cases) {
    const std::string what =
        std::to_string(c.workers) + " workers, task " + std::to_string(c.failing) + " fails";
    WorkerPool pool(c.workers);
    FailingRun state;
    const auto task = [&](std::size_t i) {
      ++state.running;
      ++state.begun;
      if (i == c.failing + 1) {  // fails first in time, while the failing task still runs
        state.failed();
        --state.running;
        throw std::runtime_error("later in order");
      }
      // A task after the failing ones, taken before the pool learnt of the
      // failure, waits until the failure has left its task and the pool has
      // had time to note it (an exception's unwinding is slow under an
      // emulator), so that the tasks begun after it are those taken before.
      if (i > c.failing + 1) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (state.begun_at_failure == 0 && std::chrono::steady_clock::now() < give_up) {
          std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      std::this_thread::sleep_for(std::chrono::microseconds(i == c.failing ? 2000 : 200));
      if (i == c.failing) state.failed();
      --state.running;
      if (i == c.failing) throw std::bad_alloc();
    };
    const auto in_order = [&](std::size_t i) { state.taken.push_back(i); };
    try {
      pool.run(50, task, in_order);
      ADD_FAILURE() << what << ": nothing thrown";
    } catch (const std::bad_alloc&) {
      EXPECT_EQ(state.running, 0) << what << ": a task still runs";
    } catch (const std::exception& other) {
      ADD_FAILURE() << what << ": " << other.what() << " in place of the first failure in order";
    }
    std::vector<std::size_t> before(c.failing);
    for (std::size_t i = 0; i < c.failing; ++i) before[i] = i;
    EXPECT_EQ(state.taken, before) << what;
    // Once a task failed, no thread takes a new task: each may only begin
    // the one it had taken already.
    EXPECT_LE(state.begun, state.begun_at_failure + c.workers + 1)
        << what << ": tasks began after a failure";

    Record again(20);  // the pool is whole after a failure
    run_recorded(pool, again);
    EXPECT_EQ(again.taken.size(), 20u) << what;
  }
}

TEST(WorkerPool, AFailureOfTheCallersPartStopsTheTasks) {
  WorkerPool pool(3);
  std::atomic<int> running{0};
  std::atomic<std::size_t> begun{0};
  const auto task = [&](std::size_t) {
    ++running;
    ++begun;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    --running;
  };
  std::size_t taken = 0;
  const auto in_order = [&](std::size_t i) {
    if (i == 5) throw std::runtime_error("a fault on the row");
    ++taken;
  };
  EXPECT_THROW(pool.run(1000, task, in_order), std::runtime_error);
  EXPECT_EQ(running, 0);
  EXPECT_EQ(taken, 5u);
  EXPECT_LT(begun, 1000u);
}

}  // namespace
}  // namespace taxweight::datafile
