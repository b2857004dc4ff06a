// Poster: how the store SDK hands work to the main thread.
//
// The game passes tasks::Scheduler::Post; tests pass a function that queues into a vector
// they drain by hand. Every result callback of the SDK goes through it, so none ever
// runs inside the call that asked for it. It must accept calls from any thread when a
// backend answers from a worker.
#pragma once

#include <functional>

namespace store {

using Poster = std::function<void(std::function<void()>)>;

}  // namespace store
