#pragma once

// The game catalogue: the studio's own games the launcher can install and run.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/url.hpp"
#include "json/json.hpp"

namespace halvenport::api {

struct GamePlatformInfo {
    // An absolute "http://" or "https://" URL, or a path relative to the object-storage base.
    std::string manifest;

    friend bool operator==(const GamePlatformInfo&, const GamePlatformInfo&) = default;
    static constexpr auto json_fields() {
        return json::record<GamePlatformInfo>("GamePlatformInfo",
                                              json::required("manifest", &GamePlatformInfo::manifest));
    }
};

struct GameEntry {
    std::string id;
    std::optional<std::uint32_t> app_id;
    std::string name;
    std::string description;
    std::optional<std::string> banner_url;
    std::map<std::string, GamePlatformInfo> platforms;  // "windows", "linux", "macos"

    friend bool operator==(const GameEntry&, const GameEntry&) = default;
    static constexpr auto json_fields() {
        using R = GameEntry;
        return json::record<R>("GameEntry", json::required("id", &R::id), json::optional("app_id", &R::app_id),
                               json::required("name", &R::name), json::required("description", &R::description),
                               json::optional("banner_url", &R::banner_url),
                               json::defaulted("platforms", &R::platforms));
    }
};

struct GameCatalog {
    std::vector<GameEntry> games;

    friend bool operator==(const GameCatalog&, const GameCatalog&) = default;
    static constexpr auto json_fields() {
        return json::record<GameCatalog>("GameCatalog", json::required("games", &GameCatalog::games));
    }
};

// The two games the launcher knows before it has fetched "catalog.json"; a fresh value at each call.
GameCatalog builtin_catalog();

// Where this launcher fetches a game's manifest: its "linux" entry, used unchanged when it is an absolute
// http(s) URL, otherwise joined to the object-storage base. None when the game has no "linux" entry.
std::optional<std::string> platform_manifest_url(const GameEntry& game, std::string_view server_url);

}  // namespace halvenport::api
