/*
 * Checks that RunResets orders steps by phase across all tables it receives, using steps that only
 * append their name to a shared trace.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/ResetRegistry.h"

using game::ResetPhase;
using game::ResetStep;

namespace {

std::vector<std::string> g_ran;

// A step is a plain function pointer and cannot carry data, so the name is a template argument.
// Such an argument needs static storage, hence the named arrays below instead of string literals.
template <const char* Name>
void Record() {
    g_ran.emplace_back(Name);
}

constexpr char kScene[] = "scene";
constexpr char kPool[] = "pool";
constexpr char kStore[] = "store";
constexpr char kTask[] = "task";
constexpr char kPanels[] = "panels";
constexpr char kTimers[] = "timers";

TEST(ResetRegistryTest, PhasesRunInOrderWhateverTheOrderOfTablesAndRows) {
    // Two libraries' tables, each listing its rows out of phase order, given to the
    // registry with the higher library first.
    constexpr ResetStep lower[] = {
        {ResetPhase::Engine, "scene", &Record<kScene>},
        {ResetPhase::Framework, "timers", &Record<kTimers>},
        {ResetPhase::Tasks, "task", &Record<kTask>},
    };
    constexpr ResetStep higher[] = {
        {ResetPhase::Data, "store", &Record<kStore>},
        {ResetPhase::Framework, "pool", &Record<kPool>},
        {ResetPhase::Systems, "panels", &Record<kPanels>},
    };
    g_ran.clear();
    game::RunResets({higher, lower});
    // Both pool and timers are in the Framework phase; pool comes first because its table was
    // passed first.
    EXPECT_EQ(g_ran, (std::vector<std::string>{"task", "panels", "pool", "timers", "store", "scene"}));
}

TEST(ResetRegistryTest, EachStepRunsOnceAndAnEmptyListRunsNothing) {
    constexpr ResetStep one[] = {{ResetPhase::Services, "pool", &Record<kPool>}};
    g_ran.clear();
    game::RunResets({});
    EXPECT_TRUE(g_ran.empty());
    game::RunResets({one});
    EXPECT_EQ(g_ran, (std::vector<std::string>{"pool"}));
}

}  // namespace
