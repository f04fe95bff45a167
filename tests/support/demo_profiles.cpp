// The demo world's profile pages: who a profile belongs to, its games, friends and comments.
#include "demo_profiles.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <mutex>

namespace halvenport::testing {

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Both ids are user ids, compared with `person.id`, so a renamed account keeps its comments.
// `created_at` is finished text and plays no part in sorting; the place in the vector decides the
// order.
struct Comment {
    std::string id;
    std::string profile_id;  // whose profile it is on
    std::string author_id;
    std::string content;
    std::string created_at;
};

// One game of one account. `playtime_seconds` is the sum over all sessions, while `last_played`
// stays a time point until a page is built and is turned into text there.
struct RecentPlay {
    std::string game_id;
    std::string title;
    std::int64_t playtime_seconds = 0;
    std::chrono::system_clock::time_point last_played;
};

// State shared by the profile routes through one `shared_ptr`. The mutex guards everything below
// it; only the seeding in `install_demo_profiles` goes without it, as no route exists yet at that
// point.
struct Profiles {
    std::mutex mutex;
    std::vector<Comment> comments;  // oldest first
    // Number of the next "c-" id. It only counts up, so deleting a comment never frees its id for
    // a later one.
    int next_comment = 1;
    // By user id, the latest first; reported play time moves a game to the front.
    std::map<std::string, std::vector<RecentPlay>> plays;
};

// Turns an age into a UTC time text with whole seconds: at 2025-01-02T12:00:00Z, `stamp(26h)`
// gives "2025-01-01T10:00:00Z". `gmtime_r` fills the local `utc`, so handlers on several threads
// share no buffer.
std::string stamp(std::chrono::seconds ago) {
    const std::time_t at = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - ago);
    std::tm utc{};
    gmtime_r(&at, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The games each demo account played lately, by user name; everybody else has played nothing.
std::vector<RecentPlay> recent_plays(const std::string& username) {
    // The clock is read once, when the lambda is made, so all entries of one list count back from
    // the same instant.
    const auto ago = [now = std::chrono::system_clock::now()](std::chrono::hours hours) { return now - hours; };
    // The entries must stand latest first (3, 30, 216 hours ago), because nothing sorts them
    // later. The page's total for demo starts at 36000 + 5400 + 3600 = 45000 seconds.
    if (username == "demo")
        return {{"emberfold", "Emberfold", 36000, ago(3h)},
                {"lanterns", "Lanterns", 5400, ago(30h)},
                {"the-gloam", "The Gloam", 3600, ago(216h)}};
    if (username == "amiga")
        return {{"emberfold", "Emberfold", 12600, ago(2h)},
                {"pocket-orbit", "Pocket Orbit", 5400, ago(50h)},
                {"lanterns", "Lanterns", 1500, ago(240h)}};
    return {};
}

// The most one report may carry: a day.
constexpr std::uint64_t kMostReportedSeconds = 86400;

// A path segment, percent-decoded.
std::string segment(std::string_view raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // Needs two characters after the '%': "%40demo" has them and becomes "@demo", while in
        // "%4" the test 0 + 2 < 2 fails and the '%' is copied as it stands. The extra step of 2
        // jumps over the digits, the loop's own step over the '%'.
        if (raw[i] == '%' && i + 2 < raw.size()) {
            out.push_back(static_cast<char>(std::stoi(std::string(raw.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(raw[i]);
        }
    }
    return out;
}

// "/api/users/<segment>/..." -> the segment after "/api/users/" (or after `prefix`).
std::string segment_after(const RecordedRequest& request, std::string_view prefix) {
    // The path must start with `prefix`, since only its length is used here; each handler passes
    // the fixed beginning of its own route.
    std::string_view rest = std::string_view(request.path).substr(prefix.size());
    // Cut first, decode second: an encoded "%2F" stays part of the segment instead of ending it.
    // Without a further '/' the whole rest is taken, so "/api/users/u-7/comments" gives "u-7".
    return segment(rest.substr(0, rest.find('/')));
}

// Ids are tried over all owners before any name, so a user name that equals somebody else's id
// can't hide that account. Matching is exact, letter case included; "#1042" fits the account code
// 1042, but "#01042" does not. The result is a copy and doesn't depend on `owners` living on.
std::optional<DemoProfileOwner> resolve(const std::vector<DemoProfileOwner>& owners, const std::string& target) {
    for (const auto& o : owners)
        if (o.person.id == target) return o;
    for (const auto& o : owners) {
        const DemoPerson& p = o.person;
        if (p.username == target || ("@" + p.username) == target || ("#" + std::to_string(p.account_id)) == target)
            return o;
    }
    return std::nullopt;
}

// Absent presence values are written as null, so these keys are there for every friend.
json friend_json(const DemoPerson& person, const DemoPresence& presence) {
    return json{{"user_id", person.id},
                {"account_id", person.account_id},
                {"username", person.username},
                {"display_name", person.display_name},
                {"avatar_url", ""},
                {"status", presence.status},
                {"current_game_id", presence.game_id ? json(*presence.game_id) : json(nullptr)},
                {"rich_presence", presence.rich_presence ? json(*presence.rich_presence) : json(nullptr)}};
}

// The pointer leads into `owners` and is good only while that vector lives unchanged. Handlers
// keep their copy of the list for the whole request.
const DemoPerson* person_of(const std::vector<DemoProfileOwner>& owners, const std::string& id) {
    for (const auto& o : owners)
        if (o.person.id == id) return &o.person;
    return nullptr;
}

// The comment's author and the owner of the profile may delete; a signed-out viewer may not. The
// page's `can_delete` and the DELETE route both ask here, so what the page offers and what the
// route allows agree.
bool may_delete(const Comment& comment, const std::optional<DemoPerson>& viewer) {
    return viewer && (viewer->id == comment.author_id || viewer->id == comment.profile_id);
}

json comment_json(const Comment& c, const std::vector<DemoProfileOwner>& owners,
                  const std::optional<DemoPerson>& viewer) {
    // A comment whose author is not among the owners is still listed, with the author's id and
    // empty names.
    const DemoPerson author = [&] {
        const DemoPerson* p = person_of(owners, c.author_id);
        return p != nullptr ? *p : DemoPerson{c.author_id, "", "", 0};
    }();
    return json{{"id", c.id},
                {"author_id", c.author_id},
                {"author_username", author.username},
                {"author_display_name", author.display_name},
                {"author_avatar_url", ""},
                {"content", c.content},
                {"created_at", c.created_at},
                {"can_delete", may_delete(c, viewer)}};
}

// One profile page as `viewer` (none when signed out) sees it. Takes the social side's lock through
// `social` and the profiles' own lock; the caller holds neither.
json profile_json(const DemoProfileOwner& owner, const std::optional<DemoPerson>& viewer,
                  const std::vector<DemoProfileOwner>& owners, const DemoSocialView& social, Profiles& profiles) {
    const DemoPerson& who = owner.person;
    const bool own = viewer && viewer->id == who.id;
    // Each call into `social` takes and releases the social lock by itself, so a page may mix
    // states from slightly different moments.
    const DemoPresence presence = social.presence_of(who.id);

    // Read once and used for both lists below, so every mutual friend is also drawn from the
    // owner's friends.
    const std::vector<std::string> friend_ids = social.friends_of(who.id);
    json friends = json::array();
    // Friends without an account in `owners` are skipped. `friends_count` is the size of this
    // array, so it matches what is listed.
    for (const auto& id : friend_ids)
        if (const DemoPerson* p = person_of(owners, id)) friends.push_back(friend_json(*p, social.presence_of(id)));
    json mutual = json::array();
    // Signed-out viewers and the owner get an empty list, as there is nobody to compare with.
    if (viewer && !own) {
        const std::vector<std::string> mine = social.friends_of(viewer->id);
        for (const auto& id : friend_ids) {
            const DemoPerson* p = person_of(owners, id);
            if (p != nullptr && std::ranges::find(mine, id) != mine.end())
                mutual.push_back(friend_json(*p, social.presence_of(id)));
        }
    }

    json recent = json::array();
    std::int64_t total = 0;
    json comments = json::array();
    {
        // Taken only after the last call into `social`, so the two locks are never held together
        // here.
        std::lock_guard lock(profiles.mutex);
        const auto now = std::chrono::system_clock::now();
        // `operator[]` adds an empty list for an account that has none yet. This writes to the map
        // even on a GET, which is one more reason for the lock.
        for (const auto& play : profiles.plays[who.id]) {
            // `stamp` wants an age, so the time point is turned into one first. The `max` with
            // zero keeps a play from being dated in the future when the system clock was set back
            // after it.
            recent.push_back({{"game_id", play.game_id},
                              {"title", play.title},
                              {"playtime_seconds", play.playtime_seconds},
                              {"last_played_at", stamp(std::chrono::floor<std::chrono::seconds>(
                                                     std::max(now - play.last_played, std::chrono::nanoseconds(0))))}});
            total += play.playtime_seconds;
        }
        // Newest first, as a profile lists them.
        for (auto it = profiles.comments.rbegin(); it != profiles.comments.rend(); ++it)
            if (it->profile_id == who.id) comments.push_back(comment_json(*it, owners, viewer));
    }

    json page{{"id", who.id},
              {"account_id", who.account_id},
              {"username", who.username},
              {"display_name", who.display_name},
              {"avatar_url", nullptr},
              {"bio", owner.bio},
              {"status", presence.status},
              {"current_game_id", presence.game_id ? json(*presence.game_id) : json(nullptr)},
              {"rich_presence", presence.rich_presence ? json(*presence.rich_presence) : json(nullptr)},
              {"is_own_profile", own},
              {"friends_count", friends.size()},
              {"mutual_friends", mutual},
              {"friends", friends},
              {"comments", comments},
              {"recent_games", recent},
              {"total_playtime_seconds", total}};
    // Without a country the key is missing altogether, unlike the presence fields, which become
    // null.
    if (owner.country) page["country"] = *owner.country;
    return page;
}

// A text member that is present as a string; null and absent both leave the value alone.
std::optional<std::string> optional_text(const json& body, const char* key) {
    // An empty string counts as present: {"bio": ""} gives an empty text and so clears the bio,
    // while {"bio": null}, a number or no "bio" at all gives nothing.
    const auto it = body.find(key);
    if (it == body.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

// Seeds the comments and plays, then registers the routes. Each handler holds `dir` and `profiles`
// by `shared_ptr`, so the state lives as long as any handler does, and all of them see the same
// comments.
void install_demo_profiles(FakeBackend& backend, DemoProfileDirectory directory, DemoSocialView social) {
    auto profiles = std::make_shared<Profiles>();
    auto dir = std::make_shared<DemoProfileDirectory>(std::move(directory));
    {
        const auto owners = dir->everyone();
        const auto demo = resolve(owners, "demo");
        const auto amiga = resolve(owners, "amiga");
        // The two comments need both accounts. If either is missing, none is stored and numbering
        // starts at "c-1".
        if (demo && amiga) {
            profiles->comments.push_back(
                {"c-1", demo->person.id, amiga->person.id, "Bora jogar Emberfold hoje?", stamp(3h)});
            profiles->comments.push_back(
                {"c-2", amiga->person.id, demo->person.id, "Valeu pela partida de ontem!", stamp(26h)});
            // "c-1" and "c-2" are taken by the seeds; a lower number would hand out an id twice.
            profiles->next_comment = 3;
        }
        for (const auto& owner : owners) profiles->plays[owner.person.id] = recent_plays(owner.person.username);
    }

    backend.route("GET", "/api/users/profile/*", [dir, social, profiles](const RecordedRequest& request) {
        // No session is fine here: the empty viewer only turns off the own-page flag, the mutual
        // friends and `can_delete`.
        const auto viewer = dir->by_session(request);
        const auto owners = dir->everyone();
        const auto owner = resolve(owners, segment_after(request, "/api/users/profile/"));
        if (!owner) return error_reply(404, "Usuário não encontrado");
        return json_reply(200, profile_json(*owner, viewer, owners, social, *profiles).dump());
    });

    backend.route("POST", "/api/users/*/comments", [dir, profiles](const RecordedRequest& request) {
        const auto viewer = dir->by_session(request);
        if (!viewer) return unauthorized();
        const auto owners = dir->everyone();
        const std::string profile_id = segment_after(request, "/api/users/");
        // Here the segment must be a user id; names and account codes, which the profile page
        // accepts, end in 404.
        if (person_of(owners, profile_id) == nullptr) return error_reply(404, "Usuário não encontrado");
        const auto body = object_body(request);
        // No body, a missing or non-text "content" and an empty text all end up as "", so one
        // check refuses them all.
        const std::string content = body ? optional_text(*body, "content").value_or("") : "";
        if (content.empty()) return error_reply(400, "Comentário vazio");
        // Taken after `everyone()`, which takes the world's lock, so the two are not nested. It
        // stays held through the reply, because `back()` refers into the shared vector.
        std::lock_guard lock(profiles->mutex);
        profiles->comments.push_back(
            {"c-" + std::to_string(profiles->next_comment++), profile_id, viewer->id, content, stamp(0s)});
        return json_reply(201, comment_json(profiles->comments.back(), owners, viewer).dump());
    });

    backend.route("DELETE", "/api/users/comments/*", [dir, profiles](const RecordedRequest& request) {
        const auto viewer = dir->by_session(request);
        if (!viewer) return unauthorized();
        const std::string id = segment_after(request, "/api/users/comments/");
        // Held from the search to the erase; another request changing the vector in between would
        // invalidate `it`.
        std::lock_guard lock(profiles->mutex);
        const auto it = std::ranges::find_if(profiles->comments, [&](const Comment& c) { return c.id == id; });
        if (it == profiles->comments.end()) return error_reply(404, "Comentário não encontrado");
        if (!may_delete(*it, viewer)) return error_reply(403, "Sem permissão para remover este comentário");
        profiles->comments.erase(it);
        return json_reply(204, "");
    });

    // The launcher reports each game session when the game ends; the profile's recent games and total
    // play time follow it.
    backend.route("POST", "/api/users/me/playtime", [dir, profiles](const RecordedRequest& request) {
        const auto viewer = dir->by_session(request);
        if (!viewer) return unauthorized();
        const auto body = object_body(request);
        if (!body) return error_reply(400, "Requisição inválida");
        const std::string game_id = optional_text(*body, "game_id").value_or("");
        const auto seconds = body->find("seconds");
        // The order matters: the end check comes before `seconds` is used, and the type check
        // before the value is read. Negative numbers and fractions are not unsigned and are
        // refused. 86400 passes, 86401 does not; 0 passes too and still makes the game the latest.
        if (game_id.empty() || seconds == body->end() || !seconds->is_number_unsigned() ||
            seconds->get<std::uint64_t>() > kMostReportedSeconds)
            return error_reply(400, "Requisição inválida");
        // Asked for before the lock is taken, since the directory call takes the world's lock.
        const std::string title = dir->game_title(game_id);
        std::lock_guard lock(profiles->mutex);
        auto& plays = profiles->plays[viewer->id];
        const auto it = std::ranges::find_if(plays, [&](const RecentPlay& p) { return p.game_id == game_id; });
        // Copied out before the erase below, which invalidates `it`. A game already listed keeps
        // its title and time; a new one starts from 0 seconds.
        RecentPlay play = it != plays.end() ? *it : RecentPlay{game_id, title, 0, {}};
        if (it != plays.end()) plays.erase(it);
        // If demo reports 600 seconds for "lanterns" first, its 5400 become 6000 and it moves from
        // second place to the front. The limit checked above makes the signed conversion exact.
        play.playtime_seconds += seconds->get<std::int64_t>();
        play.last_played = std::chrono::system_clock::now();
        plays.insert(plays.begin(), std::move(play));
        return json_reply(204, "");
    });

    backend.route("PUT", "/api/users/profile", [dir, social, profiles](const RecordedRequest& request) {
        const auto viewer = dir->by_session(request);
        if (!viewer) return unauthorized();
        const auto body = object_body(request);
        if (!body) return error_reply(400, "Requisição inválida");
        dir->save_texts(viewer->id, DemoProfileTexts{optional_text(*body, "display_name"), optional_text(*body, "bio"),
                                                     optional_text(*body, "country")});
        // Read again after the save, so the answer shows the new texts. `viewer` still holds the
        // old ones, but only its id is used from here on.
        const auto owners = dir->everyone();
        const auto owner = resolve(owners, viewer->id);
        if (!owner) return error_reply(404, "Usuário não encontrado");
        return json_reply(200, profile_json(*owner, viewer, owners, social, *profiles).dump());
    });
}

}  // namespace halvenport::testing
