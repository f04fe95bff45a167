#pragma once

// Launcher starts racing on one profile, each a program of its own (halvenport-instance-start).

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace halvenport::test {

// What one start became, as its exit status (halvenport-instance-start's).
enum RaceOutcome : int { kRanAsOwner = 10, kHandedOver, kFailed };

// Changes to one start's environment: a value to set, or none to remove the variable.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Starts `count` launchers at the same moment, each a program of its own. Each reports what it became on
// a shared pipe; the one owner serves the others' commands and then ends. A start that fails or dies
// without handing its command over, or a second owner, leaves an owner waiting for commands that will not
// come, so then every start still running is killed (its outcome is -1); so is every start still running
// after a bound far past the longest wait a start makes (its wait for an owner's answer), and the test
// fails saying which. `environment`, when given, gives start i's changes to the environment.
std::vector<int> race_starts(int count, const std::function<EnvironmentChanges(int)>& environment = {});

}  // namespace halvenport::test
