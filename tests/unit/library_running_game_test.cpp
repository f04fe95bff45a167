// The library page while one of its games runs: the real game session starts the installed game (a program
// that runs until the test lets it end) and writes its card, as start-up wires them.
#include "library_fixture.hpp"

#include "app/game_session.hpp"
#include "base/unique_fd.hpp"
#include "core/content/installer.hpp"
#include "core/content/manifest.hpp"
#include "core/content/runner.hpp"
#include "core/content/running_record.hpp"
#include "library/library_state.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

namespace {

using namespace halvenport::test;

class LibraryRunningGame : public LibraryFixture {
protected:
    // The game waits for a line on a pipe the test holds open at both ends: a line written before the game
    // reads waits for it in the pipe.
    LibraryRunningGame() { game_program = "#!/bin/sh\nread line < '" + quit.string() + "'\n"; }

    void SetUp() override {
        LibraryFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(mkfifo(quit.c_str(), 0600), 0);
        quit_pipe = halvenport::base::UniqueFd(open(quit.c_str(), O_RDWR | O_CLOEXEC));
        ASSERT_TRUE(quit_pipe);
        services.bridge->end_game_networking = [] {};
        services.update->check_for_launcher_update = [this] { ++launcher_checks; };
        peer_links.emplace(halvenport::app::game_session::GameSessionPeerLinks{
            .toasts = recorded,
            .game_started = [] {},
            .game_exited = [] {},
            .bridge = services.bridge,
            .view = session_card,
            .play_time = hc::state::PlayTimeWriter(context.config)});
        halvenport::app::game_session::install_game_session_services(*services.game, *peer_links);
        install();
    }

    void TearDown() override {
        end_game();
        wait_for([&] { return !context.game_activity->busy(); });
        LibraryFixture::TearDown();
    }

    void end_game() {
        if (quit_pipe) {
            ASSERT_EQ(write(quit_pipe.get(), "\n", 1), 1);
        }
    }
    bool running_card() {
        return status() == "Jogo em execução" && win().library().status_detail_text() == "Divirta-se!" &&
               label() == "JOGANDO..." && !win().library().selected_game_action_enabled();
    }

    // What the game session reaches; set up with the fixture.
    std::optional<halvenport::app::game_session::GameSessionPeerLinks> peer_links;
    const fs::path quit = root / "quit";
    halvenport::base::UniqueFd quit_pipe;
    ScopedEnv logs{"HALVENPORT_LOGS_DIR", (root_dir / "logs").c_str()};
    int launcher_checks = 0;
};

// "Verificar Updates" while the game runs reloads the catalogue: the card stays the running game's, nothing
// is fetched into the game's folder, and a second click on its entry starts nothing. Once the game has
// ended the card shows what the catalogue offers: ready to play, or the newer version's update.
TEST_F(LibraryRunningGame, ACatalogueReloadKeepsTheRunningCardAndTheGamesEndShowsWhatIsOffered) {
    int rebuilds = 0;
    QObject::connect(&win().library().library_games(), &QAbstractItemModel::modelReset, [&] { ++rebuilds; });
    const struct {
        const char* name;
        std::optional<std::string> newer_readme;
        std::string status_after;
        std::string label_after;
    } cases[] = {
        {"the same version", std::nullopt, "Todos os arquivos atualizados!", "JOGAR"},
        {"a newer version", "Emberfold, a newer build\n", "1 arquivos pendentes para download", "INSTALAR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(label(), "JOGAR");
        win().library().run_game_action();
        ASSERT_TRUE(wait_for([&] { return running_card(); })) << status();
        if (c.newer_readme) {
            write_file_bytes(root / "src" / "README.txt", *c.newer_readme);
            publish_version = "1.1.0";
            publish_sequence = 2;
            publish();
        }

        const int before = rebuilds;
        win().top_bar().start_launcher_update();
        ASSERT_TRUE(wait_for([&] { return rebuilds > before; }));
        ASSERT_TRUE(run_posted_jobs());
        EXPECT_TRUE(running_card()) << status() << " / " << label();
        EXPECT_TRUE(win().library().selected_game_running());
        // The game's entry in the menus asks again: the session ignores it and nothing is installed.
        win().library().run_game_action();
        ASSERT_TRUE(run_posted_jobs());
        EXPECT_TRUE(running_card()) << status() << " / " << label();
        EXPECT_FALSE(context.content_activity->downloading_game().has_value());
        EXPECT_FALSE(context.content_activity->verifying_game().has_value());
        EXPECT_FALSE(win().downloads().download_active());

        end_game();
        ASSERT_TRUE(wait_for([&] { return !context.game_activity->busy() && status() == c.status_after; })) << status();
        EXPECT_EQ(label(), c.label_after);
        EXPECT_TRUE(win().library().selected_game_action_enabled());
        EXPECT_FALSE(win().library().selected_game_running());
        EXPECT_FALSE(context.content_activity->downloading_game().has_value());
        EXPECT_EQ(read_file_bytes(game_dir() / "README.txt"), "Emberfold\n");
        EXPECT_EQ(hc::content::read_installed_marker(game_dir())->version, "1.0.0");
    }
    EXPECT_EQ(launcher_checks, 2);
    EXPECT_TRUE(toasts.empty());
}

// After an uninstall, a reinstall and a game played to its end, the page shown again shows the game as
// it is now, ready to play, and not the reinstall's news from before the game: whether a settings save's
// catalogue reload rebuilds the list or another account's sign-in does.
TEST_F(LibraryRunningGame, APageShownAgainAfterTheGamesEndShowsItReadyToPlayNotTheInstallBefore) {
    win().library().uninstall_game();
    ASSERT_TRUE(wait_for([&] { return status() == "3 arquivos pendentes para download"; })) << status();
    install();
    win().library().run_game_action();
    ASSERT_TRUE(wait_for([&] { return running_card(); })) << status();
    end_game();
    ASSERT_TRUE(wait_for([&] { return !context.game_activity->busy() && status() == "Pronto para jogar"; }))
        << status();

    int rebuilds = 0;
    QObject::connect(&win().library().library_games(), &QAbstractItemModel::modelReset, [&] { ++rebuilds; });
    const struct {
        const char* name;
        std::function<void()> show_again;
    } paths[] = {
        {"a settings save",
         [&] {
             win().library().set_status_text(QStringLiteral("Configurações salvas. Atualizando catálogo..."));
             services.library->refresh_catalog();
         }},
        {"another account's sign-in", [&] { services.library->build_library_model(); }},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        const int before = rebuilds;
        path.show_again();
        ASSERT_TRUE(wait_for([&] { return rebuilds > before; }));
        ASSERT_TRUE(run_posted_jobs());
        EXPECT_EQ(status(), "Pronto para jogar");
        EXPECT_EQ(win().library().status_detail_text().toStdString(), "");
        EXPECT_EQ(label(), "JOGAR");
        EXPECT_TRUE(win().library().selected_game_action_enabled());
    }
}

// A game an earlier launcher started (and left running at its quit, or its kill) is on record beside the
// profile: this launcher takes it as its running game. The card shows it running, the play action starts
// no second copy, a check or a move of its files is refused with the reason, an uninstall removes nothing, and once it
// ends its record goes and the card offers JOGAR again.
TEST_F(LibraryRunningGame, AGameAnEarlierLauncherLeftRunningIsRunningHereUntilItEnds) {
    namespace running = hc::content::running;
    const auto marker = hc::content::read_installed_marker(game_dir());
    ASSERT_TRUE(marker && marker->exec_linux);
    auto earlier = hc::content::runner::spawn_game_process(
        {.game_id = kGame, .install_dir = game_dir(), .exec = *marker->exec_linux});
    ASSERT_TRUE(earlier.has_value()) << earlier.error().text;
    const auto identity = running::identify_process(earlier->pid);
    ASSERT_TRUE(identity.has_value());
    auto links = context.game_session();
    links.running_records = std::make_shared<const running::RunningGameRecords>(root / "records");
    ASSERT_TRUE(links.running_records->write({.game_id = kGame,
                                              .game_name = "Emberfold",
                                              .process = *identity,
                                              .install_dir = game_dir().string(),
                                              .status_title = "Jogo em execução",
                                              .status_detail = "Divirta-se!"}));
    // A record whose process id now names another program is no proof of anything.
    ASSERT_TRUE(links.running_records->write(
        {.game_id = "other", .process = {::getpid(), identity->start_ticks + 1, identity->boot_id}}));

    halvenport::app::game_session::adopt_running_games(links, *peer_links);
    ASSERT_TRUE(wait_for([&] { return running_card(); })) << status();
    EXPECT_TRUE(win().library().selected_game_running());
    ASSERT_TRUE(context.game_activity->running_game().has_value());
    EXPECT_EQ(context.game_activity->running_game()->game_id, kGame);
    EXPECT_EQ(context.game_activity->running_game()->adopted_pid, earlier->pid);
    EXPECT_TRUE(wait_for([&] { return !fs::exists(links.running_records->path_of("other")); }));

    const std::string world = read_file_bytes(game_dir() / "README.txt");
    const struct {
        const char* name;
        std::function<void()> act;
        std::string refusal;
    } refused[] = {
        {"play", [&] { win().library().run_game_action(); }, ""},
        {"check", [&] { win().library().check_game_files(); }, std::string(hc::content::kCloseGameToContinueText)},
        {"move",
         [&] {
             win().library().open_move_install(QString::fromLatin1(kGame));
             win().library().confirm_move_install(QString::fromLatin1(kGame),
                                                  QString::fromStdString((root / "elsewhere").string()));
         },
         std::string(hc::content::kCloseGameToContinueText)},
        {"uninstall", [&] { win().library().uninstall_game(); }, ""},
    };
    for (const auto& step : refused) {
        SCOPED_TRACE(step.name);
        toasts.clear();
        step.act();
        if (!step.refusal.empty()) {
            ASSERT_TRUE(wait_for([&] { return !toasts.empty(); }));
            EXPECT_EQ(toasts.back().message, step.refusal);
        }
        ASSERT_TRUE(run_posted_jobs());
        EXPECT_TRUE(running_card()) << status() << " / " << label();
        EXPECT_FALSE(context.content_activity->downloading_game().has_value());
        EXPECT_FALSE(context.content_activity->verifying_game().has_value());
    }
    EXPECT_EQ(read_file_bytes(game_dir() / "README.txt"), world);
    EXPECT_FALSE(fs::exists(root / "elsewhere" / kGame));
    int status_code = 0;
    EXPECT_EQ(::waitpid(earlier->pid, &status_code, WNOHANG), 0) << "the game ended";

    end_game();
    ASSERT_TRUE(wait_for([&] { return !context.game_activity->busy() && status() == "Pronto para jogar"; }))
        << status();
    EXPECT_EQ(label(), "JOGAR");
    EXPECT_TRUE(win().library().selected_game_action_enabled());
    EXPECT_FALSE(win().library().selected_game_running());
    EXPECT_FALSE(fs::exists(links.running_records->path_of(kGame)));
    EXPECT_EQ(::waitpid(earlier->pid, &status_code, 0), earlier->pid);
}

}  // namespace
