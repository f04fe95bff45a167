#pragma once

// The profile side of the demo world (demo_world.cpp): profile pages with play time, recent games,
// friends, friends in common and comments, and the saving of the own profile's texts.

#include "demo_social.hpp"
#include "fake_backend.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace halvenport::testing {

// An account as its profile page shows it.
struct DemoProfileOwner {
    DemoPerson person;
    std::string bio;
    // Absent: the record carries no country.
    std::optional<std::string> country;
};

// What saving the own profile changes; an absent text stays as it was.
struct DemoProfileTexts {
    std::optional<std::string> display_name;
    std::optional<std::string> bio;
    std::optional<std::string> country;
};

// How the profile routes reach the world's accounts (each call takes the world's own lock).
struct DemoProfileDirectory {
    // The signed-in viewer of a request, if any.
    std::function<std::optional<DemoPerson>(const RecordedRequest&)> by_session;
    std::function<std::vector<DemoProfileOwner>()> everyone;
    std::function<void(const std::string& user_id, const DemoProfileTexts&)> save_texts;
    // A game's title in the store, for a recent game first reported; the id when the store has none.
    std::function<std::string(const std::string& game_id)> game_title;
};

// GET /api/users/profile/{target}: the target is a user id, a user name with or without "@", or "#"
// and an account code; the page carries `is_own_profile` and `can_delete` for the viewer (signed out:
// neither). POST /api/users/{id}/comments and DELETE /api/users/comments/{id} keep the comments in
// memory; PUT /api/users/profile saves the own texts and answers the own page; POST
// /api/users/me/playtime adds a session's seconds to the game and makes it the latest recent game.
// demo and amiga have bios, play time and three recent games each, and amiga has left a comment on
// demo's profile.
void install_demo_profiles(FakeBackend& backend, DemoProfileDirectory directory, DemoSocialView social);

}  // namespace halvenport::testing
