#pragma once

// A signed-in user with the demo catalogue, the real main window off-screen and the library controller
// over the real content engine, against the fake backend that serves the published game.

#include "launcher/launcher_services.hpp"
#include "launcher/main_window_links.hpp"
#include "library/library_controller.hpp"
#include "library/library_wiring.hpp"
#include "library/session_card.hpp"
#include "library/storage_controller.hpp"
#include "record_edit.hpp"

#include "api/client_factory.hpp"
#include "api/records/account.hpp"
#include "app/services.hpp"
#include "base/runtime.hpp"
#include "base/ui_post.hpp"
#include "core/content/activity.hpp"
#include "core/content/installer.hpp"
#include "core/content/manifest.hpp"
#include "fake_backend.hpp"
#include "held_disk.hpp"
#include "launcher/frame/main_window.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "launcher/main_window_pages.hpp"
#include "launcher_links_fixture.hpp"
#include "library/downloads_state.hpp"
#include "library/library_state.hpp"
#include "loopback_handles.hpp"
#include "publisher.hpp"
#include "qt_wait.hpp"
#include "recording_toasts.hpp"
#include "test_env.hpp"
#include "ui/style.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>

namespace halvenport::test {

namespace fs = std::filesystem;
namespace hc = halvenport::core;
namespace lib = halvenport::library;
using halvenport::launcher::MainWindowState;

constexpr char kGame[] = "emberfold";

class LibraryFixture : public ::testing::Test {
protected:
    LibraryFixture() = default;
    // On a runtime made with `options`: a test that holds every blocking thread needs a bounded pool.
    explicit LibraryFixture(halvenport::base::Runtime::Options options) : runtime(options) {}

    void SetUp() override {
        demo = halvenport::testing::install_demo_world(backend);
        write_sources();
        publish();

        halvenport::ui::prepare_ui_engine(engine);
        auto created = halvenport::launcher::MainWindow::create(engine, halvenport::launcher::make_main_window_pages());
        ASSERT_TRUE(created.has_value()) << created.error();
        main_window = std::move(*created);

        auto state = std::make_shared<const hc::state::ConfigFile>(hc::state::config::LauncherConfig{}, disk.store());
        halvenport::testing::change_record(state, [&](hc::state::config::LauncherConfig& s) {
            s.server_url = backend.base_url() + "/cdn/";
            s.api_url = backend.base_url();
            s.install_dir = library();
            halvenport::api::AuthUserInfo user;
            user.id = "u-1";
            user.username = "demo";
            user.owned_game_ids = owned_at_start;
            s.auth_user = user;
            s.selected_game_id = saved_game;
        });

        services = halvenport::launcher::LauncherServices{};
        library_made = lib::install_library_services(*services.library);
        // The card the game sessions write, as start-up hands it to the library.
        session_card = std::make_shared<lib::SessionCard>(win().library());
        library_made->session_card = session_card;
        services.game->request_game_launch = [this](const halvenport::app::game_session::GameSessionLinks&,
                                                    const halvenport::app::GameSessionRequest& request) {
            launches.push_back(request);
        };
        services.update->write_game_desktop_entry = [this](const std::string& id, const std::string&,
                                                           const std::string& dir) {
            const std::lock_guard lock(desktop_entries_mutex);
            desktop_entries.push_back({id + " " + dir, QThread::currentThread()});
        };

        context.ui_thread = QThread::currentThread();
        context.window_lifetime = &win();
        context.config = state;
        context.pending_update = std::make_shared<hc::state::Slot<hc::desktop::LauncherUpdate>>();
        context.content_activity = services.library->content_activity;
        context.runtime = &runtime;
        context.clients = halvenport::api::make_clients();
        // The configuration's user is signed in: a download is always some account's.
        context.sessions->replace(context.new_session({backend.base_url(), signed_in_token, "u-1"}));

        register_library(context);
        if (before_catalogue) before_catalogue();
        bool listed = false;
        const auto listing =
            QObject::connect(&win().library().library_games(), &QAbstractItemModel::modelReset, [&] { listed = true; });
        services.library->refresh_catalog();
        ASSERT_TRUE(wait_for([&] {
            return owned_at_start.empty() || launch_game != kGame ? listed
                                                                  : status() == "3 arquivos pendentes para download";
        })) << status();
        QObject::disconnect(listing);
    }

    void TearDown() override {
        // Nothing may still be posted for this window once it goes.
        if (context.content_activity->downloading_game()) win().downloads().cancel_download();
        wait_for([&] {
            const auto& activity = *context.content_activity;
            return !activity.downloading_game() && !activity.verifying_game() && !activity.moving_game();
        });
        drain();
    }

    MainWindowState& win() { return main_window->state(); }
    fs::path library() const { return root / "library"; }
    fs::path game_dir() const { return library() / kGame; }
    fs::path staging() const { return library() / "downloading" / kGame; }
    std::string status() { return win().library().status_text().toStdString(); }
    std::string label() { return win().library().selected_game_action_label().toStdString(); }

    void write_sources() {
        halvenport::test::write_file_bytes(root / "src" / "emberfold.x86_64", game_program);
        halvenport::test::write_file_bytes(root / "src" / "README.txt", "Emberfold\n");
        halvenport::test::write_synthetic_file(root / "src" / "data" / "world.pak", 600'000, 7, true);
    }

    // Publishes the sources where the demo catalogue lists the game's linux manifest.
    void publish(halvenport::testing::ObjectFaults world_faults = {}) {
        halvenport::test::PublishOptions options;
        options.chunking = {16u << 10, 64u << 10, 256u << 10};
        options.zstd_from = 4096;
        options.chunks_from = 1u << 30;
        options.version = publish_version;
        options.sequence = publish_sequence;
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
    // Runs the UI loop until a job posted now has run, and with it every job posted before it.
    bool run_posted_jobs() {
        auto reached = std::make_shared<bool>(false);
        halvenport::base::post_to_ui([reached] { *reached = true; });
        return wait_for([&] { return *reached; });
    }
    // Waits until the configuration's writer has written every change made so far, then runs the UI jobs
    // its answers posted.
    bool settle_config() {
        context.config->flush();
        return run_posted_jobs();
    }
    void drain() {
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
    }

    void install() {
        win().library().run_game_action();
        ASSERT_TRUE(wait_for([&] { return status() == "Jogo atualizado com sucesso!"; })) << status();
    }

    halvenport::test::TempDir root_dir;
    fs::path root = root_dir.path();
    halvenport::test::ScopedEnv config_path{"HALVENPORT_CONFIG_PATH", (root_dir / "config.json").c_str()};
    halvenport::testing::FakeBackend backend;
    // The demo account's session, open at the backend from the start.
    halvenport::testing::DemoSession demo;
    halvenport::test::Publication publication;
    // The game's program as published.
    std::string game_program = "#!/bin/sh\necho emberfold\n";
    // What the next publish() signs: the version and the publisher sequence number.
    std::string publish_version = "1.0.0";
    std::uint64_t publish_sequence = 1;
    // Each desktop entry written, with the thread that wrote it (the blocking pool's, not the UI's);
    // declared before the runtime, whose end waits for its jobs.
    struct DesktopEntryWrite {
        std::string entry;
        QThread* thread = nullptr;
    };
    std::vector<DesktopEntryWrite> written_desktop_entries() {
        const std::lock_guard lock(desktop_entries_mutex);
        return desktop_entries;
    }
    // The library controller on the main window with `with`, made as start-up makes it.
    void register_library(const halvenport::testing::LoopbackHandles& with) {
        halvenport::launcher::register_library_callbacks(
            win(), halvenport::testing::library_window(with), *library_made, services.game, services.update, recorded,
            with.config, launch_game,
            properties_vault != nullptr ? *properties_vault : hc::state::secrets::process_vault());
    }
    std::mutex desktop_entries_mutex;
    std::vector<DesktopEntryWrite> desktop_entries;
    halvenport::base::Runtime runtime;
    QQmlEngine engine;
    std::unique_ptr<halvenport::launcher::MainWindow> main_window;
    halvenport::launcher::LauncherServices services;
    std::shared_ptr<lib::LibraryServiceLinks> library_made;
    std::shared_ptr<lib::SessionCard> session_card;
    // The games the signed-in user owns when the test starts.
    std::vector<std::string> owned_at_start{"the-gloam", kGame};
    // The game the configuration file holds as selected when the test starts: by default the one a file
    // without it reads as (a value-initialised record holds the empty text, which no file starts with).
    std::string saved_game = hc::state::config::default_config().selected_game_id;
    // The game a launch request selects first; none for the saved one.
    std::optional<std::string> launch_game = std::string(kGame);
    // The token of the session signed in at the start; none (the plain content source) unless a test gives one.
    std::string signed_in_token;
    // Run once the library controller is made, before the catalogue is fetched: what a start does first.
    std::function<void()> before_catalogue;
    // Where the properties windows keep beta access codes; the process's store when null.
    hc::state::secrets::Vault* properties_vault = nullptr;
    halvenport::testing::LoopbackHandles context;
    std::vector<halvenport::app::GameSessionRequest> launches;
    std::vector<halvenport::ui::Toast> toasts;
    std::shared_ptr<halvenport::testing::RecordingToasts> recorded =
        std::make_shared<halvenport::testing::RecordingToasts>(toasts);
    // The disk the configuration is written to; free unless a test holds it. Last, so a disk a failed
    // test left held is let go before the file's end writes what is pending.
    halvenport::test::HeldDisk disk;
};

}  // namespace halvenport::test
