// A game's store page against the demo world's backend: the catalogue row at once, the fetched record
// after it (with the store extras) and what a failed or late reply leaves.
#include "store/store_controller.hpp"

#include "api/client_factory.hpp"
#include "api/requests.hpp"
#include "build_paths.hpp"
#include "fake_backend.hpp"
#include "qt_wait.hpp"
#include "run_task.hpp"
#include "store/interface/store_game_item.hpp"
#include "store/store_state.hpp"
#include "store/store_wiring.hpp"
#include "store_game_page_fixture.hpp"
#include "test_env.hpp"
#include "ui/images.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace halvenport {
namespace {

using namespace std::chrono_literals;
using store::StoreGameItem;
using testing::catalogue_row;

class StoreGamePageController : public testing::StoreGamePageFixture {
protected:
    // Called from SetUp, after the whole object is constructed, so the page already exists then.
    store::StoreState& store_page() override { return page; }
    QObject& page_owner() override { return page; }

    store::StoreState page;
};

TEST_F(StoreGamePageController, OwnedFollowsTheSignedInUser) {
    // Signed out comes first because nothing here signs out again. Of the four combinations only
    // signed in with emberfold is owned, as sign_in lists that game alone.
    for (bool signed_in : {false, true}) {
        if (signed_in) sign_in();
        for (const char* id : {"emberfold", "lanterns"}) {
            store_page().open_store_details(QString::fromUtf8(id));
            // No event loop runs between the open and this check, so the flag must be set by the
            // open itself.
            EXPECT_EQ(store_page().store_game_owned(), signed_in && std::string(id) == "emberfold") << id;
        }
    }
    // No catalogue was installed, so the detail's id can only come from the fetched record.
    ASSERT_TRUE(test::wait_until([&] { return store_page().store_game_detail().id == "lanterns"; }));
    EXPECT_FALSE(store_page().store_game_detail().owned);
}

// What other areas call to show a game's store page (an invitation to a game the user does not own)
// opens that game's page.
TEST_F(StoreGamePageController, TheAreasServiceOpensTheGamesPage) {
    store::StoreServices services;
    const auto made = store::install_store_services(services);
    // The service reaches the page through this controller, so it is set before open_game_page is
    // called.
    made->controller = controller;
    // Starting from another index shows that opening a game resets it to 0.
    page.set_store_page_index(3);
    services.open_game_page("lanterns");
    EXPECT_EQ(page.store_game_id(), "lanterns");
    EXPECT_EQ(page.store_view(), 1);
    EXPECT_EQ(page.store_page_index(), 0);
    ASSERT_TRUE(test::wait_until([&] { return page.store_game_detail().id == "lanterns"; }));
}

TEST_F(StoreGamePageController, CatalogueRowAtOnceThenTheFetchedRecordWithItsExtras) {
    sign_in();
    // The suffix sets this title apart from the backend's plain "Emberfold", so the test can tell
    // which of the two the page shows.
    StoreGameItem ember = catalogue_row("emberfold", "Emberfold (catálogo)");
    controller->install_catalog({ember, catalogue_row("lanterns", "Lanterns")});
    // The install loads the reviews; the catalogue rows carry them once it is done.
    ASSERT_TRUE(test::wait_until([&] { return !store_page().store_games().row(0).review_summary.isEmpty(); }));
    // Kept to compare twice: on the catalogue row at the open, and on the fetched row that
    // replaces it.
    const QString summary = store_page().store_games().row(0).review_summary;

    auto& s = store_page();
    s.set_store_page_index(3);
    s.open_store_game_details(QStringLiteral("emberfold"));
    // These checks run before any event is processed, so they see only what the open did
    // synchronously.
    EXPECT_EQ(s.store_game_id(), "emberfold");
    EXPECT_EQ(s.store_view(), 1);
    EXPECT_EQ(s.store_page_index(), 0);
    EXPECT_EQ(s.store_game_detail().title, "Emberfold (catálogo)") << "the catalogue row at once";
    EXPECT_EQ(s.store_game_detail().review_summary, summary);

    ASSERT_TRUE(test::wait_until([&] { return s.store_game_detail().title == "Emberfold"; }));
    const StoreGameItem& fresh = s.store_game_detail();
    EXPECT_EQ(fresh.trailer_youtube_id, "Kq3vEmbr7Ld");
    EXPECT_FALSE(fresh.windows_min_requirements.isEmpty());
    EXPECT_FALSE(fresh.linux_min_requirements.isEmpty());
    EXPECT_EQ(fresh.links.size(), 3);
    EXPECT_TRUE(fresh.owned);
    EXPECT_EQ(fresh.review_summary, summary) << "the extras come with the fetched row";
    // The catalogue row had no price, so 4990 cents can only come from the fetched record.
    EXPECT_EQ(s.store_game_price_cents(), 4990);
    EXPECT_EQ(s.store_game_price_text(), fresh.price_text);
}

TEST_F(StoreGamePageController, UnknownIdKeepsThePreviousRowAndStillFetches) {
    controller->install_catalog({catalogue_row("lanterns", "Lanterns")});
    store_page().open_store_game_details(QStringLiteral("lanterns"));
    // catalogue_row fills only the id and title, so non-empty requirements mean the fetched record
    // has landed.
    ASSERT_TRUE(test::wait_until([&] { return !store_page().store_game_detail().requirements_min.isEmpty(); }));
    store_page().open_store_game_details(QStringLiteral("emberfold"));
    // Until the reply comes, the page's id and its detail row name different games: the id changes
    // at once, the row only with the record.
    EXPECT_EQ(store_page().store_game_id(), "emberfold");
    EXPECT_EQ(store_page().store_game_detail().id, "lanterns") << "not in the catalogue: the previous row stays";
    ASSERT_TRUE(test::wait_until([&] { return store_page().store_game_detail().id == "emberfold"; }));
    // The request count is exact: opening an id that is not in the catalogue fetches once, not
    // again for the missing row.
    EXPECT_EQ(fetches("emberfold"), 1u);
}

TEST_F(StoreGamePageController, FailedFetchKeepsTheCatalogueRow) {
    struct Case {
        const char* name;
        testing::ScriptedReply reply;
    };
    // Two error statuses and one success whose JSON is an array instead of an object; all three
    // must leave the page alike.
    const Case cases[] = {{"404", testing::json_reply(404, R"({"error":"Jogo não encontrado"})")},
                          {"500", testing::json_reply(500, "{}")},
                          {"not a record", testing::json_reply(200, "[1, 2]")}};
    controller->install_catalog({catalogue_row("emberfold", "Emberfold (catálogo)")});
    for (const Case& c : cases) {
        backend.route("GET", "/api/store/game/emberfold", c.reply);
        // Requests add up over the cases, so each case waits for a count above its own starting
        // point.
        const std::size_t before = fetches("emberfold");
        store_page().open_store_game_details(QStringLiteral("emberfold"));
        ASSERT_TRUE(test::wait_until([&] { return fetches("emberfold") > before; })) << c.name;
        // The request reaching the backend does not mean the reply was handled. Without this pause
        // the checks below could pass before a wrong update had time to arrive.
        settle();
        EXPECT_EQ(store_page().store_game_detail().title, "Emberfold (catálogo)") << c.name;
        EXPECT_EQ(store_page().store_game_price_text(), "R$ 0,00") << c.name;
    }
}

TEST_F(StoreGamePageController, AReplyForAGameNoLongerShownIsDropped) {
    testing::ScriptedReply late =
        testing::json_reply(200, R"({"id":"emberfold","title":"Emberfold tardio","price_cents":4990})");
    // The delay keeps this reply pending while Lanterns is opened and its own record arrives.
    late.delay = 300ms;
    backend.route("GET", "/api/store/game/emberfold", late);
    controller->install_catalog({catalogue_row("emberfold", "Emberfold"), catalogue_row("lanterns", "Lanterns")});
    store_page().open_store_game_details(QStringLiteral("emberfold"));
    // Opened with no event processing in between, so Emberfold's reply cannot have been applied
    // yet.
    store_page().open_store_game_details(QStringLiteral("lanterns"));
    ASSERT_TRUE(test::wait_until([&] { return !store_page().store_game_detail().requirements_min.isEmpty(); }));
    // Give Emberfold's late reply its chance to land; it may not show on Lanterns' page.
    test::wait_until([&] { return store_page().store_game_detail().title == "Emberfold tardio"; }, 1500ms);
    // The wait above ends early only if the late title appears; otherwise it lasts 1500 ms, five
    // times the reply's delay.
    EXPECT_EQ(store_page().store_game_detail().id, "lanterns");
    EXPECT_EQ(store_page().store_game_price_cents(), 0);

    // The same record is applied while its game is the one shown.
    api::StoreGame record;
    record.id = "lanterns";
    record.title = "Lanterns";
    record.price_cents = 990;
    // The record is Lanterns' in both calls and only the id argument differs. Under emberfold the
    // price stays 0, under lanterns it becomes 990, so the argument is what is matched against the
    // shown game.
    controller->apply_fetched_store_game(QStringLiteral("emberfold"), record, {});
    EXPECT_EQ(store_page().store_game_price_cents(), 0);
    controller->apply_fetched_store_game(QStringLiteral("lanterns"), record, {});
    EXPECT_EQ(store_page().store_game_price_cents(), 990);
}

TEST_F(StoreGamePageController, ACatalogueReloadKeepsTheFetchedRecordAndRefreshesWhatItCarries) {
    sign_in();
    const api::ApiClient api = api::api_client_for(backend.base_url(), api::make_http_client());
    // Fetched by the test itself, so that the same list can be changed and installed a second
    // time.
    auto catalog = testing::run_task(runtime, api::fetch_store_catalog(api));
    ASSERT_TRUE(catalog.has_value());
    controller->install_fetched_catalog(*catalog, {"emberfold"});
    auto& s = store_page();
    s.open_store_game_details(QStringLiteral("lanterns"));
    ASSERT_TRUE(test::wait_until([&] { return !s.store_game_detail().requirements_min.isEmpty(); }));
    // A copy, not a reference: the reload below changes the state, and the old values are needed
    // for comparison.
    const StoreGameItem fetched = s.store_game_detail();
    // Makes sure there is a link to lose; otherwise the comparison after the reload could match
    // two empty lists.
    ASSERT_EQ(fetched.links.size(), 1);

    // Bought meanwhile, and the catalogue now asks a price for it.
    for (api::StoreGame& game : *catalog)
        if (game.id == "lanterns") game.price_cents = 990;
    // The second argument lists the owned ids, so this install brings both the new price and the
    // ownership of Lanterns.
    controller->install_fetched_catalog(*catalog, {"emberfold", "lanterns"});
    // The reload merges two sources: requirements and links stay from the fetched record, while
    // ownership and price come from the new catalogue. 990 cents thus read "R$ 9,90" beside the
    // old requirements. The local name hides the fixture's page.
    const StoreGameItem& page = s.store_game_detail();
    EXPECT_EQ(page.requirements_min, fetched.requirements_min);
    EXPECT_EQ(page.requirements_recommended, fetched.requirements_recommended);
    EXPECT_EQ(page.links, fetched.links);
    EXPECT_TRUE(page.owned);
    EXPECT_EQ(page.price_cents, 990);
    EXPECT_EQ(page.price_text, "R$ 9,90");

    // Opened again, the page starts from the catalogue row until its record comes back.
    s.open_store_game_details(QStringLiteral("lanterns"));
    EXPECT_TRUE(s.store_game_detail().requirements_min.isEmpty());
    ASSERT_TRUE(test::wait_until([&] { return !s.store_game_detail().requirements_min.isEmpty(); }));
}

// The demo `make run` starts shows only pictures its own backend serves: every picture address of its
// store, and the still of each trailer, lies under the backend's https base and is stored there.
TEST(StoreDemoWorld, ServesEveryPictureItsStoreShows) {
    testing::FakeBackend backend(testing::FakeBackend::Options{.tls = true});
    const std::string base = backend.tls_base_url();
    // The base makes the demo world's picture addresses start at the TLS server, which the prefix
    // check below depends on.
    testing::install_demo_world(backend, {.art_base = base});
    testing::serve_demo_art(backend, test::build::demo_art_dir);
    // Must be set before trailer_still_url is called, so that the stills point at this backend as
    // well.
    test::ScopedEnv stills{"HALVENPORT_DEV_TRAILER_STILL_BASE", base.c_str()};
    base::Runtime runtime;
    // Records are requested over the plain base address; only the pictures use the TLS one.
    const api::ApiClient api = api::api_client_for(backend.base_url(), api::make_http_client());
    const auto catalog = testing::run_task(runtime, api::fetch_store_catalog(api));
    ASSERT_TRUE(catalog.has_value());
    std::size_t pictures = 0;
    std::size_t trailers = 0;
    for (const auto& listed : *catalog) {
        SCOPED_TRACE(listed.id);
        // The page blocks come with the game's own record.
        const auto game = testing::run_task(runtime, api::fetch_store_game(api, listed.id));
        ASSERT_TRUE(game.has_value());
        // Screenshots are taken as they are, so an empty entry fails the prefix check, whereas the
        // single pictures below are optional and skipped when empty.
        std::vector<std::string> addresses = game->screenshots;
        for (const std::string* one : {&game->banner_url, &game->thumbnail_url, &game->page.library_cover_url,
                                       &game->page.library_hero_url, &game->page.logo_url, &game->page.icon_url})
            if (!one->empty()) addresses.push_back(*one);
        if (!game->page.trailer_youtube_id.empty()) {
            addresses.push_back(
                ui::trailer_still_url(QString::fromStdString(game->page.trailer_youtube_id)).toStdString());
            ++trailers;
        }
        for (const std::string& address : addresses) {
            // The slash after the base stops a longer port number from matching as a prefix. Being
            // an assertion, it also guarantees that the substr below starts at the path: base +
            // "/art/a.png" leaves "/art/a.png".
            ASSERT_TRUE(address.starts_with(base + "/")) << address;
            const auto stored = backend.object(address.substr(base.size()));
            // An object stored without any bytes counts as missing too.
            EXPECT_TRUE(stored && !stored->empty()) << address;
            ++pictures;
        }
    }
    // Guards against an empty pass: with no games listed, the checks in the loop would never run.
    // The trailer count is exact, so a change to the demo trailers has to be matched here.
    EXPECT_GT(pictures, 20u);
    EXPECT_EQ(trailers, 2u);
}

}  // namespace
}  // namespace halvenport
