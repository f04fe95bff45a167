/*
 * Exercises a slot that holds at most one handler and runs it through raise(). The tests pin what
 * a raise yields when the slot is empty or is already running its handler, and which handler the
 * slot holds once a call ends by return, by exception or after a replacement was registered from
 * inside.
 */
#include "ui/callback.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using halvenport::ui::Callback;

TEST(UiCallback, RaiseWithoutHandlerDoesNothingAndYieldsDefault) {
    Callback<void(int)> notify;
    notify.raise(3);
    Callback<int(int)> compute;
    EXPECT_EQ(compute.raise(3), 0);
    Callback<std::string()> text;
    EXPECT_EQ(text.raise(), "");
}

TEST(UiCallback, RegisteringAgainReplacesAndReleasesThePreviousHandler) {
    Callback<int(int)> slot;
    auto first_state = std::make_shared<int>(0);
    // The weak pointer watches the captured state, so it expires only once the slot has destroyed
    // the first lambda.
    std::weak_ptr<int> first_alive = first_state;
    slot.set_handler([state = std::move(first_state)](int v) { return v + 1; });
    EXPECT_EQ(slot.raise(1), 2);
    slot.set_handler([](int v) { return v * 10; });
    EXPECT_TRUE(first_alive.expired());
    EXPECT_EQ(slot.raise(2), 20);
    slot.clear_handler();
    EXPECT_FALSE(slot.has_handler());
    EXPECT_EQ(slot.raise(2), 0);
}

TEST(UiCallback, RaiseFromInsideItsOwnHandlerIsANoOpAndTheHandlerStays) {
    Callback<int(int)> slot;
    std::vector<int> seen;
    slot.set_handler([&](int depth) {
        seen.push_back(depth);
        // The nested raise finds the slot busy and yields the default 0, so the outer call returns
        // 0 + 100 and depth 1 never reaches seen.
        return slot.raise(depth + 1) + 100;
    });
    EXPECT_EQ(slot.raise(0), 100);
    EXPECT_EQ(seen, std::vector<int>{0});
    EXPECT_TRUE(slot.has_handler());
    EXPECT_EQ(slot.raise(5), 100);
    EXPECT_EQ(seen, (std::vector<int>{0, 5}));
}

TEST(UiCallback, OtherCallbacksStayRaisableFromInsideAHandler) {
    Callback<void()> outer;
    Callback<void(int)> inner;
    int got = 0;
    inner.set_handler([&](int v) { got = v; });
    outer.set_handler([&] { inner.raise(7); });
    outer.raise();
    EXPECT_EQ(got, 7);
}

TEST(UiCallback, HandlerRegisteredDuringItsOwnCallWinsAfterwards) {
    Callback<int()> slot;
    slot.set_handler([&] {
        // Replaces the handler while it is still running. The running call keeps its own result,
        // 1, and putting it back afterwards must not overwrite the new one.
        slot.set_handler([] { return 2; });
        return 1;
    });
    EXPECT_EQ(slot.raise(), 1);
    EXPECT_EQ(slot.raise(), 2);
}

TEST(UiCallback, HandlerGoesBackIntoItsSlotWhenItThrows) {
    Callback<void()> slot;
    int calls = 0;
    slot.set_handler([&] {
        ++calls;
        throw std::runtime_error("boom");
    });
    EXPECT_THROW(slot.raise(), std::runtime_error);
    EXPECT_TRUE(slot.has_handler());
    // If the exception path lost the handler, this raise would be a silent no-op and calls would
    // stay at 1.
    EXPECT_THROW(slot.raise(), std::runtime_error);
    EXPECT_EQ(calls, 2);
}

TEST(UiCallback, MoveOnlyHandlersAreAccepted) {
    Callback<int()> slot;
    auto owned = std::make_unique<int>(41);
    slot.set_handler([owned = std::move(owned)] { return *owned + 1; });
    EXPECT_EQ(slot.raise(), 42);
}

}  // namespace
