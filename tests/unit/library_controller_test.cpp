// The library controller with the real content engine against the fake backend, driving the real main
// window off-screen.
#include "held_threads.hpp"
#include "library_fixture.hpp"
#include "record_edit.hpp"
#include "run_task.hpp"

#include "api/api_client.hpp"
#include "api/requests.hpp"
#include "core/content/damage_record.hpp"
#include "core/content/library.hpp"
#include "core/content/safe_paths.hpp"
#include "desktop_fixture.hpp"
#include "library/downloads_state.hpp"
#include "library/library_state.hpp"
#include "library/storage_controller.hpp"
#include "qml_harness.hpp"
#include "system/setup_wizard_controller.hpp"

#include <QQuickItem>

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

using namespace halvenport::test;

class LibraryController : public LibraryFixture {
protected:
    // Installs what is published as `version` under the publisher `sequence`.
    void install_published(const std::string& version, std::uint64_t sequence) {
        publish_version = version;
        publish_sequence = sequence;
        publish();
        win().library().check_game_files();
        ASSERT_TRUE(wait_for([&] { return status() == "3 arquivos pendentes para download"; })) << status();
        install();
    }
    // Publishes `version` under `sequence` with another README, and lets the card look at the game again
    // (another game selected and back) until its status reads `expected`.
    void publish_and_look_again(const std::string& version, std::uint64_t sequence, const std::string& readme,
                                const std::string& expected) {
        write_file_bytes(root / "src" / "README.txt", readme);
        publish_version = version;
        publish_sequence = sequence;
        publish();
        win().library().select_game("the-gloam");
        ASSERT_TRUE(wait_for([&] { return status() == "Versão não disponível"; }));
        win().library().select_game(kGame);
        ASSERT_TRUE(wait_for([&] { return status() == expected; })) << status();
    }
};

// A disk busy with another program's writes never holds a click: with the configuration's write held,
// selections return, the UI loop goes on (the cards are looked at again), and once the disk is free the
// file holds the last selection.
TEST_F(LibraryController, SelectionsReturnWhileTheDiskIsHeldAndTheFileThenHoldsTheLastOne) {
    const fs::path file = root / "saved" / "config.json";
    // The file holds the game shown, so each click below is a change to write.
    halvenport::testing::change_record(context.config, [&](hc::state::config::LauncherConfig& s) {
        s.path_override = file;
        s.selected_game_id = kGame;
    });
    disk.hold();
    win().library().select_game("the-gloam");
    ASSERT_TRUE(disk.wait_until_a_write_waits());
    EXPECT_EQ(win().library().selected_game_id(), "the-gloam");
    ASSERT_TRUE(wait_for([&] { return status() == "Versão não disponível"; })) << status();
    win().library().select_game(kGame);
    win().library().select_game("the-gloam");
    win().library().select_game(kGame);
    ASSERT_TRUE(wait_for([&] { return status() == "3 arquivos pendentes para download"; })) << status();
    EXPECT_TRUE(disk.written().empty()) << "still held";

    disk.release();
    context.config->flush();
    const auto written = disk.written();
    ASSERT_EQ(written.size(), 2u) << "the held write, then one for the three selections made during it";
    EXPECT_EQ(written.back().selected_game_id, kGame);
    const auto stored = hc::state::config::parse_config(read_text(file));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->selected_game_id, kGame);
}

TEST_F(LibraryController, CatalogueRefreshListsOwnedGamesAndPreparesTheSelectedCard) {
    const auto& rows = win().library().library_games().rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].id, "the-gloam");
    EXPECT_EQ(rows[0].status, "Indisponível no OS");
    EXPECT_FALSE(rows[0].available);
    EXPECT_EQ(rows[1].status, "Não instalado");
    EXPECT_TRUE(rows[1].selected);
    EXPECT_EQ(win().library().selected_game_title(), "Emberfold");
    EXPECT_EQ(win().library().selected_game_version(), "1.0.0");
    EXPECT_EQ(win().library().selected_game_action(), "download");
    EXPECT_EQ(label(), "INSTALAR");
    EXPECT_TRUE(win().library().status_detail_text().startsWith("Tamanho total do download: "));
}

// Whoever replaces the catalogue, from whichever thread, the library list follows it on the UI thread.
TEST_F(LibraryController, ACatalogueReplacementRebuildsTheListWithoutBeingAsked) {
    std::vector<halvenport::api::GameEntry> games = context.catalogue->games();
    std::erase_if(games, [](const halvenport::api::GameEntry& game) { return game.id == kGame; });
    const auto gloam = std::ranges::find(games, "the-gloam", &halvenport::api::GameEntry::id);
    ASSERT_NE(gloam, games.end());
    gloam->name = "The Gloam Renamed";
    std::thread replacing([&] { context.catalogue->replace(games); });
    replacing.join();

    ASSERT_TRUE(wait_for([&] { return win().library().library_games().rows().size() == 1; }));
    const auto& rows = win().library().library_games().rows();
    EXPECT_EQ(rows[0].id, "the-gloam");
    EXPECT_EQ(rows[0].title, "The Gloam Renamed");
    EXPECT_TRUE(rows[0].selected) << "the selected game left the catalogue, so the first one is selected";
}

// The setup wizard's end refreshes the library's folder rows and fetches the catalogue again; the
// selected game's card keeps its version and download size through the rebuilt list.
TEST_F(LibraryController, AfterTheSetupWizardTheSelectedGameKeepsItsVersionAndDownloadSize) {
    const QString size = win().library().status_detail_text();
    ASSERT_TRUE(size.startsWith("Tamanho total do download: ")) << size.toStdString();
    bool rebuilt = false;
    QObject::connect(&win().library().library_games(), &QAbstractItemModel::modelReset, [&] { rebuilt = true; });
    services.library->refresh_library_folder_models();
    services.library->refresh_catalog();
    ASSERT_TRUE(wait_for([&] { return rebuilt && status() == "3 arquivos pendentes para download"; })) << status();
    EXPECT_EQ(win().library().selected_game_version(), "1.0.0");
    EXPECT_EQ(win().library().status_detail_text(), size);
    EXPECT_EQ(label(), "INSTALAR");
}

// The setup wizard (or the settings) can choose another default folder after the card was checked
// against the old one: the install goes to the folder chosen, not the one the card knew.
TEST_F(LibraryController, AnInstallGoesToTheLibraryFolderChosenAfterTheCardWasChecked) {
    ASSERT_EQ(label(), "INSTALAR");
    const fs::path chosen = root / "chosen";
    halvenport::testing::change_record(context.config, [&](hc::state::config::LauncherConfig& state) {
        ASSERT_TRUE(hc::content::add_library_folder(state, chosen, std::nullopt).has_value());
        ASSERT_TRUE(hc::content::set_default_library_folder(state, chosen).has_value());
    });
    install();
    EXPECT_TRUE(fs::exists(chosen / kGame / "data" / "world.pak"));
    EXPECT_FALSE(fs::exists(game_dir()));
}

// A first run: the setup wizard ends on the login window, with nothing in the library yet.
class LibraryAfterSetup : public LibraryFixture {
protected:
    LibraryAfterSetup() { owned_at_start.clear(); }
};

// A sign-in asks the library to keep an owned game selected: a selection the user does not own gives way
// to the first game they own, one they own stays, and the library's writer keeps the choice.
TEST_F(LibraryAfterSetup, SignInKeepsAnOwnedGameSelectedAndTheLibrarySavesIt) {
    ASSERT_EQ(win().library().library_count(), 0);
    const std::vector<std::string> owned{kGame, "the-gloam"};
    auto signed_in = [&](const std::vector<std::string>& games) {
        halvenport::testing::change_record(
            context.config, [&](hc::state::config::LauncherConfig& state) { state.auth_user->owned_game_ids = games; });
        services.library->keep_owned_game_selected(games);
        services.library->build_library_model();
    };
    auto saved = [&] {
        return context.config->read(
            [](const hc::state::config::LauncherConfig& state) { return state.selected_game_id; });
    };
    EXPECT_EQ(saved(), "the-gloam") << "a start with no owned games writes no selection";

    signed_in(owned);
    EXPECT_EQ(win().library().selected_game_id(), kGame);
    EXPECT_EQ(saved(), kGame);

    win().library().invoke_select_game(QStringLiteral("the-gloam"));
    EXPECT_EQ(saved(), "the-gloam");
    signed_in(owned);
    EXPECT_EQ(win().library().selected_game_id(), "the-gloam");
    EXPECT_EQ(saved(), "the-gloam");
}

// The sign-in that follows lists the user's games: the selected one, never looked at before, gets its
// version and download size without being selected again.
TEST_F(LibraryAfterSetup, TheFirstSignInFillsTheSelectedGamesVersionAndDownloadSize) {
    ASSERT_EQ(win().library().library_count(), 0);
    halvenport::testing::change_record(context.config, [&](hc::state::config::LauncherConfig& state) {
        // As the sign-in keeps the configuration's game when the user owns it.
        state.auth_user->owned_game_ids = std::vector<std::string>{"the-gloam", kGame};
        state.selected_game_id = kGame;
    });
    services.library->build_library_model();
    EXPECT_EQ(win().library().library_count(), 2);
    EXPECT_EQ(win().library().selected_game_id(), kGame);
    ASSERT_TRUE(wait_for([&] { return status() == "3 arquivos pendentes para download"; })) << status();
    EXPECT_EQ(win().library().selected_game_version(), "1.0.0");
    EXPECT_TRUE(win().library().status_detail_text().startsWith("Tamanho total do download: "));
    EXPECT_EQ(label(), "INSTALAR");
}

// A first start with its own home: the launcher copy the wizard installs is a small file there.
class FirstRunWizard : public LibraryAfterSetup {
protected:
    FirstRunWizard() { halvenport::test::write_file_bytes(launcher_file(), "#!/bin/sh\n"); }

    // The library area as the wizard reaches it in the launcher.
    struct WizardLibrary final : halvenport::system::LibraryFolders {
        WizardLibrary(std::shared_ptr<const hc::state::ConfigFile> state,
                      std::shared_ptr<const hc::state::Catalogue> catalogue,
                      const halvenport::library::LibraryServices& services)
            : state(std::move(state)), catalogue(std::move(catalogue)), services(services) {}
        QList<halvenport::library::LibraryFolderItem> folder_rows() override {
            const auto games = catalogue->games();
            return state->read(
                [&](const hc::state::config::LauncherConfig& s) { return lib::build_library_folder_items(s, games); });
        }
        void change_folders(const std::function<bool(hc::state::config::LauncherConfig&)>& edit,
                            hc::state::SaveDone done) override {
            services.change_library_folders(edit, std::move(done));
        }
        void refresh_folder_rows() override { services.refresh_library_folder_models(); }
        void set_status_text(const QString&) override {}
        void refresh_catalog() override { services.refresh_catalog(); }
        std::shared_ptr<const hc::state::ConfigFile> state;
        std::shared_ptr<const hc::state::Catalogue> catalogue;
        const halvenport::library::LibraryServices& services;
    };

    fs::path launcher_file() const { return root / "Halvenport-x86_64.AppImage"; }

    DesktopHome desktop;
    ScopedEnv appimage{"APPIMAGE", launcher_file().c_str()};
};

// The folder typed in the wizard becomes a library folder and the default one, as a folder typed in
// the settings does: the first install after the first sign-in goes there.
TEST_F(FirstRunWizard, TheWizardsFolderIsTheDefaultOneAndTakesTheFirstInstall) {
    halvenport::testing::change_record(context.config, [&](hc::state::config::LauncherConfig& state) {
        // As the first start's load leaves the configuration: one default folder at the old place.
        state.library_folders = {{library(), "Principal", true}};
        state.setup_completed = false;
    });
    WizardLibrary folders(context.config, context.catalogue, *services.library);
    std::vector<std::string> handed_over;
    auto wizard = std::make_shared<halvenport::system::SetupWizardController>(
        &engine, hc::state::LauncherSwitchesWriter(context.config), runtime, folders,
        halvenport::system::SetupWizardLinks{
            .show_login_window = [&] { handed_over.emplace_back("login window"); },
            .request_shutdown = [&](std::string_view reason) { handed_over.emplace_back(reason); },
            .stage_pause = std::chrono::milliseconds(0)});
    wizard->open();
    halvenport::system::SetupWizardWindowState& w = *wizard->window();
    w.set_library_folder(QStringLiteral("jogos"));
    w.start_installation(w.library_folder(), false, false, false, true);
    ASSERT_TRUE(wait_for([&] { return w.current_step() == 4 || !w.install_error().isEmpty(); }));
    ASSERT_EQ(w.current_step(), 4) << w.install_error().toStdString();
    w.finish_setup(true);  // "Concluir"
    EXPECT_EQ(handed_over, std::vector<std::string>{"login window"});

    const fs::path chosen = desktop.home() / "jogos";
    const auto config = context.config->read([](const hc::state::config::LauncherConfig& state) { return state; });
    EXPECT_EQ(config.install_dir, chosen);
    EXPECT_EQ(config.selected_game_id, "the-gloam") << "the start and the wizard leave the saved game alone";
    EXPECT_EQ(config.library_folders, (std::vector<hc::state::config::LibraryFolder>{{library(), "Principal", false},
                                                                                     {chosen, "jogos", true}}));
    // The rows are measured on the runtime and arrive afterwards.
    ASSERT_TRUE(wait_for([&] { return win().library().library_folder_rows().rows().size() == 2; }));
    const auto rows = win().library().library_folder_rows().rows();
    EXPECT_EQ(rows[1].path.toStdString(), chosen.string());
    EXPECT_TRUE(rows[1].is_default);
    EXPECT_FALSE(rows[0].is_default);

    halvenport::testing::change_record(context.config, [&](hc::state::config::LauncherConfig& state) {
        // As the first sign-in lists the user's games.
        state.auth_user->owned_game_ids = std::vector<std::string>{"the-gloam", kGame};
        state.selected_game_id = kGame;
    });
    services.library->build_library_model();
    ASSERT_TRUE(wait_for([&] { return status() == "3 arquivos pendentes para download"; })) << status();
    install();
    EXPECT_TRUE(fs::exists(chosen / kGame / "data" / "world.pak"));
    EXPECT_FALSE(fs::exists(game_dir()));
}

TEST_F(LibraryController, PrimaryButtonInstallsTheGameAndTheCardOffersPlay) {
    install();
    EXPECT_EQ(win().library().status_detail_text(), "Tudo pronto para jogar");
    EXPECT_EQ(win().library().selected_game_action(), "play");
    EXPECT_EQ(label(), "JOGAR");
    EXPECT_TRUE(win().library().selected_game_installed());
    EXPECT_FALSE(win().downloads().download_active());
    EXPECT_FALSE(win().downloads().download_pending());
    EXPECT_FALSE(win().downloads().show_download_progress());
    EXPECT_EQ(win().downloads().download_phase_text(), "Concluído");
    EXPECT_EQ(win().library().library_games().rows()[1].status, "Instalado");
    EXPECT_TRUE(fs::exists(game_dir() / "data" / "world.pak"));
    EXPECT_FALSE(fs::exists(staging()));
    ASSERT_TRUE(hc::content::read_installed_marker(game_dir()).has_value());
    // The desktop entry and its caches are written off the UI thread.
    ASSERT_TRUE(wait_until([&] { return !written_desktop_entries().empty(); }));
    const auto entries = written_desktop_entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].entry, std::string(kGame) + " " + game_dir().string());
    EXPECT_NE(entries[0].thread, QThread::currentThread());

    // Play hands the game session the validated executable.
    win().library().run_game_action();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].exec, "emberfold.x86_64");
    EXPECT_EQ(launches[0].install_dir, game_dir().string());
    EXPECT_EQ(launches[0].rich_presence, "Jogando Emberfold");
}

TEST_F(LibraryController, PauseResumeAndCancelAStalledDownloadRemoveTheStaging) {
    publish({.stall = true});
    win().library().run_game_action();
    EXPECT_EQ(status(), "Iniciando download...");
    EXPECT_EQ(label(), "PAUSAR");
    EXPECT_TRUE(win().downloads().download_active());
    EXPECT_TRUE(win().downloads().show_download_progress());
    EXPECT_EQ(win().downloads().download_game_name(), "Emberfold");
    EXPECT_TRUE(library_made->controller()->content_busy()) << "a running download keeps a launcher update waiting";

    win().library().run_game_action();  // the primary button pauses the running download
    EXPECT_EQ(status(), "Download pausado");
    EXPECT_EQ(label(), "RETOMAR");
    EXPECT_TRUE(win().downloads().download_paused());
    EXPECT_FALSE(library_made->controller()->content_busy()) << "a paused download does not";
    EXPECT_FALSE(win().downloads().download_active());
    EXPECT_TRUE(win().downloads().show_download_progress());
    ASSERT_TRUE(wait_for([&] { return !context.content_activity->downloading_game(); }));
    EXPECT_TRUE(fs::exists(staging()));
    EXPECT_EQ(label(), "RETOMAR");

    win().downloads().pause_resume_download();
    EXPECT_EQ(status(), "Iniciando download...");
    EXPECT_TRUE(win().downloads().download_active());
    EXPECT_FALSE(win().downloads().download_paused());
    EXPECT_TRUE(library_made->controller()->content_busy());

    // The card offers the install again at once, and says the files are gone once the run has removed them.
    win().downloads().cancel_download();
    EXPECT_EQ(label(), "INSTALAR");
    EXPECT_FALSE(win().downloads().download_active());
    EXPECT_FALSE(win().downloads().download_paused());
    EXPECT_FALSE(win().downloads().show_download_progress());
    EXPECT_EQ(win().downloads().download_progress(), 0.0);
    ASSERT_TRUE(wait_for([&] { return status() == "Download cancelado"; })) << status();
    EXPECT_EQ(win().library().status_detail_text(), "Arquivos temporários excluídos.");
    EXPECT_EQ(label(), "INSTALAR");
    EXPECT_FALSE(fs::exists(staging()));

    // Installing afterwards starts from nothing and completes once storage answers again.
    publish();
    install();
}

TEST_F(LibraryController, AnotherSelectedGameKeepsItsOwnCardWhileADownloadRuns) {
    publish({.stall = true});
    win().library().run_game_action();
    ASSERT_TRUE(win().downloads().download_active());

    win().library().select_game("the-gloam");
    ASSERT_TRUE(wait_for([&] { return status() == "Versão não disponível"; })) << status();
    EXPECT_EQ(win().library().selected_game_action(), "secondary");
    EXPECT_FALSE(win().library().selected_game_action_enabled());
    EXPECT_TRUE(win().downloads().download_active());
    EXPECT_EQ(win().downloads().download_game_name(), "Emberfold");
    drain();
    EXPECT_EQ(status(), "Versão não disponível");

    // Back on the downloading game, its download card is shown again.
    win().library().select_game(kGame);
    EXPECT_EQ(label(), "PAUSAR");
    EXPECT_EQ(win().library().selected_game_action(), "cancel");
    EXPECT_TRUE(win().downloads().show_download_progress());
}

TEST_F(LibraryController, DeepVerificationFindsACorruptedFileAndOffersItsDownload) {
    install();
    {
        std::fstream file(game_dir() / "data" / "world.pak", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(1000);
        file.write("corrupted", 9);
    }
    win().library().check_game_files();
    EXPECT_EQ(status(), "Iniciando verificação profunda de integridade (SHA-256)...");
    EXPECT_EQ(label(), "VERIFICANDO");
    EXPECT_FALSE(win().library().selected_game_action_enabled());
    ASSERT_TRUE(wait_for([&] { return status() == "1 arquivos pendentes para download"; })) << status();
    EXPECT_EQ(label(), "INSTALAR");
    EXPECT_TRUE(win().library().selected_game_action_enabled());

    install();
    EXPECT_EQ(halvenport::test::read_file_bytes(game_dir() / "data" / "world.pak"),
              halvenport::test::read_file_bytes(root / "src" / "data" / "world.pak"));
}

// The Games menu's file check, chosen over another page, is the library's own deep verification, shown
// on the library page with the library's texts.
TEST_F(LibraryController, TheGamesMenusFileCheckRunsTheLibrarysVerificationOnTheLibraryPage) {
    install();
    std::vector<std::string> shown;
    QObject::connect(&win().library(), &halvenport::library::LibraryState::status_text_changed,
                     [&] { shown.push_back(status()); });
    win().set_current_page(0);
    win().set_open_menu(4);
    QQuickItem* entry =
        halvenport::ui::testing::find(main_window->window().contentItem(), QStringLiteral("checkFilesEntry"));
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(QMetaObject::invokeMethod(entry, "clicked"));
    EXPECT_EQ(win().open_menu(), 0);
    EXPECT_EQ(win().current_page(), 1);
    EXPECT_EQ(status(), "Iniciando verificação profunda de integridade (SHA-256)...");
    EXPECT_EQ(label(), "VERIFICANDO");
    ASSERT_TRUE(wait_for([&] { return status() == "Todos os arquivos atualizados!"; })) << status();
    EXPECT_TRUE(
        std::ranges::any_of(shown, [](const std::string& text) { return text.starts_with("Verificando SHA-256 ["); }));
    EXPECT_EQ(label(), "JOGAR");
}

TEST_F(LibraryController, DeepVerificationWithoutTheServerUsesTheSignedLocalCopy) {
    install();
    {
        std::fstream file(game_dir() / "data" / "world.pak", std::ios::in | std::ios::out | std::ios::binary);
        file.write("corrupted", 9);
    }
    halvenport::testing::change_record(context.config, [](hc::state::config::LauncherConfig& s) {
        s.server_url = "http://127.0.0.1:1/cdn/";
        s.api_url = "http://127.0.0.1:1";
    });
    win().library().check_game_files();
    ASSERT_TRUE(wait_for([&] { return status() == "1 arquivos pendentes para download"; })) << status();

    // A copy whose signature does not match is not trusted.
    halvenport::test::write_file_bytes(game_dir() / ".halvenport_manifest.json.sig", "not a signature");
    win().library().check_game_files();
    ASSERT_TRUE(wait_for([&] { return status() == "Falha na conexão com o servidor"; })) << status();
    EXPECT_EQ(label(), "TENTAR NOVAMENTE");
}

// Damage a deep check found is on the card after a restart, until a repair: the game's program overwritten
// with zeros (the size a quick check looks at is right) is not offered for play by the next launcher. A
// record of it that cannot be read has the next launcher check every file rather than take the game as whole.
TEST_F(LibraryController, DamageFoundByACheckIsOnTheCardAfterARestartUntilRepaired) {
    install();
    const fs::path program = game_dir() / "emberfold.x86_64";
    const fs::path record = game_dir() / std::string(hc::content::kDamageRecordName);
    const auto zero_the_program = [&] { write_file_bytes(program, std::string(game_program.size(), '\0')); };
    // A new controller, as the next launcher makes it and starts it, and its first look at the card.
    const auto restart = [&] {
        bool looked = false;
        const auto looking = QObject::connect(&win().library(), &lib::LibraryState::status_text_changed,
                                              [&] { looked = looked || status() == "Buscando atualizações..."; });
        register_library(context);
        services.library->refresh_catalog();
        EXPECT_TRUE(wait_for([&] {
            return looked &&
                   (status() == "1 arquivos pendentes para download" || status() == "Todos os arquivos atualizados!" ||
                    status() == "Falha na conexão com o servidor");
        })) << status();
        QObject::disconnect(looking);
    };

    zero_the_program();
    win().library().check_game_files();
    ASSERT_TRUE(wait_for([&] { return status() == "1 arquivos pendentes para download"; })) << status();
    restart();
    EXPECT_EQ(status(), "1 arquivos pendentes para download");
    EXPECT_EQ(label(), "INSTALAR");

    // The card's action repairs the game rather than start it, and the repair leaves no damage on record.
    win().library().run_game_action();
    ASSERT_TRUE(wait_for([&] { return status() == "Jogo atualizado com sucesso!"; })) << status();
    EXPECT_TRUE(launches.empty()) << "the damaged program was started";
    EXPECT_EQ(read_file_bytes(program), game_program);
    EXPECT_FALSE(fs::exists(record));
    restart();
    EXPECT_EQ(status(), "Todos os arquivos atualizados!");
    EXPECT_EQ(label(), "JOGAR");

    const struct {
        const char* name;
        bool damaged;
        std::string status;
    } spoilt[] = {
        {"over a whole game", false, "Todos os arquivos atualizados!"},
        {"over a damaged game", true, "1 arquivos pendentes para download"},
    };
    for (const auto& c : spoilt) {
        SCOPED_TRACE(c.name);
        if (c.damaged) zero_the_program();
        write_file_bytes(record, "{\"files\": [\"emberf");
        restart();
        EXPECT_EQ(status(), c.status);
        // What that check found is on record again, readable.
        EXPECT_EQ(hc::content::read_damage_record(game_dir()),
                  c.damaged ? std::optional(hc::content::RecordedDamage{{"emberfold.x86_64"}, false}) : std::nullopt);
    }

    // Without the server the damage on record still keeps JOGAR away.
    halvenport::testing::change_record(context.config, [](hc::state::config::LauncherConfig& s) {
        s.server_url = "http://127.0.0.1:1/cdn/";
        s.api_url = "http://127.0.0.1:1";
    });
    restart();
    EXPECT_EQ(status(), "Falha na conexão com o servidor");
    // What the user must do, in the user's words: the address and the library's text are for the log.
    EXPECT_TRUE(win().library().status_detail_text().startsWith(QStringLiteral("O jogo precisa de reparo: ")))
        << win().library().status_detail_text().toStdString();
    EXPECT_NE(label(), "JOGAR");
    win().library().run_game_action();
    ASSERT_TRUE(run_posted_jobs());
    EXPECT_TRUE(launches.empty()) << "the damaged program was started";
}

// A check whose damage cannot be put on record (here a folder stands where the record's temporary goes;
// a read-only folder or a full disk does the same) says so once: a restart would offer JOGAR on the damaged
// game. Without the server, a damaged game's card and art say it needs repair.
TEST_F(LibraryController, ACheckWhoseDamageCannotBeRecordedSaysSoOnceAndAnOfflineCardSaysTheGameNeedsRepair) {
    install();
    const fs::path record = game_dir() / std::string(hc::content::kDamageRecordName);
    const fs::path in_the_way = fs::path(record) += ".tmp";
    write_file_bytes(game_dir() / "emberfold.x86_64", std::string(game_program.size(), '\0'));
    fs::create_directories(in_the_way / "taken");
    toasts.clear();
    win().library().check_game_files();
    ASSERT_TRUE(wait_for([&] { return status() == "1 arquivos pendentes para download"; })) << status();
    ASSERT_TRUE(run_posted_jobs());
    EXPECT_FALSE(fs::exists(record));
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].kind, "warning");
    EXPECT_EQ(toasts[0].title, "Dano sem registro");
    EXPECT_EQ(toasts[0].message,
              "Não foi possível registrar os arquivos danificados: ao iniciar de novo, o Halvenport não saberá que o "
              "jogo precisa de reparo. Repare-o agora.");
    EXPECT_EQ(label(), "INSTALAR");
    EXPECT_TRUE(win().library().selected_game_needs_repair());

    // Once the record can be written it is, and no toast says otherwise.
    fs::remove_all(in_the_way);
    win().library().check_game_files();
    ASSERT_TRUE(wait_for([&] { return fs::exists(record); }));
    ASSERT_TRUE(wait_for([&] { return status() == "1 arquivos pendentes para download"; })) << status();
    ASSERT_TRUE(run_posted_jobs());
    EXPECT_EQ(toasts.size(), 1u);

    // The next launcher, without the server.
    halvenport::testing::change_record(context.config, [](hc::state::config::LauncherConfig& s) {
        s.server_url = "http://127.0.0.1:1/cdn/";
        s.api_url = "http://127.0.0.1:1";
    });
    register_library(context);
    services.library->refresh_catalog();
    ASSERT_TRUE(wait_for([&] { return status() == "Falha na conexão com o servidor"; })) << status();
    EXPECT_EQ(win().library().status_detail_text(),
              "O jogo precisa de reparo: 1 arquivo(s) danificado(s). Conecte-se ao servidor para repará-lo.");
    EXPECT_EQ(label(), "TENTAR NOVAMENTE");
    EXPECT_TRUE(win().library().selected_game_needs_repair());
    EXPECT_TRUE(win().library().selected_game_installed());
}

TEST_F(LibraryController, UninstallRemovesTheGameDirectoryAndRebuildsTheList) {
    install();
    // The card's own check soon replaces the success text, so every text shown is kept.
    std::vector<std::string> shown;
    QObject::connect(&win().library(), &halvenport::library::LibraryState::status_text_changed,
                     [&] { shown.push_back(status()); });
    win().library().uninstall_game();
    ASSERT_TRUE(wait_for([&] { return !fs::exists(game_dir()); }));
    ASSERT_TRUE(wait_for([&] { return !win().library().selected_game_installed(); }));
    EXPECT_NE(std::ranges::find(shown, "Jogo desinstalado com sucesso."), shown.end());
    EXPECT_FALSE(win().library().selected_game_installed());
    EXPECT_EQ(win().library().library_games().rows()[1].status, "Não instalado");
    EXPECT_TRUE(fs::exists(library()));
    ASSERT_TRUE(wait_for([&] { return status() == "3 arquivos pendentes para download"; })) << status();
}

// Deleting the files and measuring the folders happen on the runtime: with its blocking pool held, the
// UI loop goes on and the results arrive once the pool is free.
TEST_F(LibraryController, UninstallAndTheFolderRowsRunOnTheRuntimeNotTheUiLoop) {
    install();
    // The finished install refreshed the rows; cleared, they show whether the held refresh wrote any.
    ASSERT_TRUE(wait_for([&] { return win().library().library_folder_rows().rows().size() == 1; }));
    win().library().library_folder_rows().set_rows({});
    halvenport::test::HeldRuntime held;
    auto held_context = context;
    held_context.runtime = &held.runtime();
    register_library(held_context);

    win().library().uninstall_game();
    services.library->refresh_library_folder_models();
    ASSERT_TRUE(run_posted_jobs());
    EXPECT_TRUE(fs::exists(game_dir() / "data" / "world.pak"));
    EXPECT_TRUE(win().library().library_folder_rows().rows().isEmpty());
    EXPECT_EQ(context.content_activity->moving_game(), kGame);  // nothing else may touch the files meanwhile

    held.release();
    ASSERT_TRUE(wait_for([&] { return !fs::exists(game_dir()); }));
    ASSERT_TRUE(wait_for([&] { return status() == "3 arquivos pendentes para download"; })) << status();
    ASSERT_TRUE(wait_for([&] { return win().library().library_folder_rows().rows().size() == 1; }));
    EXPECT_EQ(win().library().library_folder_rows().rows()[0].games_summary, "Nenhum jogo instalado");
    EXPECT_FALSE(context.content_activity->moving_game().has_value());
    register_library(context);
}

// From the launch request until the session ends the game's files stay where they are: no uninstall,
// no check, no move, and the two entries are disabled.
TEST_F(LibraryController, ALaunchingGameIsNeitherUninstalledCheckedNorMoved) {
    install();
    const fs::path second = root / "second";
    fs::create_directories(second);
    halvenport::testing::change_record(context.config, [&](hc::state::config::LauncherConfig& state) {
        state.library_folders = {{library(), "Principal", true}, {second, "Outra", false}};
    });
    // As the game session records a launch while it syncs the cloud saves.
    ASSERT_TRUE(context.game_activity->begin_launch(kGame));
    win().library().select_game("the-gloam");
    ASSERT_TRUE(wait_for([&] { return status() == "Versão não disponível"; }));
    EXPECT_FALSE(win().library().selected_game_running());
    win().library().select_game(kGame);
    EXPECT_TRUE(win().library().selected_game_running());
    ASSERT_TRUE(wait_for([&] { return status() == "Todos os arquivos atualizados!"; })) << status();

    win().library().uninstall_game();
    win().library().check_game_files();
    // Both are refused before they start: a started one holds the game's record from its first step.
    EXPECT_FALSE(context.content_activity->moving_game().has_value());
    EXPECT_FALSE(context.content_activity->verifying_game().has_value());
    EXPECT_TRUE(fs::exists(game_dir() / "data" / "world.pak"));
    EXPECT_EQ(status(), "Todos os arquivos atualizados!");
    win().library().open_move_install(QString::fromLatin1(kGame));
    win().library().confirm_move_install(QString::fromLatin1(kGame), QString::fromStdString(second.string()));
    // The check and the move are each refused with the toast.
    ASSERT_EQ(toasts.size(), 2u);
    for (const auto& toast : toasts) {
        EXPECT_EQ(toast.title, "Jogo em execução");
        EXPECT_EQ(toast.message, "Feche o jogo para continuar.");
    }
    EXPECT_TRUE(fs::is_empty(second));
}

// The file check of a running game, from its context menu and from the Games menu, is refused as its
// install, update and move are: the toast says why, and nothing is checked.
TEST_F(LibraryController, AFileCheckOfARunningGameIsRefusedWithTheRunningGameToast) {
    install();
    context.game_activity->set_running({.game_id = kGame});
    QQuickItem* root = main_window->window().contentItem();
    const auto choose = [&](const char* entry_name) {
        QQuickItem* entry = halvenport::ui::testing::find(root, QString::fromLatin1(entry_name));
        ASSERT_NE(entry, nullptr) << entry_name;
        ASSERT_TRUE(QMetaObject::invokeMethod(entry, "clicked"));
    };
    const auto open_context_menu = [&] {
        win().set_current_page(1);
        QCoreApplication::processEvents();
        QQuickItem* page = halvenport::ui::testing::find(root, QStringLiteral("libraryPage"));
        ASSERT_NE(page, nullptr);
        page->setProperty("options_menu_game_id", QString::fromLatin1(kGame));
        page->setProperty("options_menu_game_name", QStringLiteral("Emberfold"));
        page->setProperty("options_menu_game_installed", true);
        page->setProperty("options_menu_open", true);
    };
    const auto open_games_menu = [&] {
        win().set_current_page(0);
        win().set_open_menu(4);
    };
    const std::pair<std::function<void()>, const char*> entry_points[] = {{open_context_menu, "gameOptionsVerifyItem"},
                                                                          {open_games_menu, "checkFilesEntry"}};
    for (const auto& [open_menu, entry] : entry_points) {
        SCOPED_TRACE(entry);
        toasts.clear();
        open_menu();
        choose(entry);
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_EQ(toasts[0].title, "Jogo em execução");
        EXPECT_EQ(toasts[0].message, "Feche o jogo para continuar.");
        EXPECT_FALSE(context.content_activity->verifying_game().has_value());
        EXPECT_NE(label(), "VERIFICANDO");
    }
}

// The files of a game that is starting stay as they are: its install (as an update or a repair would)
// is refused with a toast, and goes ahead once the game's session has ended.
TEST_F(LibraryController, AStartingGameIsNotInstalledUntilItsSessionEnds) {
    ASSERT_TRUE(context.game_activity->begin_launch(kGame));
    win().library().run_game_action();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, "Jogo em execução");
    EXPECT_EQ(toasts[0].message, "Feche o jogo para continuar.");
    EXPECT_FALSE(win().downloads().download_active());
    EXPECT_FALSE(context.content_activity->downloading_game().has_value());
    EXPECT_FALSE(fs::exists(staging()));

    context.game_activity->end();
    install();
    EXPECT_TRUE(fs::exists(game_dir() / "data" / "world.pak"));
}

// Cancel, then install again at once: the new run waits for the cancelled one's clean-up, which would
// otherwise remove the staging it writes to.
TEST_F(LibraryController, InstallRightAfterACancelWaitsForTheCleanUpAndCompletes) {
    // The new run's largest object comes late, long after the cancelled run has cleaned up.
    const std::string world = "/cdn/" + object_of("data/world.pak");
    const std::string world_body = *backend.object(world);
    // Installs again at once and waits for that run to end; it must complete.
    auto install_again_completes = [&] {
        publish();
        backend.route("GET", world,
                      halvenport::testing::ScriptedReply{.status = 200,
                                                         .body = world_body,
                                                         .content_type = "application/octet-stream",
                                                         .delay = std::chrono::seconds(2)});
        win().library().run_game_action();
        ASSERT_TRUE(wait_for([&] {
            return status() == "Jogo atualizado com sucesso!" || status() == "Download interrompido";
        })) << status();
        EXPECT_EQ(status(), "Jogo atualizado com sucesso!") << win().library().status_detail_text().toStdString();
    };
    publish({.stall = true});
    win().library().run_game_action();
    ASSERT_TRUE(win().downloads().download_active());
    win().downloads().cancel_download();
    ASSERT_NO_FATAL_FAILURE(install_again_completes());
    EXPECT_TRUE(fs::exists(game_dir() / "data" / "world.pak"));

    // The same after a pause whose run has already stopped: its staging is discarded off the UI loop.
    fs::remove_all(game_dir());
    win().library().check_game_files();
    ASSERT_TRUE(wait_for([&] { return status() == "3 arquivos pendentes para download"; })) << status();
    publish({.stall = true});
    win().library().run_game_action();
    win().downloads().pause_resume_download();
    ASSERT_TRUE(wait_for([&] { return !context.content_activity->downloading_game(); }));
    ASSERT_TRUE(fs::exists(staging()));
    win().downloads().cancel_download();
    ASSERT_NO_FATAL_FAILURE(install_again_completes());
}

// A copy that a move killed part-way is removed when the launcher starts, also where the library took it
// for the game's install, and the game is looked at again where it really is; while the game's files are
// busy the copy waits for a later start.
TEST_F(LibraryController, AtStartACopyLeftByAKilledMoveIsRemovedUnlessTheGameIsBusy) {
    install();
    const fs::path second = root / "second";
    const fs::path copy = second / kGame;
    halvenport::testing::change_record(context.config, [&](hc::state::config::LauncherConfig& state) {
        // Listed first, the copy's folder is where the library looks for the game first.
        state.library_folders = {{second, "Outra", false}, {library(), "Principal", true}};
    });
    write_file_bytes(copy / "README.txt", "Emb");
    write_file_bytes(hc::content::move_journal_path(second, kGame), game_dir().string() + "\n");
    win().library().select_game("the-gloam");
    ASSERT_TRUE(wait_for([&] { return status() == "Versão não disponível"; }));
    win().library().select_game(kGame);
    ASSERT_TRUE(wait_for([&] { return status().ends_with("arquivos pendentes para download"); })) << status();

    // A start while the game is being checked: one blocking thread, so the job queued after the clean-up
    // runs once it is over.
    halvenport::base::Runtime single(
        halvenport::base::Runtime::Options{.worker_threads = 1, .max_blocking_threads = 1});
    auto single_context = context;
    single_context.runtime = &single;
    {
        auto busy = context.content_activity->begin_verification(kGame);
        ASSERT_TRUE(busy.has_value()) << busy.error();
        register_library(single_context);
        std::atomic<bool> after{false};
        single.spawn_blocking([&] { after = true; });
        ASSERT_TRUE(wait_for([&] { return after.load(); }));
        EXPECT_TRUE(fs::exists(copy / "README.txt"));
        EXPECT_TRUE(fs::exists(hc::content::move_journal_path(second, kGame)));
    }

    // The next start removes the copy and its journal, and nothing else.
    register_library(context);
    ASSERT_TRUE(
        wait_for([&] { return !fs::exists(copy) && !fs::exists(hc::content::move_journal_path(second, kGame)); }));
    ASSERT_TRUE(wait_for([&] { return status() == "Todos os arquivos atualizados!"; })) << status();
    EXPECT_EQ(read_file_bytes(game_dir() / "README.txt"), "Emberfold\n");
    win().library().run_game_action();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].install_dir, game_dir().string());
    single.shutdown();
}

// An older signed manifest of the installed game is refused: the card keeps the installed game playable
// and names the refusal, and nothing of the older build is fetched; a newer one is offered as usual.
TEST_F(LibraryController, AnOlderSignedManifestThanTheInstalledOneIsRefused) {
    install_published("1.0.0", 5);
    ASSERT_EQ(hc::content::read_installed_marker(game_dir())->sequence, 5u);

    publish_and_look_again("0.9.0", 4, "Emberfold, an older build\n", "Falha na conexão com o servidor");
    EXPECT_EQ(win().library().status_detail_text(), "Manifesto inválido.");
    EXPECT_EQ(label(), "JOGAR");
    EXPECT_EQ(read_file_bytes(game_dir() / "README.txt"), "Emberfold\n");

    publish_and_look_again("1.1.0", 6, "Emberfold, a newer build\n", "1 arquivos pendentes para download");
    EXPECT_EQ(label(), "INSTALAR");
}

// Without a session the catalogue's public manifest is fetched even with a beta chosen: the public install's
// number stays its floor, and the install is marked as public, so its stored copy still verifies it offline.
TEST_F(LibraryController, APublicManifestFetchedWithABetaChosenKeepsThePublicFloorAndMarker) {
    install_published("2.0.0", 5);
    halvenport::testing::change_record(context.config, [](hc::state::config::LauncherConfig& s) {
        halvenport::testing::signed_in_values(s).betas[kGame].branch = "beta";
    });

    publish_and_look_again("1.0.0", 4, "Emberfold, an older build\n", "Falha na conexão com o servidor");
    EXPECT_EQ(win().library().status_detail_text(), "Manifesto inválido.");
    EXPECT_EQ(read_file_bytes(game_dir() / "README.txt"), "Emberfold\n");

    publish_and_look_again("2.1.0", 6, "Emberfold, a newer build\n", "1 arquivos pendentes para download");
    install();
    const auto marker = hc::content::read_installed_marker(game_dir());
    ASSERT_TRUE(marker.has_value());
    EXPECT_EQ(marker->version, "2.1.0");
    EXPECT_EQ(marker->sequence, 6u);
    EXPECT_FALSE(marker->branch.has_value()) << *marker->branch;

    // Without the server, the deep check verifies against the stored copy the marker vouches for.
    write_file_bytes(game_dir() / "README.txt", "tampered\n");
    halvenport::testing::change_record(context.config, [](hc::state::config::LauncherConfig& s) {
        s.server_url = "http://127.0.0.1:1/cdn/";
        s.api_url = "http://127.0.0.1:1";
    });
    win().library().check_game_files();
    ASSERT_TRUE(wait_for([&] { return status() == "1 arquivos pendentes para download"; })) << status();
}

// Even a mkdir waits for the disk's journal while other programs write: the folder is made on the
// runtime's blocking pool (held here, so the UI loop is seen making none), and xdg-open gets it made.
TEST_F(LibraryController, OpenFolderMakesTheDirectoryOnTheRuntimeAndHandsItToXdgOpen) {
    const fs::path bin = root / "bin";
    const fs::path record = root / "opened.txt";
    halvenport::test::write_file_bytes(
        bin / "xdg-open", "#!/bin/sh\n[ -d \"$1\" ] && printf '%s' \"$1\" > \"" + record.string() + "\"\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string path = bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    halvenport::test::ScopedEnv env("PATH", path.c_str());
    halvenport::test::HeldRuntime held;
    auto held_context = context;
    held_context.runtime = &held.runtime();
    register_library(held_context);

    ASSERT_FALSE(fs::exists(game_dir()));
    win().library().open_game_folder();
    ASSERT_TRUE(run_posted_jobs());
    EXPECT_FALSE(fs::exists(game_dir())) << "the UI loop made the folder itself";

    held.release();
    ASSERT_TRUE(wait_for([&] { return fs::exists(record) && fs::file_size(record) > 0; }));
    EXPECT_EQ(halvenport::test::read_file_bytes(record), game_dir().string());
    EXPECT_TRUE(fs::is_directory(game_dir()));
    register_library(context);
}

TEST_F(LibraryController, PlayAskedForDuringThePreparationLaunchesOnceItEnds) {
    install();
    // A fresh look at the card, as after a start with --launch.
    win().library().select_game("the-gloam");
    ASSERT_TRUE(wait_for([&] { return status() == "Versão não disponível"; }));
    win().library().select_game(kGame);
    EXPECT_EQ(status(), "Buscando atualizações...");
    win().library().run_game_action();
    EXPECT_TRUE(launches.empty());
    ASSERT_TRUE(wait_for([&] { return !launches.empty(); }));
    EXPECT_EQ(launches[0].game_id, kGame);
    EXPECT_EQ(status(), "Todos os arquivos atualizados!");
}

TEST_F(LibraryController, AnInstalledGameStaysPlayableWhenItsManifestCannotBeFetched) {
    install();
    backend.put_object("/cdn/emberfold/manifest-linux.json.sig", "not a signature");
    win().library().select_game("the-gloam");
    ASSERT_TRUE(wait_for([&] { return status() == "Versão não disponível"; }));
    win().library().select_game(kGame);
    ASSERT_TRUE(wait_for([&] { return status() == "Falha na conexão com o servidor"; })) << status();
    EXPECT_EQ(win().library().selected_game_action(), "play");
    EXPECT_EQ(label(), "JOGAR");
    EXPECT_TRUE(win().library().selected_game_action_enabled());
    win().library().run_game_action();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].exec, "emberfold.x86_64");
}

}  // namespace

namespace {

// A card's achievements are its account's: after a switch amiga's card never shows demo's list while her
// own is on its way, and demo's is back at once when he is.
TEST_F(LibraryController, ACardShowsOnlyItsOwnAccountsAchievements) {
    const auto sign_in = [&](const std::string& token, const char* user_id) {
        halvenport::testing::change_record(context.config,
                                           [&](hc::state::config::LauncherConfig& s) { s.auth_user->id = user_id; });
        context.sessions->replace(context.new_session({backend.base_url(), token, user_id}));
        library_made->controller()->refresh_achievements();
    };
    const auto amiga = halvenport::testing::run_task(
        runtime, halvenport::api::login_request(
                     halvenport::api::api_client_for(backend.base_url(), context.clients.main), "amiga", "amiga1234"));
    ASSERT_TRUE(amiga.has_value());
    const auto shows = [&](int unlocked, int total) {
        return win().library().achievements_unlocked() == unlocked && win().library().achievements_total() == total &&
               win().library().achievement_rows().rows().size() == total;
    };

    sign_in(demo.token, "u-1");
    ASSERT_TRUE(wait_for([&] { return shows(2, 4); }));

    // From now on every list waits, as on a slow link.
    const halvenport::testing::ReplyHold held;
    backend.route("GET", "/api/apps/*/achievements",
                  halvenport::testing::ScriptedReply{
                      .status = 200, .body = R"({"total": 0, "unlocked": 0, "achievements": []})", .hold = held});
    sign_in(amiga->token, "u-2");
    ASSERT_TRUE(run_posted_jobs());
    EXPECT_TRUE(shows(0, 0)) << "demo's " << win().library().achievements_unlocked() << " of "
                             << win().library().achievements_total() << " on amiga's card";

    sign_in(demo.token, "u-1");
    EXPECT_TRUE(shows(2, 4)) << "demo's own list is back at once";
    held.release();
}

}  // namespace
