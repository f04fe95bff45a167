// The setup wizard's controller and its installation step, with the real wizard window off-screen, a
// home and XDG directories of the test's own and the launcher "running" from an AppImage there.

#include "account/interface/account_services.hpp"
#include "launcher/main_window_links.hpp"
#include "launcher/main_window_pages.hpp"
#include "loopback_fixture.hpp"
#include "record_edit.hpp"
#include "system/setup_wizard_controller.hpp"

#include "account/account_state.hpp"
#include "app/setup_install.hpp"
#include "base/process.hpp"
#include "core/state/config.hpp"
#include "desktop_fixture.hpp"
#include "launcher/frame/main_window.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "library/interface/library_folder_item.hpp"
#include "qt_wait.hpp"
#include "recording_file_chooser.hpp"
#include "system/setup_wizard_window_state.hpp"
#include "test_env.hpp"
#include "ui/style.hpp"

#include <QQuickWindow>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace hc = halvenport::core;
namespace sy = halvenport::system;
using halvenport::system::SetupWizardWindowState;
using halvenport::test::ScopedEnv;
using halvenport::test::TempDir;
using halvenport::test::wait_until;

using Stage = std::pair<float, std::string>;

void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every (progress, status) the wizard was given, in order.
std::vector<Stage>& record_stages(SetupWizardWindowState& w, std::vector<Stage>& stages) {
    QObject::connect(&w, &SetupWizardWindowState::install_status_changed, &w, [&w, &stages] {
        stages.emplace_back(static_cast<float>(w.install_progress()), w.install_status().toStdString());
    });
    return stages;
}

// The library area as the wizard sees it: a folder change is saved by the library's writer, and what
// the wizard asks is recorded.
struct RecordingLibrary final : sy::LibraryFolders {
    RecordingLibrary(std::vector<std::string>& calls, const halvenport::testing::LoopbackHandles& context)
        : calls(calls), context(context) {}
    QList<halvenport::library::LibraryFolderItem> folder_rows() override { return {}; }
    void change_folders(const std::function<bool(hc::state::config::LauncherConfig&)>& edit,
                        hc::state::SaveDone done) override {
        calls.emplace_back("change_library_folders");
        hc::state::LibrarySettingsWriter(context.config).change(edit, std::move(done));
    }
    void refresh_folder_rows() override { calls.emplace_back("refresh_library_folder_models"); }
    void set_status_text(const QString&) override {}
    void refresh_catalog() override { calls.emplace_back("refresh_catalog"); }
    std::vector<std::string>& calls;
    const halvenport::testing::LoopbackHandles& context;
};

class SetupWizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        write_file(appimage(), "#!/bin/sh\necho halvenport\n");
        halvenport::ui::prepare_ui_engine(engine);
        auto created = halvenport::launcher::MainWindow::create(engine, halvenport::launcher::make_main_window_pages());
        ASSERT_TRUE(created.has_value()) << created.error();
        main_window = std::move(*created);

        context.ui_thread = QThread::currentThread();
        context.window_lifetime = &main_window->state();
        context.config = std::make_shared<const hc::state::ConfigFile>();
        halvenport::testing::change_record(context.config, [&](hc::state::config::LauncherConfig& s) {
            s.install_dir = root / "default-games";
            s.path_override = root / "config.json";
        });
        context.runtime = &runtime;
        context.file_chooser = chooser;

        account->apply_user_to_main_window = [this](const hc::state::config::LauncherConfig& config, bool online,
                                                    bool in_game) {
            calls.push_back("apply_user " + (config.auth_user ? config.auth_user->username : std::string("-")) +
                            (online ? " online" : "") + (in_game ? " in-game" : ""));
        };
        account->show_login_window = [this] { calls.emplace_back("show_login_window"); };
        links = {
            .file_chooser = chooser,
            .sessions = context.sessions,
            .show_main_window = halvenport::launcher::signed_in_hand_over(
                main_window->state(), account, [this] { calls.emplace_back("show_main_window"); }),
            .show_login_window = [this] { account->show_login_window(); },
            .request_shutdown = [this](std::string_view reason) { calls.push_back("shutdown " + std::string(reason)); },
            .stage_pause = std::chrono::milliseconds(0)};
    }

    void TearDown() override {
        // The wizard goes before the QML engine that holds it.
        controller.reset();
        runtime.shutdown();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    fs::path appimage() const { return root / "apps" / "Halvenport-x86_64.AppImage"; }
    fs::path bin_home() const { return desktop.home() / ".local" / "bin"; }
    fs::path installed() const { return bin_home() / "halvenport.AppImage"; }
    hc::state::config::LauncherConfig config() {
        return context.config->read([](const hc::state::config::LauncherConfig& s) { return s; });
    }

    SetupWizardWindowState& open() {
        if (!controller)
            controller = std::make_shared<sy::SetupWizardController>(
                &engine, hc::state::LauncherSwitchesWriter(context.config), runtime, library, links);
        controller->open();
        SetupWizardWindowState* w = controller->window();
        EXPECT_NE(w, nullptr);
        return *w;
    }

    // The wizard's installation under a side-by-side profile; says on stderr what it wrote.
    bool profile_install_leaves_the_desktop_alone() {
        ScopedEnv profile("HALVENPORT_PROFILE", "teste");
        fs::create_directories(desktop.home() / "Desktop");
        desktop.name_desktop(desktop.home() / "Desktop");
        SetupWizardWindowState w;
        std::vector<Stage> stages;
        record_stages(w, stages);
        const auto result = halvenport::app::run_setup_install({root / "games", true, true, true},
                                                               sy::post_stages_to(&w), std::chrono::milliseconds(0));
        bool ok = result.has_value() && *result == appimage() && fs::is_directory(root / "games");
        // Nothing is copied, so no stage says it is.
        ok = ok && wait_until([&] { return !stages.empty() && stages.back().first == 1.0F; });
        for (const auto& [progress, status] : stages) {
            if (status.find("Instalando") != std::string::npos) {
                std::cerr << "the wizard says \"" << status << "\"\n";
                ok = false;
            }
        }
        for (const fs::path& written : {bin_home(), desktop.applications(), desktop.autostart(), desktop.theme(),
                                        desktop.home() / "Desktop" / "Halvenport.desktop"}) {
            if (fs::exists(written)) {
                std::cerr << written << " was written\n";
                ok = false;
            }
        }
        return ok;
    }

    // The wizard as a side-by-side profile opens it, from a configuration that asks for every entry,
    // and its installation with what the options page then hands over; says on stderr what is wrong.
    bool profile_wizard_offers_no_desktop_integration() {
        ScopedEnv profile("HALVENPORT_PROFILE", "teste");
        halvenport::testing::change_record(context.config, [](hc::state::config::LauncherConfig& s) {
            s.start_with_system = true;
            s.menu_shortcut = true;
        });
        SetupWizardWindowState& w = open();
        const std::pair<const char*, bool> shown[] = {{"desktop integration", w.desktop_integration()},
                                                      {"desktop shortcut", w.option_desktop_shortcut()},
                                                      {"menu entry", w.option_menu_shortcut()},
                                                      {"autostart", w.option_start_with_system()}};
        bool ok = true;
        for (const auto& [what, on] : shown) {
            if (on) std::cerr << what << " is offered\n";
            ok = ok && !on;
        }
        if (w.launcher_install_path().toStdString() != appimage().parent_path().string()) {
            std::cerr << "the launcher is said to go to " << w.launcher_install_path().toStdString() << "\n";
            ok = false;
        }
        install(w, QString::fromStdString((root / "games").string()), w.option_desktop_shortcut(),
                w.option_menu_shortcut(), w.option_start_with_system(), w.option_auto_update());
        const auto stored = config();
        if (w.current_step() != 4 || stored.start_with_system || stored.menu_shortcut) {
            std::cerr << "stored: autostart " << stored.start_with_system << ", menu " << stored.menu_shortcut << "\n";
            ok = false;
        }
        return ok;
    }

    // Installs through the wizard's own callback and waits for the outcome.
    void install(SetupWizardWindowState& w, const QString& folder, bool desktop = true, bool menu = true,
                 bool start = true, bool update = true) {
        w.set_current_step(2);
        w.start_installation(folder, desktop, menu, start, update);
        EXPECT_EQ(w.current_step(), 3);
        EXPECT_TRUE(wait_until([&] { return w.current_step() == 4 || !w.install_error().isEmpty(); }));
    }

    TempDir root_dir;
    fs::path root = root_dir.path();
    // HOME and the XDG directories of the test's own, recording stand-ins for the cache programs.
    halvenport::test::DesktopHome desktop;
    ScopedEnv appimage_env{"APPIMAGE", appimage().c_str()};
    // The test executable stands in for the AppImage's contents.
    ScopedEnv appdir_env{"APPDIR", halvenport::base::current_executable()->parent_path().c_str()};
    halvenport::base::Runtime runtime;
    QQmlEngine engine;
    std::unique_ptr<halvenport::launcher::MainWindow> main_window;
    halvenport::testing::LoopbackHandles context;
    std::shared_ptr<halvenport::test::RecordingFileChooser> chooser =
        std::make_shared<halvenport::test::RecordingFileChooser>();
    std::shared_ptr<halvenport::account::AccountServices> account =
        std::make_shared<halvenport::account::AccountServices>();
    std::vector<std::string> calls;
    RecordingLibrary library{calls, context};
    sy::SetupWizardLinks links;
    std::shared_ptr<sy::SetupWizardController> controller;
};

}  // namespace

TEST_F(SetupWizardTest, InstallPostsTheStagesTheOptionsAskFor) {
    struct Case {
        bool desktop, menu, autostart;
        std::vector<Stage> stages;
    };
    const Stage first{0.15F, "Criando diretórios de instalação e biblioteca..."};
    const Stage copy{0.40F, "Instalando executável do Halvenport no sistema..."};
    const Stage desktop{0.65F, "Criando atalho na Área de Trabalho..."};
    const Stage menu{0.80F, "Criando atalho no Menu de Aplicativos / Menu Iniciar..."};
    const Stage on{0.92F, "Ativando a inicialização automática com o sistema..."};
    const Stage off{0.92F, "Desativando a inicialização automática com o sistema..."};
    const Stage done{1.0F, "Instalação concluída com sucesso!"};
    const Case cases[] = {
        {true, true, true, {first, copy, desktop, menu, on, done}},
        {false, true, false, {first, copy, menu, off, done}},
        {true, false, true, {first, copy, desktop, on, done}},
        {false, false, false, {first, copy, off, done}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.desktop << c.menu << c.autostart);
        SetupWizardWindowState w;
        std::vector<Stage> stages;
        record_stages(w, stages);
        const auto result = halvenport::app::run_setup_install({root / "games", c.desktop, c.menu, c.autostart},
                                                               sy::post_stages_to(&w), std::chrono::milliseconds(0));
        ASSERT_TRUE(result.has_value()) << result.error();
        EXPECT_EQ(*result, installed());
        ASSERT_TRUE(wait_until([&] { return stages.size() == c.stages.size(); }));
        EXPECT_EQ(stages, c.stages);
        EXPECT_TRUE(fs::is_directory(root / "games"));
    }
}

TEST_F(SetupWizardTest, TheOptionsCreateOrRemoveTheShortcutTheMenuEntryAndTheAutostartEntry) {
    fs::create_directories(desktop.home() / "Desktop");
    desktop.name_desktop(desktop.home() / "Desktop");
    const fs::path shortcut = desktop.home() / "Desktop" / "Halvenport.desktop";
    const fs::path menu = desktop.applications() / "halvenport.desktop";
    const fs::path autostart = desktop.autostart() / "halvenport.desktop";
    const auto run = [&](bool on) {
        SetupWizardWindowState w;
        const auto result = halvenport::app::run_setup_install({root / "games", on, on, on}, sy::post_stages_to(&w),
                                                               std::chrono::milliseconds(0));
        ASSERT_TRUE(result.has_value()) << result.error();
    };

    run(true);
    for (const fs::path& entry : {shortcut, menu, autostart}) {
        ASSERT_TRUE(fs::exists(entry)) << entry;
        EXPECT_NE(halvenport::test::read_text(entry).find("Exec=\"" + installed().string() + "\""), std::string::npos)
            << entry;
    }
    EXPECT_NE(halvenport::test::read_text(autostart).find(" --silent"), std::string::npos);
    EXPECT_TRUE(fs::exists(desktop.theme() / "256x256" / "apps" / "halvenport.png"));

    run(false);
    for (const fs::path& entry : {shortcut, menu, autostart}) EXPECT_FALSE(fs::exists(entry)) << entry;
    const auto calls = desktop.calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "update-desktop-database " + desktop.applications().string()),
              calls.end());
}

TEST_F(SetupWizardTest, ALibraryFolderThatCannotBeMadeFailsAfterTheFirstStageWithNothingCopied) {
    write_file(root / "plain-file", "x");
    SetupWizardWindowState w;
    std::vector<Stage> stages;
    record_stages(w, stages);
    const auto result = halvenport::app::run_setup_install({root / "plain-file" / "games"}, sy::post_stages_to(&w),
                                                           std::chrono::milliseconds(0));
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(),
              "Não foi possível criar o diretório da biblioteca de jogos: Not a directory (os error 20)");
    ASSERT_TRUE(wait_until([&] { return !stages.empty(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(stages, (std::vector<Stage>{{0.15F, "Criando diretórios de instalação e biblioteca..."}}));
    EXPECT_FALSE(fs::exists(bin_home()));
}

TEST_F(SetupWizardTest, TheLauncherCopyGoesThroughATemporaryFileAndKeepsTheOldCopyWhenItFails) {
    // From an AppImage: copied as halvenport.AppImage, executable.
    SetupWizardWindowState w;
    ASSERT_TRUE(
        halvenport::app::run_setup_install({root / "games"}, sy::post_stages_to(&w), std::chrono::milliseconds(0))
            .has_value());
    EXPECT_EQ(halvenport::test::read_text(installed()), "#!/bin/sh\necho halvenport\n");
    EXPECT_EQ(fs::status(installed()).permissions() & fs::perms::all, static_cast<fs::perms>(0755));

    struct Case {
        const char* name;
        std::optional<fs::path> source;
        fs::path expected;
    };
    write_file(root / "newer", "newer build");
    fs::create_directories(root / "a-directory");
    const Case cases[] = {
        {"running from the installed copy", installed(), installed()},
        {"the same path spelled differently", bin_home() / "." / "halvenport.AppImage",
         bin_home() / "." / "halvenport.AppImage"},
        {"no running executable", std::nullopt, installed()},
        {"a copy that fails", root / "a-directory", root / "a-directory"},
        {"a missing source", root / "missing", root / "missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(halvenport::app::install_launcher_copy(c.source, installed()), c.expected);
        EXPECT_EQ(halvenport::test::read_text(installed()), "#!/bin/sh\necho halvenport\n");
        EXPECT_EQ(std::distance(fs::directory_iterator(bin_home()), fs::directory_iterator()), 1);
    }
    EXPECT_EQ(halvenport::app::install_launcher_copy(root / "newer", installed()), installed());
    EXPECT_EQ(halvenport::test::read_text(installed()), "newer build");

    // A link left under the temporary name is removed, never written through (nor its target made
    // executable).
    write_file(root / "victim", "the user's own file");
    fs::permissions(root / "victim", static_cast<fs::perms>(0600));
    fs::create_symlink(root / "victim", fs::path(installed()) += ".part");
    EXPECT_EQ(halvenport::app::install_launcher_copy(root / "newer", installed()), installed());
    EXPECT_EQ(halvenport::test::read_text(root / "victim"), "the user's own file");
    EXPECT_EQ(fs::status(root / "victim").permissions() & fs::perms::all, static_cast<fs::perms>(0600));
    EXPECT_FALSE(fs::exists(fs::symlink_status(fs::path(installed()) += ".part")));
}

// A side-by-side profile's wizard leaves the installed launcher alone: no copy in the bin directory
// and no entry or icon; the launcher goes on from where it runs. The profile is read once per
// process, so this runs in a fresh one.
TEST_F(SetupWizardTest, ASideBySideProfileCopiesNothingAndWritesNoEntry) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(profile_install_leaves_the_desktop_alone() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// Its wizard shows the shortcut, the menu entry and the autostart unchecked, and where the launcher
// already runs, so what it stores and sums up is what was done. In a fresh process, as above.
TEST_F(SetupWizardTest, ASideBySideProfilesWizardOffersNoDesktopIntegration) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(profile_wizard_offers_no_desktop_integration() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(SetupWizardTest, AWizardClosedDuringTheStepIgnoresTheLatePosts) {
    auto w = std::make_unique<SetupWizardWindowState>();
    QPointer<SetupWizardWindowState> weak(w.get());
    ASSERT_TRUE(
        halvenport::app::run_setup_install({root / "games"}, sy::post_stages_to(weak), std::chrono::milliseconds(0))
            .has_value());
    w.reset();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(weak.isNull());
}

TEST_F(SetupWizardTest, OpeningFillsTheWizardFromTheConfigurationAndStartsOverAtStepOne) {
    halvenport::testing::change_record(context.config, [](hc::state::config::LauncherConfig& s) {
        s.start_with_system = false;
        s.auto_update = true;
        s.menu_shortcut = false;
    });
    SetupWizardWindowState& w = open();
    EXPECT_EQ(w.library_folder().toStdString(), (root / "default-games").string());
    EXPECT_FALSE(w.option_start_with_system());
    EXPECT_TRUE(w.option_auto_update());
    EXPECT_FALSE(w.option_menu_shortcut());
    EXPECT_TRUE(w.option_desktop_shortcut());
    EXPECT_EQ(w.launcher_install_path().toStdString(), bin_home().string());
    ASSERT_NE(w.window(), nullptr);
    EXPECT_TRUE(w.window()->isVisible());

    w.set_current_step(3);
    w.set_install_error("falhou");
    w.set_install_progress(0.4);
    w.set_terms_accepted(true);
    w.set_library_folder("/typed");
    SetupWizardWindowState& again = open();
    EXPECT_EQ(&again, &w);
    EXPECT_EQ(w.current_step(), 1);
    EXPECT_EQ(w.install_error(), "");
    EXPECT_EQ(w.install_progress(), 0);
    EXPECT_TRUE(w.terms_accepted());
    EXPECT_EQ(w.library_folder().toStdString(), (root / "default-games").string());
}

TEST_F(SetupWizardTest, ThePickerAsksForAFolderAndOnlyAPickChangesTheField) {
    SetupWizardWindowState& w = open();
    chooser->answers = {root / "picked", std::nullopt};
    w.pick_library_folder();
    EXPECT_EQ(w.library_folder().toStdString(), (root / "picked").string());
    w.pick_library_folder();
    EXPECT_EQ(w.library_folder().toStdString(), (root / "picked").string());
    ASSERT_EQ(chooser->requests.size(), 2u);
    EXPECT_EQ(chooser->requests[0].title, "Selecionar Local de Instalação da Biblioteca");
    EXPECT_TRUE(chooser->requests[0].folder);
    // Each pick opens at the folder the field holds.
    EXPECT_EQ(chooser->requests[0].start_folder, root / "default-games");
    EXPECT_EQ(chooser->requests[1].start_folder, root / "picked");
}

TEST_F(SetupWizardTest, ASuccessfulInstallationStoresTheTrimmedFolderAndTheChoices) {
    halvenport::testing::change_record(context.config, [&](hc::state::config::LauncherConfig& s) {
        s.library_folders = {{root / "old", "Antiga", true}, {root / "games", "Jogos", false}};
    });
    SetupWizardWindowState& w = open();
    install(w, QString::fromStdString(" \t" + (root / "games").string() + "\n"), false, false, false, false);
    ASSERT_EQ(w.current_step(), 4) << w.install_error().toStdString();
    const auto stored = config();
    EXPECT_EQ(stored.install_dir, root / "games");
    EXPECT_TRUE(stored.setup_completed);
    EXPECT_FALSE(stored.start_with_system);
    EXPECT_FALSE(stored.auto_update);
    EXPECT_FALSE(stored.menu_shortcut);
    ASSERT_EQ(stored.library_folders.size(), 2u);
    EXPECT_FALSE(stored.library_folders[0].is_default);
    EXPECT_TRUE(stored.library_folders[1].is_default);
    // The choices are written off the UI thread: the file holds them once that write is done.
    EXPECT_TRUE(wait_until([&] {
        const auto written = hc::state::config::parse_config(halvenport::test::read_text(root / "config.json"));
        return written && written->setup_completed && written->install_dir == root / "games";
    }));
    EXPECT_TRUE(wait_until([&] { return !calls.empty(); }));
    EXPECT_EQ(calls, (std::vector<std::string>{"change_library_folders", "refresh_library_folder_models"}));
    // The window keeps its own desktop-shortcut choice.
    EXPECT_TRUE(w.option_desktop_shortcut());
}

TEST_F(SetupWizardTest, ARelativeFolderLandsInTheHomeDirectoryAndTheFieldShowsWhere) {
    SetupWizardWindowState& w = open();
    install(w, QStringLiteral(" jogos "), false, false, false, false);
    ASSERT_EQ(w.current_step(), 4) << w.install_error().toStdString();
    const fs::path expected = desktop.home() / "jogos";
    EXPECT_EQ(w.library_folder().toStdString(), expected.string());
    EXPECT_EQ(config().install_dir, expected);
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_FALSE(fs::exists(fs::current_path() / "jogos"));
}

TEST_F(SetupWizardTest, AFailedOrBlankInstallationKeepsStepThreeWithTheErrorAndStoresNothing) {
    write_file(root / "plain-file", "x");
    const auto before = config();
    for (const std::string& folder : {(root / "plain-file" / "games").string(), std::string(" \n ")}) {
        SCOPED_TRACE(folder);
        SetupWizardWindowState& w = open();
        install(w, QString::fromStdString(folder));
        EXPECT_EQ(w.current_step(), 3);
        EXPECT_TRUE(w.install_error().startsWith("Não foi possível criar o diretório da biblioteca de jogos: "))
            << w.install_error().toStdString();
        EXPECT_EQ(config().install_dir, before.install_dir);
        EXPECT_FALSE(config().setup_completed);
    }
    EXPECT_FALSE(fs::exists(root / "config.json"));
    EXPECT_TRUE(calls.empty());
}

TEST_F(SetupWizardTest, ClosingQuitsBeforeSetupIsCompletedAndOnlyHidesAfterwards) {
    SetupWizardWindowState& w = open();
    w.cancel_setup();
    EXPECT_EQ(calls, std::vector<std::string>{"shutdown setup wizard closed before completion"});
    EXPECT_TRUE(w.window()->isVisible());

    calls.clear();
    halvenport::testing::change_record(context.config,
                                       [](hc::state::config::LauncherConfig& s) { s.setup_completed = true; });
    w.cancel_setup();
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(w.window()->isVisible());
}

TEST_F(SetupWizardTest, FinishingQuitsOrHandsOverToTheMainOrTheLoginWindow) {
    struct Case {
        const char* name;
        bool launch;
        bool token;
        bool user;
        std::vector<std::string> calls;
        bool signed_in;
    };
    const Case cases[] = {
        {"launch off", false, true, true, {"shutdown setup finished without launching"}, false},
        {"token and user", true, true, true, {"apply_user demo online", "show_main_window", "refresh_catalog"}, true},
        {"only a token", true, true, false, {"show_login_window", "refresh_catalog"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        main_window->state().account().set_signed_in(false);
        halvenport::testing::change_record(context.config, [&](hc::state::config::LauncherConfig& s) {
            s.setup_completed = false;
            s.auth_token.reset();
            s.auth_user.reset();
            if (c.token) s.auth_token = "t-1";
            if (c.user) {
                halvenport::api::AuthUserInfo user;
                user.id = "u-1";
                user.username = "demo";
                s.auth_user = user;
            }
        });
        halvenport::testing::follow_config_session(context);
        SetupWizardWindowState& w = open();
        w.set_current_step(4);
        w.finish_setup(c.launch);
        EXPECT_EQ(calls, c.calls);
        EXPECT_TRUE(config().setup_completed);
        EXPECT_EQ(main_window->state().account().signed_in(), c.signed_in);
        if (c.launch) {
            EXPECT_TRUE(wait_until([&] { return !w.window()->isVisible(); }));
        } else {
            EXPECT_TRUE(w.window()->isVisible());
        }
    }
}
