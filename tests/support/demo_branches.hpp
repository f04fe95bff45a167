#pragma once

// The beta builds of the demo game: "beta" (public) and "playtest" (unlocked by the code
// "ORVEK-PLAY"), each with its own manifest, served by the signed manifest route beside the public one.

#include "fake_backend.hpp"
#include "publisher.hpp"

#include <filesystem>
#include <optional>

namespace halvenport::test {

inline constexpr char kDemoPlaytestCode[] = "ORVEK-PLAY";

// Publishes the two beta builds from the public build's sources (`public_sources`, which stay as they
// are) and makes the manifest route of the demo game answer by its "branch" and "password" query.
// The builds go under `root` (a temporary directory when not given, removed afterwards); with `reuse`,
// what an earlier call published there is served again and `public_sources` is not read.
void install_demo_branch_builds(testing::FakeBackend& backend, const std::filesystem::path& public_sources,
                                const Publication& public_build, const std::optional<std::filesystem::path>& root = {},
                                bool reuse = false);

}  // namespace halvenport::test
