// The wishlist and the review summaries against the fake backend: the toggle with its requests and
// toasts, the summaries' text forms, the load's reload rule and the record's owner across accounts.
#include "record_edit.hpp"
#include "store/store_controller.hpp"

#include "api/client_factory.hpp"
#include "api/requests.hpp"
#include "fake_backend.hpp"
#include "loopback_fixture.hpp"
#include "qt_wait.hpp"
#include "run_task.hpp"
#include "store/interface/store_game_item.hpp"
#include "store/store_state.hpp"
#include "store_links_fixture.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace halvenport {
namespace {

using namespace std::chrono_literals;
using store::StoreGameItem;

// Only id and title are set, so any wishlist mark or review summary a test sees on such a row was
// put there by the controller.
StoreGameItem row(const std::string& id) {
    StoreGameItem item;
    item.id = QString::fromStdString(id);
    item.title = item.id;
    return item;
}

QList<StoreGameItem> rows(const std::vector<std::string>& ids) {
    QList<StoreGameItem> out;
    for (const auto& id : ids) out << row(id);
    return out;
}

// Each test drives a connected controller through the page state, as the page would, and judges it
// by the rows, the toasts and the requests the fake backend received. Requests go over a real HTTP
// client, so answers arrive later and tests wait for them, while the reload clock moves only when
// a test adds seconds.
class StoreExtras : public ::testing::Test {
protected:
    void SetUp() override {
        demo = testing::install_demo_world(backend);
        context = testing::loopback_handles_over(page, runtime, backend.base_url());
        // Set before the links are made from the context, so that the controller's requests go
        // through this client.
        context.clients.main = api::make_http_client();
        store::StoreLinks links = testing::store_links(context, stand_ins);
        // Time is a fixed origin plus clock_seconds, so a test can pass the reload limit by adding
        // to the counter instead of sleeping.
        links.clock = [this] {
            return std::chrono::steady_clock::time_point{} + std::chrono::seconds(clock_seconds.load());
        };
        controller = std::make_shared<store::StoreController>(page, std::move(links));
        controller->connect();
    }

    // Assigns a fresh AuthUserInfo before setting the id, so nothing of the previous account stays
    // in the record. The session follows the record only after the edit is complete.
    void sign_in(const std::string& token, const std::string& user_id) {
        halvenport::testing::change_record(context.config, [&](core::state::config::LauncherConfig& state) {
            state.auth_token = token;
            state.auth_user = api::AuthUserInfo{};
            state.auth_user->id = user_id;
        });
        halvenport::testing::follow_config_session(context);
    }
    // A session of another account, opened through the backend's own sign-in.
    std::string sign_in_amiga() {
        // Goes through the backend so that the token is one it accepts; the caller compares it
        // with the header of later requests.
        auto reply =
            testing::run_task(runtime, api::login_request(context.api_main, "amiga", std::string("amiga1234")));
        EXPECT_TRUE(reply.has_value());
        sign_in(reply->token, reply->user.id);
        return reply->token;
    }
    const StoreGameItem& shown(const std::string& id) {
        const auto& all = page.store_games().rows();
        for (const auto& r : all)
            if (r.id.toStdString() == id) return r;
        // An id that is not listed gives a blank row, unmarked and with an empty summary, so
        // callers can poll for a mark or a text before the row is there.
        static const StoreGameItem none;
        return none;
    }
    // Counts requests for the list itself. A toggle goes to a longer path ending in the game's id
    // and is not counted.
    std::size_t wishlist_reads() { return backend.requests_to("/api/users/me/wishlist").size(); }
    // Installs the catalogue and waits until the load it starts has asked for the last game's reviews
    // (the wishlist comes first); the rows follow once the posted refresh ran, which callers wait for.
    void install_and_wait_for_load(const std::vector<std::string>& ids) {
        const std::string last = "/api/store/game/" + ids.back() + "/reviews";
        // Taken before the install, so that requests from an earlier load of the same games do not
        // end the wait. The list of ids must not be empty, since the last one is the marker.
        const std::size_t before = backend.requests_to(last).size();
        controller->install_catalog(rows(ids));
        ASSERT_TRUE(test::wait_until([&] { return backend.requests_to(last).size() > before; }));
    }
    // Lets the posted closures run.
    void settle() {
        // The condition is never true, so this spends the full 150 ms. It serves checks that
        // something did not happen, for which there is no event to wait for.
        test::wait_until([] { return false; }, 150ms);
    }

    test::ScopedEnv test_env{"HALVENPORT_TEST_ENV", "1"};
    testing::FakeBackend backend;
    testing::DemoSession demo;
    base::Runtime runtime;
    store::StoreState page;
    halvenport::testing::LoopbackHandles context;
    testing::StoreStandIns stand_ins;
    std::vector<halvenport::ui::Toast>& toasts = stand_ins.toasts->shown;
    std::shared_ptr<store::StoreController> controller;
    // The reload rule's clock, read by the load on the runtime's threads.
    std::atomic<std::int64_t> clock_seconds{3600};
};

TEST_F(StoreExtras, SignedOutToggleOpensTheAccountDialogAndSendsNothing) {
    // The rows are put straight into the state without an install, so no load starts and a request
    // could come only from the toggle.
    page.store_games().set_rows(rows({"emberfold"}));
    page.toggle_wishlist_entry(QStringLiteral("emberfold"));
    settle();
    EXPECT_EQ(stand_ins.account->account_dialogs, 1);
    EXPECT_TRUE(backend.requests_to("/api/users/me/wishlist/emberfold").empty());
    EXPECT_TRUE(toasts.empty());
    EXPECT_FALSE(shown("emberfold").wishlisted);
    EXPECT_EQ(page.wishlist_count(), 0);
}

TEST_F(StoreExtras, FirstToggleBeforeAnyLoadAddsWithPutThenTheNextInstallLoads) {
    sign_in(demo.token, "u-1");
    page.store_games().set_rows(rows({"emberfold", "lanterns"}));
    // No list has been loaded for this account, so the game counts as not listed and the toggle
    // adds it with PUT.
    page.toggle_wishlist_entry(QStringLiteral("lanterns"));
    ASSERT_TRUE(test::wait_until([&] { return !toasts.empty(); }));
    const auto sent = backend.requests_to("/api/users/me/wishlist/lanterns");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "PUT");
    EXPECT_EQ(sent[0].header("authorization"), "Bearer " + demo.token);
    EXPECT_TRUE(shown("lanterns").wishlisted);
    EXPECT_FALSE(shown("emberfold").wishlisted);
    // This 1 comes from the change alone; the list has not been read from the backend yet.
    EXPECT_EQ(page.wishlist_count(), 1);
    EXPECT_EQ(toasts[0].kind, "system");
    EXPECT_EQ(toasts[0].icon, "♥");
    EXPECT_EQ(toasts[0].title, "LISTA DE DESEJOS");
    EXPECT_EQ(toasts[0].message, "Adicionado à sua lista de desejos.");
    EXPECT_EQ(toasts[0].detail, "Você será avisado quando lançar ou entrar em promoção.");

    // The record made by the change has no load time: the next install loads at once.
    install_and_wait_for_load({"emberfold", "lanterns", "starfall-tactics"});
    EXPECT_EQ(wishlist_reads(), 1u);
    // This game was on the demo account's list from the start, so its mark can come only from the
    // load. With "lanterns", added by the PUT above, the count becomes 1 + 1 = 2.
    EXPECT_TRUE(test::wait_until([&] { return shown("starfall-tactics").wishlisted; }));
    EXPECT_TRUE(shown("lanterns").wishlisted);
    EXPECT_EQ(page.wishlist_count(), 2);

    // Now on the list: the next toggle removes it.
    toasts.clear();
    page.toggle_wishlist_entry(QStringLiteral("lanterns"));
    ASSERT_TRUE(test::wait_until([&] { return !toasts.empty(); }));
    // The path has now received both the PUT and the DELETE, so the last request is the one to
    // look at.
    EXPECT_EQ(backend.requests_to("/api/users/me/wishlist/lanterns").back().method, "DELETE");
    EXPECT_EQ(toasts[0].message, "Removido da sua lista de desejos.");
    EXPECT_EQ(toasts[0].detail, "");
    EXPECT_FALSE(shown("lanterns").wishlisted);
    EXPECT_EQ(page.wishlist_count(), 1);
}

TEST_F(StoreExtras, RefusedChangesKeepTheMarksAndShowTheirText) {
    struct Case {
        const char* name;
        testing::ScriptedReply reply;
        const char* message;
    };
    // A JSON error text from the server is shown as it is; an answer without one, such as the HTML
    // page, gets the general message.
    const Case cases[] = {
        {"404 with an error text", testing::json_reply(404, R"({"error":"Jogo fora da lista"})"), "Jogo fora da lista"},
        {"500 with HTML",
         testing::ScriptedReply{.status = 500, .body = "<html>oops</html>", .content_type = "text/html"},
         "Falha na lista de desejos"},
    };
    sign_in(demo.token, "u-1");
    install_and_wait_for_load({"starfall-tactics"});
    // The toggle sends DELETE only for a game known to be listed, so the mark must have arrived
    // first. As a refusal keeps the mark, the second case starts from the same state as the first.
    ASSERT_TRUE(test::wait_until([&] { return shown("starfall-tactics").wishlisted; })) << "the demo account's list";
    for (const Case& c : cases) {
        backend.route("DELETE", "/api/users/me/wishlist/*", c.reply);
        toasts.clear();
        page.toggle_wishlist_entry(QStringLiteral("starfall-tactics"));
        ASSERT_TRUE(test::wait_until([&] { return !toasts.empty(); })) << c.name;
        EXPECT_EQ(backend.requests_to("/api/users/me/wishlist/starfall-tactics").back().method, "DELETE") << c.name;
        EXPECT_EQ(toasts[0].message, c.message) << c.name;
        EXPECT_EQ(toasts[0].icon, "!") << c.name;
        EXPECT_EQ(toasts[0].title, "LISTA DE DESEJOS") << c.name;
        EXPECT_EQ(toasts[0].detail, "") << c.name;
        EXPECT_TRUE(shown("starfall-tactics").wishlisted) << c.name;
        EXPECT_EQ(page.wishlist_count(), 1) << c.name;
    }
}

TEST_F(StoreExtras, ReviewSummaryTable) {
    struct Case {
        const char* id;
        testing::ScriptedReply reply;
        const char* summary;
    };
    // A label with a whole-number percent gives the long form, with a missing "counted" read as 0.
    // Otherwise a total above zero gives the short form: 80.5 is not a whole number, so
    // "float-percent" shows its total, 2. With neither, the text is empty, and so it is when the
    // total stands outside "summary" or the reply is no JSON or an error.
    const Case cases[] = {
        {"full", testing::json_reply(200, R"({"summary":{"total":9,"label":"Positivas","percent":80,"counted":5}})"),
         "Positivas (80% de 5 avaliações)"},
        {"float-percent", testing::json_reply(200, R"({"summary":{"total":2,"label":"Positivas","percent":80.5}})"),
         "2 avaliação(ões)"},
        {"count-only", testing::json_reply(200, R"({"summary":{"total":3}})"), "3 avaliação(ões)"},
        {"no-counted", testing::json_reply(200, R"({"summary":{"label":"Positivas","percent":80}})"),
         "Positivas (80% de 0 avaliações)"},
        {"none", testing::json_reply(200, R"({"summary":{"total":0}})"), ""},
        {"no-summary", testing::json_reply(200, R"({"total":5})"), ""},
        {"not-json", testing::ScriptedReply{.status = 200, .body = "oops", .content_type = "text/plain"}, ""},
        {"refused", testing::json_reply(500, R"({"error":"x"})"), ""},
        {"marker", testing::json_reply(200, R"({"summary":{"total":1}})"), "1 avaliação(ões)"},
    };
    std::vector<std::string> ids;
    for (const Case& c : cases) {
        // Each case has its own route under its id, so a single install tests the whole table.
        backend.route("GET", std::string("/api/store/game/") + c.id + "/reviews", c.reply);
        ids.emplace_back(c.id);
    }
    // Signed out: the summaries are public.
    install_and_wait_for_load(ids);
    // Several cases expect an empty text, which cannot be told apart from one not loaded yet. The
    // last game has a non-empty summary, so its arrival shows that the results are in.
    ASSERT_TRUE(test::wait_until([&] { return !shown("marker").review_summary.isEmpty(); }));
    for (const Case& c : cases) EXPECT_EQ(shown(c.id).review_summary.toStdString(), c.summary) << c.id;
    EXPECT_EQ(wishlist_reads(), 0u) << "no wishlist without a session";
}

TEST_F(StoreExtras, ReviewRequestsCarryNoSessionAndKeepSlashedIdsWhole) {
    backend.route("GET", "/api/store/game/*/reviews", testing::json_reply(200, R"({"summary":{"total":4}})"));
    // Signed in on purpose: a token is at hand, so its absence from the review requests is a
    // choice of the controller and not a lack of session.
    sign_in(demo.token, "u-1");
    install_and_wait_for_load({"a/b", "emberfold"});
    ASSERT_TRUE(test::wait_until([&] { return !shown("a/b").review_summary.isEmpty(); }));
    EXPECT_EQ(shown("a/b").review_summary, "4 avaliação(ões)");
    std::size_t reviews = 0;
    // Goes through every request and not just the expected paths, so a review request for another
    // path or a repeated one would raise the count above two.
    for (const auto& request : backend.requests()) {
        if (!request.path.ends_with("/reviews")) continue;
        ++reviews;
        EXPECT_FALSE(request.header("authorization").has_value()) << request.path;
    }
    EXPECT_EQ(reviews, 2u) << "one request per game";
    // The slash in "a/b" is sent as %2F and stays inside one path segment; sent bare, it would
    // split the id in two.
    EXPECT_EQ(backend.requests_to("/api/store/game/a%2Fb/reviews").size(), 1u);

    page.toggle_wishlist_entry(QStringLiteral("a/b"));
    ASSERT_TRUE(test::wait_until([&] { return !toasts.empty(); }));
    EXPECT_EQ(backend.requests_to("/api/users/me/wishlist/a%2Fb").size(), 1u);
    EXPECT_EQ(toasts[0].message, "Jogo não encontrado") << "the demo world's refusal of an unknown game";
}

TEST_F(StoreExtras, TheDemoWorldCountsReviewRequestsAndTheirSessions) {
    sign_in(demo.token, "u-1");
    install_and_wait_for_load({"emberfold", "starfall-tactics", "the-gloam"});
    ASSERT_TRUE(test::wait_until([&] { return !shown("emberfold").review_summary.isEmpty(); }));
    EXPECT_EQ(shown("emberfold").review_summary, "Muito positivas (92% de 120 avaliações)");
    EXPECT_EQ(shown("starfall-tactics").review_summary, "Positivas (78% de 39 avaliações)");
    EXPECT_EQ(shown("the-gloam").review_summary, "");
    api::HttpRequest request;
    request.method = "GET";
    request.url = backend.base_url() + "/api/demo/review-requests";
    auto reply = testing::run_task(runtime, context.clients.main.send(std::move(request)));
    ASSERT_TRUE(reply.has_value());
    // Three games were installed while signed in, so the backend must have counted three review
    // requests and none with a session.
    EXPECT_EQ(nlohmann::json::parse(reply->body), (nlohmann::json{{"count", 3}, {"with_session", 0}}));
}

TEST_F(StoreExtras, WishlistReadFailuresAndDuplicatesTable) {
    struct Case {
        const char* name;
        testing::ScriptedReply reply;
        int count;
    };
    // The expected counts alternate, 0, 1, 0, 1 after a start at 1, so each wait has to see its
    // own case's change and cannot be met by the count left from the case before. Keep that
    // alternation when adding rows.
    const Case cases[] = {
        {"401 clears every mark", testing::json_reply(401, R"({"error":"Sessão inválida"})"), 0},
        {"a duplicated id counts once", testing::json_reply(200, R"(["emberfold","emberfold"])"), 1},
        {"objects are not ids", testing::json_reply(200, R"([{"game_id":"emberfold"}])"), 0},
        {"the demo world's list", testing::json_reply(200, R"(["starfall-tactics"])"), 1},
    };
    sign_in(demo.token, "u-1");
    install_and_wait_for_load({"emberfold", "starfall-tactics"});
    ASSERT_TRUE(test::wait_until([&] { return page.wishlist_count() == 1; }));
    for (const Case& c : cases) {
        backend.route("GET", "/api/users/me/wishlist", c.reply);
        // Moves past the one-minute limit; without it the install would keep the loaded list and
        // the helper would wait for a request that is never sent.
        clock_seconds += 61;
        install_and_wait_for_load({"emberfold", "starfall-tactics"});
        EXPECT_TRUE(test::wait_until([&] { return page.wishlist_count() == c.count; })) << c.name;
        // Counts the marked rows apart from the page's own counter, so the two must agree. For the
        // duplicated id both are 1, although the reply has two entries.
        int marked = 0;
        for (const auto& r : page.store_games().rows()) marked += r.wishlisted ? 1 : 0;
        EXPECT_EQ(marked, c.count) << c.name;
    }
}

TEST_F(StoreExtras, ACatalogueInstallReloadsOnlyAfterAMinute) {
    sign_in(demo.token, "u-1");
    install_and_wait_for_load({"emberfold", "starfall-tactics"});
    ASSERT_TRUE(test::wait_until([&] { return page.wishlist_count() == 1; }));
    ASSERT_EQ(wishlist_reads(), 1u);
    clock_seconds += 30;
    // Calls the controller directly because the helper waits for a new review request, and here
    // none should come.
    controller->install_catalog(rows({"emberfold", "starfall-tactics"}));
    settle();
    EXPECT_EQ(wishlist_reads(), 1u) << "30 s after a load";
    EXPECT_TRUE(shown("starfall-tactics").wishlisted) << "the installed rows keep the loaded marks";
    EXPECT_EQ(page.wishlist_count(), 1);
    // 30 + 31 = 61 seconds since the load, just over the minute; the install at 30 seconds did not
    // restart the count.
    clock_seconds += 31;
    install_and_wait_for_load({"emberfold", "starfall-tactics"});
    EXPECT_EQ(wishlist_reads(), 2u) << "61 s after a load";
}

TEST_F(StoreExtras, AnAccountSwitchLoadsAtOnceAndNeverShowsThePreviousMarks) {
    sign_in(demo.token, "u-1");
    install_and_wait_for_load({"emberfold", "starfall-tactics"});
    ASSERT_TRUE(test::wait_until([&] { return shown("starfall-tactics").wishlisted; }));

    const std::string amiga = sign_in_amiga();
    bool leaked = false;
    // Looks at the row on every change the model reports, so even a mark shown for a moment and
    // then removed is caught, which the checks at fixed points could miss.
    QObject::connect(&page.store_games(), &QAbstractItemModel::dataChanged, &page, [&] {
        if (shown("starfall-tactics").wishlisted) leaked = true;
    });
    // The catalogue is reinstalled for the new session: fresh rows, and within the minute.
    controller->install_catalog(rows({"emberfold", "starfall-tactics"}));
    EXPECT_FALSE(shown("starfall-tactics").wishlisted);
    EXPECT_EQ(page.wishlist_count(), 0);
    // A toggle before the new load decides from the new account's record, absent so far.
    page.toggle_wishlist_entry(QStringLiteral("emberfold"));
    ASSERT_TRUE(test::wait_until([&] { return !toasts.empty(); }));
    const auto sent = backend.requests_to("/api/users/me/wishlist/emberfold");
    // The second account has no record yet, so the toggle must add with PUT and carry the new
    // token.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "PUT");
    EXPECT_EQ(sent[0].header("authorization"), "Bearer " + amiga);
    // One read for each account, with the clock not moved in between: the change of account alone
    // is enough for a new load.
    ASSERT_TRUE(test::wait_until([&] { return wishlist_reads() == 2u; })) << "loaded at once";
    EXPECT_EQ(backend.requests_to("/api/users/me/wishlist").back().header("authorization"), "Bearer " + amiga);
    // Lets the second account's load reach the rows while the watcher is still connected, before
    // the session ends.
    settle();

    // Signed out: nobody's marks.
    halvenport::testing::change_record(context.config, [](core::state::config::LauncherConfig& state) {
        // Token and user are cleared together, leaving neither half of a session behind.
        state.auth_token.reset();
        state.auth_user.reset();
    });
    halvenport::testing::follow_config_session(context);
    // Asks for the marks while signed out and then installs fresh rows, so neither path may bring
    // back a mark from an account used before.
    controller->refresh_store_extras();
    controller->install_catalog(rows({"emberfold", "starfall-tactics"}));
    EXPECT_FALSE(shown("starfall-tactics").wishlisted);
    EXPECT_FALSE(leaked) << "the demo account's mark never showed for another account";
}

}  // namespace
}  // namespace halvenport
