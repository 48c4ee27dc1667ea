// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A few threads that run tasks while the caller goes on: for host work that waits on the
// file system, such as writing many extracted files. Each task's answer comes back
// through a future. Without threads (none could be started) a task runs at once, in
// the caller's thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class WorkerPool {
  public:
    explicit WorkerPool(unsigned threads);
    // Runs every task already given, then stops the threads.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    template <typename Task> auto run(Task task) -> std::future<decltype(task())> {
        using Answer = decltype(task());
        auto job = std::make_shared<std::packaged_task<Answer()>>(std::move(task));
        std::future<Answer> answer = job->get_future();
        post([job] { (*job)(); });
        return answer;
    }

  private:
    void post(std::function<void()> task);
    void work();

    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;
    std::vector<std::thread> threads;
};
