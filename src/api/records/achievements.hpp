/*
 * Plain value types that carry achievements and statistics between JSON and the program. Each
 * struct lists its JSON keys with pointers to its members in json_fields(), and compares member by
 * member through the defaulted operator==. GameAchievements holds AchievementView rows and Stored
 * holds UnlockedAchievement rows, so the row types are declared first. A new member joins the
 * comparison by itself, but it reaches JSON only once json_fields() lists it too.
 */
#pragma once

// Achievement and statistics records of the backend.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/json.hpp"

namespace halvenport::api {

// One achievement of a game as this player sees it.
struct AchievementView {
    std::string api_name;
    std::string display_name;
    std::string description;
    std::string icon_url;
    std::string icon_locked_url;
    std::optional<std::string> unlocked_at;  // opaque text; none while locked
    // Compared exactly, as doubles are: a NaN here would make a record unequal to itself.
    double global_percent = 0.0;

    friend bool operator==(const AchievementView&, const AchievementView&) = default;
    static constexpr auto json_fields() {
        using R = AchievementView;
        return json::record<R>(
            "AchievementView", json::required("api_name", &R::api_name),
            json::required("display_name", &R::display_name), json::defaulted("description", &R::description),
            json::defaulted("icon_url", &R::icon_url), json::defaulted("icon_locked_url", &R::icon_locked_url),
            json::optional("unlocked_at", &R::unlocked_at), json::defaulted("global_percent", &R::global_percent));
    }
};

struct GameAchievements {
    std::uint64_t total = 0;
    // Unset is a state of its own and compares unequal to 0. Both counts are unsigned, so total -
    // *unlocked wraps rather than going negative, for example with 3 and 5.
    std::optional<std::uint64_t> unlocked;
    std::vector<AchievementView> achievements;

    friend bool operator==(const GameAchievements&, const GameAchievements&) = default;
    static constexpr auto json_fields() {
        using R = GameAchievements;
        return json::record<R>("GameAchievements", json::required("total", &R::total),
                               json::optional("unlocked", &R::unlocked),
                               json::required("achievements", &R::achievements));
    }
};

// The player's statistics (held in byte order of their names) and achievements for one game.
struct PlayerStats {
    // Equality does not depend on insertion order here, since the map sorts its keys. The vector
    // below is order-sensitive: {"a", "b"} and {"b", "a"} differ.
    std::map<std::string, double> stats;
    std::vector<std::string> achievements;

    friend bool operator==(const PlayerStats&, const PlayerStats&) = default;
    static constexpr auto json_fields() {
        using R = PlayerStats;
        return json::record<R>("PlayerStats", json::defaulted("stats", &R::stats),
                               json::defaulted("achievements", &R::achievements));
    }
};

// Shares its four keys, and whether they are required, with AchievementView, but carries no unlock
// time, locked icon or percentage.
struct UnlockedAchievement {
    std::string api_name;
    std::string display_name;
    std::string description;
    std::string icon_url;

    friend bool operator==(const UnlockedAchievement&, const UnlockedAchievement&) = default;
    static constexpr auto json_fields() {
        using R = UnlockedAchievement;
        return json::record<R>("UnlockedAchievement", json::required("api_name", &R::api_name),
                               json::required("display_name", &R::display_name),
                               json::defaulted("description", &R::description),
                               json::defaulted("icon_url", &R::icon_url));
    }
};

// Reply to a stored batch of achievements and statistics.
struct Stored {
    std::vector<UnlockedAchievement> unlocked;

    friend bool operator==(const Stored&, const Stored&) = default;
    static constexpr auto json_fields() {
        return json::record<Stored>("Stored", json::required("unlocked", &Stored::unlocked));
    }
};

}  // namespace halvenport::api
