#pragma once

// The social side of the demo world (demo_world.cpp): friends, requests, blocks, presence and chat.

#include "fake_backend.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace halvenport::testing {

// An account as the social routes see it.
struct DemoPerson {
    std::string id;
    std::string username;
    std::string display_name;
    int account_id = 0;
};

// How the social routes find the world's accounts (each call takes the world's own lock).
struct DemoDirectory {
    std::function<std::optional<DemoPerson>(const RecordedRequest&)> by_session;
    std::function<std::vector<DemoPerson>()> everyone;
};

struct DemoSocialOptions {
    // demo's circle: bia (a friend hosting in Emberfold), rafa (a request to demo), troll (blocked by
    // demo) and nico (an offline friend with two unread messages), besides demo and amiga.
    bool social_circle = false;
    // amiga answers each message of demo: typing at once, a canned reply about a second later (make run).
    bool amiga_answers = false;
};

// An account's presence as its friends see it.
struct DemoPresence {
    std::string status;
    std::optional<std::string> game_id;
    std::optional<std::string> rich_presence;
};

// Sends a direct message between two accounts (by user name) as if the first had posted it.
using DemoMessenger = std::function<void(const std::string& from, const std::string& to, const std::string& content)>;

// What the rest of the demo world reads of the social side (each call takes the social side's lock).
struct DemoSocialView {
    // Ids of the account's accepted friends, in the order the friendships were made.
    std::function<std::vector<std::string>(const std::string& user_id)> friends_of;
    std::function<DemoPresence(const std::string& user_id)> presence_of;
    DemoMessenger send_message;
};

// The friends and chat routes, and realtime events sent to each account's own connections.
DemoSocialView install_demo_social(FakeBackend& backend, DemoDirectory directory, const DemoSocialOptions& options);

}  // namespace halvenport::testing
