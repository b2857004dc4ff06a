// ThreadQueue: a main-thread queue that worker threads may post to (the HTTP backend
// answers from its own thread). A test drains it until what it waits for has arrived,
// bounded so that a hung call fails the test instead of hanging the run.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "store/Poster.h"

namespace pbtest {

class ThreadQueue {
public:
    store::Poster MakePoster() {
        return [this](std::function<void()> work) {
            {
                std::lock_guard lock(_mutex);
                _items.push_back(std::move(work));
            }
            _wake.notify_all();
        };
    }
    // Runs what arrives until `done`; false after a minute without it.
    bool DrainUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            std::vector<std::function<void()>> items;
            {
                std::unique_lock lock(_mutex);
                if (!_wake.wait_until(lock, deadline, [this] { return !_items.empty(); })) return false;
                items.swap(_items);
            }
            for (auto& item : items) item();
        }
        return true;
    }

private:
    std::mutex _mutex;
    std::condition_variable _wake;
    std::vector<std::function<void()>> _items;
};

}  // namespace pbtest
