// The chosen and effective presence: what is saved, published on the realtime connection and shown.
#include "social/presence_controller.hpp"
#include "config_fixtures.hpp"
#include "launcher/launcher_services.hpp"
#include "launcher/main_window_pages.hpp"
#include "record_edit.hpp"

#include "account/account_state.hpp"
#include "core/state/account_settings.hpp"
#include "core/state/config_file.hpp"
#include "launcher/main_window_links.hpp"
#include "launcher/window_toasts.hpp"
#include "library/library_state.hpp"
#include "ui/bind.hpp"

#include "launcher/frame/main_window_state.hpp"
#include "recording_connection.hpp"
#include "test_env.hpp"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace {

namespace hc = halvenport::core;
using halvenport::testing::RecordingConnection;

// The signed-in account's ("u-1") own presence values.
hc::state::config::AccountSettings& own(hc::state::config::LauncherConfig& config) {
    // The result is dereferenced unchecked, so call this where the config holds settings for
    // "u-1". The fixture calls it only after making that user the signed-in one.
    return *hc::state::config::account_settings_for(config, "u-1");
}
// Takes a const config, so expectations inside state->read() can use it, where own() would need a
// mutable record.
hc::state::config::AccountSettings own_of(const hc::state::config::LauncherConfig& config) {
    return hc::state::config::account_settings_of(config, "u-1");
}

// Joins a real controller, config file and window state to a connection that records what it is
// asked. A test picks a status through the window, then compares the saved record, the recorded
// calls and the shown values.
class PresenceController : public ::testing::Test {
protected:
    // The order matters: the record names the signed-in user first, then the session is connected
    // and marked up, then it becomes current, and the controller is built last over that finished
    // state.
    PresenceController() {
        // Reads the member at each call, so a test can turn hosting on after the fixture is built.
        services.bridge->is_hosting_game = [this] { return hosting; };
        halvenport::testing::change_record(state, [this](hc::state::config::LauncherConfig& s) {
            s.path_override = dir.path() / "config.json";
            s.auth_user = halvenport::test::make_user("u-1");
            own(s).persona_status = "online";
        });
        // The signed-in session publishes on the recording connection.
        const auto session = std::make_shared<halvenport::app::Session>(halvenport::app::SessionAccount{"", "t", "u-1"},
                                                                        halvenport::app::SessionClients{});
        // The connector ignores the event handler it is given and hands back the recording
        // connection, so link changes do not come from a transport: each test raises them through
        // session->events().
        session->connect_realtime(
            [this](std::string_view, const halvenport::api::SessionToken&, hc::realtime::RealtimeEventHandler,
                   std::function<void()>) { return hc::realtime::RealtimeConnectionPtr(connection); });
        // Up, as after its handshake.
        session->events().link_changed(hc::realtime::LinkState::up);
        sessions->replace(session);
        // The running game is asked for through a callback, so games started or ended later are
        // seen without rebuilding the controller.
        controller = std::make_unique<halvenport::social::PresenceController>(
            halvenport::social::PresenceLinks{.sessions = sessions,
                                              .settings = hc::state::PresenceSettingsWriter(state),
                                              .running_game = [this] { return games->running_game(); },
                                              .bridge = services.bridge,
                                              .social = nullptr},
            halvenport::launcher::main_window_presence(window),
            std::make_shared<halvenport::launcher::DirectToasts>(window));
        // From here the window's presence request reaches choose(). The binding holds this
        // controller's address, so a test that replaced the controller would have to bind again.
        window.account().on_set_presence_status().set_handler(
            halvenport::ui::bind(controller.get(), &halvenport::social::PresenceController::choose));
    }

    // The game belongs to "u-1", the signed-in account, which is what lets it count as in game. No
    // rich presence and an empty one differ: the first is published as "Jogando Emberfold" with
    // any suffix, the second as an empty text.
    void run_game(std::optional<std::string> rich_presence) {
        games->set_running({.game_id = "emberfold",
                            .game_name = "Emberfold",
                            .rich_presence = rich_presence,
                            .app_id = 7,
                            .user_id = "u-1"});
    }
    // Goes through the window as a click would, then handles the events posted meanwhile, so that
    // updates queued for the window have landed before the caller checks it.
    void choose(const std::string& key) {
        window.account().invoke_set_presence_status(QString::fromStdString(key));
        QCoreApplication::processEvents();
    }

    halvenport::test::TempDir dir;
    halvenport::launcher::MainWindowState window{halvenport::launcher::make_main_window_pages()};
    std::shared_ptr<const hc::state::ConfigFile> state = std::make_shared<const hc::state::ConfigFile>();
    std::shared_ptr<halvenport::app::game_session::GameActivity> games =
        std::make_shared<halvenport::app::game_session::GameActivity>();
    std::shared_ptr<halvenport::app::SessionSource> sessions = std::make_shared<halvenport::app::SessionSource>();
    // Shared between the fixture and the session, so its recorded calls can still be read after
    // the session is cleared or replaced.
    std::shared_ptr<RecordingConnection> connection = std::make_shared<RecordingConnection>();
    halvenport::launcher::LauncherServices services = halvenport::launcher::LauncherServices{};
    bool hosting = false;
    // Serves the window's presence choice, made once the session is current.
    std::unique_ptr<halvenport::social::PresenceController> controller;
};

TEST_F(PresenceController, EachChoiceIsSavedPublishedAndShown) {
    struct Case {
        std::string key;
        // Two levels of optional: an empty outer value means no game runs, while a set outer value
        // with an empty inner one means a game runs without rich presence.
        std::optional<std::optional<std::string>> game;  // running game and its rich presence
        hc::realtime::ws::SetPresence published;
        std::string saved_persona;
        std::string shown;
    };
    // "busy" is published and saved as "online", yet stays the chosen key. With a game, "away"
    // without rich presence becomes "Jogando Emberfold (Ausente)" while the saved persona stays
    // "away". "invisible" wins over the game: neither its id nor its text is published, and the
    // window does not show "in_game".
    const Case cases[] = {
        {"away", std::nullopt, {"away", {}, {}, {}}, "away", "away"},
        {"busy", std::nullopt, {"online", {}, {}, {}}, "online", "online"},
        {"away",
         std::optional<std::string>{},
         {"in_game", "emberfold", 7, "Jogando Emberfold (Ausente)"},
         "away",
         "in_game"},
        {"online", std::optional<std::string>{""}, {"in_game", "emberfold", 7, ""}, "online", "in_game"},
        {"online",
         std::optional<std::string>{"Na fase 3"},
         {"in_game", "emberfold", 7, "Na fase 3"},
         "online",
         "in_game"},
        {"invisible", std::optional<std::string>{}, {"invisible", {}, {}, {}}, "invisible", "invisible"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Ends the previous case's game and puts the persona back to "online", so no case depends
        // on the one before it.
        games->end();
        halvenport::testing::change_record(
            state, [](hc::state::config::LauncherConfig& s) { own(s).persona_status = "online"; });
        if (c.game) run_game(*c.game);
        // Counted after the reset and the game's start, so the one extra presence expected below
        // can only come from the choice itself.
        const auto before = connection->presences().size();
        choose(c.key);

        const auto presences = connection->presences();
        ASSERT_EQ(presences.size(), before + 1);
        EXPECT_EQ(presences.back(), c.published);
        // The presence is the last call, so the one before it must be the reconnect: a choice
        // first asks for the connection and then publishes on it.
        EXPECT_EQ(connection->calls().at(connection->calls().size() - 2), "reconnect");
        state->read([&](const hc::state::config::LauncherConfig& s) {
            EXPECT_EQ(own_of(s).persona_status, c.saved_persona);
            EXPECT_FALSE(own_of(s).offline_mode);
        });
        EXPECT_EQ(controller->chosen(), c.key);
        // The shown status is the effective one and the chosen status is the user's pick. For
        // "online" with a game running they are "in_game" and "online".
        EXPECT_EQ(window.account().presence_status().toStdString(), c.shown);
        EXPECT_EQ(window.account().chosen_presence_status().toStdString(), c.key);
        EXPECT_TRUE(window.toast_visible());
        EXPECT_EQ(window.toast_title(), "STATUS ATUALIZADO");
        EXPECT_EQ(window.toast_message().toStdString(), "Status alterado para " + c.key);
    }
}

// While the connection is not up no presence goes out: the window shows the user offline (no green ring
// in game), and a status chosen meanwhile ("Ficar Online") is said synchronised only once the connection
// carries it, or said to have failed when the next attempt fails.
TEST_F(PresenceController, AChoiceIsConfirmedOnlyOnceTheConnectionCarriesIt) {
    using hc::realtime::LinkState;
    const auto session = sessions->current();
    // Tells the session before the controller, so the session has already heard of the new link
    // state when the controller reacts to it.
    const auto link = [&](LinkState state) {
        session->events().link_changed(state);
        controller->link_changed(state);
        QCoreApplication::processEvents();
    };
    // Wipes the last toast, so a later check of the title cannot pass on a message left from an
    // earlier step.
    const auto no_toast = [&] {
        window.set_toast_visible(false);
        window.set_toast_title(QString());
    };
    run_game(std::nullopt);
    link(LinkState::down);
    EXPECT_EQ(window.account().presence_status(), "offline");

    no_toast();
    // Chosen while the link is down: the choice waits for an outcome, and neither the ring nor the
    // toast may claim success yet.
    choose("online");
    EXPECT_EQ(window.account().presence_status(), "offline");
    EXPECT_NE(window.toast_title(), "STATUS ATUALIZADO") << "nothing reached the servers";
    // A second "down" is the failed attempt for the waiting choice, and it is what turns the wait
    // into the error toast.
    link(LinkState::down);
    EXPECT_TRUE(window.toast_visible());
    EXPECT_EQ(window.toast_title(), "SEM CONEXÃO");
    EXPECT_EQ(window.toast_message(), "Não foi possível conectar ao servidor.");
    EXPECT_EQ(window.account().presence_status(), "offline");

    no_toast();
    choose("online");
    // "connecting" settles nothing: the title stays as no_toast() left it and the ring stays
    // offline. The next "up" both confirms the choice and shows "in_game", since the game started
    // above is still running.
    link(LinkState::connecting);
    EXPECT_EQ(window.toast_title(), "");
    EXPECT_EQ(window.account().presence_status(), "offline");
    link(LinkState::up);
    EXPECT_EQ(window.toast_title(), "STATUS ATUALIZADO");
    EXPECT_EQ(window.account().presence_status(), "in_game");

    // Lost again: the ring goes grey with it.
    link(LinkState::down);
    EXPECT_EQ(window.account().presence_status(), "offline");
}

// A game started for another account (left running by its launcher's quit, or launched before a switch) is not
// the signed-in account's game: its presence stays what it chose, never "in_game" for a game it did not start.
TEST_F(PresenceController, AGameOfAnotherAccountDoesNotPutTheSignedInOneInGame) {
    // The game's user is "u-2" while "u-1" is signed in. The running game alone must not decide
    // the presence; its owner has to match too.
    games->set_running({.game_id = "emberfold", .game_name = "Emberfold", .app_id = 7, .user_id = "u-2"});
    choose("online");
    ASSERT_FALSE(connection->presences().empty());
    // The three game fields must be empty as well, so the other account's game does not leak out
    // beside an "online" status.
    EXPECT_EQ(connection->presences().back(), (hc::realtime::ws::SetPresence{"online", {}, {}, {}}));
    EXPECT_EQ(window.account().presence_status().toStdString(), "online");
}

TEST_F(PresenceController, OfflineDisconnectsKeepsThePersonaAndSaysSo) {
    // Picks something other than the starting "online", so that finding "away" after going offline
    // proves the persona was kept and not reset.
    choose("away");
    choose("offline");
    EXPECT_EQ(connection->calls().back(), "disconnect");
    state->read([](const hc::state::config::LauncherConfig& s) {
        EXPECT_TRUE(own_of(s).offline_mode);
        EXPECT_EQ(own_of(s).persona_status, "away");
    });
    // Forces the pending save out to the path set in the fixture, so the file read next holds the
    // latest record.
    state->flush();
    const auto saved = nlohmann::json::parse(halvenport::test::read_text(dir.path() / "config.json"));
    EXPECT_EQ(saved.at("offline_mode"), true);
    EXPECT_EQ(saved.at("persona_status"), "away");
    EXPECT_EQ(window.account().presence_status(), "offline");
    EXPECT_TRUE(window.toast_visible());
    EXPECT_EQ(window.toast_title(), "MODO OFFLINE");
    EXPECT_EQ(window.toast_detail(), "Jogos instalados continuam jogáveis. Presença e chat desconectados.");

    // Back online: the connection resumes with the saved choice's effective presence.
    choose("online");
    // The last call is now a presence and not the earlier disconnect, and choosing an ordinary
    // status also clears the saved offline mode.
    EXPECT_EQ(connection->calls().back(), "presence online");
    state->read([](const hc::state::config::LauncherConfig& s) { EXPECT_FALSE(own_of(s).offline_mode); });
}

TEST_F(PresenceController, TheChosenStatusStartsFromTheSavedSettings) {
    const struct {
        const char* persona;
        bool offline;
        // Offline mode outranks the persona: a saved "away" with offline set starts as "offline",
        // while the persona stays in the record.
        const char* chosen;
    } cases[] = {{"away", false, "away"}, {"invisible", false, "invisible"}, {"away", true, "offline"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.persona);
        halvenport::testing::change_record(state, [&](hc::state::config::LauncherConfig& s) {
            own(s).persona_status = c.persona;
            own(s).offline_mode = c.offline;
        });
        // Built after the record is changed, beside the fixture's own controller, and asked
        // without any choice being made: its answer can only come from the saved settings.
        const halvenport::social::PresenceController started(
            halvenport::social::PresenceLinks{.sessions = sessions,
                                              .settings = hc::state::PresenceSettingsWriter(state),
                                              .running_game = {},
                                              .bridge = services.bridge,
                                              .social = nullptr},
            halvenport::launcher::main_window_presence(window),
            std::make_shared<halvenport::launcher::DirectToasts>(window));
        EXPECT_EQ(started.chosen(), c.chosen);
    }
}

TEST_F(PresenceController, WithoutAConnectionTheWindowStillFollowsAndHostingIsShown) {
    // No current session is not the same as a link that is down: here the window still shows
    // "in_game", where a lost link would show "offline".
    sessions->clear();
    hosting = true;
    run_game(std::nullopt);
    controller->sync();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.account().presence_status(), "in_game");
    EXPECT_TRUE(window.library().hosting_game());
    // Holds for the whole test, so building the fixture with the link up has published nothing by
    // itself either.
    EXPECT_TRUE(connection->calls().empty());
}

// What one account chose is its own: after a switch amiga's menu and her connection show her choice ("online"
// until she makes one), and demo's comes back, saved, when he does.
TEST_F(PresenceController, EachAccountShowsAndPublishesItsOwnChoiceAcrossSwitches) {
    // Lives across the cases, so her connection gathers calls from each of them and the checks
    // look at the last one.
    const auto amiga_connection = std::make_shared<RecordingConnection>();
    // Each sign-in opens a session of its own, on the account's connection.
    const auto switch_to = [&](const char* user_id, const std::shared_ptr<RecordingConnection>& on) {
        const auto session = std::make_shared<halvenport::app::Session>(
            halvenport::app::SessionAccount{"", std::string("t-") + user_id, user_id},
            halvenport::app::SessionClients{});
        session->connect_realtime([on](std::string_view, const halvenport::api::SessionToken&,
                                       hc::realtime::RealtimeEventHandler,
                                       std::function<void()>) { return hc::realtime::RealtimeConnectionPtr(on); });
        // The link is up and the record names the new user before the session becomes current, so
        // sync() finds user, settings and connection in agreement.
        session->events().link_changed(hc::realtime::LinkState::up);
        halvenport::testing::change_record(
            state, [&](hc::state::config::LauncherConfig& s) { s.auth_user = halvenport::test::make_user(user_id); });
        sessions->replace(session);
        controller->sync();
        QCoreApplication::processEvents();
    };
    // For "offline" the last call on his return is the disconnect: syncing must not publish a
    // presence for an account that chose to be away from the servers.
    const struct {
        const char* demo_chose;
        const char* demo_published;  // the last call on demo's connection when he is back
    } cases[] = {{"invisible", "presence invisible"}, {"away", "presence away"}, {"offline", "disconnect"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.demo_chose);
        switch_to("u-1", connection);
        choose(c.demo_chose);

        switch_to("u-2", amiga_connection);
        EXPECT_EQ(controller->chosen(), "online");
        EXPECT_EQ(amiga_connection->calls().back(), "presence online");
        EXPECT_EQ(window.account().chosen_presence_status(), "online");
        EXPECT_EQ(window.account().presence_status(), "online");
        // Her settings still equal the defaults, so his choice was not written to her account, and
        // showing her "online" did not save it as a choice.
        state->read([](const hc::state::config::LauncherConfig& s) {
            EXPECT_EQ(hc::state::config::account_settings_of(s, "u-2"), hc::state::config::AccountSettings{});
        });

        switch_to("u-1", connection);
        EXPECT_EQ(controller->chosen(), c.demo_chose);
        EXPECT_EQ(connection->calls().back(), c.demo_published);
        EXPECT_EQ(window.account().chosen_presence_status().toStdString(), c.demo_chose);
        // Leaves his account "online" again, which also clears offline mode before the next case.
        choose("online");
    }
}

}  // namespace
