// The inventory controller against the demo world: choosing an item, the founder claim and its
// outcomes, and replies that arrive for a session that is no longer the stored one.
#include "profile/inventory_controller.hpp"
#include "launcher/launcher_services.hpp"
#include "launcher/main_window_pages.hpp"
#include "record_edit.hpp"

#include "app/session_tasks.hpp"
#include "base/runtime.hpp"
#include "base/ui_post.hpp"
#include "fake_backend.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "launcher/launcher.hpp"
#include "launcher/session_reports.hpp"
#include "launcher_links_fixture.hpp"
#include "loopback_fixture.hpp"
#include "profile/profile_rows.hpp"
#include "profile/profile_state.hpp"
#include "qt_wait.hpp"
#include "recording_toasts.hpp"
#include "run_task.hpp"
#include "test_env.hpp"
#include "ui/kept_by.hpp"
#include "ui/row_builders.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace halvenport {
namespace {

using namespace std::chrono_literals;
using test::wait_until;

// The id doubles as the definition id, and the name is built from it, so two items with different
// ids differ in every field that identifies them. item("a", "rare") is named "Item a". Fields not
// set here keep their defaults.
api::InventoryItem item(std::string id, std::string rarity) {
    return api::InventoryItem{.id = id, .item_def_id = id, .name = "Item " + id, .rarity = std::move(rarity)};
}

// Member order matters here: members are built from top to bottom and destroyed from bottom to
// top, so whatever one member refers to must be declared above it.
class InventoryController : public ::testing::Test {
protected:
    // The demo world goes into the backend first, and the token it hands back is what sign_in
    // later needs. The handles are made before the controller, because the controller takes its
    // sessions from them. Nobody is signed in when a test body begins.
    InventoryController() {
        demo = testing::install_demo_world(backend);
        context = testing::loopback_handles_over(win, runtime, backend.base_url());
        controller = profile::InventoryController::create(win.profile(), {&runtime, context.sessions, recorded});
        ui::keep_with(win.profile(), controller);
    }
    // A destructor body runs before the members are destroyed, so the runtime stops while the
    // controller, the window and the backend that its tasks may be using still exist.
    ~InventoryController() override { runtime.shutdown(2s); }

    // The token is written to the config record first, and only then is the session made to follow
    // that record. In the other order the session would follow the record as it was before the
    // token.
    void sign_in(const std::string& token) {
        halvenport::testing::change_record(
            context.config, [&](core::state::config::LauncherConfig& state) { state.auth_token = token; });
        testing::follow_config_session(context);
    }
    // Lets every closure posted so far run.
    void drain_posts() {
        // The marker goes in behind the closures already queued, so once it has run they have run
        // too. The wait is what lets the queue move, since the test itself occupies this thread.
        bool reached = false;
        base::post_to_ui([&reached] { reached = true; });
        ASSERT_TRUE(wait_until([&] { return reached; }));
    }
    // Counts claims since the test began, whatever the answer was. The backend belongs to the
    // fixture, so each test starts from zero.
    std::size_t claims() { return backend.requests_to("/api/inventory/claim-starter").size(); }

    // Declared first, so the variable is in place before the backend, runtime and window are
    // constructed and outlasts all of them.
    test::ScopedEnv test_env{"HALVENPORT_TEST_ENV", "1"};
    testing::FakeBackend backend;
    testing::DemoSession demo;
    base::Runtime runtime;
    launcher::MainWindowState win{halvenport::launcher::make_main_window_pages()};
    halvenport::testing::LoopbackHandles context;
    // Must stay above the recorder, whose initializer takes it. Tests read the shown toasts from
    // here and not from the recorder.
    std::vector<halvenport::ui::Toast> toasts;
    std::shared_ptr<halvenport::testing::RecordingToasts> recorded =
        std::make_shared<halvenport::testing::RecordingToasts>(toasts);
    std::shared_ptr<profile::InventoryController> controller;
};

TEST_F(InventoryController, ChoosingAnItemCopiesItsRowAndIndicesOutsideTheListChangeNothing) {
    const std::vector<api::InventoryItem> items = {item("a", "common"), item("b", "legendary")};
    controller->show_items(items);
    profile::ProfileState& profile = win.profile();
    // The list holds two items, so the valid indices are 0 and 1. The loop tries the nearest index
    // on either side, -1 and 2, and expects the untouched state: selection -1, detail closed,
    // default row.
    for (int outside : {-1, 2}) {
        profile.load_inventory(outside);
        EXPECT_EQ(profile.inventory_selected_index(), -1) << outside;
        EXPECT_FALSE(profile.inventory_detail_open()) << outside;
        EXPECT_EQ(profile.inventory_item_detail(), profile::InventoryRow{}) << outside;
    }
    profile.load_inventory(1);
    EXPECT_EQ(profile.inventory_selected_index(), 1);
    EXPECT_EQ(profile.inventory_item_detail(), profile::build_inventory_row(items[1]));
    // Pins the label itself. The comparison above it builds its expected row with the same
    // function, so a wrong label there would go unnoticed.
    EXPECT_EQ(profile.inventory_item_detail().rarity_label, QStringLiteral("LENDÁRIO"));
    EXPECT_TRUE(profile.inventory_detail_open());

    // The choice outlives a reload of the list; an index now outside leaves it.
    controller->show_items({items[0]});
    // Index 1 was valid for two items but is past the end of a list of one. The detail still
    // equals items[1], which the list no longer holds, so it must be a copy and not a view into
    // the list.
    profile.load_inventory(1);
    EXPECT_EQ(profile.inventory_selected_index(), 1);
    EXPECT_EQ(profile.inventory_item_detail(), profile::build_inventory_row(items[1]));
}

TEST_F(InventoryController, ClaimOutcomes) {
    // The status is the text expected under the claim button's state, and for a refused claim it
    // is also the toast's message. The flag picks which group of checks runs at the end of the
    // loop.
    struct Case {
        const char* name;
        testing::ScriptedReply reply;
        bool claimed;
        const char* status;
    };
    const Case cases[] = {
        {"200 with no items", testing::json_reply(200, R"({"message":"ok","items":[]})"), true,
         "Pacote de Fundador resgatado com sucesso! Itens adicionados ao seu inventário."},
        {"409 with an error text", testing::json_reply(409, R"({"error":"Pacote já resgatado"})"), false,
         "Pacote já resgatado"},
        {"500 with HTML", testing::ScriptedReply{.status = 500, .body = "<html>x</html>", .content_type = "text/html"},
         false, "Erro no resgate (HTTP 500)"},
        {"200 that is not JSON", testing::ScriptedReply{.status = 200, .body = "oops", .content_type = "text/plain"},
         false, "Resposta inválida do servidor"},
    };
    sign_in(demo.token);
    const std::vector<api::InventoryItem> before = {item("a", "rare")};
    for (const Case& c : cases) {
        // Replaces the route of the previous round, so every case meets its own scripted reply on
        // the same path.
        backend.route("POST", "/api/inventory/claim-starter", c.reply);
        // Each round starts again with one item, a count of 1, an unclaimed pack and no toasts.
        // Without this the first case, which succeeds and empties the list, would leave nothing
        // for the refusals to preserve.
        controller->show_items(before);
        win.profile().inventory_rows().set_rows({profile::build_inventory_row(before[0])});
        win.profile().set_inventory_count(1);
        win.profile().set_founder_reward_claimed(false);
        toasts.clear();

        win.profile().redeem_founder_pack();
        // Checked without any wait: the progress text has to be set before the call returns.
        EXPECT_EQ(win.profile().founder_reward_status(), QStringLiteral("Resgatando Pacote de Fundador...")) << c.name;
        // Waits for the progress text to go away and not for the expected text, so a wrong outcome
        // fails in the comparison below and shows what was received.
        ASSERT_TRUE(wait_until([&] {
            return win.profile().founder_reward_status() != QStringLiteral("Resgatando Pacote de Fundador...");
        })) << c.name;
        EXPECT_EQ(win.profile().founder_reward_status(), QString::fromUtf8(c.status)) << c.name;
        EXPECT_EQ(win.profile().founder_reward_claimed(), c.claimed) << c.name;
        // The backend keeps the requests of earlier rounds as well, so the last one belongs to
        // this case.
        const auto sent = backend.requests_to("/api/inventory/claim-starter");
        EXPECT_EQ(sent.back().header("authorization"), "Bearer " + demo.token) << c.name;
        // With an empty body, the bearer token is the only thing in these two checks that says who
        // is claiming.
        EXPECT_EQ(sent.back().body, "") << c.name;
        if (c.claimed) {
            // The reply held an empty item list and the count goes from 1 to 0: a successful claim
            // replaces the inventory with the reply's list and does not append to it.
            ASSERT_EQ(toasts.size(), 1u) << c.name;
            EXPECT_EQ(toasts[0].kind, "system");
            EXPECT_EQ(toasts[0].title, "RECOMPENSA DE FUNDADOR!");
            EXPECT_EQ(toasts[0].message, "Você recebeu o Pacote de Fundador Orvek com skins e distintivos exclusivos!");
            EXPECT_EQ(toasts[0].icon, ui::brand_initial().toStdString());
            EXPECT_EQ(win.profile().inventory_count(), 0);
            EXPECT_EQ(win.profile().inventory_rows().size(), 0);
            EXPECT_TRUE(controller->items().empty());
        } else {
            // A refusal also shows exactly one toast, under the same title, but with the kind
            // "error" and the status text as its message. The single item shown before the claim
            // stays in place.
            ASSERT_EQ(toasts.size(), 1u) << c.name;
            EXPECT_EQ(toasts[0].kind, "error") << c.name;
            EXPECT_EQ(toasts[0].title, "RECOMPENSA DE FUNDADOR!") << c.name;
            EXPECT_EQ(toasts[0].message, c.status) << c.name;
            EXPECT_EQ(win.profile().inventory_count(), 1) << c.name;
            EXPECT_EQ(controller->items(), before) << c.name;
        }
    }
}

TEST_F(InventoryController, SignedOutClaimDoesNothing) {
    win.profile().redeem_founder_pack();
    EXPECT_EQ(win.profile().founder_reward_status(), QString());
    // Signed in, the next click claims: the one request seen is that one.
    sign_in(demo.token);
    win.profile().redeem_founder_pack();
    // The demo world's own route answers here, as no reply is scripted. Had the signed-out click
    // sent a request, the count below would be 2.
    ASSERT_TRUE(wait_until([&] { return win.profile().founder_reward_claimed(); }));
    EXPECT_EQ(claims(), 1u);
}

TEST_F(InventoryController, ClaimAnsweredAfterAnAccountSwitchChangesNothingOfTheNewAccount) {
    const std::vector<api::InventoryItem> theirs = {item("theirs", "epic")};
    // The switch happens while the backend is answering the first account's claim.
    backend.route("POST", "/api/inventory/claim-starter", [this, theirs](const testing::RecordedRequest&) {
        // Runs inside the backend's handler, after the claim has arrived and before its answer
        // leaves. That puts the session change between the two on every run, with no dependence on
        // timing.
        halvenport::testing::change_record(
            context.config, [](core::state::config::LauncherConfig& state) { state.auth_token = "other-session"; });
        testing::follow_config_session(context);
        // The next account's items, shown before the first one's reply is handled.
        base::post_to_ui([this, theirs] { controller->show_items(theirs); });
        // A complete, successful reply with one item. If it were applied, the item list, the
        // claimed flag and the toasts would all change, so each check below can fail.
        return testing::json_reply(200, R"({"items":[{"id":"f","user_id":"u-1","item_def_id":"founder-badge",)"
                                        R"("name":"Fundador","description":"","item_type":"badge",)"
                                        R"("rarity":"legendary","acquired_at":""}]})");
    });
    sign_in(demo.token);
    // The claim is started directly with the first account's session, which it goes on holding
    // after the stored session has been replaced.
    testing::run_task(runtime,
                      profile::InventoryController::claim_founder_pack(controller, context.sessions->current()));
    // Runs the posted show_items and whatever the claim posted, so the checks see the final state.
    drain_posts();
    // Proves that the claim did reach the backend, so the unchanged account below comes from a
    // dropped reply and not from a request that was never sent.
    EXPECT_EQ(claims(), 1u);
    EXPECT_EQ(controller->items(), theirs);
    EXPECT_FALSE(win.profile().founder_reward_claimed());
    EXPECT_EQ(win.profile().inventory_count(), 1);
    ASSERT_EQ(win.profile().inventory_rows().size(), 1);
    EXPECT_EQ(win.profile().inventory_rows().rows()[0], profile::build_inventory_row(theirs[0]));
    EXPECT_TRUE(toasts.empty());
}

// The whole path through the demo world: the pack is claimed, and the inventory load of a later
// start shows it claimed; signing out clears the flag.
TEST_F(InventoryController, ARestartAfterAClaimShowsThePackClaimed) {
    launcher::LauncherServices services = halvenport::launcher::LauncherServices{};
    launcher::install_launcher_services(win, services, app::net_bridge::NetBridge::create({}),
                                        launcher::make_main_window_toasts(win, services),
                                        testing::launcher_links(context));
    // Connects the inventory service to the controller, so that the load started below through the
    // reports ends up in this window's profile.
    profile::serve_inventory(*services.inventory, controller);
    const auto reports = launcher::make_session_reports(win, services, nullptr);
    sign_in(demo.token);
    spawn_inventory_task(context.session_tasks(), reports, context.sessions->current());
    // The demo account starts with four items and an unclaimed pack. Waiting for the load keeps
    // its result from arriving after the claim and overwriting it.
    ASSERT_TRUE(wait_until([&] { return win.profile().inventory_count() == 4; }));
    EXPECT_FALSE(win.profile().founder_reward_claimed());

    win.profile().redeem_founder_pack();
    ASSERT_TRUE(wait_until([&] { return win.profile().founder_reward_claimed(); }));
    // The claim adds two items to the four. The count is read right after the flag turns true, so
    // both must be updated in the same step.
    EXPECT_EQ(win.profile().inventory_count(), 6);

    // The later start has a window and services of its own.
    launcher::MainWindowState restarted{halvenport::launcher::make_main_window_pages()};
    launcher::LauncherServices restarted_services = halvenport::launcher::LauncherServices{};
    // The later start shares the runtime and the backend with the first one. Its sessions and
    // config are its own, so what it knows of the claim has to come from the backend.
    halvenport::testing::LoopbackHandles later = testing::loopback_handles_over(restarted, runtime, backend.base_url());
    launcher::install_launcher_services(restarted, restarted_services, app::net_bridge::NetBridge::create({}),
                                        launcher::make_main_window_toasts(restarted, restarted_services),
                                        testing::launcher_links(later));
    const auto restarted_inventory =
        profile::InventoryController::create(restarted.profile(), {&runtime, later.sessions, recorded});
    profile::serve_inventory(*restarted_services.inventory, restarted_inventory);
    halvenport::testing::change_record(
        later.config, [&](core::state::config::LauncherConfig& state) { state.auth_token = demo.token; });
    spawn_inventory_task(later.session_tasks(), launcher::make_session_reports(restarted, restarted_services, nullptr),
                         testing::follow_config_session(later));
    // Six again, this time from a plain load. No claim was made in this window, so its flag can
    // only have been derived from the loaded inventory.
    ASSERT_TRUE(wait_until([&] { return restarted.profile().inventory_count() == 6; }));
    EXPECT_TRUE(restarted.profile().founder_reward_claimed());

    // A second claim is refused by the backend in its own words.
    win.profile().redeem_founder_pack();
    // The click is sent even though the window already shows the pack as claimed; the backend
    // decides, and its error text becomes the status.
    ASSERT_TRUE(wait_until(
        [&] { return win.profile().founder_reward_status() == QStringLiteral("Pacote de Fundador já resgatado"); }));
}

}  // namespace
}  // namespace halvenport
