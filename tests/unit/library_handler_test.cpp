// The library handler with the real content engine against the fake backend, driving the real main
// window off-screen.
#include "handlers/library.hpp"

#include "api/records/account.hpp"
#include "base/runtime.hpp"
#include "core/activity.hpp"
#include "core/installer.hpp"
#include "core/manifest.hpp"
#include "fake_backend.hpp"
#include "handlers/services.hpp"
#include "publisher.hpp"
#include "test_env.hpp"
#include "ui/main_window.hpp"
#include "ui/main_window_state.hpp"
#include "ui/style.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;
namespace hc = halvenport::core;
namespace hh = halvenport::handlers;
namespace lib = halvenport::handlers::library;
using halvenport::ui::MainWindowState;

constexpr char kGame[] = "emberfold";

class LibraryHandler : public ::testing::Test {
protected:
    void SetUp() override {
        halvenport::testing::install_demo_world(backend);
        write_sources();
        publish();

        halvenport::ui::prepare_ui_engine(engine);
        auto created = halvenport::ui::MainWindow::create(engine);
        ASSERT_TRUE(created.has_value()) << created.error();
        main_window = std::move(*created);

        auto state = std::make_shared<hc::Locked<hc::AppState>>();
        state->with([&](hc::AppState& s) {
            s.config.server_url = backend.base_url() + "/cdn/";
            s.config.api_url = backend.base_url();
            s.config.install_dir = library();
            halvenport::api::AuthUserInfo user;
            user.id = "u-1";
            user.username = "demo";
            user.owned_game_ids = std::vector<std::string>{"the-gloam", kGame};
            s.config.auth_user = user;
            s.selected_game_id = kGame;
        });

        services = hh::Services::placeholders();
        services.build_library_model = &lib::build_library_model;
        services.refresh_catalog = &lib::refresh_catalog;
        services.register_library_callbacks = &lib::register_library_callbacks;
        services.request_game_launch = [this](MainWindowState&, const hh::HandlerContext&,
                                              const hh::GameSessionRequest& request) { launches.push_back(request); };
        services.write_game_desktop_entry = [this](const std::string& id, const std::string&, const std::string& dir) {
            desktop_entries.push_back(id + " " + dir);
        };

        context.ui_thread = QThread::currentThread();
        context.main_window = &win();
        context.main_window_handle = main_window.get();
        context.app_state = state;
        context.pending_update = std::make_shared<hc::Slot<hc::LauncherUpdate>>();
        context.content_activity = std::make_shared<hc::ContentActivity>();
        context.runtime = &runtime;
        context.services = std::make_shared<const hh::Services>(services);

        lib::register_library_callbacks(win(), context);
        lib::refresh_catalog(win(), context);
        ASSERT_TRUE(wait_for([&] { return status() == "3 arquivos pendentes para download"; })) << status();
    }

    void TearDown() override {
        // Nothing may still be posted for this window once it goes.
        if (context.content_activity->downloading_game()) win().cancel_download();
        wait_for([&] { return !context.content_activity->downloading_game() && !context.content_activity->verifying_game(); });
        drain();
    }

    MainWindowState& win() { return main_window->state(); }
    fs::path library() const { return root / "library"; }
    fs::path game_dir() const { return library() / kGame; }
    fs::path staging() const { return library() / "downloading" / kGame; }
    std::string status() { return win().status_text().toStdString(); }
    std::string label() { return win().selected_game_action_label().toStdString(); }

    void write_sources() {
        halvenport::test::write_file_bytes(root / "src" / "emberfold.x86_64", "#!/bin/sh\necho emberfold\n");
        halvenport::test::write_file_bytes(root / "src" / "README.txt", "Emberfold\n");
        halvenport::test::write_synthetic_file(root / "src" / "data" / "world.pak", 600'000, 7, true);
    }

    // Publishes the sources where the demo catalogue lists the game's linux manifest.
    void publish(halvenport::testing::ObjectFaults world_faults = {}) {
        halvenport::test::PublishOptions options;
        options.chunking = {16u << 10, 64u << 10, 256u << 10};
        options.zstd_from = 4096;
        options.chunks_from = 1u << 30;
        publication = halvenport::test::publish_directory(root / "src", root / "store", options);
        for (const auto& entry : fs::recursive_directory_iterator(root / "store")) {
            if (!entry.is_regular_file()) continue;
            const auto relative = fs::relative(entry.path(), root / "store").generic_string();
            const bool world = relative == object_of("data/world.pak");
            backend.put_object("/cdn/" + relative, halvenport::test::read_file_bytes(entry.path()),
                               world ? world_faults : halvenport::testing::ObjectFaults{});
        }
        backend.put_object("/cdn/emberfold/manifest-linux.json", publication.manifest_bytes);
        backend.put_object("/cdn/emberfold/manifest-linux.json.sig", publication.signature);
    }

    std::string object_of(std::string_view path) const {
        for (const auto& file : publication.manifest.files)
            if (file.path == path) return file.object;
        return {};
    }

    // Runs the UI loop until `done` holds; false when it never does within a generous bound.
    bool wait_for(const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > 60'000) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
        return true;
    }
    void drain() {
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
    }

    void install() {
        win().run_game_action();
        ASSERT_TRUE(wait_for([&] { return status() == "Jogo atualizado com sucesso!"; })) << status();
    }

    halvenport::test::TempDir root_dir;
    fs::path root = root_dir.path();
    halvenport::test::ScopedEnv config_path{"HALVENPORT_CONFIG_PATH", (root_dir / "config.json").c_str()};
    halvenport::testing::FakeBackend backend;
    halvenport::test::Publication publication;
    halvenport::base::Runtime runtime;
    QQmlEngine engine;
    std::unique_ptr<halvenport::ui::MainWindow> main_window;
    hh::Services services;
    hh::HandlerContext context;
    std::vector<hh::GameSessionRequest> launches;
    std::vector<std::string> desktop_entries;
};

TEST_F(LibraryHandler, CatalogueRefreshListsOwnedGamesAndPreparesTheSelectedCard) {
    const auto& rows = win().library_games().rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].id, "the-gloam");
    EXPECT_EQ(rows[0].status, "Indisponível no OS");
    EXPECT_FALSE(rows[0].available);
    EXPECT_EQ(rows[1].status, "Não instalado");
    EXPECT_TRUE(rows[1].selected);
    EXPECT_EQ(win().selected_game_title(), "Emberfold");
    EXPECT_EQ(win().selected_game_version(), "1.0.0");
    EXPECT_EQ(win().selected_game_action(), "download");
    EXPECT_EQ(label(), "INSTALAR");
    EXPECT_TRUE(win().status_detail_text().startsWith("Tamanho total do download: "));
}

TEST_F(LibraryHandler, PrimaryButtonInstallsTheGameAndTheCardOffersPlay) {
    install();
    EXPECT_EQ(win().status_detail_text(), "Tudo pronto para jogar");
    EXPECT_EQ(win().selected_game_action(), "play");
    EXPECT_EQ(label(), "JOGAR");
    EXPECT_TRUE(win().selected_game_installed());
    EXPECT_FALSE(win().download_active());
    EXPECT_FALSE(win().download_pending());
    EXPECT_FALSE(win().show_download_progress());
    EXPECT_EQ(win().download_phase_text(), "Concluído");
    EXPECT_EQ(win().library_games().rows()[1].status, "Instalado");
    EXPECT_TRUE(fs::exists(game_dir() / "data" / "world.pak"));
    EXPECT_FALSE(fs::exists(staging()));
    ASSERT_TRUE(hc::read_installed_marker(game_dir()).has_value());
    EXPECT_EQ(desktop_entries, (std::vector<std::string>{std::string(kGame) + " " + game_dir().string()}));

    // Play hands the game session the validated executable.
    win().run_game_action();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].exec, "emberfold.x86_64");
    EXPECT_EQ(launches[0].install_dir, game_dir().string());
    EXPECT_EQ(launches[0].rich_presence, "Jogando Emberfold");
}

TEST_F(LibraryHandler, PauseResumeAndCancelAStalledDownloadRemoveTheStaging) {
    publish({.stall = true});
    win().run_game_action();
    EXPECT_EQ(status(), "Iniciando download...");
    EXPECT_EQ(label(), "PAUSAR");
    EXPECT_TRUE(win().download_active());
    EXPECT_TRUE(win().show_download_progress());
    EXPECT_EQ(win().download_game_name(), "Emberfold");

    win().run_game_action();  // the primary button pauses the running download
    EXPECT_EQ(status(), "Download pausado");
    EXPECT_EQ(label(), "RETOMAR");
    EXPECT_TRUE(win().download_paused());
    EXPECT_FALSE(win().download_active());
    EXPECT_TRUE(win().show_download_progress());
    ASSERT_TRUE(wait_for([&] { return !context.content_activity->downloading_game(); }));
    EXPECT_TRUE(fs::exists(staging()));
    EXPECT_EQ(label(), "RETOMAR");

    win().pause_resume_download();
    EXPECT_EQ(status(), "Iniciando download...");
    EXPECT_TRUE(win().download_active());
    EXPECT_FALSE(win().download_paused());

    win().cancel_download();
    EXPECT_EQ(status(), "Download cancelado");
    EXPECT_EQ(win().status_detail_text(), "Arquivos temporários excluídos do disco.");
    EXPECT_EQ(label(), "INSTALAR");
    EXPECT_FALSE(win().download_active());
    EXPECT_FALSE(win().download_paused());
    EXPECT_FALSE(win().show_download_progress());
    EXPECT_EQ(win().download_progress(), 0.0);
    ASSERT_TRUE(wait_for([&] { return win().status_detail_text() == "Arquivos temporários excluídos."; }));
    EXPECT_FALSE(fs::exists(staging()));

    // Installing afterwards starts from nothing and completes once storage answers again.
    publish();
    install();
}

TEST_F(LibraryHandler, AnotherSelectedGameKeepsItsOwnCardWhileADownloadRuns) {
    publish({.stall = true});
    win().run_game_action();
    ASSERT_TRUE(win().download_active());

    win().select_game("the-gloam");
    ASSERT_TRUE(wait_for([&] { return status() == "Versão não disponível"; })) << status();
    EXPECT_EQ(win().selected_game_action(), "secondary");
    EXPECT_FALSE(win().selected_game_action_enabled());
    EXPECT_TRUE(win().download_active());
    EXPECT_EQ(win().download_game_name(), "Emberfold");
    drain();
    EXPECT_EQ(status(), "Versão não disponível");

    // Back on the downloading game, its download card is shown again.
    win().select_game(kGame);
    EXPECT_EQ(label(), "PAUSAR");
    EXPECT_EQ(win().selected_game_action(), "cancel");
    EXPECT_TRUE(win().show_download_progress());
}

TEST_F(LibraryHandler, DeepVerificationFindsACorruptedFileAndOffersItsDownload) {
    install();
    {
        std::fstream file(game_dir() / "data" / "world.pak", std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(1000);
        file.write("corrupted", 9);
    }
    win().check_game_files();
    EXPECT_EQ(status(), "Iniciando verificação profunda de integridade (SHA-256)...");
    EXPECT_EQ(label(), "VERIFICANDO");
    EXPECT_FALSE(win().selected_game_action_enabled());
    ASSERT_TRUE(wait_for([&] { return status() == "1 arquivos pendentes para download"; })) << status();
    EXPECT_EQ(label(), "INSTALAR");
    EXPECT_TRUE(win().selected_game_action_enabled());

    install();
    EXPECT_EQ(halvenport::test::read_file_bytes(game_dir() / "data" / "world.pak"),
              halvenport::test::read_file_bytes(root / "src" / "data" / "world.pak"));
}

TEST_F(LibraryHandler, UninstallRemovesTheGameDirectoryAndRebuildsTheList) {
    install();
    win().uninstall_game();
    EXPECT_EQ(status(), "Jogo desinstalado com sucesso.");
    EXPECT_FALSE(fs::exists(game_dir()));
    EXPECT_FALSE(win().selected_game_installed());
    EXPECT_EQ(win().library_games().rows()[1].status, "Não instalado");
    EXPECT_TRUE(fs::exists(library()));
    ASSERT_TRUE(wait_for([&] { return status() == "3 arquivos pendentes para download"; })) << status();
}

TEST_F(LibraryHandler, OpenFolderCreatesTheDirectoryAndHandsItToXdgOpen) {
    const fs::path bin = root / "bin";
    const fs::path record = root / "opened.txt";
    halvenport::test::write_file_bytes(bin / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > \"" + record.string() + "\"\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string path = bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
    halvenport::test::ScopedEnv env("PATH", path.c_str());

    win().open_game_folder();
    EXPECT_TRUE(fs::is_directory(game_dir()));
    ASSERT_TRUE(wait_for([&] { return fs::exists(record) && fs::file_size(record) > 0; }));
    EXPECT_EQ(halvenport::test::read_file_bytes(record), game_dir().string());
}

TEST_F(LibraryHandler, PlayAskedForDuringThePreparationLaunchesOnceItEnds) {
    install();
    // A fresh look at the card, as after a start with --launch.
    win().select_game("the-gloam");
    ASSERT_TRUE(wait_for([&] { return status() == "Versão não disponível"; }));
    win().select_game(kGame);
    EXPECT_EQ(status(), "Buscando atualizações...");
    win().run_game_action();
    EXPECT_TRUE(launches.empty());
    ASSERT_TRUE(wait_for([&] { return !launches.empty(); }));
    EXPECT_EQ(launches[0].game_id, kGame);
    EXPECT_EQ(status(), "Todos os arquivos atualizados!");
}

TEST_F(LibraryHandler, AnInstalledGameStaysPlayableWhenItsManifestCannotBeFetched) {
    install();
    backend.put_object("/cdn/emberfold/manifest-linux.json.sig", "not a signature");
    win().select_game("the-gloam");
    ASSERT_TRUE(wait_for([&] { return status() == "Versão não disponível"; }));
    win().select_game(kGame);
    ASSERT_TRUE(wait_for([&] { return status() == "Falha na conexão com o servidor"; })) << status();
    EXPECT_EQ(win().selected_game_action(), "play");
    EXPECT_EQ(label(), "JOGAR");
    EXPECT_TRUE(win().selected_game_action_enabled());
    win().run_game_action();
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].exec, "emberfold.x86_64");
}

}  // namespace
