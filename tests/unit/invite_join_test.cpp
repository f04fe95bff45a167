// Accepting a friend's game invitation: installed or not, a network address or a friend's world.
#include "social/invite_join.hpp"
#include "launcher/launcher.hpp"
#include "launcher/launcher_services.hpp"
#include "launcher/main_window_pages.hpp"
#include "record_edit.hpp"

#include "base/runtime.hpp"
#include "base/ui_post.hpp"
#include "core/content/manifest.hpp"
#include "core/content/safe_paths.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "library/library_rows.hpp"
#include "library/library_state.hpp"
#include "library/library_wiring.hpp"
#include "qt_wait.hpp"
#include "recording_toasts.hpp"
#include "social_links_fixture.hpp"
#include "test_env.hpp"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace hc = halvenport::core;
namespace ij = halvenport::social::invite_join;
using udp = boost::asio::ip::udp;

using halvenport::test::wait_until;

// Only a lower-case "p2p", alone or followed by a colon, names a friend's world. Alone it means
// the sender, and a repeated prefix is stripped, so "p2p:p2p:u-host" gives "u-host". "p2p:" gives
// an empty peer, which is not the same as no value: it still counts as a world and not as an
// address.
TEST(InviteJoin, TheConnectStringNamesAFriendsWorldOrAnAddress) {
    struct Case {
        std::string connect;
        std::optional<std::string> peer;
    };
    const Case cases[] = {
        {"p2p:u-host", "u-host"}, {"p2p:p2p:u-host", "u-host"},     {"p2p", "u-sender"},          {"p2p:", ""},
        {"p2", std::nullopt},     {"127.0.0.1:7777", std::nullopt}, {"P2P:u-host", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ij::p2p_peer(c.connect, "u-sender"), c.peer) << c.connect;
}

using halvenport::testing::RecordingToasts;

// Replaces the ends of the join path with recorders: launches, bridge connects, list selections,
// store pages and toasts each land in a vector. Tests call accept and then look at which vectors
// were filled, so no game is started.
class InviteJoinFixture : public ::testing::Test {
protected:
    InviteJoinFixture() {
        // Stands in for the launcher at the last step of a join. A request recorded here means
        // that every check before the launch was passed.
        services.game->request_game_launch = [this](const halvenport::app::game_session::GameSessionLinks&,
                                                    const halvenport::app::GameSessionRequest& request) {
            launches.push_back(request);
        };
        // The connect is recorded before the answer is chosen, so refused attempts are listed too.
        // An empty bridge_answer is the refusal, and its text reappears in the error toast.
        services.bridge->connect_friend_game =
            [this](const std::string& friend_id,
                   const std::string& game_id) -> boost::asio::awaitable<std::expected<udp::endpoint, std::string>> {
            connects.push_back(friend_id + " " + game_id);
            if (!bridge_answer) co_return std::unexpected(std::string("o mundo está cheio"));
            co_return *bridge_answer;
        };
        window.library().on_select_game().set_handler(
            [this](const QString& id) { selected.push_back(id.toStdString()); });
        // The test's own thread plays the UI thread, so posted closures run only while a test
        // processes events or waits.
        context.ui_thread = QThread::currentThread();
        context.window_lifetime = &window;
        context.config = state;
        context.runtime = &runtime;
        // Invitations reach a signed-in account.
        context.sessions->replace(context.new_session({"", "", "u-1"}));
        // Points the install directory at the temporary one, where install puts the game. The
        // context holds the same config object, so it sees this change although it was assigned
        // earlier.
        halvenport::testing::change_record(
            state, [this](hc::state::config::LauncherConfig& s) { s.install_dir = dir.path().string(); });
    }
    // The worker is stopped first, so nothing more can be posted from it. The closures it left
    // behind then run while the window and the vectors they write to still exist.
    ~InviteJoinFixture() override {
        runtime.shutdown();
        QCoreApplication::processEvents();
    }

    // A game counts as installed through a readable marker in a directory named after its id. The
    // stream is a temporary that closes at the end of its statement, so the file is complete when
    // it is read back.
    void install() {
        fs::create_directories(dir.path() / "emberfold");
        hc::content::InstalledMarker marker;
        marker.version = "1.0.0";
        marker.exec_linux = "bin/emberfold";
        std::ofstream(dir.path() / "emberfold" / hc::content::kInstalledMarkerName)
            << hc::content::serialize_marker(marker);
        ASSERT_TRUE(hc::content::read_installed_marker(dir.path() / "emberfold"));
    }
    // Every call uses the same invitation, from user "u-host" shown as "hostess", and varies only
    // the connect string. Each call gets a new toast recorder, but all of them write to the same
    // vector.
    void accept(const std::string& connect) {
        ij::join_game_session(
            library_page, halvenport::testing::social_links(context),
            {std::make_shared<RecordingToasts>(toasts), services.bridge,
             halvenport::launcher::social_game_links(context.game_session(), services.game),
             [this](const std::string& game_id) { store_pages.push_back(game_id); }},
            halvenport::app::PendingGameInvite{"u-host", "hostess", "emberfold", "Emberfold", connect});
    }
    // The library page lists these games, the one shown first selected.
    void list_games(const std::vector<std::string>& ids) {
        QList<halvenport::library::LibraryGameItem> rows;
        for (const auto& id : ids) {
            halvenport::library::LibraryGameItem row;
            row.id = QString::fromStdString(id);
            // True only while the list is still empty, so exactly one row is selected, unless no
            // ids were given.
            row.selected = rows.isEmpty();
            rows.push_back(row);
        }
        window.library().library_games().set_rows(std::move(rows));
    }

    halvenport::test::TempDir dir;
    // A single worker thread makes the bridge's connects happen in the order in which they were
    // started, which the test of the friend's world relies on.
    halvenport::base::Runtime runtime{halvenport::base::Runtime::Options{.worker_threads = 1}};
    halvenport::launcher::MainWindowState window{halvenport::launcher::make_main_window_pages()};
    std::shared_ptr<halvenport::library::LibraryJoinServices> library_page =
        halvenport::library::make_library_join_services(window.library());
    std::shared_ptr<const hc::state::ConfigFile> state = std::make_shared<const hc::state::ConfigFile>();
    halvenport::launcher::LauncherServices services = halvenport::launcher::LauncherServices{};
    halvenport::testing::LoopbackHandles context;
    std::vector<halvenport::app::GameSessionRequest> launches;
    std::vector<std::string> connects;
    std::vector<halvenport::ui::Toast> toasts;
    std::vector<std::string> selected;
    std::vector<std::string> store_pages;
    // Empty by default, so the bridge refuses until a test sets an endpoint.
    std::optional<udp::endpoint> bridge_answer;
};

// The invited game is listed second and is not selected at first. With no marker on disk the join
// stops at a message, but it still moves the selection from "lanterns" to "emberfold".
TEST_F(InviteJoinFixture, AGameThatIsNotInstalledIsNotJoined) {
    // Owned, it is the game the page shows, so the card's install is the invited game's.
    list_games({"lanterns", "emberfold"});
    accept("127.0.0.1:7777");
    QCoreApplication::processEvents();
    EXPECT_EQ(window.library().status_text(), "Jogo não instalado");
    EXPECT_EQ(window.library().status_detail_text(), "Instale Emberfold para aceitar o convite");
    EXPECT_EQ(selected, (std::vector<std::string>{"emberfold"}));
    EXPECT_TRUE(store_pages.empty());
    EXPECT_TRUE(launches.empty());
}

TEST_F(InviteJoinFixture, AGameTheUserDoesNotOwnOpensItsStorePageAndLeavesTheSelectedGameAlone) {
    list_games({"lanterns"});
    // Taken before the invitation is accepted, so the comparison holds whatever text the page
    // shows at the start.
    const QString status = window.library().status_text();
    accept("127.0.0.1:7777");
    QCoreApplication::processEvents();
    EXPECT_EQ(store_pages, (std::vector<std::string>{"emberfold"}));
    EXPECT_TRUE(selected.empty());
    EXPECT_EQ(window.library().status_text(), status) << "nothing beside another game's card speaks of it";
    EXPECT_TRUE(launches.empty());
}

// The address travels twice, as launch arguments and in the environment, together with the host's
// name. The library lists no rows here; the marker alone is enough for the launch, and the game is
// still selected.
TEST_F(InviteJoinFixture, AnAddressStartsTheGameConnectingToIt) {
    install();
    accept("10.0.0.5:7777");
    ASSERT_TRUE(wait_until([this] { return !launches.empty(); }));
    const auto& request = launches.front();
    EXPECT_EQ(request.session_args, (std::vector<std::string>{"+connect", "10.0.0.5:7777"}));
    EXPECT_EQ(request.session_env, (std::vector<std::pair<std::string, std::string>>{{"ORVEK_SERVER", "10.0.0.5:7777"},
                                                                                     {"ORVEK_JOIN_HOST", "hostess"}}));
    // Comes from the marker written by install and not from the invitation.
    EXPECT_EQ(request.exec, "bin/emberfold");
    EXPECT_EQ(request.rich_presence, "emberfold (Conectado a hostess)");
    EXPECT_EQ(request.status_detail, "Conectado a hostess");
    EXPECT_EQ(request.session, context.sessions->current()) << "launched for the session that accepted";
    EXPECT_EQ(selected, (std::vector<std::string>{"emberfold"}));
    // A plain address never goes through the bridge.
    EXPECT_TRUE(connects.empty());
}

// An invitation accepted by one account launches for it or not at all: a switch or a sign-out before the
// launch leaves the next account's library alone.
TEST_F(InviteJoinFixture, AnInvitationWhoseAccountLeftBeforeTheLaunchStartsNothing) {
    install();
    // Two rounds: first another account takes over, then nobody is signed in. Each begins with a
    // new session for "u-1".
    for (const bool switched : {true, false}) {
        context.sessions->replace(context.new_session({"", "", "u-1"}));
        // Returns before the launch has happened. No events are processed until the wait below, so
        // the session change on the next lines always comes first.
        accept("10.0.0.5:7777");
        if (switched)
            context.sessions->replace(context.new_session({"", "", "u-2"}));
        else
            context.sessions->clear();
        // Shared with the closure, so the flag stays valid even if the wait gives up and the
        // closure runs later. It is posted after the invitation was accepted, so a launch queued
        // earlier would have run by the time it is set.
        auto reached = std::make_shared<bool>(false);
        halvenport::base::post_to_ui([reached] { *reached = true; });
        ASSERT_TRUE(wait_until([&] { return *reached; }));
        EXPECT_TRUE(launches.empty());
        EXPECT_TRUE(selected.empty());
    }
}

TEST_F(InviteJoinFixture, AFriendsWorldIsJoinedThroughTheBridgeOnlyWhenTheSenderHostsIt) {
    install();
    // Refused before anything starts; had it started, its connect would come first on the one worker
    // thread and show in the list below.
    accept("p2p:u-stranger");
    EXPECT_TRUE(connects.empty());

    bridge_answer = udp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 40123);
    accept("p2p:u-host");
    ASSERT_TRUE(wait_until([this] { return !launches.empty(); }));
    // One entry only, which also shows that the stranger's world was never contacted.
    EXPECT_EQ(connects, (std::vector<std::string>{"u-host emberfold"}));
    EXPECT_EQ(launches.front().session_args, (std::vector<std::string>{"+connect", "127.0.0.1:40123"}));

    // Reset only after the first launch was seen, so the earlier connect has already used its
    // answer.
    bridge_answer.reset();
    // A bare "p2p" stands for the sender, so it passes the check that stopped the stranger and
    // fails later, at the bridge.
    accept("p2p");
    ASSERT_TRUE(wait_until([this] { return !toasts.empty(); }));
    EXPECT_EQ(toasts.front().title, "ERRO AO CONECTAR");
    EXPECT_EQ(toasts.front().message, "Não foi possível entrar no mundo de hostess: o mundo está cheio");
    // Still the one launch from the successful join; a refused connect starts nothing.
    EXPECT_EQ(launches.size(), 1u);
}

}  // namespace
