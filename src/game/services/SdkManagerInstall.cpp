// The default main-thread hand-off of SdkManager, kept apart so that unit tests, which
// inject their own poster, link without the task scheduler.
#include "game/services/SdkManager.h"
#include "tasks/Scheduler.h"

namespace game {

void SdkManager::DefaultPost(std::function<void()> fn) { tasks::Scheduler::Post(std::move(fn)); }

}  // namespace game
