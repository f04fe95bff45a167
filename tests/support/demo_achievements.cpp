// The demo world's achievements and statistics.
#include "demo_achievements.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace halvenport::testing {

namespace {

using nlohmann::json;

// One entry of the fixed catalogue. `api_name` is the key that the POST route matches and stores;
// the other fields are passed through to the replies. `global_percent` comes straight from the
// table, so an unlock does not move it.
struct Achievement {
    std::string api_name;
    std::string display_name;
    std::string description;
    double global_percent = 0.0;
};

// What each demo game rewards, by game id; any other game has no achievements.
const std::map<std::string, std::vector<Achievement>>& definitions() {
    // Built once, on first use, and never changed afterwards, so it is read without the store's
    // lock and find_achievement can hand out pointers into it.
    static const std::map<std::string, std::vector<Achievement>> games = {
        {"emberfold",
         {{"FIRST_FIRE", "Primeira fogueira", "Acenda sua primeira fogueira.", 82.5},
          {"NIGHT_OWL", "Coruja", "Sobreviva a dez noites seguidas.", 41.0},
          {"DEEP_MINER", "Mineiro das profundezas", "Chegue ao fundo da mina antiga.", 12.3},
          {"EMBERLORD", "Senhor das brasas", "Termine a campanha sem perder a base.", 2.7}}},
        {"lanterns",
         {{"FIRST_LIGHT", "Primeira luz", "Acenda uma lanterna.", 90.1},
          {"ALL_LIT", "Tudo aceso", "Acenda todas as lanternas da vila.", 18.4}}},
    };
    return games;
}

struct Unlock {
    std::string at;  // RFC 3339
};

// One account's state in one game. A name absent from `unlocked` is still locked, so there is no
// separate flag to keep in step. The map's sorting sets the order of the names in stats_json.
struct Progress {
    std::map<std::string, double> stats;
    std::map<std::string, Unlock> unlocked;  // by achievement name
};

// Shared by the three route handlers. `mutex` guards `progress`, and the GET routes need it too:
// they look up with operator[], which inserts an empty Progress for an account or game not met
// before.
struct AchievementStore {
    std::mutex mutex;
    // By user id, then game id.
    std::map<std::string, std::map<std::string, Progress>> progress;
};

// The Z in the format is a literal, so the time has to be broken down as UTC; gmtime_r does that
// into a local struct. A stamp such as 2026-11-02T21:14:00Z takes 20 characters and a terminator,
// which fits the 32 bytes.
std::string unlock_stamp() {
    const std::time_t at = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&at, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Null when the game has no catalogue entry or the entry lacks the name; the match is exact, case
// included. The result points into the static table, so it must not be freed.
const Achievement* find_achievement(const std::string& game_id, const std::string& name) {
    const auto game = definitions().find(game_id);
    if (game == definitions().end()) return nullptr;
    const auto it = std::ranges::find_if(game->second, [&](const Achievement& a) { return a.api_name == name; });
    return it != game->second.end() ? &*it : nullptr;
}

// "/api/<kind>/<game>[/...]" -> the game, percent-decoded.
std::string game_in_path(const RecordedRequest& request, std::string_view prefix) {
    std::string_view rest = std::string_view(request.path).substr(prefix.size());
    // Cut before decoding, so that an encoded slash (%2F) stays part of the id.
    // "/api/apps/emberfold/achievements" leaves "emberfold"; with no further slash, find gives
    // npos and the whole rest is taken.
    rest = rest.substr(0, rest.find('/'));
    std::string out;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // A percent sign with fewer than two characters after it is copied as it is. "%6C" gives 6
        // * 16 + 12 = 108, the letter l; the extra step of 2 and the loop's own step pass all
        // three characters.
        if (rest[i] == '%' && i + 2 < rest.size()) {
            out.push_back(static_cast<char>(std::stoi(std::string(rest.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(rest[i]);
        }
    }
    return out;
}

// Walks the catalogue and not the progress, so the list keeps the table's order. A locked entry
// has no "unlocked_at" key. Emberfold as seeded below gives total 4 and unlocked 2; a game without
// a catalogue gives 0, 0 and an empty array.
json achievements_json(const std::string& game_id, const Progress& progress) {
    json list = json::array();
    std::uint64_t unlocked = 0;
    const auto game = definitions().find(game_id);
    if (game != definitions().end()) {
        for (const auto& a : game->second) {
            json entry{{"api_name", a.api_name},       {"display_name", a.display_name},
                       {"description", a.description}, {"icon_url", ""},
                       {"icon_locked_url", ""},        {"global_percent", a.global_percent}};
            if (const auto it = progress.unlocked.find(a.api_name); it != progress.unlocked.end()) {
                entry["unlocked_at"] = it->second.at;
                ++unlocked;
            }
            list.push_back(std::move(entry));
        }
    }
    return json{{"total", list.size()}, {"unlocked", unlocked}, {"achievements", list}};
}

json stats_json(const Progress& progress) {
    json stats = json::object();
    for (const auto& [name, value] : progress.stats) stats[name] = value;
    json names = json::array();
    for (const auto& [name, unlock] : progress.unlocked) names.push_back(name);
    return json{{"stats", stats}, {"achievements", names}};
}

}  // namespace

void install_demo_achievements(FakeBackend& backend, const std::string& demo_user_id,
                               std::function<std::optional<DemoPerson>(const RecordedRequest&)> by_session) {
    // The handlers outlive this call, so they share ownership of the store. The demo progress is
    // filled in before the first route is registered, which is why it takes no lock.
    auto store = std::make_shared<AchievementStore>();
    {
        Progress& emberfold = store->progress[demo_user_id]["emberfold"];
        emberfold.stats = {{"nights_survived", 7}, {"wood_gathered", 1240}};
        emberfold.unlocked = {{"FIRST_FIRE", {"2026-11-02T21:14:00Z"}}, {"NIGHT_OWL", {"2026-11-20T23:41:00Z"}}};
        store->progress[demo_user_id]["lanterns"].unlocked = {{"FIRST_LIGHT", {"2026-12-01T19:05:00Z"}}};
    }

    backend.route("GET", "/api/apps/*/achievements", [store, by_session](const RecordedRequest& request) {
        const auto viewer = by_session(request);
        if (!viewer) return unauthorized();
        const std::string game_id = game_in_path(request, "/api/apps/");
        std::lock_guard lock(store->mutex);
        return json_reply(200, achievements_json(game_id, store->progress[viewer->id][game_id]).dump());
    });

    backend.route("GET", "/api/stats/*", [store, by_session](const RecordedRequest& request) {
        const auto viewer = by_session(request);
        if (!viewer) return unauthorized();
        const std::string game_id = game_in_path(request, "/api/stats/");
        std::lock_guard lock(store->mutex);
        return json_reply(200, stats_json(store->progress[viewer->id][game_id]).dump());
    });

    backend.route("POST", "/api/stats/*", [store, by_session](const RecordedRequest& request) {
        const auto viewer = by_session(request);
        if (!viewer) return unauthorized();
        const auto body = object_body(request);
        if (!body) return error_reply(400, "Requisição inválida");
        const auto names = body->find("achievements");
        const auto stats = body->find("stats");
        // Either member may be left out, but one of the wrong type refuses the whole batch before
        // anything is stored.
        if ((names != body->end() && !names->is_array()) || (stats != body->end() && !stats->is_object()))
            return error_reply(400, "Requisição inválida");
        const std::string game_id = game_in_path(request, "/api/stats/");
        std::lock_guard lock(store->mutex);
        Progress& progress = store->progress[viewer->id][game_id];
        // A posted value replaces the stored one and is not added to it: 1240 followed by a posted
        // 1300 reads 1300. Statistics missing from the batch keep their values, and new names are
        // accepted for any game.
        if (stats != body->end()) {
            // A value that is not finite arrives as null and changes nothing.
            for (const auto& [name, value] : stats->items())
                if (value.is_number()) progress.stats[name] = value.get<double>();
        }
        json unlocked = json::array();
        if (names != body->end()) {
            // Taken once, so achievements unlocked by the same batch carry the same time.
            const std::string at = unlock_stamp();
            for (const auto& name : *names) {
                if (!name.is_string()) continue;
                const Achievement* a = find_achievement(game_id, name.get<std::string>());
                // Skipping names already unlocked keeps their first stamp and leaves them out of
                // the reply, so sending the same batch again answers an empty list. A name given
                // twice in one batch is reported once, since the first pass has stored it.
                if (a == nullptr || progress.unlocked.contains(a->api_name)) continue;
                progress.unlocked[a->api_name] = Unlock{at};
                unlocked.push_back({{"api_name", a->api_name},
                                    {"display_name", a->display_name},
                                    {"description", a->description},
                                    {"icon_url", ""}});
            }
        }
        return json_reply(200, json{{"unlocked", unlocked}}.dump());
    });
}

}  // namespace halvenport::testing
