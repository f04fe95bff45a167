// The library's selected game at start: the saved one, also when only the refreshed catalogue lists it,
// and a click on the game shown saves it when the file holds another.
#include "library_fixture.hpp"

#include "api/records/catalog.hpp"
#include "launcher/frame/main_window.hpp"
#include "launcher/window_callbacks.hpp"
#include "library/library_state.hpp"
#include "social/interface/social_account.hpp"

#include <QQuickWindow>

#include <string>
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
}

}  // namespace
