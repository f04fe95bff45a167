// The settings window against the real main window and configuration: opening fills it, the save
// stores what was typed and hides it, and the folder actions go through a recording file chooser.

#include "library/interface/library_services.hpp"
#include "record_edit.hpp"
#include "system/settings_controller.hpp"
#include "system/setup_wizard_controller.hpp"

#include "base/process.hpp"
#include "core/desktop/desktop_entries.hpp"
#include "desktop_fixture.hpp"
#include "held_threads.hpp"
#include "library/interface/library_folder_item.hpp"
#include "library/library_state.hpp"
#include "library_fixture.hpp"
#include "qml_harness.hpp"
#include "recording_file_chooser.hpp"
#include "recording_toasts.hpp"
#include "system/setup_wizard_window_state.hpp"
#include "ui/bind.hpp"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <cstdlib>
#include <iostream>
#include <utility>

namespace halvenport::test {
namespace {

using halvenport::system::SettingsWindowState;

using halvenport::testing::RecordingToasts;

// The library area as the composition root passes it: the storage rows and the main window's views.
struct MainWindowFolders final : halvenport::system::LibraryFolders {
    MainWindowFolders(MainWindowState& win, std::shared_ptr<const hc::state::ConfigFile> state,
                      std::shared_ptr<const hc::state::Catalogue> catalogue,
                      const halvenport::library::LibraryServices& library)
        : win(win), state(std::move(state)), catalogue(std::move(catalogue)), library(library) {}
    QList<halvenport::library::LibraryFolderItem> folder_rows() override {
        const auto games = catalogue->games();
        return state->read([&](const hc::state::config::LauncherConfig& s) {
            return halvenport::library::build_library_folder_items(s, games);
        });
    }
    void change_folders(const std::function<bool(hc::state::config::LauncherConfig&)>& edit,
                        hc::state::SaveDone done) override {
        library.change_library_folders(edit, std::move(done));
    }
    void refresh_folder_rows() override { library.refresh_library_folder_models(); }
    void set_status_text(const QString& text) override { win.library().set_status_text(text); }
    void refresh_catalog() override { library.refresh_catalog(); }
    MainWindowState& win;
    std::shared_ptr<const hc::state::ConfigFile> state;
    std::shared_ptr<const hc::state::Catalogue> catalogue;
    const halvenport::library::LibraryServices& library;
};

class SettingsController : public LibraryFixture {
protected:
    void SetUp() override {
        LibraryFixture::SetUp();
        if (HasFatalFailure()) return;
        context.file_chooser = chooser;
        halvenport::testing::change_record(context.config, [&](hc::state::config::LauncherConfig& s) {
            s.path_override = config_file();
            s.library_folders = {{library(), "Biblioteca Padrão", true}};
        });
        folders = std::make_unique<MainWindowFolders>(win(), context.config, context.catalogue, *services.library);
        controller = std::make_shared<halvenport::system::SettingsController>(
            &engine, hc::state::LauncherSwitchesWriter(context.config), recorder, *folders,
            halvenport::system::SettingsLinks{.file_chooser = chooser,
                                              .open_setup_wizard = [this] { ++wizard_openings; }});
        win().on_open_settings().set_handler(
            halvenport::ui::bind(controller, &halvenport::system::SettingsController::open));
    }

    SettingsWindowState& open() {
        win().open_settings();
        SettingsWindowState* window = controller->window();
        EXPECT_NE(window, nullptr);
        return *window;
    }
    bool shown() {
        SettingsWindowState* window = controller->window();
        return window && window->window() && window->window()->isVisible();
    }
    fs::path config_file() const { return root / "saved" / "config.json"; }
    // What the settings window tells of the last refusal: its title, a new line, its message; empty when
    // it tells none.
    static std::string refusal(const SettingsWindowState& window) {
        if (window.refusal_message().isEmpty()) return {};
        return (window.refusal_title() + QLatin1Char('\n') + window.refusal_message()).toStdString();
    }
    hc::state::config::LauncherConfig config() {
        return context.config->read([](const hc::state::config::LauncherConfig& s) { return s; });
    }
    // The library folders a restart reads back from the file: path and default mark.
    std::vector<std::pair<std::string, bool>> stored_folders() {
        const auto stored = hc::state::config::parse_config(read_text(config_file()));
        EXPECT_TRUE(stored.has_value());
        std::vector<std::pair<std::string, bool>> folders;
        if (stored)
            for (const auto& folder : stored->library_folders)
                folders.emplace_back(folder.path.string(), folder.is_default);
        return folders;
    }
    std::vector<std::string> folder_paths(SettingsWindowState& window) {
        std::vector<std::string> paths;
        for (const auto& row : window.library_folders().rows()) paths.push_back(row.path.toStdString());
        return paths;
    }

    // The autostart row as the opened window shows it, before and after a click on it.
    struct AutostartRow {
        bool enabled = false;
        bool checked = false;
        bool checked_after_click = false;
        bool setting_after_click = false;
    };
    AutostartRow autostart_row(SettingsWindowState& window) {
        QQuickWindow* shown = window.window();
        EXPECT_NE(shown, nullptr);
        if (shown == nullptr) return {};
        EXPECT_TRUE(QTest::qWaitForWindowExposed(shown));
        const auto find = [&](const char* name, QQuickItem* within) {
            return ui::testing::find(within, QString::fromLatin1(name));
        };
        // The row sits at the end of the scrolling column.
        auto* flick = find("scrollArea", shown->contentItem())->property("contentItem").value<QQuickItem*>();
        flick->setProperty("contentY", flick->property("contentHeight").toReal() - flick->height());
        QCoreApplication::processEvents();
        QQuickItem* row = find("startWithSystemRow", shown->contentItem());
        EXPECT_NE(row, nullptr);
        if (row == nullptr) return {};
        const auto ticked = [&] { return find("checkMark", row)->property("active").toBool(); };
        AutostartRow seen{.enabled = row->isEnabled(), .checked = ticked()};
        QTest::mouseClick(shown, Qt::LeftButton, {}, ui::testing::centre_of(row));
        QCoreApplication::processEvents();
        seen.checked_after_click = ticked();
        seen.setting_after_click = window.start_with_system();
        return seen;
    }

    // The settings window as a side-by-side profile opens it, from a configuration that starts the
    // launcher with the system; says on stderr what is wrong.
    bool profile_settings_offer_no_autostart() {
        ScopedEnv profile("HALVENPORT_PROFILE", "teste");
        halvenport::testing::change_record(context.config,
                                           [](hc::state::config::LauncherConfig& s) { s.start_with_system = true; });
        const AutostartRow row = autostart_row(open());
        const std::pair<const char*, bool> wrong[] = {{"the row takes clicks", row.enabled},
                                                      {"the row shows autostart on", row.checked},
                                                      {"a click ticks the row", row.checked_after_click},
                                                      {"a click changes the setting", !row.setting_after_click}};
        bool ok = true;
        for (const auto& [what, is] : wrong) {
            if (is) std::cerr << what << "\n";
            ok = ok && !is;
        }
        return ok;
    }

    DesktopHome home;
    std::shared_ptr<RecordingFileChooser> chooser = std::make_shared<RecordingFileChooser>();
    int wizard_openings = 0;
    RecordingToasts recorder{toasts};
    std::unique_ptr<MainWindowFolders> folders;
    std::shared_ptr<halvenport::system::SettingsController> controller;
};

TEST_F(SettingsController, OpeningFillsEveryFieldFromTheConfiguration) {
    halvenport::testing::change_record(context.config, [&](hc::state::config::LauncherConfig& s) {
        s.server_url = "http://example.test/cdn/";
        s.extra_args = {"-dx11", "-windowed"};
        s.start_with_system = false;
        s.auto_update = true;
    });
    SettingsWindowState& window = open();
    EXPECT_TRUE(shown());
    EXPECT_EQ(window.server_url(), "http://example.test/cdn/");
    EXPECT_EQ(window.install_dir().toStdString(), library().string());
    EXPECT_EQ(window.extra_args(), "-dx11 -windowed");
    EXPECT_FALSE(window.start_with_system());
    EXPECT_TRUE(window.auto_update());
    EXPECT_EQ(folder_paths(window), std::vector<std::string>{library().string()});

    // Unsaved edits are gone at the next opening, which reuses the window.
    window.set_extra_args("-edited");
    window.close_settings();
    EXPECT_FALSE(shown());
    EXPECT_EQ(&open(), &window);
    EXPECT_EQ(window.extra_args(), "-dx11 -windowed");
}

TEST_F(SettingsController, SaveStoresWhatWasTypedHidesTheWindowAndReloadsTheCatalogue) {
    const fs::path other = root / "outra";
    fs::create_directories(other);
    struct Case {
        const char* name;
        std::string server_url;
        std::string install_dir;
        std::string extra_args;
        std::vector<std::string> stored_args;
        std::size_t folder_count;  // a typed folder that was none becomes a library folder
    };
    const Case cases[] = {
        {"a library folder",
         " " + backend.base_url() + "/cdn/ ",
         library().string(),
         "  -dx11 \t -windowed  ",
         {"-dx11", "-windowed"},
         1},
        {"no library folder", backend.base_url() + "/cdn/", other.string(), " ", {}, 2},
        // Pasted from a web page: no-break, em and ideographic spaces part the words too.
        {"unicode white space",
         backend.base_url() + "/cdn/",
         library().string(),
         "\u00a0-dx11\u2003-windowed\u3000--fps=60\u00a0",
         {"-dx11", "-windowed", "--fps=60"},
         2},
        {"only unicode white space", backend.base_url() + "/cdn/", other.string(), "\u00a0\u202f\u2028", {}, 2},
    };
    for (const auto& c : cases) {
        toasts.clear();
        SettingsWindowState& window = open();
        window.save_settings(QString::fromStdString(c.server_url), QString::fromStdString(c.install_dir),
                             QString::fromStdString(c.extra_args), true, false);
        EXPECT_EQ(status(), "Configurações salvas. Atualizando catálogo...");
        ASSERT_TRUE(settle_config());

        const auto saved = config();
        EXPECT_EQ(saved.server_url, c.server_url) << c.name;
        EXPECT_EQ(saved.install_dir, fs::path(c.install_dir)) << c.name;
        EXPECT_EQ(saved.extra_args, c.stored_args) << c.name;
        EXPECT_TRUE(saved.start_with_system);
        EXPECT_FALSE(saved.auto_update);
        ASSERT_EQ(saved.library_folders.size(), c.folder_count) << c.name;
        for (const auto& folder : saved.library_folders)
            EXPECT_EQ(folder.is_default, folder.path == fs::path(c.install_dir)) << c.name << " " << folder.path;
        const std::string file = read_text(config_file());
        EXPECT_NE(file.find("\"" + c.server_url + "\""), std::string::npos) << file;
        const auto stored = stored_folders();
        EXPECT_EQ(std::ranges::count(stored, std::pair<std::string, bool>{c.install_dir, true}), 1) << c.name;

        EXPECT_FALSE(shown()) << c.name;
        // Refilled from what was saved, and so is the next opening: the saved folder, listed and the default.
        EXPECT_EQ(window.install_dir().toStdString(), c.install_dir) << c.name;
        open();
        EXPECT_EQ(window.install_dir().toStdString(), c.install_dir) << c.name;
        const auto rows = window.library_folders().rows();
        EXPECT_EQ(std::ranges::count_if(
                      rows, [&](const auto& row) { return row.is_default && row.path.toStdString() == c.install_dir; }),
                  1)
            << c.name;
        window.close_settings();
        ASSERT_EQ(toasts.size(), 1u) << c.name;
        EXPECT_EQ(toasts[0].kind, "success");
        EXPECT_EQ(toasts[0].title, "Configurações Salvas");
        EXPECT_EQ(toasts[0].message, "As configurações foram aplicadas com sucesso.");
        // The catalogue comes again from the server base just saved (the padded one cannot be reached).
        if (c.server_url == backend.base_url() + "/cdn/") {
            EXPECT_TRUE(wait_for([&] { return status() == "3 arquivos pendentes para download"; })) << status();
        }
    }
    // The launcher is not installed in the user's bin directory: autostart runs this program.
    const std::string entry = read_text(home.autostart() / "halvenport.desktop");
    EXPECT_NE(entry.find("Exec=\"" + base::current_executable()->string() + "\" --silent\n"), std::string::npos)
        << entry;
}

// A disk busy with another program's writes never holds "Salvar": the save returns with its writes held
// and the UI loop goes on; the toast waits for both writes (the library's folder and the switches): the
// success only when both worked, the failure's, never the success's, when the disk refuses.
TEST_F(SettingsController, ASaveReturnsWhileTheDiskIsHeldAndItsToastWaitsForTheWrites) {
    struct Case {
        const char* name;
        std::optional<hc::state::config::SaveError> failure;
        const char* kind;
        const char* title;
    };
    const Case cases[] = {
        {"free", std::nullopt, "success", "Configurações Salvas"},
        {"full",
         hc::state::config::SaveError{std::error_code(ENOSPC, std::generic_category()),
                                      "No space left on device (os error 28)"},
         "error", "Erro ao Salvar Configurações"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path typed = root / (std::string("pasta-") + c.name);
        const std::string args = std::string("-") + c.name;
        toasts.clear();
        disk.fail_with(c.failure);
        disk.hold();
        SettingsWindowState& window = open();
        window.save_settings(window.server_url(), QString::fromStdString(typed.string()), QString::fromStdString(args),
                             false, true);
        ASSERT_TRUE(disk.wait_until_a_write_waits());
        EXPECT_FALSE(shown());
        EXPECT_EQ(config().extra_args, std::vector<std::string>{args});
        EXPECT_EQ(config().install_dir, typed);
        ASSERT_TRUE(run_posted_jobs()) << "the UI loop goes on";
        EXPECT_TRUE(toasts.empty()) << "no toast before the write";

        disk.release();
        ASSERT_TRUE(wait_for([&] { return !toasts.empty(); }));
        ASSERT_TRUE(settle_config());
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_EQ(toasts[0].kind, c.kind);
        EXPECT_EQ(toasts[0].title, c.title);
        if (c.failure) {
            EXPECT_EQ(toasts[0].detail, c.failure->message);
            continue;
        }
        const auto stored = hc::state::config::parse_config(read_text(config_file()));
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->extra_args, std::vector<std::string>{args});
        EXPECT_EQ(stored->install_dir, typed);
    }
}

// Writing the autostart entry can wait long for a busy disk: the save hands it to the runtime's blocking
// pool (held here, so the save is seen writing none itself), and the entry ends as the last save asked.
TEST_F(SettingsController, ASaveLeavesTheAutostartEntryToTheRuntime) {
    HeldRuntime held;
    auto on_runtime = std::make_shared<halvenport::system::SettingsController>(
        &engine, hc::state::LauncherSwitchesWriter(context.config), recorder, *folders,
        halvenport::system::SettingsLinks{.file_chooser = chooser, .runtime = &held.runtime()});
    win().on_open_settings().set_handler(
        halvenport::ui::bind(on_runtime, &halvenport::system::SettingsController::open));
    const fs::path entry = home.autostart() / "halvenport.desktop";
    const auto save = [&](bool start_with_system) {
        win().open_settings();
        SettingsWindowState& window = *on_runtime->window();
        window.save_settings(window.server_url(), window.install_dir(), "", start_with_system, false);
    };

    save(true);
    ASSERT_TRUE(run_posted_jobs());
    EXPECT_FALSE(fs::exists(entry)) << "the save wrote the entry itself";
    save(false);
    save(true);
    held.release();
    ASSERT_TRUE(wait_for([&] { return fs::exists(entry); }));
    save(false);
    ASSERT_TRUE(wait_for([&] { return !fs::exists(entry); }));
    ASSERT_TRUE(settle_config());
}

// Run from an AppImage that is not installed, the autostart entry starts the image, as the menu
// entry does, never the program inside its temporary mount.
TEST_F(SettingsController, AnAppImageNotInstalledGetsAnAutostartEntryNamingTheImage) {
    const fs::path image = root / "Halvenport-x86_64.AppImage";
    write_file_bytes(image, "image");
    const fs::path exe = *base::current_executable();
    ScopedEnv appimage("APPIMAGE", image.c_str());
    ScopedEnv appdir("APPDIR", exe.parent_path().c_str());
    ASSERT_FALSE(fs::exists(hc::desktop::installed_launcher_path()));
    SettingsWindowState& window = open();
    window.save_settings(window.server_url(), window.install_dir(), "", true, false);
    const std::string entry = read_text(home.autostart() / "halvenport.desktop");
    EXPECT_NE(entry.find("Exec=\"" + image.string() + "\" --silent\n"), std::string::npos) << entry;
}

// The autostart row shows the setting and a click flips it; a side-by-side profile, whose launcher
// never writes an autostart entry, shows it off and takes no click, whatever the setting. The profile
// is read once per process, so that case runs in a process of its own.
TEST_F(SettingsController, TheAutostartRowFollowsTheSettingOutsideASideBySideProfile) {
    halvenport::testing::change_record(context.config,
                                       [](hc::state::config::LauncherConfig& s) { s.start_with_system = true; });
    const AutostartRow row = autostart_row(open());
    EXPECT_TRUE(row.enabled);
    EXPECT_TRUE(row.checked);
    EXPECT_FALSE(row.checked_after_click);
    EXPECT_FALSE(row.setting_after_click);
}

TEST_F(SettingsController, ASideBySideProfileShowsTheAutostartRowOffAndFixed) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(profile_settings_offer_no_autostart() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(SettingsController, AFailedConfigurationWriteIsReportedAsAnError) {
    fs::create_directories(root / "blocked");
    write_file_bytes(root / "blocked" / "file", "x");
    halvenport::testing::change_record(context.config, [&](hc::state::config::LauncherConfig& s) {
        s.path_override = root / "blocked" / "file" / "c.json";
    });
    SettingsWindowState& window = open();
    window.save_settings(window.server_url(), window.install_dir(), "-x", false, true);
    ASSERT_TRUE(settle_config());
    EXPECT_EQ(config().extra_args, std::vector<std::string>{"-x"}) << "the values still apply in memory";
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].kind, "error");
    EXPECT_NE(toasts[0].detail.find("Not a directory"), std::string::npos) << toasts[0].detail;
    EXPECT_FALSE(fs::exists(home.autostart() / "halvenport.desktop"));

    // A folder change that cannot be written says so too, and still applies in memory.
    const fs::path added = root / "novos jogos";
    fs::create_directories(added);
    chooser->answers = {added};
    const std::function<void()> actions[] = {
        [&] { window.add_folder(); },
        [&] { window.make_default_folder(QString::fromStdString(added.string())); },
        [&] { window.remove_folder(QString::fromStdString(library().string())); },
    };
    // Made in the window, open again: it tells them itself.
    open();
    for (const auto& action : actions) {
        toasts.clear();
        action();
        ASSERT_TRUE(settle_config());
        EXPECT_TRUE(toasts.empty());
        EXPECT_EQ(window.refusal_title(), "Erro ao Salvar Configurações");
        EXPECT_NE(window.refusal_message().indexOf(QStringLiteral("Not a directory")), -1)
            << window.refusal_message().toStdString();
    }
    EXPECT_EQ(folder_paths(window), std::vector<std::string>{added.string()});
}

// The typed folder is the library's to save: when the library cannot take it, the save is a failure even
// though the other choices were written.
TEST_F(SettingsController, ASaveTheLibraryCannotTakeIsReportedAsAnError) {
    halvenport::library::LibraryServices closed;
    const auto never_made = halvenport::library::install_library_services(closed);
    MainWindowFolders closed_folders(win(), context.config, context.catalogue, closed);
    const auto closed_controller = std::make_shared<halvenport::system::SettingsController>(
        &engine, hc::state::LauncherSwitchesWriter(context.config), recorder, closed_folders,
        halvenport::system::SettingsLinks{.file_chooser = chooser});
    closed_controller->open();
    SettingsWindowState* window = closed_controller->window();
    ASSERT_NE(window, nullptr);
    const fs::path typed = root / "digitada";
    window->save_settings(window->server_url(), QString::fromStdString(typed.string()), "-x", false, true);
    ASSERT_TRUE(settle_config());
    EXPECT_EQ(config().extra_args, std::vector<std::string>{"-x"});
    EXPECT_NE(config().install_dir, typed);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].kind, "error");
    EXPECT_EQ(toasts[0].title, "Erro ao Salvar Configurações");
    EXPECT_EQ(toasts[0].detail, "the library is closed");
}

TEST_F(SettingsController, FolderActionsThroughTheChooser) {
    SettingsWindowState& window = open();
    const fs::path added = root / "novos jogos";
    fs::create_directories(added);

    chooser->answers = {std::nullopt, added, added};
    window.add_folder();  // cancelled: nothing happens
    EXPECT_TRUE(toasts.empty());
    window.add_folder();
    ASSERT_TRUE(settle_config());
    ASSERT_EQ(chooser->requests.size(), 2u);
    EXPECT_EQ(chooser->requests[1].title, "Adicionar Pasta de Biblioteca de Jogos");
    EXPECT_TRUE(chooser->requests[1].folder);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, "Pasta Adicionada");
    EXPECT_EQ(toasts[0].message, "Nova pasta adicionada: " + added.string());
    EXPECT_EQ(folder_paths(window), (std::vector<std::string>{library().string(), added.string()}));
    EXPECT_TRUE(wait_for([&] { return win().library().library_folder_rows().rows().size() == 2; }));
    EXPECT_EQ(stored_folders(),
              (std::vector<std::pair<std::string, bool>>{{library().string(), true}, {added.string(), false}}));

    window.add_folder();  // the same folder again
    EXPECT_EQ(refusal(window), "Erro ao Adicionar Pasta\nEsta pasta já foi adicionada à biblioteca.");
    EXPECT_EQ(toasts.back().title, "Pasta Adicionada") << "no toast for the refusal";

    window.make_default_folder(QString::fromStdString(added.string()));
    ASSERT_TRUE(settle_config());
    EXPECT_EQ(refusal(window), "") << "the next action clears the last refusal";
    EXPECT_EQ(toasts.back().title, "Biblioteca Padrão Atualizada");
    EXPECT_EQ(toasts.back().message, "Novas instalações serão direcionadas para " + added.string());
    EXPECT_EQ(window.install_dir().toStdString(), added.string());
    EXPECT_TRUE(window.library_folders().rows().at(1).is_default);
    EXPECT_EQ(stored_folders(),
              (std::vector<std::pair<std::string, bool>>{{library().string(), false}, {added.string(), true}}));

    window.remove_folder(QString::fromStdString(library().string()));
    ASSERT_TRUE(settle_config());
    EXPECT_EQ(toasts.back().kind, "info");
    EXPECT_EQ(toasts.back().title, "Pasta Removida");
    window.remove_folder(QString::fromStdString(added.string()));
    EXPECT_EQ(refusal(window),
              "Não foi possível remover\nNão é possível remover a única pasta de biblioteca existente.");
    EXPECT_EQ(folder_paths(window), std::vector<std::string>{added.string()});
    ASSERT_TRUE(settle_config());
    EXPECT_EQ(stored_folders(), (std::vector<std::pair<std::string, bool>>{{added.string(), true}}));

    chooser->answers = {root / "escolhida"};
    const std::string shown_dir = window.install_dir().toStdString();
    window.browse_install_dir();
    EXPECT_EQ(chooser->requests.back().title, "Selecionar Diretório da Biblioteca de Jogos");
    EXPECT_EQ(chooser->requests.back().start_folder, fs::path(shown_dir)) << "opens at the directory shown";
    EXPECT_EQ(window.install_dir().toStdString(), (root / "escolhida").string());
    EXPECT_NE(config().install_dir, root / "escolhida") << "stored only by a save";
}

// The folder edits are the library's: its writer saves an accepted one, and a refused one writes nothing.
TEST_F(SettingsController, AFolderEditIsSavedByTheLibraryOnlyWhenItChangesSomething) {
    SettingsWindowState& window = open();
    const fs::path added = root / "outros jogos";
    fs::create_directories(added);
    fs::remove(config_file());
    chooser->answers = {library()};
    window.add_folder();  // already a library folder: refused
    ASSERT_TRUE(settle_config());
    EXPECT_EQ(window.refusal_title(), "Erro ao Adicionar Pasta");
    EXPECT_FALSE(fs::exists(config_file()));

    chooser->answers = {added};
    window.add_folder();
    ASSERT_TRUE(settle_config());
    EXPECT_EQ(toasts.back().title, "Pasta Adicionada");
    EXPECT_EQ(stored_folders(),
              (std::vector<std::pair<std::string, bool>>{{library().string(), true}, {added.string(), false}}));
    EXPECT_TRUE(wait_for([&] { return win().library().library_folder_rows().rows().size() == 2; }));
}

// A library folder never shares its place with a game: a library's staging folder, a folder inside it and
// one inside an installed game's folder are refused with the reason, wherever the folder is chosen (the
// root directory saved, "+ Adicionar Pasta", the setup wizard), and nothing is saved or installed.
TEST_F(SettingsController, AFolderInsideAStagingFolderOrAGameIsRefusedEverywhereAndNothingIsSaved) {
    install();
    ASSERT_TRUE(settle_config());
    const std::string in_game =
        "Esta pasta fica dentro da pasta de instalação do jogo 'emberfold' e não pode ser "
        "uma pasta de biblioteca. Escolha outra pasta.";
    const std::string in_staging = std::string(hc::content::kStagingFolderText);
    struct Case {
        const char* name;
        fs::path folder;
        const std::string& reason;
    };
    const Case cases[] = {
        {"the staging folder", library() / "downloading", in_staging},
        {"a folder inside the staging folder", library() / "downloading" / "novos", in_staging},
        {"a folder inside a game's folder", game_dir() / "mods", in_game},
    };
    auto wizard = std::make_shared<halvenport::system::SetupWizardController>(
        &engine, hc::state::LauncherSwitchesWriter(context.config), runtime, *folders,
        halvenport::system::SetupWizardLinks{.file_chooser = chooser, .stage_pause = std::chrono::milliseconds(0)});
    // What the settings window tells of a refusal: its message, when it has that title; no toast.
    const auto told = [&](const std::string& title) {
        EXPECT_TRUE(toasts.empty());
        SettingsWindowState& window = *controller->window();
        EXPECT_EQ(window.refusal_title().toStdString(), title);
        return window.refusal_message().toStdString();
    };
    // Each place, given the folder through the chooser as the user picks it; what it told the user.
    struct Place {
        const char* name;
        std::function<std::string()> choose;
    };
    const Place places[] = {
        {"the root directory",
         [&] {
             SettingsWindowState& window = open();
             window.browse_install_dir();
             window.save_settings(window.server_url(), window.install_dir(), "-novo", true, false);
             EXPECT_TRUE(shown()) << "the window stays open to correct the folder";
             return told("Erro ao Salvar Configurações");
         }},
        {"+ Adicionar Pasta",
         [&] {
             open().add_folder();
             return told("Erro ao Adicionar Pasta");
         }},
        {"the setup wizard",
         [&] {
             wizard->open();
             halvenport::system::SetupWizardWindowState& w = *wizard->window();
             w.pick_library_folder();
             w.set_current_step(2);
             w.start_installation(w.library_folder(), false, false, false, false);
             EXPECT_EQ(w.current_step(), 3);
             EXPECT_EQ(w.install_progress(), 0.0);
             return w.install_error().toStdString();
         }},
    };
    for (const auto& c : cases) {
        for (const auto& place : places) {
            SCOPED_TRACE(std::string(c.name) + " from " + place.name);
            const auto before = config();
            const std::string file_before = read_text(config_file());
            const bool existed = fs::exists(c.folder);
            toasts.clear();
            chooser->answers = {c.folder};
            EXPECT_EQ(place.choose(), c.reason);
            ASSERT_TRUE(settle_config());
            const auto after = config();
            EXPECT_EQ(after.library_folders, before.library_folders);
            EXPECT_EQ(after.install_dir, before.install_dir);
            EXPECT_EQ(after.extra_args, before.extra_args);
            EXPECT_EQ(after.setup_completed, before.setup_completed);
            EXPECT_EQ(read_text(config_file()), file_before);
            EXPECT_EQ(fs::exists(c.folder), existed) << "nothing is made there";
            EXPECT_TRUE(chooser->answers.empty()) << "the chooser was not asked";
        }
    }
}

// A refused root directory is told whole in the settings window, where the user is looking: its title and
// reason above the footer, within the window and not cut, while the window stays open with what was typed;
// the next opening starts without it.
TEST_F(SettingsController, ARefusedFolderIsToldWholeInTheSettingsWindow) {
    SettingsWindowState& window = open();
    const QString typed = QString::fromStdString((library() / "downloading").string());
    window.set_install_dir(typed);
    window.save_settings(window.server_url(), typed, "", false, true);
    EXPECT_TRUE(shown());
    EXPECT_TRUE(toasts.empty());
    EXPECT_EQ(refusal(window), "Erro ao Salvar Configurações\n" + std::string(hc::content::kStagingFolderText));
    EXPECT_EQ(window.install_dir(), typed);

    QQuickWindow* drawn = window.window();
    ASSERT_NE(drawn, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(drawn));
    QQuickItem* message = nullptr;
    ASSERT_TRUE(wait_for([&] {
        return (message = ui::testing::find(drawn->contentItem(), QStringLiteral("refusalMessage"))) != nullptr;
    }));
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->property("text").toString().toStdString(), hc::content::kStagingFolderText);
    EXPECT_FALSE(message->property("truncated").toBool());
    EXPECT_LE(message->property("contentWidth").toReal(), message->width());
    const QRectF on_window = message->mapRectToScene(QRectF(0, 0, message->width(), message->height()));
    EXPECT_TRUE(QRectF(0, 0, drawn->width(), drawn->height()).contains(on_window))
        << on_window.x() << "," << on_window.y() << " " << on_window.width() << "x" << on_window.height();
    QQuickItem* footer = ui::testing::find(drawn->contentItem(), QStringLiteral("footer"));
    ASSERT_NE(footer, nullptr);
    EXPECT_LE(on_window.bottom(), footer->mapToScene(QPointF(0, 0)).y()) << "the footer covers it";

    window.close_settings();
    EXPECT_EQ(refusal(open()), "");
}

TEST_F(SettingsController, TheWizardButtonHidesTheWindowAndOpensTheWizard) {
    SettingsWindowState& window = open();
    window.launch_setup_wizard();
    EXPECT_FALSE(shown());
    EXPECT_EQ(wizard_openings, 1);
}

TEST_F(SettingsController, FolderRowsFollowAFinishedInstall) {
    EXPECT_TRUE(win().library().library_folder_rows().rows().isEmpty());
    install();
    EXPECT_TRUE(wait_for([&] {
        const auto rows = win().library().library_folder_rows().rows();
        return rows.size() == 1 && rows[0].installed_count == 1;
    }));
}

}  // namespace
}  // namespace halvenport::test
