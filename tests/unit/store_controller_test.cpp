// The store controller: installing a catalogue, the all-games filter, the featured carousel's steps and
// clock, and the owned-games refresh after a purchase.
#include "store/store_controller.hpp"
#include "record_edit.hpp"

#include "loopback_fixture.hpp"
#include "store_links_fixture.hpp"

#include "api/client_factory.hpp"
#include "fake_backend.hpp"
#include "qt_wait.hpp"
#include "store/interface/store_game_item.hpp"
#include "store/store_state.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>

namespace halvenport {
namespace {

using store::StoreGameItem;

// The title falls back to the id, so only tests that search by title need to pass one.
StoreGameItem row(const char* id, QStringList genres = {}, bool featured = false, bool coming_soon = false,
                  const char* title = nullptr) {
    StoreGameItem item;
    item.id = QString::fromUtf8(id);
    item.title = QString::fromUtf8(title ? title : id);
    item.genres = std::move(genres);
    item.featured = featured;
    item.coming_soon = coming_soon;
    return item;
}

// A controller on its own store state, reaching nothing outside it.
struct Store {
    // Declared before the controller because members are built in this order and the controller is
    // constructed from the state.
    store::StoreState state;
    std::shared_ptr<store::StoreController> controller =
        std::make_shared<store::StoreController>(state, store::StoreLinks{});
};

QStringList ids(const QList<StoreGameItem>& rows) {
    QStringList out;
    for (const auto& r : rows) out << r.id;
    return out;
}

// An empty install resets whatever is derived from the rows: the lists, the genre choice, the
// counts and the index, which goes from 3 to 0. The two single rows, "old" and "page", are left as
// they were.
TEST(StoreCatalogInstall, EmptyCatalogueKeepsThePreviousFeaturedAndOpenRows) {
    Store store;
    auto& s = store.state;
    s.set_featured_game(row("old"));
    s.set_store_game_detail(row("page"));
    s.set_store_selected_genre(QStringLiteral("RPG"));
    s.set_featured_index(3);
    store.controller->install_catalog({});
    EXPECT_EQ(s.store_games().size(), 0);
    EXPECT_EQ(s.store_browse_games().size(), 0);
    EXPECT_EQ(s.store_genre_names().rowCount(), 0);
    EXPECT_EQ(s.store_selected_genre(), "");
    EXPECT_EQ(s.wishlist_count(), 0);
    EXPECT_EQ(s.featured_count(), 0);
    EXPECT_EQ(s.featured_index(), 0);
    EXPECT_EQ(s.featured_game().id, "old");
    EXPECT_EQ(s.store_game_detail().id, "page");
}

TEST(StoreCatalogInstall, FeaturedListAndIndexTable) {
    struct Case {
        const char* name;
        QList<StoreGameItem> rows;
        int index_before;
        int count;
        int index;
        const char* shown;
    };
    // The carousel takes the featured rows, else the released ones, else every row. In the second
    // case b and d are the released rows, so index 1 is kept and shows "d". An index past the end
    // falls to the last row: 5 with three rows becomes 2.
    const Case cases[] = {
        {"featured rows", {row("a"), row("b", {}, true), row("c", {}, true)}, 0, 2, 0, "b"},
        {"no featured: released rows",
         {row("a", {}, false, true), row("b"), row("c", {}, false, true), row("d"), row("e", {}, false, true)},
         1,
         2,
         1,
         "d"},
        {"only coming soon: every row", {row("a", {}, false, true), row("b", {}, false, true)}, 0, 2, 0, "a"},
        {"index 5 of 3 becomes 2", {row("a", {}, true), row("b", {}, true), row("c", {}, true)}, 5, 3, 2, "c"},
    };
    for (const Case& c : cases) {
        Store store;
        store.state.set_featured_index(c.index_before);
        store.controller->install_catalog(c.rows);
        EXPECT_EQ(store.state.featured_count(), c.count) << c.name;
        EXPECT_EQ(store.state.featured_index(), c.index) << c.name;
        EXPECT_EQ(store.state.featured_game().id, c.shown) << c.name;
    }
}

TEST(StoreCatalogInstall, ChipsViewsAndTheOpenGame) {
    Store store;
    auto& s = store.state;
    // The open game's id and the genre are set before the install because the install works from
    // them: it looks up the row with this id for the detail and keeps the genre only if some row
    // carries it.
    s.set_store_game_id(QStringLiteral("b"));
    s.set_store_selected_genre(QStringLiteral("Ação"));
    store.controller->install_catalog(
        {row("a", {"RPG", "Ação"}), row("b", {"RPG"}, false, true), row("c", {"Ação", "Corrida"})});
    // Five tags on three rows collapse into three names.
    EXPECT_EQ(s.store_genre_names().stringList(), (QStringList{"Ação", "Corrida", "RPG"})) << "byte order, once each";
    EXPECT_EQ(s.store_selected_genre(), "Ação") << "still in the catalogue";
    // The genre filter leaves out b, which has only "RPG", yet b still appears in the coming-soon
    // list below: that list does not follow the selected genre.
    EXPECT_EQ(ids(s.store_browse_games().rows()), (QStringList{"a", "c"}));
    EXPECT_EQ(ids(s.store_released_games().rows()), (QStringList{"a", "c"}));
    EXPECT_EQ(ids(s.store_coming_soon_games().rows()), (QStringList{"b"}));
    EXPECT_EQ(s.store_game_detail().id, "b") << "the open game's own row";

    // A reload without the selected genre shows every game again, and no other game's row replaces the
    // open page's row.
    s.set_store_game_id(QStringLiteral("gone"));
    store.controller->install_catalog({row("x", {"RPG"}), row("y")});
    EXPECT_EQ(s.store_selected_genre(), "");
    EXPECT_EQ(ids(s.store_browse_games().rows()), (QStringList{"x", "y"}));
    EXPECT_EQ(s.store_game_detail().id, "b");
}

TEST(StoreCatalogFilter, GenreAndSearchTable) {
    struct Case {
        const char* genre;
        const char* search;
        QStringList shown;
    };
    // The search text is trimmed and compared without regard to case, accented letters included,
    // so "  AÇÃO " finds "Jogo de ação" and "AÇÃO total". The genre is matched against a row's
    // genres and not its title: "Terror" finds nothing although row 4 has it in its title. Genre
    // and search must both match, so "RPG" with "ação" leaves no row.
    const Case cases[] = {
        {"", "", {"1", "2", "3", "4"}},
        {"", "   ", {"1", "2", "3", "4"}},
        {"", "  AÇÃO ", {"1", "3"}},
        {"RPG", "", {"2"}},
        {"Terror", "", {}},
        {"RPG", "ação", {}},
    };
    Store store;
    store.controller->install_catalog(
        {row("1", {}, false, false, "Jogo de ação"), row("2", {"RPG"}, false, false, "Reino"),
         row("3", {"Ação"}, false, false, "AÇÃO total"), row("4", {}, false, false, "Terror RPG")});
    for (const Case& c : cases) {
        store.state.set_store_selected_genre(QString::fromUtf8(c.genre));
        store.state.set_store_search_text(QString::fromUtf8(c.search));
        // Runs after both setters so that the rows are filtered by the new pair and not by half of
        // the previous case.
        store.state.refilter_store_browse();
        EXPECT_EQ(ids(store.state.store_browse_games().rows()), c.shown) << c.genre << "|" << c.search;
    }
}

TEST(StoreFeatured, StepsTable) {
    Store store;
    auto& controller = *store.controller;
    controller.install_catalog({row("a", {}, true), row("b", {}, true), row("c", {}, true)});
    struct Case {
        std::function<void()> step;
        int index;
        const char* shown;
    };
    auto& s = store.state;
    // The steps share one store and run in order, so each row starts where the one before it
    // ended. From index 0, previous wraps to 2 and next wraps back to 0. After selecting 1, the
    // out-of-range choices -1 and 3 change nothing, and next moves on to 2. Reordering the rows
    // changes the expected values.
    const Case cases[] = {
        {[&] { controller.previous_featured_game(); }, 2, "c"}, {[&] { controller.next_featured_game(); }, 0, "a"},
        {[&] { controller.select_featured_game(1); }, 1, "b"},  {[&] { controller.select_featured_game(-1); }, 1, "b"},
        {[&] { controller.select_featured_game(3); }, 1, "b"},  {[&] { controller.next_featured_game(); }, 2, "c"},
    };
    for (const Case& c : cases) {
        c.step();
        EXPECT_EQ(s.featured_index(), c.index);
        EXPECT_EQ(s.featured_game().id, c.shown);
    }
    // With no catalogue there are zero featured games. Stepping must cope with that count, since
    // wrapping by a modulo of zero is undefined in C++; the index stays 0.
    Store empty;
    empty.controller->next_featured_game();
    empty.controller->previous_featured_game();
    EXPECT_EQ(empty.state.featured_index(), 0);
}

TEST(StoreFeatured, TickAdvancesOnlyOnTheShownStoreFront) {
    struct Case {
        const char* name;
        // The window shown with the store page current.
        bool shown;
        int view;
        int featured;
        bool advances;
    };
    // The first row meets every condition for a tick: the page shown, view 0 and more than one
    // featured game. Each later row breaks exactly one of them, so a failure names the condition
    // that was ignored.
    const Case cases[] = {
        {"store front", true, 0, 2, true},
        {"hidden window or another page", false, 0, 2, false},
        {"game page", true, 1, 2, false},
        {"one featured game", true, 0, 1, false},
    };
    for (const Case& c : cases) {
        Store store;
        QList<StoreGameItem> rows;
        for (int i = 0; i < c.featured; ++i) rows << row(i == 0 ? "a" : "b", {}, true);
        store.controller->install_catalog(rows);
        // View 0 is the store front and 1 the game page, the same values the page's callbacks set
        // when a game is opened and when the view is reset.
        store.state.set_store_view(c.view);
        store.controller->advance_featured_tick(c.shown);
        EXPECT_EQ(store.state.featured_index(), c.advances ? 1 : 0) << c.name;
    }
}

TEST(StoreCallbacks, TheConnectedControllerServesThePage) {
    store::StoreState s;
    base::Runtime runtime;
    halvenport::testing::LoopbackHandles context;
    context.runtime = &runtime;
    context.config = std::make_shared<const core::state::ConfigFile>();
    const auto controller = std::make_shared<store::StoreController>(s, testing::store_links(context, {}));
    // The calls below go to the state, as the page makes them, and reach the controller through
    // what connect() sets up, so it has to come first.
    controller->connect();
    controller->install_catalog({row("a", {}, true), row("b", {}, true)});
    s.open_store_game_details(QStringLiteral("b"));
    EXPECT_EQ(s.store_game_id(), "b");
    EXPECT_EQ(s.store_view(), 1);
    s.reset_store_view();
    EXPECT_EQ(s.store_view(), 0);
    s.next_featured_game();
    EXPECT_EQ(s.featured_game().id, "b");
    s.select_featured_game(0);
    EXPECT_EQ(s.featured_game().id, "a");
}

// A purchase notice refreshes the owned games; an account switch while it runs keeps the new account.
class OwnedGamesRefresh : public ::testing::Test {
protected:
    // The order matters: the demo world supplies the token that goes into the record, the session
    // follows the edited record, and the hooks are in place before the controller is built from
    // the links.
    void SetUp() override {
        demo = testing::install_demo_world(backend);
        context.runtime = &runtime;
        context.clients = api::make_clients();
        context.config = std::make_shared<const core::state::ConfigFile>();
        halvenport::testing::change_record(context.config, [&](core::state::config::LauncherConfig& state) {
            state.api_url = backend.base_url();
            state.auth_token = demo.token;
        });
        halvenport::testing::follow_config_session(context);
        // SetUp stores a token but no user, so a name recorded here comes from the refresh's own
        // answer. The hook reads auth_user without checking it and so relies on being called only
        // once a user is set.
        stand_ins.account->on_show_user = [this](const core::state::config::LauncherConfig& config) {
            applied.push_back(config.auth_user->username);
        };
        stand_ins.library->on_rebuild = [this] { ++library_builds; };
        controller = std::make_shared<store::StoreController>(store, testing::store_links(context, stand_ins));
    }

    // The first member, so the variable is set before the backend and the runtime are built and is
    // the last to be torn down.
    test::ScopedEnv test_env{"HALVENPORT_TEST_ENV", "1"};
    testing::FakeBackend backend;
    testing::DemoSession demo;
    base::Runtime runtime;
    halvenport::testing::LoopbackHandles context;
    store::StoreState store;
    testing::StoreStandIns stand_ins;
    std::shared_ptr<store::StoreController> controller;
    std::vector<std::string> applied;
    int library_builds = 0;
};

TEST_F(OwnedGamesRefresh, UpdatesTheAccountLibraryAndStore) {
    controller->schedule_owned_games_refresh();
    // The refresh runs in the background and the wait watches only the store's rows. The checks on
    // the account and the library have no wait of their own, so they rely on both being updated by
    // the time the rows appear.
    ASSERT_TRUE(test::wait_until([&] { return store.store_games().size() > 0; }));
    EXPECT_EQ(applied, (std::vector<std::string>{"demo"}));
    EXPECT_EQ(library_builds, 1);
    // Starts as false so that a missing row fails the test just as an unowned one does.
    bool owns_emberfold = false;
    for (const auto& r : store.store_games().rows())
        if (r.id == "emberfold") owns_emberfold = r.owned;
    EXPECT_TRUE(owns_emberfold);
}

TEST_F(OwnedGamesRefresh, AnAccountSwitchMeanwhileKeepsTheNewAccountsRecord) {
    const test::LogCapture logs;
    // The refresh's user request waits; the user switches accounts meanwhile.
    const auto user_json = nlohmann::json::parse(demo.user_json);
    // The hold is part of the scripted reply, and the route is set before the refresh is
    // scheduled; otherwise the answer could arrive before the account switch.
    const testing::ReplyHold hold;
    backend.route("GET", "/api/users/me", testing::ScriptedReply{.body = user_json.dump(), .hold = hold});
    controller->schedule_owned_games_refresh();
    // Token and user change in one edit, so the record does not pair one account's token with the
    // other's name between two edits.
    halvenport::testing::change_record(context.config, [](core::state::config::LauncherConfig& state) {
        state.auth_token = "another-session";
        state.auth_user = api::AuthUserInfo{};
        state.auth_user->username = "amiga";
    });
    halvenport::testing::follow_config_session(context);
    // The last account's request ends with its session (not sent, or cut off on its way), and the refresh
    // with it: nothing can be posted after that.
    ASSERT_TRUE(test::wait_until([&] { return logs.count("its client has stopped: GET") == 1; }));
    // Released only after the request has ended, so the old account's answer comes too late to be
    // applied.
    hold.release();
    // A refresh that carried on would ask for the catalogue next, call the account hook and fill
    // the rows. The three checks cover those later steps in turn.
    EXPECT_TRUE(backend.requests_to("/api/store/catalog").empty());
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(store.store_games().size(), 0);
    context.config->read(
        [](const core::state::config::LauncherConfig& state) { EXPECT_EQ(state.auth_user->username, "amiga"); });
}

}  // namespace
}  // namespace halvenport
