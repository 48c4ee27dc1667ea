// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/worker_pool.h"

#include <system_error>

WorkerPool::WorkerPool(unsigned count) {
    for (unsigned i = 0; i < count; ++i) {
        try {
            threads.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            break; // fewer threads, or none: tasks then run in the caller's thread
        }
    }
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> guard(lock);
        // Set under the lock, so a thread between its test and its sleep can't miss the wake-up.
        stopping = true;
    }
    wake.notify_all();
    for (std::thread& thread : threads)
        thread.join();
}

void WorkerPool::post(std::function<void()> task) {
    if (threads.empty()) {
        task();
        return;
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        tasks.push_back(std::move(task));
    }
    wake.notify_one();
}

void WorkerPool::work() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> guard(lock);
            wake.wait(guard, [this] { return stopping || !tasks.empty(); });
            // Stopping still finishes what was given.
            if (tasks.empty()) return;
            task = std::move(tasks.front());
            tasks.pop_front();
        }
        // Runs without the lock, so others can take and post meanwhile.
        task();
    }
}
