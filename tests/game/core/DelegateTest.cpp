/*
 * Checks when two Actions count as equal, and that calling one reaches its function or method, or
 * does nothing when it is empty.
 */
#include <gtest/gtest.h>

#include "game/core/Delegate.h"

using game::Action;

namespace {
int g_calls = 0;
void Free(int n) { g_calls += n; }
// Subtracts where Free adds, so a call to the wrong target would show in the sum.
void Other(int n) { g_calls -= n; }
struct Listener {
    int seen = 0;
    void OnValue(int n) { seen += n; }
    void OnOther(int n) { seen -= n; }
};
}  // namespace

TEST(Action, EqualityIsSameFunctionOnSameObject) {
    Listener a, b;
    EXPECT_EQ(Action<int>(&Free), Action<int>(&Free));
    EXPECT_NE(Action<int>(&Free), Action<int>(&Other));
    EXPECT_EQ(Action<int>(&a, &Listener::OnValue), Action<int>(&a, &Listener::OnValue));
    EXPECT_NE(Action<int>(&a, &Listener::OnValue), Action<int>(&b, &Listener::OnValue));
    EXPECT_NE(Action<int>(&a, &Listener::OnValue), Action<int>(&a, &Listener::OnOther));
    EXPECT_NE(Action<int>(&Free), Action<int>(&a, &Listener::OnValue));

    int captured = 0;
    Action<int> lambda([&captured](int n) { captured += n; });
    Action<int> copy = lambda;
    // A lambda has no address to compare, so equality goes by copy: a second Action built from the
    // same text is a different one. Code that wants to find a lambda again must keep the Action or
    // a copy.
    Action<int> sameText([&captured](int n) { captured += n; });
    EXPECT_EQ(lambda, copy);
    EXPECT_NE(lambda, sameText);
    EXPECT_EQ(Action<int>(), Action<int>(nullptr));
}

TEST(Action, CallsReachTheirTarget) {
    Listener a;
    g_calls = 0;
    const Action<int> free(&Free), method(&a, &Listener::OnValue), empty;
    free(3);
    method(4);
    empty(5);  // nothing happens
    EXPECT_EQ(g_calls, 3);
    EXPECT_EQ(a.seen, 4);
}
