#pragma once

// The achievements and statistics of the demo world (demo_world.cpp), kept per account in memory.

#include "demo_social.hpp"
#include "fake_backend.hpp"

#include <functional>
#include <optional>
#include <string>

namespace halvenport::testing {

// GET /api/apps/{game}/achievements lists a game's achievements as the signed-in account sees them
// (a game without any lists none); GET /api/stats/{game} answers the account's statistics and
// unlocked achievement names, and POST /api/stats/{game} stores a batch and answers the achievements
// it unlocked for the first time. Emberfold has four achievements, Lanterns two; the account
// `demo_user_id` has unlocked two of Emberfold's and one of Lanterns'.
void install_demo_achievements(FakeBackend& backend, const std::string& demo_user_id,
                               std::function<std::optional<DemoPerson>(const RecordedRequest&)> by_session);

}  // namespace halvenport::testing
