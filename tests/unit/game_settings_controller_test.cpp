// The game properties handler: opening and reopening its windows, saving the general tab, the files
// tab's folders, and handing verification and moves to the main window.

#include "game_settings_fixture.hpp"
#include "record_edit.hpp"

#include "base/format.hpp"
#include "base/paths.hpp"
#include "library/library_rows.hpp"
#include "library/library_state.hpp"

#include <QGuiApplication>
#include <QPointer>

#include <sys/stat.h>

#include <functional>

using namespace halvenport::test;

namespace {

// Drives the properties handler through real window state objects and checks what reaches the
// configuration record, the file on disk, the library page and a recording xdg-open. Most cases
// call open(), which goes through the library's own properties entry and then looks the window up
// by id, so a null result means no window is registered for that id. Some results arrive later
// through the UI loop, so a case reads immediate effects straight after a call and waits before it
// reads the rest. Window text is compared literally, in Portuguese, so a changed wording has to be
// changed here too.
class GameSettingsController : public GameSettingsFixture {};

// Gives the lambdas of the notice table one return type. The ticket is moved out to the caller,
// who decides how long it lives; a refused start becomes an empty optional and its error text is
// dropped.
std::optional<hc::content::ContentActivity::Ticket> held(
    std::expected<hc::content::ContentActivity::Ticket, std::string> started) {
    if (!started) return std::nullopt;
    return std::optional<hc::content::ContentActivity::Ticket>(std::move(*started));
}

}  // namespace

TEST_F(GameSettingsController, NoWindowOpensForAnIdThatIsNotAPlainGameId) {
    // A null lookup alone would miss a window created but not registered under the id, so the
    // number of top-level windows is compared as well.
    const int windows_before = static_cast<int>(QGuiApplication::topLevelWindows().size());
    // The install folder is the library path joined with the id, so an empty, dotted or slashed id
    // would name a folder other than a direct child of the library. "downloading" is refused too,
    // although it contains no path characters.
    for (const std::string id : {"", ".", "..", "../x", "a/b", "downloading"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(open(id), nullptr);
    }
    EXPECT_EQ(static_cast<int>(QGuiApplication::topLevelWindows().size()), windows_before);
}

TEST_F(GameSettingsController, AGameMissingFromTheCatalogueAndNotInstalledShowsItsIdAndZeroBytes) {
    GameSettingsWindowState* w = open("ghost-game");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->window()->isVisible());
    EXPECT_EQ(w->game_id(), "ghost-game");
    EXPECT_EQ(w->game_name(), "ghost-game");
    EXPECT_EQ(w->active_branch(), "default");
    EXPECT_EQ(w->selected_branch(), "default");
    EXPECT_EQ(w->launch_options(), "");
    EXPECT_FALSE(w->show_console());
    EXPECT_FALSE(w->installed());
    EXPECT_EQ(w->installed_version(), "");
    // The location is derived from the id even though nothing is installed there.
    EXPECT_EQ(w->install_location().toStdString(), (library() / "ghost-game").string());
    EXPECT_TRUE(w->free_space().contains(" livres de ")) << w->free_space().toStdString();
    EXPECT_EQ(w->log_path().toStdString(), halvenport::base::game_log_path("ghost-game").string());
    EXPECT_EQ(w->maintenance_notice(), "");
    // Read before the UI loop has run again, so the placeholder is still in place; the wait at the
    // end lets the real size replace it.
    EXPECT_EQ(w->size_on_disk(), "Calculando...");
    EXPECT_EQ(w->selected_tab(), 0);
    EXPECT_EQ(w->window()->title(), "ghost-game - Propriedades");
    // The folder does not exist, and the size walk counts a missing folder as 0 bytes instead of
    // leaving the placeholder up.
    ASSERT_TRUE(wait_for([&] { return w->size_on_disk() == "0 B"; })) << w->size_on_disk().toStdString();
}

TEST_F(GameSettingsController, AnInstalledGameShowsItsStoredSettingsMarkerAndSize) {
    install();
    store(kGame, {"-novid", true, "beta", ""});
    GameSettingsWindowState* w = open(kGame);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->game_name(), "Emberfold");
    EXPECT_EQ(w->launch_options(), "-novid");
    EXPECT_TRUE(w->show_console());
    EXPECT_EQ(w->active_branch(), "beta");
    EXPECT_EQ(w->selected_branch(), "beta");
    EXPECT_TRUE(w->installed());
    EXPECT_EQ(w->installed_version(), "v1.0.0");
    // The expected text comes from the same walk the window uses, so this case checks the wiring
    // and the formatting. The lower bound keeps two equally empty results from passing; the
    // counting itself is tested in GameSettingsSizeWalk.
    const std::uint64_t bytes = gs::installed_size(game_dir());
    EXPECT_GT(bytes, 600'000u);
    ASSERT_TRUE(wait_for([&] { return w->size_on_disk() != "Calculando..."; }));
    EXPECT_EQ(w->size_on_disk().toStdString(), halvenport::base::format_bytes(bytes));
}

TEST_F(GameSettingsController, OpeningAVisibleWindowAgainKeepsItAndItsTabAndRefillsIt) {
    GameSettingsWindowState* w = open(kGame);
    ASSERT_NE(w, nullptr);
    // Lets the first size result land, so the "Calculando..." seen after reopening can only come
    // from the second opening.
    ASSERT_TRUE(wait_for([&] { return w->size_on_disk() != "Calculando..."; }));
    w->set_selected_tab(2);
    w->set_save_status("Configurações salvas.");
    w->set_beta_code("ABC");
    // Changes the record without going through the window: the new launch options can appear only
    // if reopening reads the record again.
    store(kGame, {"-windowed", false, "", ""});
    // A minimised window still counts as open, so its tab and typed beta code survive, unlike
    // those of a closed one. Reopening must also restore it.
    w->minimize_window();

    EXPECT_EQ(open(kGame), w);
    EXPECT_EQ(w->selected_tab(), 2);
    EXPECT_EQ(w->launch_options(), "-windowed");
    EXPECT_EQ(w->save_status(), "");
    EXPECT_EQ(w->beta_code(), "ABC");
    EXPECT_EQ(w->size_on_disk(), "Calculando...");
    EXPECT_TRUE(w->window()->isVisible());
    EXPECT_NE(w->window()->visibility(), QWindow::Minimized);
}

TEST_F(GameSettingsController, AClosedWindowOpensOnTheFirstTabWithItsBetasAsNew) {
    GameSettingsWindowState* w = open(kGame);
    ASSERT_NE(w, nullptr);
    w->set_selected_tab(2);
    w->set_beta_code("ABC");
    w->set_betas_busy(true);
    // One row is enough to show that the list is emptied rather than left as it was.
    w->betas().set_rows({halvenport::library::BetaItem{}});
    w->close_window();
    EXPECT_FALSE(w->window()->isVisible());

    // The same object comes back, since closing only hides the window. The tab, code, busy flag
    // and rows therefore have to be reset explicitly; no fresh object does it for them.
    EXPECT_EQ(open(kGame), w);
    EXPECT_TRUE(w->window()->isVisible());
    EXPECT_EQ(w->selected_tab(), 0);
    EXPECT_EQ(w->beta_code(), "");
    EXPECT_FALSE(w->betas_busy());
    EXPECT_EQ(w->betas().rows().size(), 0);
}

TEST_F(GameSettingsController, SavingAppliesTheTrimmedTextAndTheRemovalRule) {
    using Settings = hc::state::config::GameLaunchSettings;
    // An empty `before` means the record has no entry for the game, and an empty `after` means the
    // save must leave none. An empty `error` marks a case that saves.
    struct Case {
        const char* name;
        std::optional<Settings> before;
        QString text;
        bool console;
        std::optional<Settings> after;
        QString error;
    };
    // An entry goes away only when all four of its fields end up empty or false. Starting from
    // {"-x", true, "", ""}, saving two spaces with the console off trims to "" and erases the
    // entry; with the branch "beta" stored, the same kind of save keeps the entry with empty
    // launch options. The no-break space in the first row shows that trimming covers more than
    // ASCII blanks. An unclosed quote leaves the stored entry untouched.
    const Case cases[] = {
        {"trimmed", std::nullopt, QStringLiteral(" \t-novid\u00a0 "), false, Settings{"-novid", false, "", ""}, ""},
        {"console alone", std::nullopt, "", true, Settings{"", true, "", ""}, ""},
        {"empty removes", Settings{"-x", true, "", ""}, "  ", false, std::nullopt, ""},
        {"branch keeps", Settings{"-x", false, "beta", ""}, "", false, Settings{"", false, "beta", ""}, ""},
        {"fallback keeps", Settings{"", false, "", "CODE"}, "", false, Settings{"", false, "", "CODE"}, ""},
        {"unclosed quote", Settings{"-x", false, "", ""}, "-a \"b", false, Settings{"-x", false, "", ""},
         "Opções inválidas: aspas duplas sem fechamento"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Erases first, so a case without a `before` does not inherit the entry the previous case
        // saved.
        halvenport::testing::change_record(context.config, [&](hc::state::config::LauncherConfig& s) {
            s.game_settings.erase(kGame);
            if (c.before) s.game_settings[kGame] = *c.before;
        });
        GameSettingsWindowState* w = open(kGame);
        ASSERT_NE(w, nullptr);
        // A marker text: a good save has to replace it and refused options have to clear it, so
        // neither outcome can pass by leaving the status alone.
        w->set_save_status("antes");
        w->save_game_properties(c.text, c.console);
        // Checked before settle_config(): the record in memory changes during the call, while the
        // outcome of writing the file is read only afterwards.
        EXPECT_EQ(stored(kGame), c.after);
        ASSERT_TRUE(settle_config());
        EXPECT_EQ(w->save_error(), c.error);
        EXPECT_EQ(w->save_status(), c.error.isEmpty() ? QString("Configurações salvas.") : QString());
        if (!c.error.isEmpty()) continue;
        // What was saved is what the file holds and what the next opening shows.
        const auto file = hc::state::config::parse_config(read_text(config_file()));
        ASSERT_TRUE(file.has_value());
        EXPECT_EQ(file->game_settings.contains(kGame), c.after.has_value());
        // Closed and opened again so that the text shown is read back from the record, not left
        // over from the typing.
        w->close_window();
        open(kGame);
        EXPECT_EQ(w->launch_options().toStdString(), c.after ? c.after->launch_options : "");
    }
}

TEST_F(GameSettingsController, ASaveTheFileRefusesKeepsTheChangeInMemoryAndSaysWhy) {
    // A regular file stands where the path needs a folder, so config.json cannot be created below
    // it. Unlike a permission bit, this also stops a test run as root.
    write_file_bytes(root / "not-a-dir", "x");
    halvenport::testing::change_record(context.config, [&](hc::state::config::LauncherConfig& s) {
        s.path_override = root / "not-a-dir" / "config.json";
    });
    GameSettingsWindowState* w = open(kGame);
    ASSERT_NE(w, nullptr);
    w->set_save_status("antes");
    w->save_game_properties("-novid", false);
    ASSERT_TRUE(settle_config());
    EXPECT_TRUE(w->save_error().startsWith("Não foi possível salvar: ")) << w->save_error().toStdString();
    // Unlike refused options, a failed write leaves the earlier status text alone and reports only
    // through the error.
    EXPECT_EQ(w->save_status(), "antes");
    EXPECT_EQ(stored(kGame), (hc::state::config::GameLaunchSettings{"-novid", false, "", ""}));
}

TEST_F(GameSettingsController, TheNoticeTellsWhatBlocksVerifyingAndMovingWhateverGameItConcerns) {
    struct Case {
        const char* name;
        // Starts the activity and hands back the ticket to hold, if there is one. Running and
        // launching return none because their state stays in game_activity until end() is called.
        std::function<std::optional<hc::content::ContentActivity::Ticket>(halvenport::testing::LoopbackHandles&)> busy;
        QString notice;
    };
    const QString running = "Feche o jogo para verificar ou mover os arquivos.";
    const QString working = "Aguarde o download ou a verificação em andamento terminar.";
    const Case cases[] = {
        {"idle", [](halvenport::testing::LoopbackHandles&) { return std::nullopt; }, ""},
        {"running",
         [](halvenport::testing::LoopbackHandles& t) {
             t.game_activity->set_running({.game_id = "other"});
             return std::nullopt;
         },
         running},
        {"launching",
         [](halvenport::testing::LoopbackHandles& t) {
             (void)t.game_activity->begin_launch("other");
             return std::nullopt;
         },
         running},
        {"downloading",
         [](halvenport::testing::LoopbackHandles& t) { return held(t.content_activity->begin_download("other", {})); },
         working},
        {"verifying",
         [](halvenport::testing::LoopbackHandles& t) { return held(t.content_activity->begin_verification("other")); },
         working},
        {"moving",
         [](halvenport::testing::LoopbackHandles& t) { return held(t.content_activity->begin_move("other")); },
         working},
    };
    QStringList refreshes;
    // Records page refreshes, which a successful verify triggers, so a refused press can be shown
    // to have caused none.
    win().on_refresh_all().set_handler([&](int page) { refreshes << QString::number(page); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the running or launching state left by the previous case, which no ticket would
        // release.
        context.game_activity->end();
        // Kept in a named variable so the activity's ticket lives through the opening and both
        // presses; a discarded result would be destroyed before open() runs.
        auto ticket = c.busy(context);
        GameSettingsWindowState* w = open(kGame);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->maintenance_notice(), c.notice);
        if (c.notice.isEmpty()) continue;
        // Pressed anyway (the state changed after opening): refused with the notice, nothing else.
        w->set_maintenance_notice({});
        w->verify_game_files();
        EXPECT_EQ(w->maintenance_notice(), c.notice);
        // Emptied again so the move button has to set the notice itself instead of showing the one
        // verify left.
        w->set_maintenance_notice({});
        w->move_install_folder();
        EXPECT_EQ(w->maintenance_notice(), c.notice);
        EXPECT_TRUE(refreshes.isEmpty());
        EXPECT_FALSE(win().library().move_install_open());
    }
}

TEST_F(GameSettingsController, VerifyShowsTheGameInTheLibraryAndStartsADeepCheck) {
    install();
    // Selects another game first, so the later selection of kGame must be verify's doing. Waiting
    // for this game's status keeps a late update from overwriting the text checked below.
    win().library().select_game("the-gloam");
    ASSERT_TRUE(wait_for([&] { return status() == "Versão não disponível"; })) << status();
    QList<int> pages;
    win().on_refresh_all().set_handler([&](int page) { pages << page; });
    GameSettingsWindowState* w = open(kGame);
    ASSERT_NE(w, nullptr);

    w->verify_game_files();
    EXPECT_EQ(pages, QList<int>{1});
    EXPECT_EQ(win().library().selected_game_id(), kGame);
    // Read straight after the call, with no wait between, while the starting message is still the
    // current one.
    EXPECT_EQ(status(), "Iniciando verificação profunda de integridade (SHA-256)...");
    EXPECT_TRUE(w->window()->isVisible());
    // Waits the check out so it is not still working on the game folder when the test ends.
    ASSERT_TRUE(wait_for([&] { return !context.content_activity->verifying_game(); }));
}

TEST_F(GameSettingsController, MoveOpensTheMainWindowsMoveDialogForTheGame) {
    install();
    GameSettingsWindowState* w = open(kGame);
    ASSERT_NE(w, nullptr);
    w->move_install_folder();
    EXPECT_TRUE(win().library().move_install_open());
    EXPECT_EQ(win().library().move_game_id(), kGame);
    EXPECT_EQ(win().library().move_game_name(), "Emberfold");
}

// The move runs in the main window's dialog, which comes in front; once the dialog closes the properties
// window comes back over it on the tab it was on, showing where the game is now. One the user closed or
// minimised meanwhile stays as the user left it.
TEST_F(GameSettingsController, ThePropertiesWindowComesBackInFrontWhenTheMoveDialogCloses) {
    install();
    const fs::path second = root / "second";
    fs::create_directories(second);
    hc::state::LibrarySettingsWriter(context.config).change([&](hc::state::config::LauncherConfig& s) {
        s.library_folders = {{library(), "Principal", true}, {second, "Outra", false}};
    });
    GameSettingsWindowState* w = open(kGame);
    ASSERT_NE(w, nullptr);
    QQuickWindow* properties = w->window();
    QQuickWindow* main = &main_window->window();
    // Keyboard focus stands for being in front. Activation arrives through the event loop, so it
    // is waited for rather than read once.
    const auto in_front = [&](QQuickWindow* window) {
        return wait_for([&] { return QGuiApplication::focusWindow() == window; });
    };
    ASSERT_TRUE(in_front(properties));
    // A tab other than the first, because the first is where a fresh opening lands and would hide
    // a lost selection.
    w->set_selected_tab(1);

    w->move_install_folder();
    ASSERT_TRUE(in_front(main));
    win().library().confirm_move_install(QString::fromLatin1(kGame), QString::fromStdString(second.string()));
    ASSERT_TRUE(in_front(properties)) << "left behind the main window";
    EXPECT_FALSE(win().library().move_install_open());
    EXPECT_EQ(w->install_location().toStdString(), (second / kGame).string());
    // The move has ended by now, so the notice that blocks maintenance during a move must not
    // linger in the window.
    EXPECT_EQ(w->maintenance_notice().toStdString(), "");
    EXPECT_EQ(w->selected_tab(), 1);

    // Each entry pairs a way to put the window away with the check that it stayed so. The lambdas
    // capture `w` and `properties` by reference, so they act on the pointers the loop assigns
    // later.
    const struct {
        const char* name;
        std::function<void()> put_away;
        std::function<bool()> left_as_it_was;
    } put_away[] = {
        {"closed", [&] { w->close_window(); }, [&] { return !properties->isVisible(); }},
        {"minimised", [&] { w->minimize_window(); }, [&] { return properties->visibility() == QWindow::Minimized; }},
    };
    for (const auto& c : put_away) {
        SCOPED_TRACE(c.name);
        // Also brings back the window the previous pass closed, so each pass starts with it
        // visible and focused.
        w = open(kGame);
        ASSERT_NE(w, nullptr);
        properties = w->window();
        ASSERT_TRUE(in_front(properties));
        w->move_install_folder();
        ASSERT_TRUE(in_front(main));
        c.put_away();
        // As the dialog's close button does.
        win().library().set_move_install_open(false);
        // Gives work posted by the dialog's closing its turn. Without it the checks below could
        // pass before an unwanted raise had happened.
        ASSERT_TRUE(run_posted_jobs());
        EXPECT_TRUE(c.left_as_it_was());
        EXPECT_EQ(QGuiApplication::focusWindow(), main);
    }
}

TEST_F(GameSettingsController, TheFolderButtonsCreateAndOpenTheLogAndGameFolders) {
    GameSettingsWindowState* w = open(kGame);
    ASSERT_NE(w, nullptr);
    const fs::path logs = halvenport::base::game_log_path(kGame).parent_path();
    // Must be absent at first, or the later check would not show that the button creates the
    // folder.
    ASSERT_FALSE(fs::exists(logs));
    w->open_logs_folder();
    EXPECT_EQ(opened(1), std::vector<std::string>{logs.string()});
    EXPECT_TRUE(fs::is_directory(logs));
    w->browse_local_files();
    // The recording file is appended to, so the second press is expected after the first in the
    // same list.
    EXPECT_EQ(opened(2), (std::vector<std::string>{logs.string(), game_dir().string()}));
    EXPECT_TRUE(fs::is_directory(game_dir()));
}

TEST_F(GameSettingsController, TheOptionsMenusPropertiesEntryOpensTheWindow) {
    win().library().open_game_properties(QString::fromLatin1(kGame));
    GameSettingsWindowState* w = properties().find(kGame);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->window()->isVisible());
    win().library().open_game_properties("");
    EXPECT_EQ(properties().find(""), nullptr);
}

TEST_F(GameSettingsController, ASizeResultOfAnEarlierOpeningNeverReplacesALaterCalculating) {
    // Makes the first folder's size differ from the second's: 400 one-byte files against a single
    // file of 5 bytes.
    for (int i = 0; i < 400; ++i) write_file_bytes(game_dir() / "many" / std::to_string(i), "x");
    GameSettingsWindowState* w = open(kGame);
    ASSERT_NE(w, nullptr);
    std::vector<QString> seen;
    // Connected after the first opening, so the list starts empty. Reopening sets the same
    // "Calculando..." text again, which is no change and adds no entry; a result from the first
    // walk would add one.
    QObject::connect(w, &GameSettingsWindowState::size_on_disk_changed, [&] { seen.push_back(w->size_on_disk()); });
    // The first walk's result can only be handled after the second opening: nothing runs the UI loop
    // in between.
    fs::remove_all(game_dir() / "many");
    write_file_bytes(game_dir() / "five", "12345");
    open(kGame);
    ASSERT_TRUE(wait_for([&] { return w->size_on_disk() != "Calculando..."; }));
    // Lets remaining work finish, so an outdated result arriving after the right one would still
    // be recorded.
    drain();
    EXPECT_EQ(seen, (std::vector<QString>{"5 B"}));
}

// ---------------------------------------------------------------------------------------------------

TEST(GameSettingsSizeWalk, CountsNestedRegularFilesAndSkipsLinksPipesAndUnreadableFolders) {
    TempDir dir;
    write_file_bytes(dir / "a.bin", std::string(10, 'a'));
    write_file_bytes(dir / "sub" / "b.bin", std::string(20, 'b'));
    write_file_bytes(dir / "sub" / "deeper" / "c.bin", std::string(30, 'c'));
    // Following this link would add 10 bytes, and following the folder link below would count the
    // 50 bytes under sub a second time.
    fs::create_symlink(dir / "a.bin", dir / "sub" / "link.bin");
    fs::create_directory_symlink(dir / "sub", dir / "loop");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    write_file_bytes(dir / "locked" / "d.bin", std::string(1000, 'd'));
    fs::permissions(dir / "locked", fs::perms::none);
    // Root reads any folder: the locked one then counts.
    const bool can_read_locked = ::access((dir / "locked").c_str(), R_OK) == 0;

    // 10 + 20 + 30 = 60 bytes from the readable files, plus the 1000 in the locked folder when it
    // can be read.
    EXPECT_EQ(gs::installed_size(dir.path()), can_read_locked ? 1060u : 60u);
    EXPECT_EQ(gs::installed_size(dir / "missing"), 0u);
    // The walk expects a folder: given a file, it returns 0 and not the file's 10 bytes.
    EXPECT_EQ(gs::installed_size(dir / "a.bin"), 0u);
}

// The properties window and its move dialog are the account's: a sign-out or switch closes both, an
// unsaved launch option is neither kept nor saved, and the next opening reads the game anew.
TEST_F(GameSettingsController, AnotherAccountClosesTheWindowAndItsMoveDialogAndDropsWhatWasTyped) {
    install();
    sign_in();
    store(kGame, {"-novid", false, "", ""});
    for (const bool signed_out : {true, false}) {
        SCOPED_TRACE(signed_out ? "signed out" : "switched");
        // A QPointer turns null when its object is destroyed, so the window's end can be checked
        // below without touching a dangling pointer.
        QPointer<GameSettingsWindowState> w = open(kGame);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->window()->isVisible());
        // Typed but not saved: the record must still hold "-novid" after the account changes.
        w->set_launch_options("-typed-for-the-first-account");
        w->set_beta_code("ABC");
        w->move_install_folder();
        ASSERT_TRUE(win().library().move_install_open());

        if (signed_out)
            context.sessions->clear();
        else
            context.sessions->replace(context.new_session({"http://127.0.0.1:1", "token-of-amiga", "u-amiga"}));
        QCoreApplication::processEvents();
        // processEvents() delivers the session change but leaves deleteLater() requests pending
        // when no event loop is running, so they are delivered explicitly here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // The window went with the account: the next opening is a new one.
        EXPECT_TRUE(w.isNull()) << "the last account's properties window outlived it";
        EXPECT_FALSE(win().library().move_install_open());
        ASSERT_TRUE(stored(kGame));
        EXPECT_EQ(stored(kGame)->launch_options, "-novid");
        GameSettingsWindowState* again = open(kGame);
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(again->window()->isVisible());
        EXPECT_EQ(again->launch_options(), "-novid");
        EXPECT_EQ(again->beta_code(), "");
        again->close_window();
        // The first pass leaves nobody signed in, so the fixture's user signs in again to give the
        // switching pass an account to leave.
        sign_in();
    }
}
