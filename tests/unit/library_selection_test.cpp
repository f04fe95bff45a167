// The library's selected game at start: the saved one, also when only the refreshed catalogue lists it,
// and kept in the file through a restart; a click on the game shown saves it when the file holds another;
// a launch request for a game not yet listed is shown once the catalogue lists it, and its action runs
// for that game alone; an action asked for during a game's check runs for that game alone.
#include "library_fixture.hpp"
#include "noted_reports.hpp"
#include "store/checkout_state.hpp"
#include "store/store_state.hpp"

#include "api/client_factory.hpp"
#include "api/records/catalog.hpp"
#include "app/lifecycle.hpp"
#include "app/session_tasks.hpp"
#include "launcher/frame/main_window.hpp"
#include "launcher/session_reports.hpp"
#include "launcher/window_callbacks.hpp"
#include "library/library_state.hpp"
#include "publisher.hpp"
#include "social/interface/social_account.hpp"

#include <QQuickWindow>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace halvenport::test;

// Started as the launcher starts: the built-in catalogue, no launch request, a user who owns Emberfold
// and Lanterns.
class LibrarySelection : public LibraryFixture {
protected:
    LibrarySelection() {
        owned_at_start = {kGame, "lanterns"};
        launch_game.reset();
        context.catalogue->replace(halvenport::api::builtin_catalog().games);
    }

    std::string saved() {
        return context.config->read(
            [](const hc::state::config::LauncherConfig& state) { return state.selected_game_id; });
    }
    std::string shown() { return win().library().selected_game_id().toStdString(); }
};

class SavedLanterns : public LibrarySelection {
protected:
    SavedLanterns() { saved_game = "lanterns"; }
};

// The built-in catalogue lacks Lanterns; the one the backend serves lists it, and from then on Lanterns
// stays selected through every later list: the session's owned games, a rebuild, another refresh.
TEST_F(SavedLanterns, TheSavedGameIsSelectedOnceTheCatalogueListsItAndStays) {
    ASSERT_TRUE(wait_for([&] { return shown() == "lanterns"; })) << shown();
    EXPECT_EQ(win().library().selected_game_title(), "Lanterns");
    EXPECT_EQ(main_window->window().title(), "Halvenport - Lanterns");

    services.library->keep_owned_game_selected(owned_at_start);
    services.library->build_library_model();
    bool listed = false;
    QObject::connect(&win().library().library_games(), &QAbstractItemModel::modelReset, [&] { listed = true; });
    services.library->refresh_catalog();
    ASSERT_TRUE(wait_for([&] { return listed; }));
    EXPECT_EQ(shown(), "lanterns");
    EXPECT_EQ(main_window->window().title(), "Halvenport - Lanterns");
    const auto& rows = win().library().library_games().rows();
    const auto lanterns =
        std::ranges::find(rows, QStringLiteral("lanterns"), &halvenport::library::LibraryGameItem::id);
    ASSERT_NE(lanterns, rows.end());
    EXPECT_TRUE(lanterns->selected);
    EXPECT_EQ(saved(), "lanterns");
}

class SavedUnownedGame : public LibrarySelection {
protected:
    SavedUnownedGame() { saved_game = "the-gloam"; }
};

// The file's game is not owned, so the first owned one is shown; clicking it saves it, and the file and
// the window agree from then on.
TEST_F(SavedUnownedGame, AClickOnTheGameShownSavesItWhenTheFileHoldsAnother) {
    ASSERT_EQ(shown(), kGame);
    ASSERT_EQ(saved(), "the-gloam");
    win().library().invoke_select_game(QString::fromLatin1(kGame));
    EXPECT_EQ(saved(), kGame);
    ASSERT_TRUE(settle_config());
    const auto written = disk.written();
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back().selected_game_id, kGame);
    EXPECT_EQ(shown(), kGame);
}

// A purchase notice followed to the library, from the notifications panel or from its toast, selects
// the game it names and saves it; one that names no library game leaves the selection alone.
TEST_F(SavedUnownedGame, APurchaseNoticeFollowedToTheLibrarySelectsTheGameBought) {
    halvenport::launcher::register_toast_callbacks(win(), QThread::currentThread(),
                                                   std::make_shared<halvenport::app::GameServices>(),
                                                   std::make_shared<halvenport::social::SocialAccount>());
    ASSERT_EQ(shown(), kGame);
    win().library().invoke_select_bought_game(QStringLiteral("Lanterns foi adicionado à sua biblioteca."));
    EXPECT_EQ(shown(), "lanterns");
    EXPECT_EQ(win().library().selected_game_title(), "Lanterns");
    EXPECT_EQ(saved(), "lanterns");

    // The toast of a purchase paid in the browser, as the realtime notice shows it.
    auto follow_toast = [&](const QString& message) {
        win().set_toast_kind(QStringLiteral("system"));
        win().set_toast_message(message);
        win().set_toast_accept_label(QStringLiteral("IR PARA BIBLIOTECA"));
        win().set_toast_visible(true);
        win().join_game_session();
    };
    follow_toast(QStringLiteral("Emberfold foi adicionado à sua biblioteca."));
    EXPECT_EQ(shown(), kGame);
    EXPECT_EQ(saved(), kGame);
    follow_toast(QStringLiteral("O jogo foi vinculado à sua conta Orvek Studios!"));
    EXPECT_EQ(shown(), kGame);

    // The checkout's own toast names no game: the checkout it came from closes, and its game is shown.
    auto& checkout = win().store().checkout();
    int closes = 0;
    checkout.on_close_checkout().set_handler([&] {
        ++closes;
        checkout.set_checkout_open(false);
    });
    checkout.set_checkout_game_id(QStringLiteral("lanterns"));
    checkout.set_checkout_open(true);
    checkout.set_checkout_done(true);
    follow_toast(QStringLiteral("O jogo foi vinculado à sua conta Orvek Studios!"));
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(shown(), "lanterns");
    EXPECT_EQ(saved(), "lanterns");
}

class SignedOutWithLanternsSaved : public LibrarySelection {
protected:
    SignedOutWithLanternsSaved() {
        saved_game = "lanterns";
        owned_at_start.clear();
    }
};

// Signed out, the library lists nothing; a sign-in of an account that owns the saved game keeps it, in
// the window and in the file, and the first owned game does not take its place.
TEST_F(SignedOutWithLanternsSaved, ASignInThatOwnsTheSavedGameKeepsIt) {
    ASSERT_EQ(shown(), "");
    const std::vector<std::string> owned{kGame, "lanterns"};
    halvenport::testing::change_record(
        context.config, [&](hc::state::config::LauncherConfig& state) { state.auth_user->owned_game_ids = owned; });
    services.library->keep_owned_game_selected(owned);
    services.library->build_library_model();
    EXPECT_EQ(shown(), "lanterns");
    EXPECT_EQ(saved(), "lanterns");
}

using halvenport::testing::NotedReports;

struct RestartCase {
    const char* name;
    const char* saved;
    // The game the window shows once the backend's catalogue is in.
    const char* shown;
};

// A restart signed in to the demo account (it owns Emberfold and Lanterns) with `saved` in the file: the
// stored session's check against the backend is answered and shown before the catalogue fetched at start
// is in, as on a real start, while the built-in catalogue does not list Lanterns.
class RestartWithSavedGame : public LibrarySelection, public ::testing::WithParamInterface<RestartCase> {
protected:
    RestartWithSavedGame() {
        saved_game = GetParam().saved;
        before_catalogue = [this] { restore_stored_session(); };
    }

    void restore_stored_session() {
        for (auto* client : {&context.api_main, &context.api_account, &context.api_social, &context.api_short})
            *client = halvenport::api::new_api_client(backend.base_url());
        services.account->apply_user_to_main_window = [](const hc::state::config::LauncherConfig&, bool, bool) {};
        services.inbox->load_inbox = [] {};
        services.social->spawn_friends_refresh = [] {};
        const auto session = context.new_session({backend.base_url(), demo.token, "u-1"});
        context.sessions->replace(session);
        const auto reports =
            std::make_shared<NotedReports>(halvenport::launcher::make_session_reports(win(), services, nullptr));
        halvenport::app::spawn_session_restore_task(context.session_tasks(), reports, session);
        ASSERT_TRUE(wait_for([&] { return reports->restored > 0; }));
        // The start's first list, before the catalogue is in.
        ASSERT_NE(shown(), "lanterns");
    }
};

// The saved game is shown once the catalogue lists it and the user owns it, else the first owned game
// stands in; the start never writes a selection, so every write it made (the refreshed user) keeps the
// saved one.
TEST_P(RestartWithSavedGame, ShowsTheSavedGameOnceListedAndLeavesItInTheFile) {
    ASSERT_TRUE(wait_for([&] { return shown() == GetParam().shown; })) << shown();
    EXPECT_EQ(saved(), GetParam().saved);
    ASSERT_TRUE(settle_config());
    const auto written = disk.written();
    ASSERT_FALSE(written.empty()) << "the restored session's user is written";
    for (const auto& record : written) EXPECT_EQ(record.selected_game_id, GetParam().saved);
}

INSTANTIATE_TEST_SUITE_P(SavedGames, RestartWithSavedGame,
                         ::testing::Values(RestartCase{"Owned", "lanterns", "lanterns"},
                                           RestartCase{"NotOwned", "the-gloam", kGame}),
                         [](const ::testing::TestParamInfo<RestartCase>& param) {
                             return std::string(param.param.name);
                         });

struct LaunchRequestCase {
    const char* name;
    // Handed over to the running launcher; else given to its start.
    bool handed_over;
};

// A launch request for Lanterns, which the built-in catalogue does not list: the first owned game stands
// in for it until the backend's catalogue lists it, and from then on Lanterns is shown.
class LaunchRequestForAnUnlistedGame : public LibrarySelection,
                                       public ::testing::WithParamInterface<LaunchRequestCase> {
protected:
    LaunchRequestForAnUnlistedGame() {
        saved_game = kGame;
        if (!GetParam().handed_over) launch_game = "lanterns";
        before_catalogue = [this] {
            if (GetParam().handed_over) {
                ASSERT_TRUE(halvenport::launcher::show_launch_request(win())("lanterns"));
            } else {
                // The stored session's check lists the library before the catalogue is in.
                services.library->build_library_model();
            }
            ASSERT_EQ(shown(), kGame);
        };
    }
};

TEST_P(LaunchRequestForAnUnlistedGame, StaysWantedUntilListedThenIsShown) {
    ASSERT_TRUE(wait_for([&] { return shown() == "lanterns"; })) << shown();
    EXPECT_EQ(win().library().selected_game_title(), "Lanterns");
    // Later lists keep it.
    services.library->build_library_model();
    EXPECT_EQ(shown(), "lanterns");
    if (GetParam().handed_over) {
        EXPECT_EQ(saved(), "lanterns");
    }
}

class LaunchedLanternsThenClickedTheStandIn : public LibrarySelection {
protected:
    LaunchedLanternsThenClickedTheStandIn() {
        launch_game = "lanterns";
        before_catalogue = [this] {
            services.library->build_library_model();
            win().library().invoke_select_game(QString::fromLatin1(kGame));
        };
    }
};

// A click on the game standing in for the requested one is the user's pick: the catalogue listing
// Lanterns afterwards does not take it away.
TEST_F(LaunchedLanternsThenClickedTheStandIn, TheClickedGameStays) {
    const auto& rows = win().library().library_games().rows();
    ASSERT_NE(std::ranges::find(rows, QStringLiteral("lanterns"), &halvenport::library::LibraryGameItem::id),
              rows.end());
    services.library->build_library_model();
    EXPECT_EQ(shown(), kGame);
    EXPECT_EQ(saved(), kGame);
}

struct LaunchActionCase {
    const char* name;
    // Made one after the other, each with its delayed action.
    std::vector<std::string> requests;
    // A click made before the actions run; none when empty.
    std::string clicked;
    // The game installed by the action; none when empty.
    std::string installed;
};

// Launch requests made as a running launcher takes them, before the backend's catalogue lists Lanterns, so
// Emberfold stands in for it; each request's action runs as the lifecycle runs it after its delay. The
// backend serves both games' files.
class LaunchRequestAction : public LibrarySelection, public ::testing::WithParamInterface<LaunchActionCase> {
protected:
    LaunchRequestAction() {
        saved_game = kGame;
        halvenport::test::install_demo_lanterns(backend);
        before_catalogue = [this] {
            // Signed in, for the lifecycle; the library fetches the games' files as it does signed out.
            const auto signed_in = std::make_shared<halvenport::app::SessionSource>();
            signed_in->replace(context.new_session({backend.base_url(), demo.token, "u-1"}));
            services.library->build_library_model();
            halvenport::app::Lifecycle life({.ui_thread = QThread::currentThread(),
                                             .main_qwindow = &main_window->window(),
                                             .config = context.config,
                                             .sessions = signed_in,
                                             .runtime = &runtime,
                                             .launch_requested = halvenport::launcher::show_launch_request(win()),
                                             .run_game_action = run_action(),
                                             .launch_delay = std::chrono::milliseconds(1)});
            for (const std::string& game : GetParam().requests) life.show_primary_window(game);
            if (!GetParam().clicked.empty())
                win().library().invoke_select_game(QString::fromStdString(GetParam().clicked));
            ASSERT_TRUE(wait_for([&] { return actions == GetParam().requests.size(); }));
            ASSERT_TRUE(run_posted_jobs());
            ASSERT_EQ(shown(), kGame);
        };
    }

    // The action as the launcher hands it to the lifecycle, counted as it arrives.
    std::function<void(const std::string&)> run_action() {
        return [this](const std::string& game_id) {
            ++actions;
            services.library->run_launch_request(game_id);
        };
    }

    std::size_t actions = 0;
};

// The action runs for the game its request names once the list holds it, and never for the game that
// stood in; a request for a game the account does not own runs nothing, and a later request or a click
// replaces a request whose game is not listed yet.
TEST_P(LaunchRequestAction, RunsForTheRequestedGameOnceListed) {
    const std::string& installed = GetParam().installed;
    if (installed.empty()) {
        // The stand-in's card is checked; had its action run, its download would start.
        ASSERT_TRUE(wait_for([&] {
            return status() == "3 arquivos pendentes para download" || fs::exists(staging()) || fs::exists(game_dir());
        })) << status();
        ASSERT_TRUE(run_posted_jobs());
        EXPECT_EQ(status(), "3 arquivos pendentes para download");
    } else {
        ASSERT_TRUE(wait_for([&] { return shown() == installed && status() == "Jogo atualizado com sucesso!"; }))
            << shown() << ": " << status();
    }
    for (const std::string game : {kGame, "lanterns"}) {
        EXPECT_EQ(fs::exists(library() / game), game == installed) << game;
        EXPECT_FALSE(fs::exists(library() / "downloading" / game)) << game;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, LaunchRequestAction,
    ::testing::Values(LaunchActionCase{"UnlistedGameOnceListed", {"lanterns"}, "", "lanterns"},
                      LaunchActionCase{"UnownedGame", {"the-gloam"}, "", ""},
                      LaunchActionCase{"ClickOnTheStandIn", {"lanterns"}, kGame, ""},
                      LaunchActionCase{"LaterRequestForTheStandIn", {"lanterns", kGame}, "", kGame}),
    [](const ::testing::TestParamInfo<LaunchActionCase>& param) { return std::string(param.param.name); });

struct CheckActionCase {
    const char* name;
    // Lanterns is clicked while Emberfold's check is still under way.
    bool moved_on;
};

// Emberfold installed, and Lanterns' files served so that its INSTALAR starts a download at once. Every
// log record is kept: the failed check says so in the log even when its game is no longer shown.
class ActionDuringACheck : public LibrarySelection, public ::testing::WithParamInterface<CheckActionCase> {
protected:
    ActionDuringACheck() {
        saved_game = kGame;
        halvenport::test::install_demo_lanterns(backend);
    }

    halvenport::test::LogCapture logs;
};

// JOGAR pressed while Emberfold's check waits for a server that then fails: Emberfold stays playable and
// the press launches it when the check ends, but only while it is still the game shown; the game the user
// moved to meanwhile never acts on it.
TEST_P(ActionDuringACheck, RunsForItsOwnGameOnly) {
    ASSERT_TRUE(wait_for([&] { return status() == "3 arquivos pendentes para download"; })) << status();
    ASSERT_NO_FATAL_FAILURE(install());

    const halvenport::testing::ReplyHold held;
    auto reply = halvenport::testing::error_reply(503, "unavailable");
    reply.hold = held;
    backend.route("GET", "/cdn/emberfold/manifest-linux.json", reply);
    // Selected again, Emberfold is checked again, and its check waits for the held reply.
    win().library().invoke_select_game(QStringLiteral("lanterns"));
    win().library().invoke_select_game(QString::fromLatin1(kGame));
    ASSERT_TRUE(wait_for([&] { return held.waiting() == 1; }));
    ASSERT_EQ(status(), "Buscando atualizações...");
    win().library().run_game_action();

    if (GetParam().moved_on) {
        win().library().invoke_select_game(QStringLiteral("lanterns"));
        ASSERT_TRUE(wait_for([&] { return status().ends_with("pendentes para download"); })) << status();
        ASSERT_EQ(label(), "INSTALAR");
    }
    held.release();
    ASSERT_TRUE(wait_for([&] { return logs.count("Game preparation failed") == 1; }));
    ASSERT_TRUE(run_posted_jobs());

    if (GetParam().moved_on) {
        EXPECT_EQ(shown(), "lanterns");
        EXPECT_FALSE(win().downloads().download_active());
        EXPECT_TRUE(status().ends_with("pendentes para download")) << status();
        EXPECT_FALSE(fs::exists(library() / "downloading" / "lanterns"));
        EXPECT_TRUE(launches.empty());
    } else {
        ASSERT_TRUE(wait_for([&] { return !launches.empty(); }));
        EXPECT_EQ(launches.front().game_id, kGame);
        EXPECT_EQ(label(), "JOGAR");
    }
}

INSTANTIATE_TEST_SUITE_P(Checks, ActionDuringACheck,
                         ::testing::Values(CheckActionCase{"StillShown", false}, CheckActionCase{"MovedOn", true}),
                         [](const ::testing::TestParamInfo<CheckActionCase>& param) {
                             return std::string(param.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(Requests, LaunchRequestForAnUnlistedGame,
                         ::testing::Values(LaunchRequestCase{"AtStart", false}, LaunchRequestCase{"HandedOver", true}),
                         [](const ::testing::TestParamInfo<LaunchRequestCase>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
