#pragma once

// Every UI test fails when QML reports a binding loop while it runs: the loop is a fault of the QML,
// even when the layout settles in the end.

#include <QStringList>

#include <gtest/gtest.h>

namespace halvenport::ui::testing {

// Starts collecting the "Binding loop detected" warnings QML logs, for the rest of the program;
// every message still reaches the handler installed before. Call once, before any QML loads.
void watch_binding_loops();
// The binding loops reported since the last call, and forgets them.
QStringList take_binding_loops();

// Fails each test during which a binding loop was reported, naming the loops.
class BindingLoopListener : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo& test) override;
    void OnTestEnd(const ::testing::TestInfo& test) override;
};

}  // namespace halvenport::ui::testing
