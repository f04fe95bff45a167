// The small world the standalone fake backend serves, so the launcher can be tried with nothing else.
#include "demo_achievements.hpp"
#include "demo_profiles.hpp"
#include "demo_social.hpp"
#include "fake_backend.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

namespace halvenport::testing {

namespace {

using nlohmann::json;

// One sign-in account, filled by position in install_demo_world, so a new field belongs at the end
// or each of those initialisers shifts. The password is kept as plain text and compared directly
// at login; user_json leaves it out of what clients receive.
struct Account {
    std::string id;
    std::string username;
    std::string email;
    std::string password;
    std::string display_name;
    int account_id = 0;
    // Whole cents, so 15000 stands for 150.00. Only a purchase changes it, and the purchase route
    // checks the price first, so it doesn't go below zero.
    int wallet_balance_cents = 0;
    // Ids as they appear in store_games, in the order acquired. The purchase route looks here
    // before charging, which keeps an id from being added twice.
    std::vector<std::string> owned_game_ids;
    std::string bio;
    std::string country = "Brasil";
    // Absolute address of the uploaded picture, or empty when the account has none. Clearing it
    // doesn't remove the stored bytes.
    std::optional<std::string> avatar_url;
};

// The one shape in which login, registration, the profile request and a purchase hand an account
// to the launcher, so a key changed here changes all four. A missing picture becomes an explicit
// null and not an absent key. The admin and banned flags are constant, as the world has no such
// states.
json user_json(const Account& a) {
    return json{{"id", a.id},
                {"username", a.username},
                {"email", a.email},
                {"display_name", a.display_name},
                {"avatar_url", a.avatar_url ? json(*a.avatar_url) : json(nullptr)},
                {"is_admin", false},
                {"is_banned", false},
                {"account_id", a.account_id},
                {"wallet_balance_cents", a.wallet_balance_cents},
                {"owned_game_ids", a.owned_game_ids},
                {"bio", a.bio},
                {"country", a.country}};
}

// The art of one demo game under `art_base` ("" gives no art): the files the demo-art program
// writes, named "<id>-<kind>.<ext>".
void add_demo_art(json& game, const std::string& art_base, int screenshots) {
    // An empty base leaves the record without any art keys, which is what lookups that need only
    // ids, titles and prices rely on.
    if (art_base.empty()) return;
    const std::string id = game["id"];
    // The "/media/" part must match the keys under which serve_demo_art stores the files. With id
    // "lanterns" and base B, the first screenshot becomes B/media/lanterns-shot1.jpg. No check is
    // made that the file exists.
    const std::string at = art_base + "/media/" + id;
    game["banner_url"] = at + "-banner.jpg";
    game["thumbnail_url"] = at + "-thumb.png";
    json shots = json::array();
    // Screenshots count from 1, so a count of 3 gives shot1, shot2 and shot3. The count passed by
    // store_games has to agree with the number of pictures written for that game.
    for (int i = 1; i <= screenshots; ++i) shots.push_back(at + "-shot" + std::to_string(i) + ".jpg");
    game["screenshots"] = shots;
    // A reference into the game, so the four addresses join the genres and other page data already
    // there instead of replacing them.
    json& page = game["page"];
    page["library_cover_url"] = at + "-cover.webp";
    page["library_hero_url"] = at + "-hero.jpg";
    page["logo_url"] = at + "-logo.png";
    page["icon_url"] = at + "-icon.png";
}

// Builds the shorter record shared by the five plainer games. It sets no app id and no tags;
// callers adjust the result afterwards, as with the featured flag of Starfall Tactics.
json store_game(std::string id, std::string title, std::string tagline, int price_cents,
                std::vector<std::string> genres, std::string visibility = "public") {
    // The release date reads visibility before a later entry moves it away. That works because a
    // braced list is evaluated from left to right, so the "visibility" entry must stay below
    // "release_date".
    return json{{"id", std::move(id)},
                {"title", std::move(title)},
                {"tagline", std::move(tagline)},
                {"description", "Um jogo de demonstração da loja."},
                {"price_cents", price_cents},
                {"release_date", visibility == "coming_soon" ? "Em breve" : "5 de maio de 2025"},
                {"author", "Orvek Studios"},
                {"supports_windows", true},
                {"supports_linux", true},
                {"visibility", std::move(visibility)},
                {"org_name", "Orvek Studios"},
                {"page", {{"genres", std::move(genres)}, {"developer", "Orvek Studios"}}}};
}

// Builds the whole catalogue afresh on each call. The public catalogue passes the art base, while
// the purchase, wishlist and profile-title lookups call it without one. The ids are the link
// between this list, the download catalogue, the reviews and the owned and wished-for lists, so
// renaming one means changing it in all of them.
json store_games(const std::string& art_base = "") {
    // The discount is written out, not computed: going from 5990 to 4990 saves 1000, and 1000 /
    // 5990 is about 16.7 percent, shown as 17. Change the three numbers together.
    json emberfold = {
        {"id", "emberfold"},
        {"app_id", 1002},
        {"title", "Emberfold"},
        {"tagline", "Sobreviva, construa e explore juntos."},
        {"description",
         "Um mundo procedural de exploração, sobrevivência e construção cooperativa.\n"
         "Jogue sozinho ou com amigos."},
        {"price_cents", 4990},
        {"original_price_cents", 5990},
        {"discount_percent", 17},
        {"tags", "Sobrevivência, Cooperativo, Mundo aberto"},
        {"is_featured", true},
        {"release_date", "12 de março de 2025"},
        {"author", "Orvek Studios"},
        {"supports_windows", true},
        {"supports_linux", true},
        {"visibility", "public"},
        {"has_achievements", true},
        {"has_cloud_saves", true},
        {"org_name", "Orvek Studios"},
        {"page",
         {{"genres", {"sobrevivencia", "sandbox"}},
          {"features", {"single_player", "coop_online"}},
          {"languages", {{{"code", "pt-BR"}, {"interface", true}, {"audio", true}, {"subtitles", true}}}},
          {"age_rating", {{"rating", "12"}, {"descriptors", {"violencia"}}}}}},
    };
    json gloam = {
        {"id", "the-gloam"},
        {"app_id", 1001},
        {"title", "The Gloam"},
        {"tagline", "O escuro tem memória."},
        {"description", "Explore catacumbas misteriosas e enfrente criaturas antigas."},
        {"price_cents", 2990},
        {"tags", "Terror, Sobrevivência"},
        {"release_date", "Em breve"},
        {"author", "Orvek Studios"},
        {"supports_windows", true},
        {"supports_linux", false},
        {"visibility", "coming_soon"},
        {"org_name", "Orvek Studios"},
        {"page", {{"genres", {"terror", "sobrevivencia"}}}},
    };
    // Unlike the other games, this one states neither Windows support nor visibility, so a client
    // also meets a record where those keys are absent.
    json lanterns = {
        {"id", "lanterns"},
        {"app_id", 1003},
        {"title", "Lanterns"},
        {"tagline", "Um pequeno quebra-cabeça de luz."},
        {"description", "Acenda todas as lanternas."},
        {"price_cents", 0},
        {"tags", "Puzzle, Casual"},
        {"release_date", "2 de janeiro de 2024"},
        {"author", "Orvek Studios"},
        {"supports_linux", true},
        {"page", {{"genres", {"puzzle", "casual"}}}},
    };
    // At 15990 this costs more than the 15000 cents the demo account starts with, so buying it
    // first is refused for lack of funds. It's also the game already on that account's wishlist.
    json starfall = store_game("starfall-tactics", "Starfall Tactics", "Comande uma frota entre estrelas mortas.",
                               15990, {"estrategia", "rpg"});
    starfall["is_featured"] = true;
    json cinder =
        store_game("cinder-road", "Cinder Road", "Corridas sobre cinzas ainda quentes.", 3990, {"corrida", "acao"});
    cinder["supports_linux"] = false;
    json moss = store_game("moss-and-stone", "Moss & Stone", "Um vale inteiro para cuidar.", 2490,
                           {"simulacao", "casual"}, "coming_soon");
    json orbit =
        store_game("pocket-orbit", "Pocket Orbit", "Pequenos planetas, grandes saltos.", 0, {"plataforma", "indie"});
    json harbor = store_game("deep-harbor", "Deep Harbor", "Mergulhe onde o mapa termina.", 5990, {"aventura", "rpg"});
    // Art is added while the games are still separate objects. The array below copies them, so a
    // change to these variables after that point wouldn't reach the result.
    add_demo_art(emberfold, art_base, 4);
    add_demo_art(gloam, art_base, 2);
    add_demo_art(lanterns, art_base, 3);
    add_demo_art(starfall, art_base, 4);
    add_demo_art(cinder, art_base, 3);
    add_demo_art(moss, art_base, 2);
    add_demo_art(orbit, art_base, 2);
    add_demo_art(harbor, art_base, 3);
    // The order here is the order in which the catalogue route sends the games.
    return json::array({emberfold, starfall, gloam, lanterns, cinder, moss, orbit, harbor});
}

// The records GET /api/store/game/{id} answers: the catalogue's games, with the page blocks the
// catalogue leaves out for three of them, so an open game page visibly refreshes. Emberfold has every
// block, Cinder Road runs on Windows only, Lanterns (Linux only) states its requirements as free text;
// The Gloam and Moss & Stone are coming soon.
json store_game_records(const std::string& art_base = "") {
    // Starting from the catalogue keeps titles, prices and art the same in both answers. The loop
    // then changes the games in place, and any id without a branch below keeps its catalogue
    // record.
    json games = store_games(art_base);
    for (json& game : games) {
        if (game["id"] == "emberfold") {
            game["description"] =
                "Um mundo procedural de exploração, sobrevivência e construção cooperativa.\n"
                "Jogue sozinho ou com amigos.\n"
                "\n"
                "## Destaques\n"
                "- Biomas gerados a cada partida\n"
                "- Construção livre com física\n"
                "- Até oito jogadores no mesmo mundo";
            json& page = game["page"];
            // This id is repeated in serve_demo_art, which stores a preview picture under it.
            // Change both together, or the preview is no longer found at the new id; the same goes
            // for The Gloam's trailer below.
            page["trailer_youtube_id"] = "Kq3vEmbr7Ld";
            page["publisher"] = "Orvek Publishing";
            // Replaces the shorter catalogue list as a whole. Assigning does not merge, so the two
            // entries the catalogue already had are repeated here.
            page["features"] = {"single_player", "coop_online", "controller_full", "in_app_purchases"};
            page["languages"] = {{{"code", "pt-BR"}, {"interface", true}, {"audio", true}, {"subtitles", true}},
                                 {{"code", "en"}, {"interface", true}, {"audio", false}, {"subtitles", true}},
                                 {{"code", "es"}, {"interface", false}, {"audio", false}, {"subtitles", true}}};
            page["age_rating"] = {{"rating", "12"}, {"descriptors", {"violencia", "medo"}}};
            page["links"] = {{"website", "https://emberfold.orvekstudios.com"},
                             {"discord", "https://discord.gg/emberfold"},
                             {"youtube", "https://www.youtube.com/@emberfold"}};
            page["requirements"] = {{"windows",
                                     {{"minimum",
                                       {{"os", "Windows 10 64 bits"},
                                        {"cpu", "Intel Core i5-6600"},
                                        {"ram", "8 GB"},
                                        {"gpu", "GeForce GTX 1060"},
                                        {"storage", "20 GB"}}},
                                      {"recommended",
                                       {{"os", "Windows 11"},
                                        {"cpu", "Intel Core i7-9700"},
                                        {"ram", "16 GB"},
                                        {"gpu", "GeForce RTX 2070"},
                                        {"storage", "20 GB em SSD"},
                                        {"graphics_api", "DirectX 12"}}}}},
                                    {"linux",
                                     {{"minimum",
                                       {{"os", "Ubuntu 22.04"},
                                        {"cpu", "AMD Ryzen 5 1600"},
                                        {"ram", "8 GB"},
                                        {"gpu", "Radeon RX 580"},
                                        {"storage", "20 GB"},
                                        {"graphics_api", "Vulkan 1.2"}}},
                                      {"recommended",
                                       {{"os", "Ubuntu 24.04"},
                                        {"cpu", "AMD Ryzen 7 3700X"},
                                        {"ram", "16 GB"},
                                        {"gpu", "Radeon RX 6700"},
                                        {"storage", "20 GB em SSD"},
                                        {"notes", "Mesa 23 ou mais recente"}}}}}};
        } else if (game["id"] == "cinder-road") {
            json& page = game["page"];
            page["features"] = {"single_player", "pvp_online"};
            page["age_rating"] = {{"rating", "L"}};
            // The two requirement sets are uneven on purpose of display: the recommended one has
            // no processor and neither has a graphics card, so a reader of this record must cope
            // with absent fields.
            page["requirements"] = {
                {"windows",
                 {{"minimum", {{"os", "Windows 10"}, {"cpu", "Intel Core i3-8100"}, {"ram", "6 GB"}}},
                  {"recommended", {{"os", "Windows 11"}, {"ram", "12 GB"}}}}}};
        } else if (game["id"] == "lanterns") {
            // These two texts sit on the game itself and not inside its page, unlike the
            // structured requirements of the other games.
            game["requirements_min"] = "- Qualquer distribuição de 64 bits\n- 2 GB de memória";
            game["requirements_recommended"] = "- 4 GB de memória";
            game["page"]["links"] = {{"website", "https://lanterns.orvekstudios.com"}};
        } else if (game["id"] == "the-gloam") {
            game["page"]["trailer_youtube_id"] = "Gl0amTr41lr";
            game["page"]["age_rating"] = {{"rating", "16"}, {"descriptors", {"violencia", "medo"}}};
        }
    }
    return games;
}

// The download catalogue, separate from the store's: it names each game's app id and the manifest
// for each platform it can be installed on. Three games are written out, and the rest come from
// demo_store_catalog_games. install_demo_world stores the result as an object, not as an API
// route.
json game_catalog() {
    json catalog{{"games",
                  {{{"id", "the-gloam"},
                    {"app_id", 1001},
                    {"name", "The Gloam"},
                    {"description",
                     "Explore catacumbas misteriosas e enfrente criaturas antigas neste survival "
                     "horror desenvolvido na Unreal Engine."},
                    {"platforms", {{"windows", {{"manifest", "the-gloam/manifest-windows.json"}}}}}},
                   {{"id", "emberfold"},
                    {"app_id", 1002},
                    {"name", "Emberfold"},
                    {"description",
                     "Um mundo procedural de exploração, sobrevivência e construção cooperativa para "
                     "Linux, Windows e macOS."},
                    {"platforms",
                     {{"windows", {{"manifest", "emberfold/manifest-windows.json"}}},
                      {"linux", {{"manifest", "emberfold/manifest-linux.json"}}}}}},
                   {{"id", "lanterns"},
                    {"app_id", 1003},
                    {"name", "Lanterns"},
                    {"description", "Um pequeno quebra-cabeça de luz: acenda todas as lanternas."},
                    {"platforms", {{"linux", {{"manifest", "lanterns/manifest-linux.json"}}}}}}}}};
    for (const DemoCatalogGame& game : demo_store_catalog_games()) {
        // Each of these games gets exactly one platform. Cinder Road, marked as having no Linux
        // build, gets cinder-road/manifest-windows.json, and Pocket Orbit gets
        // pocket-orbit/manifest-linux.json if its flag is set.
        const std::string platform = game.linux_build ? "linux" : "windows";
        catalog["games"].push_back(
            {{"id", game.id},
             {"app_id", game.app_id},
             {"name", game.name},
             {"description", "Um jogo de demonstração da loja."},
             {"platforms", {{platform, {{"manifest", game.id + "/manifest-" + platform + ".json"}}}}}});
    }
    return catalog;
}

}  // namespace

// Lists the store games that have no hand-written entry in game_catalog. It lies outside the
// unnamed namespace so other source files can use the same list. App ids go on from the 1001 to
// 1003 used there and must stay distinct, and the ids must match those in store_games.
std::vector<DemoCatalogGame> demo_store_catalog_games() {
    // Cinder Road has no Linux build in the store either.
    return {{"starfall-tactics", "Starfall Tactics", 1004},
            {"cinder-road", "Cinder Road", 1005, false},
            {"moss-and-stone", "Moss & Stone", 1006},
            {"pocket-orbit", "Pocket Orbit", 1007},
            {"deep-harbor", "Deep Harbor", 1008}};
}

namespace {

// Builds one owned item. The number makes the id unique within an account: item 3 of account u-1
// is "inv-u-1-3". The starting items use 1 to 4 and the founder pack 5 and 6, so further items
// need other numbers. The acquisition date is fixed, which keeps the answers the same from run to
// run.
json inventory_item(const Account& a, int n, std::string def, std::string name, std::string description,
                    std::string type, std::string rarity) {
    return json{{"id", "inv-" + a.id + "-" + std::to_string(n)},
                {"user_id", a.id},
                {"item_def_id", std::move(def)},
                {"name", std::move(name)},
                {"description", std::move(description)},
                {"item_type", std::move(type)},
                {"rarity", std::move(rarity)},
                {"icon_url", nullptr},
                {"acquired_at", "2025-01-10T12:00:00Z"}};
}

// What an account holds from the start: one item of every rarity, no founder pack.
json starting_inventory(const Account& a) {
    return json::array(
        {inventory_item(a, 1, "ember-scarf", "Cachecol de Brasa", "Um cachecol simples para as noites frias.",
                        "cosmetic", "common"),
         inventory_item(a, 2, "lantern-skin", "Lanterna Azulada", "Uma lanterna que brilha em tom de gelo.", "skin",
                        "rare"),
         inventory_item(a, 3, "cave-explorer", "Explorador de Cavernas",
                        "Concedido a quem chegou ao fundo das cavernas.", "badge", "epic"),
         inventory_item(a, 4, "golden-pickaxe", "Picareta Dourada",
                        "Uma picareta lendária forjada no coração do vulcão de Emberfold.", "skin", "legendary")});
}

// The founder pack's items, added once by the claim.
json founder_pack_items(const Account& a) {
    return json::array(
        {inventory_item(a, 5, "founder-badge", "Fundador", "Esteve aqui desde o começo.", "badge", "legendary"),
         inventory_item(a, 6, "founder-cape", "Capa do Fundador", "A capa de quem chegou primeiro.", "skin", "epic")});
}

// One account's notifications and platform notices, newest first.
struct Inbox {
    // Each entry carries its own read flag, and the unread count is worked out from those flags.
    // It starts as an empty array because a default json value would be sent as null.
    json notifications = json::array();
    json announcements = json::array();
    // Announcements have no read flag, so their unread count is kept by hand: raised when one is
    // pushed, and set to zero when the account marks them read.
    std::int64_t unread_announcements = 0;
};

// Gives the moment `age` before now as UTC text, such as 2025-01-10T12:00:00Z. The age is applied
// once, when the entry is built, so a stored entry keeps its time and grows older as the program
// runs.
std::string stamp_ago(std::chrono::seconds age) {
    const std::time_t at = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - age);
    std::tm utc{};
    gmtime_r(&at, &utc);
    // The text takes 20 characters and its terminating zero, so 32 is enough; strftime leaves the
    // buffer's content unspecified when the result doesn't fit.
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The same object is stored in the inbox and sent in the realtime event, so both ways of learning
// of a notification show the same fields. No actor, as for a purchase, becomes null.
json notification(std::string id, std::string kind, std::string title, std::string body,
                  std::optional<std::string> actor, std::chrono::seconds age, bool read) {
    return json{{"id", std::move(id)},
                {"kind", std::move(kind)},
                {"title", std::move(title)},
                {"body", std::move(body)},
                {"actor_username", actor ? json(*actor) : json(nullptr)},
                {"created_at", stamp_ago(age)},
                {"read", read}};
}

// Differs from a notification in having a level and an optional game, and no read flag. A notice
// about the whole platform has a null game_id.
json announcement(std::string id, std::string level, std::string title, std::string body,
                  std::optional<std::string> game_id, std::chrono::seconds age) {
    return json{{"id", std::move(id)},
                {"title", std::move(title)},
                {"body", std::move(body)},
                {"level", std::move(level)},
                {"game_id", game_id ? json(*game_id) : json(nullptr)},
                {"created_at", stamp_ago(age)}};
}

// The demo account's inbox as a fresh world starts: two unread notifications and one unread notice.
Inbox demo_inbox() {
    using namespace std::chrono_literals;
    // Entries are listed by rising age, 5 minutes, 3 hours, 50 hours, because nothing sorts them
    // later: the routes send the arrays as they stand.
    Inbox inbox;
    inbox.notifications = json::array(
        {notification("n-1", "friend_request", "Pedido de amizade", "rafa quer ser seu amigo.", "rafa", 5min, false),
         notification("n-2", "profile_comment", "Novo comentário no seu perfil", "amiga: Bora jogar Emberfold hoje?",
                      "amiga", 3h, false),
         notification("n-3", "purchase", "Compra concluída", "Emberfold foi adicionado à sua biblioteca.", std::nullopt,
                      50h, true)});
    inbox.announcements =
        json::array({announcement("a-1", "warning", "Manutenção programada",
                                  "Os servidores ficam fora do ar no domingo, das 3h às 5h.", std::nullopt, 2h),
                     announcement("a-2", "update", "Emberfold 1.1 disponível", "Novos biomas, construções e correções.",
                                  "emberfold", 30h)});
    // Must be kept in step with the list by hand. The two unread notifications need no such
    // number, as they are counted from their flags.
    inbox.unread_announcements = 1;
    return inbox;
}

json unread_page(const json& items, std::int64_t unread) {
    return json{{"items", items}, {"unread", unread}};
}

// Recounts on each request, so marking as read or clearing the list needs no counter to be
// updated. An entry without a "read" key counts as unread. The fresh demo inbox has flags false,
// false, true and gives 2.
std::int64_t unread_notifications(const Inbox& inbox) {
    std::int64_t count = 0;
    for (const auto& item : inbox.notifications) count += item.value("read", false) ? 0 : 1;
    return count;
}

// All mutable state of the demo, shared by the route handlers through a shared_ptr, so it lives as
// long as any of them. The member functions don't lock: the caller must hold `mutex`, except
// during setup before the first route is registered. The mutex isn't recursive, so code that holds
// it must not call the directory functions, which lock it themselves.
struct World {
    std::mutex mutex;
    // The helpers return pointers into this vector, and a registration may move its elements. Such
    // a pointer must therefore not be used once the lock is released.
    std::vector<Account> accounts;
    // Sessions that count as signed in. Logging out removes the token from here.
    std::map<std::string, std::string> sessions;                // token -> account id
    // Unlike the sessions, this keeps a token after logout, which lets token_account still tell
    // whose it was.
    std::map<std::string, std::string> issued;                  // every token handed out -> account id
    std::map<std::string, Inbox> inboxes;                       // account id -> inbox
    std::map<std::string, std::vector<std::string>> wishlists;  // account id -> game ids, in the order added
    // An account has no entry until its inventory is first needed, so go through inventory_of and
    // not the map.
    std::map<std::string, json> inventories;                    // account id -> items, made on first use
    std::map<std::string, std::string> avatars;                 // avatar file name -> picture bytes
    int next_avatar = 1;
    int review_requests = 0;
    int review_requests_with_session = 0;
    int pushed_news = 0;
    // Used for the ids of registered accounts. It starts at 3 because u-1 and u-2 are seeded; the
    // optional circle uses ids with names and takes no number.
    int next_id = 3;

    // Matches a user name or an e-mail address exactly, including case. Registration calls it with
    // both values, so a new user name is also refused when it equals someone's e-mail address.
    Account* find_by_login(std::string_view login) {
        for (auto& a : accounts) {
            if (a.username == login || a.email == login) return &a;
        }
        return nullptr;
    }
    // Turns a request into its signed-in account, or null when the header is missing, has another
    // scheme or carries a token that isn't in the sessions. The prefix check is case-sensitive,
    // and the 7 skipped below is the length of "Bearer " with its space.
    Account* find_by_token(const RecordedRequest& request) {
        const auto header = request.header("authorization");
        if (!header || !header->starts_with("Bearer ")) return nullptr;
        const auto it = sessions.find(header->substr(7));
        if (it == sessions.end()) return nullptr;
        for (auto& a : accounts) {
            if (a.id == it->second) return &a;
        }
        return nullptr;
    }
    json& inventory_of(const Account& a) {
        // try_emplace reports whether the key was new, so the starting items are put in once and a
        // later call returns the inventory with everything added since. The returned reference
        // points into the map, so changes through it are kept.
        auto [it, made] = inventories.try_emplace(a.id);
        if (made) it->second = starting_inventory(a);
        return it->second;
    }
    // Records the token in both maps: one decides whether it is signed in, the other remembers its
    // owner. Each login opens another session and leaves the account's earlier ones alone.
    std::string open_session(const Account& a) {
        std::string token = "demo-token-" + a.id + "-" + std::to_string(sessions.size() + 1);
        sessions[token] = a.id;
        issued[token] = a.id;
        return token;
    }
};

// A missing key and a value of another type both read as empty text, so handlers need no separate
// type check. At login this can't match by accident, as each password here has at least 8
// characters.
std::string text_member(const json& body, const char* key) {
    const auto it = body.find(key);
    return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Beta branches of Emberfold, addressed by its game id or its app id: the public "beta" is listed,
// "playtest" is unlocked by the code "ORVEK-PLAY". Other games have no branches (404).
void add_branch_routes(FakeBackend& backend, const std::shared_ptr<World>& world) {
    const auto game_of = [](const RecordedRequest& request) {
        // "/api/content/<id>/branches[/check]"
        std::string_view rest = std::string_view(request.path).substr(std::string_view("/api/content/").size());
        // Copies the id out before the view into the request is gone. For
        // "/api/content/1002/branches/check" the rest is "1002/branches/check" and the result
        // "1002"; without a further slash the whole rest is taken.
        return std::string(rest.substr(0, rest.find('/')));
    };
    const auto has_branches = [](const std::string& id) { return id == "emberfold" || id == "1002"; };
    const json listed =
        json::array({{{"name", "default"}, {"version", "1.0.0"}},
                     {{"name", "beta"}, {"description", "Novidades antes de todo mundo"}, {"version", "1.1.0"}}});
    // The lock covers only the session check. What follows reads data copied into the handler that
    // doesn't change, so it needs no protection.
    backend.route("GET", "/api/content/*/branches", [=](const RecordedRequest& request) {
        {
            std::lock_guard lock(world->mutex);
            if (world->find_by_token(request) == nullptr) return unauthorized();
        }
        if (!has_branches(game_of(request))) return error_reply(404, "Jogo sem betas");
        return json_reply(200, listed.dump());
    });
    backend.route("POST", "/api/content/*/branches/check", [=](const RecordedRequest& request) {
        {
            std::lock_guard lock(world->mutex);
            if (world->find_by_token(request) == nullptr) return unauthorized();
        }
        const auto body = object_body(request);
        if (!body) return error_reply(400, "Requisição inválida");
        // An unknown game and a wrong code get the same answer, and a missing or non-text password
        // is treated as a wrong code. The unlocked branch isn't in the listed array, so this route
        // is the only one here that returns it.
        if (!has_branches(game_of(request)) || text_member(*body, "password") != "ORVEK-PLAY")
            return error_reply(404, "Código inválido");
        return json_reply(200,
                          json{{"name", "playtest"}, {"description", "Teste fechado"}, {"version", "1.2.0"}}.dump());
    });
}

// The review statistics of the demo games, one of each kind a summary can take: label and percent,
// a count only, and none at all.
json demo_reviews(const std::string& game_id) {
    // Wraps the figures in the "summary" object. Keys that don't apply are left out and not sent
    // as null; Pocket Orbit, for example, has a label and percent but no "counted".
    const auto summary = [](json value) { return json{{"summary", std::move(value)}}; };
    if (game_id == "emberfold")
        return summary({{"total", 128}, {"label", "Muito positivas"}, {"percent", 92}, {"counted", 120}});
    if (game_id == "starfall-tactics")
        return summary({{"total", 41}, {"label", "Positivas"}, {"percent", 78}, {"counted", 39}});
    if (game_id == "lanterns") return summary({{"total", 12}, {"label", "Neutras"}, {"percent", 55}, {"counted", 11}});
    if (game_id == "cinder-road") return summary({{"total", 3}});
    if (game_id == "pocket-orbit") return summary({{"total", 7}, {"label", "Positivas"}, {"percent", 86}});
    if (game_id == "deep-harbor") return summary({{"total", 1}});
    // Also the answer for the two games that are coming soon. The route turns unknown ids away
    // before calling this, so they don't reach it there.
    return summary({{"total", 0}});
}

// The wishlist of each account (a JSON array of game ids; 204 on a change) and the public review
// statistics of every store game, with a count of the review requests and of those that carried a
// session header ("/api/demo/review-requests").
void add_wishlist_and_review_routes(FakeBackend& backend, const std::shared_ptr<World>& world, const json& games) {
    // Keeps its own copy of the games, since the handlers that use it run long after the caller's
    // temporary list is gone.
    const auto known = [games](const std::string& id) {
        for (const auto& game : games)
            if (game["id"] == id) return true;
        return false;
    };
    const auto last_segment = [](const RecordedRequest& request) {
        return request.path.substr(request.path.rfind('/') + 1);
    };
    backend.route("GET", "/api/users/me/wishlist", [world](const RecordedRequest& request) {
        std::lock_guard lock(world->mutex);
        const Account* account = world->find_by_token(request);
        if (account == nullptr) return unauthorized();
        // Looking up an account without a wishlist creates an empty one, so the reply is an empty
        // array and not an error.
        return json_reply(200, json(world->wishlists[account->id]).dump());
    });
    backend.route("PUT", "/api/users/me/wishlist/*", [world, known, last_segment](const RecordedRequest& request) {
        std::lock_guard lock(world->mutex);
        const Account* account = world->find_by_token(request);
        if (account == nullptr) return unauthorized();
        const std::string id = last_segment(request);
        if (!known(id)) return error_reply(404, "Jogo não encontrado");
        auto& list = world->wishlists[account->id];
        // Adding a game twice succeeds both times but stores it once, at its first position.
        if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
        return json_reply(204, "");
    });
    backend.route("DELETE", "/api/users/me/wishlist/*", [world, last_segment](const RecordedRequest& request) {
        std::lock_guard lock(world->mutex);
        const Account* account = world->find_by_token(request);
        if (account == nullptr) return unauthorized();
        auto& list = world->wishlists[account->id];
        const auto it = std::find(list.begin(), list.end(), last_segment(request));
        // Removing is stricter than adding: a game that isn't on the list gives 404, so a second
        // identical request fails where a repeated PUT would not.
        if (it == list.end()) return error_reply(404, "Jogo não está na lista de desejos");
        list.erase(it);
        return json_reply(204, "");
    });
    backend.route("GET", "/api/store/game/*/reviews", [world, known](const RecordedRequest& request) {
        // "/api/store/game/<id>/reviews"
        const std::string rest = request.path.substr(std::string_view("/api/store/game/").size());
        const std::string id = rest.substr(0, rest.find('/'));
        {
            std::lock_guard lock(world->mutex);
            // Counted before the id is checked, so requests for unknown games are included. The
            // second counter looks only at whether the header is there, not at whether its token
            // is valid, since it shows what the launcher sent to a public route.
            ++world->review_requests;
            if (request.header("authorization")) ++world->review_requests_with_session;
        }
        if (!known(id)) return error_reply(404, "Jogo não encontrado");
        return json_reply(200, demo_reviews(id).dump());
    });
    backend.route("GET", "/api/demo/review-requests", [world](const RecordedRequest&) {
        std::lock_guard lock(world->mutex);
        return json_reply(
            200, json{{"count", world->review_requests}, {"with_session", world->review_requests_with_session}}.dump());
    });
}

}  // namespace

// Fills the world, opens a session for the demo account and registers the routes. The social side
// is installed before the profiles, which take its view as an argument. The returned DemoSession
// carries the token, a snapshot of the user as JSON and functions to drive or question the world.
// Handlers and functions share the world, but some hold the backend by reference, so the backend
// must outlive them.
DemoSession install_demo_world(FakeBackend& backend, const DemoWorldOptions& options) {
    auto world = std::make_shared<World>();
    // The first account must stay demo and the second amiga: the texts below, the opened session
    // and the achievements find them by position.
    world->accounts = {
        Account{"u-1", "demo", "demo@example.com", "demo1234", "Demo", 1001, 15000, {"emberfold", "lanterns"}},
        Account{"u-2", "amiga", "amiga@example.com", "amiga1234", "Amiga", 1002, 500, {}},
    };
    if (options.social_circle) {
        // Appended after the two fixed accounts, so their positions hold with or without the
        // circle. The friendships themselves are not made here; the same option is passed on to
        // the social side.
        world->accounts.push_back(
            Account{"u-bia", "bia", "bia@example.com", "bia12345", "Bia", 1003, 0, {"emberfold"}});
        world->accounts.push_back(Account{"u-rafa", "rafa", "rafa@example.com", "rafa1234", "Rafa", 1004, 0, {}});
        world->accounts.push_back(Account{"u-troll", "troll", "troll@example.com", "troll123", "Troll", 1005, 0, {}});
        world->accounts.push_back(Account{"u-nico", "nico", "nico@example.com", "nico1234", "Nico", 1006, 0, {}});
    }
    world->accounts[0].bio = "Construo bases em Emberfold toda noite. Chama no chat!";
    world->accounts[1].bio = "Exploradora de cavernas e colecionadora de conquistas.";
    // Only demo starts with messages and a wishlist. For other accounts the map creates an empty
    // entry at the first request.
    world->inboxes["u-1"] = demo_inbox();
    world->wishlists["u-1"] = {"starfall-tactics"};
    // A session of the demo account opened in advance, so a launcher can start signed in.
    DemoSession demo{
        world->open_session(world->accounts.front()), user_json(world->accounts.front()).dump(), {}, {}, {}};
    demo.push_inbox_news = [world, &backend] {
        using namespace std::chrono_literals;
        json pushed_notification;
        json pushed_announcement;
        {
            std::lock_guard lock(world->mutex);
            // The running number keeps ids apart when news is pushed more than once: n-live-1 and
            // a-live-1, then n-live-2 and a-live-2.
            const std::string n = std::to_string(++world->pushed_news);
            Inbox& inbox = world->inboxes["u-1"];
            pushed_notification = notification("n-live-" + n, "profile_comment", "Novo comentário no seu perfil",
                                               "amiga: Entrei no servidor, vem!", "amiga", 0s, false);
            pushed_announcement =
                announcement("a-live-" + n, "info", "Fim de semana gratuito",
                             "Convide seus amigos: Emberfold está liberado até domingo.", "emberfold", 0s);
            // New entries go to the front because the inbox is kept newest first.
            inbox.notifications.insert(inbox.notifications.begin(), pushed_notification);
            inbox.announcements.insert(inbox.announcements.begin(), pushed_announcement);
            ++inbox.unread_announcements;
        }
        // Sent once the inbox holds both entries and the lock is released, so a launcher that
        // reacts by fetching its inbox finds them there and isn't kept waiting by this function.
        backend.push_realtime(json{{"type", "announcement"}, {"announcement", pushed_announcement}}.dump());
        backend.push_realtime(json{{"type", "notification"}, {"notification", pushed_notification}}.dump());
    };

    backend.route("POST", "/api/auth/login", [world](const RecordedRequest& request) {
        const auto body = object_body(request);
        if (!body) return error_reply(400, "Requisição inválida");
        std::lock_guard lock(world->mutex);
        Account* account = world->find_by_login(text_member(*body, "login"));
        // An unknown login and a wrong password give the same reply. The lock is held until the
        // answer is built, as `account` points into the vector.
        if (account == nullptr || account->password != text_member(*body, "password")) {
            return error_reply(401, "Usuário ou senha incorretos");
        }
        return json_reply(200, json{{"token", world->open_session(*account)}, {"user", user_json(*account)}}.dump());
    });

    backend.route("POST", "/api/auth/register", [world](const RecordedRequest& request) {
        const auto body = object_body(request);
        if (!body) return error_reply(400, "Requisição inválida");
        const std::string username = text_member(*body, "username");
        const std::string email = text_member(*body, "email");
        const std::string password = text_member(*body, "password");
        // Cheap checks of the request come first and need no lock. Lengths are counted in bytes,
        // so an accented letter in UTF-8 counts as two: "zé" passes as three.
        if (username.size() < 3) return error_reply(400, "Nome de usuário muito curto");
        if (email.find('@') == std::string::npos) return error_reply(400, "E-mail inválido");
        if (password.size() < 8) return error_reply(400, "A senha deve ter pelo menos 8 caracteres");
        // Held from the duplicate check to the insertion, so two registrations of the same name at
        // once can't both succeed.
        std::lock_guard lock(world->mutex);
        if (world->find_by_login(username) != nullptr || world->find_by_login(email) != nullptr) {
            return error_reply(409, "Nome de usuário ou e-mail já cadastrado");
        }
        // The user name also serves as the first display name. The account starts with an empty
        // wallet and no games, and the first one registered has the id "u-3".
        Account account{
            "u-" + std::to_string(world->next_id), username, email, password, username, 1000 + world->next_id, 0, {}};
        ++world->next_id;
        world->accounts.push_back(account);
        // Registering signs the account in at once. The local copy is still equal to the stored
        // one here, so either could be used for the reply.
        return json_reply(200, json{{"token", world->open_session(account)}, {"user", user_json(account)}}.dump());
    });

    backend.route("GET", "/api/users/me", [world](const RecordedRequest& request) {
        std::lock_guard lock(world->mutex);
        const Account* account = world->find_by_token(request);
        if (account == nullptr) return unauthorized();
        return json_reply(200, json{{"user", user_json(*account)}}.dump());
    });

    for (const char* path : {"/api/auth/logout", "/api/auth/logout-all"}) {
        backend.route("POST", path, [world](const RecordedRequest& request) {
            std::lock_guard lock(world->mutex);
            const auto header = request.header("authorization");
            // Erasing an unknown token does nothing, so the reply is 204 for a missing, invalid or
            // already closed session as well. The record of issued tokens is left as it is.
            if (header && header->starts_with("Bearer ")) world->sessions.erase(header->substr(7));
            return json_reply(204, "");
        });
    }

    // A one-time code for opening the web app signed in, new on every request.
    backend.route(
        "POST", "/api/auth/sso/code", [world, issued = std::make_shared<int>(0)](const RecordedRequest& request) {
            // Guards the counter too. That counter is separate from the world's issued tokens and
            // shared by all accounts: if demo asks first and amiga second, the codes end in 1 and
            // 2.
            std::lock_guard lock(world->mutex);
            const Account* account = world->find_by_token(request);
            if (account == nullptr) return unauthorized();
            return json_reply(200, json{{"code", "sso-" + account->id + "-" + std::to_string(++*issued)}}.dump());
        });

    // Turned into text once, since the catalogue doesn't change while the backend runs. It has the
    // same art base as the single records below, so both show the same pictures.
    const std::string catalog = store_games(options.art_base).dump();
    backend.route("GET", "/api/store/catalog", json_reply(200, catalog));
    backend.route("GET", "/api/store/game/*",
                  [games = store_game_records(options.art_base)](const RecordedRequest& request) {
                      // Takes what follows the last slash, so "/api/store/game/lanterns" gives
                      // "lanterns".
                      const std::string id = request.path.substr(request.path.rfind('/') + 1);
                      for (const auto& game : games) {
                          if (game["id"] == id) return json_reply(200, game.dump());
                      }
                      return error_reply(404, "Jogo não encontrado");
                  });

    // Acquiring a game: the price comes out of the wallet; a short wallet is refused.
    backend.route("POST", "/api/users/me/games", [world, games = store_games()](const RecordedRequest& request) {
        const auto body = object_body(request);
        if (!body) return error_reply(400, "Requisição inválida");
        const std::string id = text_member(*body, "game_id");
        // Held across the balance check and the debit, so two purchases at the same time can't
        // both spend the same money.
        std::lock_guard lock(world->mutex);
        Account* account = world->find_by_token(request);
        if (account == nullptr) return unauthorized();
        const auto game = std::ranges::find_if(games, [&](const json& g) { return g["id"] == id; });
        if (game == games.end()) return error_reply(404, "Jogo não encontrado");
        // Buying an owned game succeeds without a charge, so a repeated request costs nothing and
        // returns the account unchanged.
        if (std::ranges::find(account->owned_game_ids, id) == account->owned_game_ids.end()) {
            const int price = (*game)["price_cents"].get<int>();
            // From 15000 cents, Deep Harbor at 5990 leaves 9010, while Starfall Tactics at 15990
            // is refused with 402 and changes nothing. A free game passes even with an empty
            // wallet.
            if (account->wallet_balance_cents < price) return error_reply(402, "Saldo insuficiente");
            account->wallet_balance_cents -= price;
            account->owned_game_ids.push_back(id);
        }
        return json_reply(200, user_json(*account).dump());
    });

    // The inbox, per account and in memory.
    backend.route("GET", "/api/notifications", [world](const RecordedRequest& request) {
        std::lock_guard lock(world->mutex);
        const Account* account = world->find_by_token(request);
        if (account == nullptr) return unauthorized();
        const Inbox& inbox = world->inboxes[account->id];
        return json_reply(200, unread_page(inbox.notifications, unread_notifications(inbox)).dump());
    });
    backend.route("POST", "/api/notifications/read", [world](const RecordedRequest& request) {
        std::lock_guard lock(world->mutex);
        const Account* account = world->find_by_token(request);
        if (account == nullptr) return unauthorized();
        // Sets the flags from which the unread count is worked out, so the next GET reports 0
        // until something new is pushed.
        for (auto& item : world->inboxes[account->id].notifications) item["read"] = true;
        return json_reply(200, json{{"unread", 0}}.dump());
    });
    backend.route("DELETE", "/api/notifications", [world](const RecordedRequest& request) {
        std::lock_guard lock(world->mutex);
        const Account* account = world->find_by_token(request);
        if (account == nullptr) return unauthorized();
        // Replaced with an empty array, not null, so the list keeps its type for clients and for
        // later insertions. The unread count falls to 0 with it.
        world->inboxes[account->id].notifications = json::array();
        return json_reply(204, "");
    });
    backend.route("GET", "/api/announcements", [world](const RecordedRequest& request) {
        std::lock_guard lock(world->mutex);
        const Account* account = world->find_by_token(request);
        if (account == nullptr) return unauthorized();
        const Inbox& inbox = world->inboxes[account->id];
        return json_reply(200, unread_page(inbox.announcements, inbox.unread_announcements).dump());
    });
    backend.route("POST", "/api/announcements/read", [world](const RecordedRequest& request) {
        std::lock_guard lock(world->mutex);
        const Account* account = world->find_by_token(request);
        if (account == nullptr) return unauthorized();
        // Only the counter changes; the notices stay in the list.
        world->inboxes[account->id].unread_announcements = 0;
        return json_reply(204, "");
    });

    backend.route("GET", "/api/inventory/me", [world](const RecordedRequest& request) {
        std::lock_guard lock(world->mutex);
        const Account* account = world->find_by_token(request);
        if (account == nullptr) return unauthorized();
        return json_reply(200, world->inventory_of(*account).dump());
    });
    // The founder pack: its items are added once; a second claim is refused.
    backend.route("POST", "/api/inventory/claim-starter", [world](const RecordedRequest& request) {
        std::lock_guard lock(world->mutex);
        const Account* account = world->find_by_token(request);
        if (account == nullptr) return unauthorized();
        // Through inventory_of, so a claim made before the inventory was ever opened still finds
        // the starting items and adds to them.
        json& items = world->inventory_of(*account);
        for (const auto& item : items) {
            // The badge itself is the sign that the pack was claimed, with no separate flag. Its
            // definition id here must match the one in founder_pack_items, or the pack could be
            // claimed again.
            if (item["item_def_id"] == "founder-badge") return error_reply(409, "Pacote de Fundador já resgatado");
        }
        for (auto& item : founder_pack_items(*account)) items.push_back(std::move(item));
        // Returns the whole inventory and not just the new items: the 4 starting items and the 2
        // from the pack, 6 in all.
        return json_reply(200, json{{"message", "Pacote resgatado"}, {"items", items}}.dump());
    });

    // Profile pictures: the raw bytes in, an address under "/api/avatars/" out, served back from there.
    backend.route("PUT", "/api/users/me/avatar", [world, &backend](const RecordedRequest& request) {
        std::lock_guard lock(world->mutex);
        Account* account = world->find_by_token(request);
        if (account == nullptr) return unauthorized();
        if (request.body.empty()) return error_reply(400, "Imagem vazia");
        // The number rises with each upload by any account, so a new picture gets a new address
        // and a client that caches by address doesn't show the old one. The first upload by demo
        // is named "u-1-1".
        const std::string name = account->id + "-" + std::to_string(world->next_avatar++);
        world->avatars[name] = request.body;
        account->avatar_url = backend.base_url() + "/api/avatars/" + name;
        return json_reply(200, json{{"avatar_url", *account->avatar_url}}.dump());
    });
    backend.route("DELETE", "/api/users/me/avatar", [world](const RecordedRequest& request) {
        std::lock_guard lock(world->mutex);
        Account* account = world->find_by_token(request);
        if (account == nullptr) return unauthorized();
        // Only the link is removed. The bytes stay in the world, so an address handed out earlier
        // still answers.
        account->avatar_url.reset();
        return json_reply(204, "");
    });
    backend.route("GET", "/api/avatars/*", [world](const RecordedRequest& request) {
        std::lock_guard lock(world->mutex);
        // Needs no session, so the picture can be loaded as a plain image address. The type sent
        // is always generic, as the upload's own type isn't stored.
        const auto it = world->avatars.find(request.path.substr(request.path.rfind('/') + 1));
        if (it == world->avatars.end()) return error_reply(404, "not found");
        return ScriptedReply{.status = 200, .body = it->second, .content_type = "application/octet-stream"};
    });

    // The demo backend runs no TURN relay: signed-in launchers get an empty ICE server list.
    backend.route("POST", "/api/net/ice-servers", [world](const RecordedRequest& request) {
        std::lock_guard lock(world->mutex);
        if (world->find_by_token(request) == nullptr) return unauthorized();
        return json_reply(200, R"({"ice_servers":[]})");
    });

    // Both helpers share this world and its lock. The wishlist and reviews need the games only to
    // recognise ids, so they get the list without art.
    add_branch_routes(backend, world);
    add_wishlist_and_review_routes(backend, world, store_games());
    // Passes on the public part of an account only; e-mail address, password and wallet stay in
    // the world.
    const auto person = [](const Account& a) { return DemoPerson{a.id, a.username, a.display_name, a.account_id}; };
    // The signed-in account of a request, as the social and profile routes know people.
    const auto by_session = [world, person](const RecordedRequest& request) -> std::optional<DemoPerson> {
        // The account is copied before the lock is released, so the caller can keep the result
        // while others change the world.
        std::lock_guard lock(world->mutex);
        const Account* account = world->find_by_token(request);
        if (account == nullptr) return std::nullopt;
        return person(*account);
    };
    // Both directory functions take the world's lock, so nothing in this file calls into the
    // social side while holding it.
    const DemoSocialView social = install_demo_social(
        backend,
        DemoDirectory{.by_session = by_session,
                      .everyone =
                          [world, person] {
                              // Read anew on each call, so accounts registered after setup are
                              // included.
                              std::lock_guard lock(world->mutex);
                              std::vector<DemoPerson> people;
                              for (const auto& a : world->accounts) people.push_back(person(a));
                              return people;
                          }},
        DemoSocialOptions{.social_circle = options.social_circle, .amiga_answers = options.amiga_answers});
    install_demo_profiles(backend,
                          DemoProfileDirectory{.by_session = by_session,
                                               .everyone =
                                                   [world, person] {
                                                       std::lock_guard lock(world->mutex);
                                                       std::vector<DemoProfileOwner> owners;
                                                       for (const auto& a : world->accounts)
                                                           owners.push_back({person(a), a.bio, a.country});
                                                       return owners;
                                                   },
                                               .save_texts =
                                                   [world](const std::string& user_id, const DemoProfileTexts& texts) {
                                                       // The way profile edits get back into the world.
                                                       // Only the texts that are present are written, so an
                                                       // absent one keeps its value while an empty one
                                                       // clears it. An unknown id changes nothing.
                                                       std::lock_guard lock(world->mutex);
                                                       for (auto& a : world->accounts) {
                                                           if (a.id != user_id) continue;
                                                           if (texts.display_name) a.display_name = *texts.display_name;
                                                           if (texts.bio) a.bio = *texts.bio;
                                                           if (texts.country) a.country = *texts.country;
                                                       }
                                                   },
                                               .game_title =
                                                   [games = store_games()](const std::string& id) {
                                                       // An id that isn't in the store is returned as its
                                                       // own title, so the caller has text to show either
                                                       // way.
                                                       for (const auto& game : games)
                                                           if (game["id"] == id)
                                                               return game["title"].get<std::string>();
                                                       return id;
                                                   }},
                          social);
    // Takes demo's id as text, so it doesn't depend on the accounts staying where they are in
    // memory.
    install_demo_achievements(backend, world->accounts.front().id, by_session);
    // True only while the session is open, whereas token_account below also answers for tokens
    // that have been logged out.
    demo.signed_in = [by_session](const RecordedRequest& request) { return by_session(request).has_value(); };
    demo.token_account = [world](const RecordedRequest& request) {
        const auto header = request.header("authorization");
        if (!header || !header->starts_with("Bearer ")) return std::string();
        std::lock_guard lock(world->mutex);
        // Looks in the issued tokens, not the open sessions. An unknown token gives empty text,
        // the same as a missing header.
        const auto it = world->issued.find(header->substr(7));
        return it != world->issued.end() ? it->second : std::string();
    };
    // Takes a copy of the function because `social` ends with this call. The accounts are named by
    // user name here, not by id.
    demo.send_greeting = [send = social.send_message] { send("amiga", "demo", "Oi! Bora jogar Emberfold hoje?"); };

    // Object storage: the game catalogue under the object-storage base "/cdn/".
    backend.put_object("/cdn/catalog.json", game_catalog().dump(2));
    return demo;
}

namespace {

// Runs `job` once, `delay` after the first realtime connection opened, on a thread of its own.
std::jthread after_first_realtime_connection(FakeBackend& backend, std::chrono::milliseconds delay,
                                             std::function<void()> job) {
    // The thread stops when the returned jthread is destroyed, which asks it to stop and then
    // waits for it. The caller has to keep the object, since dropping it at once cancels the job.
    // The backend is held by reference and must outlive the thread.
    return std::jthread([&backend, delay, job = std::move(job)](std::stop_token stop) {
        // Private to this thread and guarding no data: the condition variable is used only as a
        // sleep that a stop request can interrupt.
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        // No hook tells when a connection opens: look now and then.
        while (backend.realtime_handshakes() == 0) {
            // The condition is never true, so the wait ends by timeout or by a stop request, and
            // asking the stop token tells which. Looking every 250 ms means the job can start
            // about that much later: with a delay of 1000 ms, up to roughly 1250 ms after the
            // connection.
            if (wake.wait_for(lock, stop, std::chrono::milliseconds(250), [&] { return false; }) ||
                stop.stop_requested())
                return;
        }
        // The delay is slept in the same way, so shutting down in the middle of it ends the thread
        // without running the job.
        if (wake.wait_for(lock, stop, delay, [&] { return false; }) || stop.stop_requested()) return;
        job();
    });
}

}  // namespace

// Takes the session by value so its function can be moved into the thread. That function shares
// ownership of the world, so only the backend has to be kept alive by the caller, along with the
// returned thread.
std::jthread start_demo_inbox_news(FakeBackend& backend, DemoSession demo, std::chrono::milliseconds delay) {
    return after_first_realtime_connection(backend, delay, std::move(demo.push_inbox_news));
}

// The greeting goes through the social side as if amiga had posted it. It runs on a thread of its
// own, so it can be combined with the inbox news.
std::jthread start_demo_greeting(FakeBackend& backend, DemoSession demo, std::chrono::milliseconds delay) {
    return after_first_realtime_connection(backend, delay, std::move(demo.send_greeting));
}

// Loads the pictures into the backend's object store, where the addresses made by add_demo_art
// find them if their base is this backend's. The files are read once, so pictures changed later
// are not picked up.
void serve_demo_art(FakeBackend& backend, const std::filesystem::path& art_dir) {
    const auto bytes_of = [](const std::filesystem::path& file) {
        // Binary mode keeps the bytes as they are. A file that can't be opened gives an empty
        // string and no error.
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    std::error_code ec;
    // With the error code passed in, a missing directory gives an empty loop instead of an
    // exception. Subdirectories are not entered.
    for (const auto& entry : std::filesystem::directory_iterator(art_dir, ec)) {
        if (!entry.is_regular_file() || entry.path().filename() == "stamp") continue;
        // The file name is kept as it is, so "lanterns-thumb.png" becomes
        // "/media/lanterns-thumb.png".
        backend.put_object("/media/" + entry.path().filename().string(), bytes_of(entry.path()));
    }
    // Preview pictures for the two trailers, borrowed from each game's first screenshot. The ids
    // must be the ones set in store_game_records.
    for (const auto& [video, shot] :
         {std::pair{"Kq3vEmbr7Ld", "emberfold-shot1.jpg"}, std::pair{"Gl0amTr41lr", "the-gloam-shot1.jpg"}})
        backend.put_object(std::string("/vi/") + video + "/hqdefault.jpg", bytes_of(art_dir / shot));
}

// Gives each refusal the same body, an object with a single "error" text. It lies outside the
// unnamed namespace, like the two helpers below, so other source files can share it.
ScriptedReply error_reply(int status, std::string_view text) {
    return json_reply(status, nlohmann::json{{"error", text}}.dump());
}

// The one answer for a missing, malformed or closed session, so a client can't tell these cases
// apart.
ScriptedReply unauthorized() {
    return error_reply(401, "Sessão inválida ou expirada");
}

std::optional<nlohmann::json> object_body(const RecordedRequest& request) {
    // The last argument turns exceptions off, so malformed or empty text gives a discarded value
    // to test for. Valid JSON that isn't an object, such as [1], is refused as well, which lets
    // callers look up members directly.
    nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return std::nullopt;
    return body;
}

}  // namespace halvenport::testing
