// The main window's toast banner: its icon, drawn from our SVG set for a pictograph and as text for a
// letter, its place in the window, where it never covers the page's action row or a dialog's buttons,
// and its close by a click, which keeps every control of the page under it one click away.
#include "launcher/main_window_pages.hpp"
#include "qml_harness.hpp"

#include "account/account_state.hpp"
#include "app/cloud_toasts.hpp"
#include "app/services.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "launcher/frame/top_bar_state.hpp"
#include "launcher/window_callbacks.hpp"
#include "library/downloads_state.hpp"
#include "library/library_state.hpp"
#include "profile/profile_state.hpp"
#include "social/friends_state.hpp"
#include "social/interface/social_account.hpp"
#include "store/store_state.hpp"
#include "ui/svg_icon.hpp"
#include "ui/symbol_icons.hpp"

#include <QAccessible>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QQuickItem>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace halvenport::ui;
using namespace halvenport::library;
using namespace halvenport::store;
using namespace halvenport::ui::testing;
using halvenport::launcher::MainWindowState;

// Whether the fonts the launcher installs draw every character of `text` by themselves, in the
// regular and the bold face (the toast's icon letter is bold). Presentation selectors draw nothing.
bool bundled_fonts_cover(const QString& text) {
    for (const QFont::Weight weight : {QFont::Normal, QFont::Bold}) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setWeight(weight);
        font.setStyleStrategy(QFont::NoFontMerging);
        if (QFontInfo(font).family() != QStringLiteral("DejaVu Sans")) return false;
        const QFontMetrics metrics(font);
        for (const uint c : text.toUcs4())
            if (c != 0xFE0F && c != 0xFE0E && !metrics.inFontUcs4(c)) return false;
    }
    return true;
}

QString accessible_name(QQuickItem* item) {
    QAccessibleInterface* node = item == nullptr ? nullptr : QAccessible::queryAccessibleInterface(item);
    return node == nullptr ? QStringLiteral("<none>") : node->text(QAccessible::Name);
}

// Visible texts below `root` holding a character the bundled fonts do not draw.
QStringList texts_outside_the_fonts(QQuickItem* root) {
    QStringList found;
    if (!root->isVisible()) return found;
    const QString text = root->property("text").toString();
    if (!text.isEmpty() && !bundled_fonts_cover(text)) found << text;
    for (QQuickItem* child : root->childItems()) found << texts_outside_the_fonts(child);
    return found;
}

// Every icon value the program hands to a toast (kind aside) or shows as a button's sign.
TEST(SymbolIcons, EveryIconShownDrawsFromTheIconSetOrTheBundledFonts) {
    const char* const icons[] = {
        // toasts: purchase, join, achievement, join and connection errors, cloud saves, invitation sent,
        // wishlist, presence, payment, notices and the letters of the help pages and the brand
        "🎮", "🏆", "❌", "☁", "✉️", "♥", "✓", "X", "$", "!", "?", "O", "H", "J", "S", "P", "L", "A", "R",
        // button signs drawn as text or icon
        "⛔", "✕", "✔", "▾", "▸", "←", "↗", "›", "♡"};
    for (const char* icon : icons) {
        const QString value = QString::fromUtf8(icon);
        const QString source = symbol_icon_source(value);
        if (source.isEmpty()) {
            EXPECT_TRUE(bundled_fonts_cover(value)) << icon << " is drawn as text the bundled fonts lack";
            continue;
        }
        EXPECT_TRUE(QFile::exists(source.mid(3))) << icon << " " << source.toStdString();
        EXPECT_FALSE(SvgIcon::render(QUrl(source), {24, 24}, Qt::white).isNull()) << icon;
    }
    // Letters and the symbols the fonts have stay text.
    for (const char* text : {"O", "!", "✓", "♥"}) EXPECT_EQ(symbol_icon_source(QString::fromUtf8(text)), "") << text;
}

TEST(ToastBannerView, PictographsDrawFromTheIconSetAndLettersStayText) {
    const struct {
        const char* icon;
        const char* drawn;  // the SVG drawn, or "" for text
    } cases[] = {{"🎮", "gamepad"},   {"🏆", "trophy"}, {"❌", "x"}, {"☁", "cloud"},
                 {"✉️", "mail"}, {"O", ""},       {"!", ""}};
    for (const auto& c : cases) {
        QmlHarness harness;
        QQuickItem* banner = harness.load(QStringLiteral("ToastBanner"),
                                          {{QStringLiteral("icon"), QString::fromUtf8(c.icon)},
                                           {QStringLiteral("title"), QStringLiteral("JOGO ADQUIRIDO COM SUCESSO")},
                                           {QStringLiteral("message"), QStringLiteral("O jogo foi vinculado.")}});
        ASSERT_NE(banner, nullptr);
        QQuickItem* symbol = find(banner, QStringLiteral("toastIconSymbol"));
        QQuickItem* letter = find(banner, QStringLiteral("toastIconText"));
        ASSERT_NE(symbol, nullptr);
        ASSERT_NE(letter, nullptr);
        const bool drawn = *c.drawn != '\0';
        EXPECT_EQ(symbol->isVisible(), drawn) << c.icon;
        EXPECT_EQ(letter->isVisible(), !drawn) << c.icon;
        if (drawn) {
            EXPECT_EQ(symbol->property("source").toUrl(),
                      QUrl(QStringLiteral("qrc:/Halvenport/icons/%1.svg").arg(QLatin1String(c.drawn))))
                << c.icon;
            EXPECT_EQ(accessible_name(symbol), QString::fromUtf8(c.icon)) << c.icon;
        }
        EXPECT_EQ(texts_outside_the_fonts(banner), QStringList()) << c.icon;
    }
}

// A toast as the window shows it: a friend's comment (no buttons), the wishlist's answer, or the
// purchase with its two buttons.
void show_toast(MainWindowState& state, const char* kind, const char* icon, const char* title, bool actions) {
    state.set_toast_kind(QString::fromUtf8(kind));
    state.set_toast_icon(QString::fromUtf8(icon));
    state.set_toast_title(QString::fromUtf8(title));
    state.set_toast_message(QStringLiteral("Algo aconteceu enquanto você jogava."));
    state.set_toast_detail(QStringLiteral("Veja mais na sua conta."));
    state.set_toast_actions_visible(actions);
    state.set_toast_accept_label(QStringLiteral("IR PARA BIBLIOTECA"));
    state.set_toast_decline_label(QStringLiteral("FECHAR"));
    state.set_toast_visible(true);
}

void library_game(MainWindowState& state, const char* action, const char* label, bool installed) {
    state.account().set_signed_in(true);
    LibraryGameItem game;
    game.id = QStringLiteral("nebula-drift");
    game.title = QStringLiteral("Nebula Drift");
    game.available = true;
    game.selected = true;
    state.library().library_games().set_rows({game});
    state.library().set_library_has_games(true);
    state.library().set_library_count(1);
    state.library().set_selected_game_id(game.id);
    state.library().set_selected_game_title(game.title);
    state.library().set_selected_game_installed(installed);
    state.library().set_status_text(QStringLiteral("Pronto para instalar"));
    state.library().set_selected_game_action(QString::fromUtf8(action));
    state.library().set_selected_game_action_label(QString::fromUtf8(label));
}

StoreGameItem emberfold() {
    StoreGameItem game;
    game.id = QStringLiteral("emberfold");
    game.title = QStringLiteral("Emberfold");
    game.price_cents = 4990;
    game.price_text = QStringLiteral("R$ 49,90");
    game.supports_linux = true;
    return game;
}

void store_game(MainWindowState& state) {
    state.set_current_page(0);
    state.account().set_signed_in(true);
    const StoreGameItem game = emberfold();
    state.store().store_games().set_rows({game});
    state.store().set_store_game_id(game.id);
    state.store().set_store_game_detail(game);
    state.store().set_store_view(1);
}

// At the default window size the toast lies clear of the page's action row and of a dialog's buttons,
// and a click on them while it shows reaches them.
TEST(ToastPlacement, ActionButtonsTakeAClickWhileAToastShows) {
    const struct {
        const char* scene;
        std::function<void(MainWindowState&, std::vector<std::string>&)> fill;
        const char* button;
        const char* reached;
    } cases[] = {
        {"library INSTALAR under a comment",
         [](MainWindowState& state, std::vector<std::string>& calls) {
             library_game(state, "download", "INSTALAR", false);
             state.library().on_run_game_action().set_handler([&calls] { calls.push_back("game action"); });
             show_toast(state, "friend", "A", "NOVO COMENTÁRIO", false);
         },
         "primaryButton", "game action"},
        {"library JOGAR under an achievement",
         [](MainWindowState& state, std::vector<std::string>& calls) {
             library_game(state, "play", "JOGAR", true);
             state.library().on_run_game_action().set_handler([&calls] { calls.push_back("game action"); });
             show_toast(state, "system", "🏆", "CONQUISTA DESBLOQUEADA", false);
         },
         "primaryButton", "game action"},
        {"store buy box under the wishlist's answer",
         [](MainWindowState& state, std::vector<std::string>& calls) {
             store_game(state);
             state.store().checkout().on_open_store_game().set_handler(
                 [&calls](const QString& id) { calls.push_back("checkout " + id.toStdString()); });
             show_toast(state, "system", "♥", "LISTA DE DESEJOS", false);
         },
         "StoreGameBuyButtonArea", "checkout emberfold"},
        {"checkout VER NA BIBLIOTECA under the purchase toast",
         [](MainWindowState& state, std::vector<std::string>& calls) {
             store_game(state);
             state.store().checkout().set_checkout_game_id(QStringLiteral("emberfold"));
             state.store().checkout().set_checkout_title(QStringLiteral("Emberfold"));
             state.store().checkout().set_checkout_loaded(true);
             state.store().checkout().set_checkout_open(true);
             state.store().checkout().set_checkout_done(true);
             state.store().checkout().on_close_checkout().set_handler([&calls] { calls.push_back("close checkout"); });
             show_toast(state, "system", "🎮", "JOGO ADQUIRIDO COM SUCESSO", true);
         },
         "checkoutLibraryArea", "close checkout"},
    };
    for (const auto& c : cases) {
        MainWindowState state{halvenport::launcher::make_main_window_pages()};
        std::vector<std::string> calls;
        c.fill(state, calls);
        QmlHarness harness;
        QQuickWindow* window = harness.load_window(QStringLiteral("MainWindow.qml"), &state, {1040, 640});
        ASSERT_NE(window, nullptr) << c.scene;
        harness.settle();
        QQuickItem* toast = find(window->contentItem(), QStringLiteral("toastBanner"));
        QQuickItem* button = find(window->contentItem(), QString::fromLatin1(c.button));
        ASSERT_NE(toast, nullptr) << c.scene;
        ASSERT_NE(button, nullptr) << c.scene;
        // A page that scrolls is scrolled as a user would to reach the button: until it shows whole at the
        // bottom of the page area, above the bottom bar.
        if (QQuickItem* page = find(window->contentItem(), QStringLiteral("storeGamePage"));
            page != nullptr && window_rect(button).bottom() > 640 - 50) {
            auto* flickable = page->property("contentItem").value<QQuickItem*>();
            ASSERT_NE(flickable, nullptr);
            flickable->setProperty("contentY", window_rect(button).bottom() - (640 - 50) + 12);
            harness.settle();
        }
        const QRectF button_rect = window_rect(button);
        EXPECT_TRUE(QRectF(0, 0, 1040, 640).contains(button_rect)) << c.scene;
        EXPECT_FALSE(window_rect(toast).intersects(button_rect)) << c.scene;
        harness.click(centre_of(button));
        EXPECT_EQ(calls, std::vector<std::string>{c.reached}) << c.scene;
    }
}

// The card's own look and clicks: a click on its body closes it, and its buttons keep their actions.
TEST(ToastBannerView, AClickOnTheCardClosesItAndItsButtonsKeepTheirActions) {
    QmlHarness harness;
    QQuickItem* banner = harness.load(QStringLiteral("ToastBanner"),
                                      {{QStringLiteral("kind"), QStringLiteral("chat")},
                                       {QStringLiteral("icon"), QStringLiteral("A")},
                                       {QStringLiteral("title"), QStringLiteral("Amiga")},
                                       {QStringLiteral("message"), QStringLiteral("Bora jogar?")},
                                       {QStringLiteral("detail"), QStringLiteral("Nova mensagem direta recebida")},
                                       {QStringLiteral("accept_label"), QStringLiteral("RESPONDER")},
                                       {QStringLiteral("decline_label"), QStringLiteral("FECHAR")}});
    ASSERT_NE(banner, nullptr);
    harness.hover({1000, 600});  // beside the card
    QSignalSpy dismissed(banner, SIGNAL(dismiss()));
    QSignalSpy accepted(banner, SIGNAL(accept()));
    QSignalSpy declined(banner, SIGNAL(decline()));

    // It shows that a click closes it: a close mark in its corner and the hand over the whole card.
    QQuickItem* close = find(banner, QStringLiteral("toastClose"));
    QQuickItem* body = find(banner, QStringLiteral("toastBodyArea"));
    ASSERT_NE(close, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(close->isVisible());
    EXPECT_EQ(close->property("source").toUrl(), QUrl(QStringLiteral("qrc:/Halvenport/icons/x.svg")));
    EXPECT_TRUE(window_rect(banner).contains(window_rect(close)));
    EXPECT_FALSE(window_rect(find(banner, QStringLiteral("toastTitle"))).intersects(window_rect(close)));
    EXPECT_EQ(body->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(window_rect(body), window_rect(banner));
    const QColor resting = colour_of(close);
    harness.hover(centre_of(find(banner, QStringLiteral("toastMessage"))));
    EXPECT_NE(colour_of(close), resting) << "the mark lights up under the pointer";

    harness.click_item(find(banner, QStringLiteral("toastAccept")));
    harness.click_item(find(banner, QStringLiteral("toastDecline")));
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(declined.count(), 1);
    EXPECT_EQ(dismissed.count(), 0) << "a button does its own action only";

    for (const char* part : {"toastMessage", "toastTitle", "toastIcon", "toastClose", "toastDetail"})
        harness.click_item(find(banner, QString::fromLatin1(part)));
    harness.click(centre_of(find(banner, QStringLiteral("toastMessage"))), Qt::RightButton);
    EXPECT_EQ(dismissed.count(), 6);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(declined.count(), 1);
}

// The toast of the saves left out of an upload names the first few and says how many more; however long
// the names and reasons, the count is on screen: the detail's lines are never cut.
TEST(ToastBannerView, TheSavesLeftOutSayHowManyMoreInALineThatShows) {
    namespace cloud = halvenport::core::content::cloud_sync;
    using Kind = cloud::LeftOutKind;
    const auto saves = [](std::vector<std::pair<std::string, Kind>> list) {
        std::vector<cloud::LeftOutSave> out;
        for (auto& [name, kind] : list) out.push_back({"0/" + name, kind});
        return out;
    };
    const std::string long_name = "perfil_principal_do_jogador_com_um_nome_longo_demais.sav";
    const std::string wide = "WWWWWWWWWWWWWWWWWWWWWWWW";
    const struct {
        const char* name;
        std::vector<cloud::LeftOutSave> left_out;
        // The detail's last line, shown whole ("" when the detail is one paragraph, shown whole too).
        const char* last_line;
    } cases[] = {
        {"the reported five",
         saves({{"lnk2.sav", Kind::link},
                {"pasta.sav", Kind::folder},
                {"fifo.sav", Kind::special_file},
                {"d.sav", Kind::link},
                {"e.sav", Kind::link}}),
         "e mais 2."},
        {"long names and the longest reasons",
         saves({{long_name, Kind::name},
                {long_name + "2", Kind::unreadable_folder},
                {long_name + "3", Kind::name},
                {"x.sav", Kind::other}}),
         "e mais 1."},
        {"the widest names",
         saves({{wide, Kind::name},
                {wide + "2", Kind::name},
                {wide + "3", Kind::name},
                {"x.sav", Kind::link},
                {"y.sav", Kind::link}}),
         "e mais 2."},
        {"three short ones", saves({{"a.sav", Kind::link}, {"b.sav", Kind::link}, {"c.sav", Kind::link}}), ""},
        {"one long name", saves({{long_name, Kind::unreadable_folder}}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const halvenport::ui::Toast toast = halvenport::app::cloud_toasts::left_out_saves_toast(c.left_out);
        EXPECT_TRUE(toast.must_be_seen);
        QmlHarness harness;
        QQuickItem* banner = harness.load(QStringLiteral("ToastBanner"),
                                          {{QStringLiteral("kind"), QString::fromStdString(toast.kind)},
                                           {QStringLiteral("icon"), QString::fromStdString(toast.icon)},
                                           {QStringLiteral("title"), QString::fromStdString(toast.title)},
                                           {QStringLiteral("message"), QString::fromStdString(toast.message)},
                                           {QStringLiteral("detail"), QString::fromStdString(toast.detail)},
                                           {QStringLiteral("actions_visible"), false}});
        ASSERT_NE(banner, nullptr);
        QQuickItem* detail = find(banner, QStringLiteral("toastDetail"));
        QQuickItem* last = find(banner, QStringLiteral("toastDetailEnd"));
        ASSERT_NE(detail, nullptr);
        ASSERT_NE(last, nullptr);
        EXPECT_FALSE(find(banner, QStringLiteral("toastMessage"))->property("truncated").toBool());
        if (*c.last_line == '\0') {
            EXPECT_FALSE(last->isVisible());
            EXPECT_EQ(detail->property("text").toString().toStdString(), toast.detail);
            EXPECT_FALSE(detail->property("truncated").toBool()) << toast.detail;
        } else {
            EXPECT_TRUE(last->isVisible());
            EXPECT_EQ(last->property("text").toString().toStdString(), c.last_line);
            EXPECT_FALSE(last->property("truncated").toBool());
            EXPECT_GE(last->y(), detail->y() + detail->height()) << "below the names";
        }
    }
}

// What a click on a header control does: a callback's name as recorded, "focus" for a text field that
// takes the keyboard, "shows <item>" for a dialog it opens, or "store view <n>" for the store's view.
struct HeaderControl {
    const char* name;
    const char* reached;
};

// A page as the user finds it, with its callbacks recording what they are asked (filled again for each
// control, over the page made anew), and its header controls.
struct PageScene {
    const char* page;
    std::function<void(MainWindowState&, std::vector<std::string>& calls)> fill;
    std::vector<HeaderControl> controls;
    // Run once the page is made, for what only the page itself holds.
    std::function<void(QQuickItem* root)> prepare = nullptr;
};

void store_rows(MainWindowState& state, std::vector<std::string>& calls, int view) {
    state.set_current_page(0);
    state.account().set_signed_in(true);
    StoreGameItem game = emberfold();
    game.wishlisted = true;
    state.store().store_games().set_rows({game});
    state.store().set_wishlist_count(1);
    state.store().set_store_game_id(game.id);
    state.store().set_store_game_detail(game);
    state.store().set_store_view(view);
    state.store().on_reset_store_view().set_handler([&calls] { calls.push_back("reset store view"); });
}

const PageScene page_scenes[] = {
    {"library, not installed",
     [](MainWindowState& state, std::vector<std::string>& calls) {
         state.set_current_page(1);
         library_game(state, "download", "INSTALAR", false);
         state.top_bar().on_start_launcher_update().set_handler([&calls] { calls.push_back("check updates"); });
     },
     {{"checkUpdatesButton", "check updates"}}},
    {"library, installed",
     [](MainWindowState& state, std::vector<std::string>& calls) {
         state.set_current_page(1);
         library_game(state, "play", "JOGAR", true);
         state.top_bar().on_start_launcher_update().set_handler([&calls] { calls.push_back("check updates"); });
     },
     {{"checkUpdatesButton", "check updates"}}},
    {"store front",
     [](MainWindowState& state, std::vector<std::string>& calls) { store_rows(state, calls, 0); },
     {{"storeTab", "reset store view"}, {"wishlistTab", "store view 2"}, {"storeSearchField", "focus"}}},
    {"store game page",
     [](MainWindowState& state, std::vector<std::string>& calls) { store_rows(state, calls, 1); },
     {{"storeBackBar", "store view 0"},
      {"storeTab", "store view 0"},
      {"wishlistTab", "store view 2"},
      {"storeSearchField", "focus"},
      {"storeGameBreadcrumbLink", "store view 0"}}},
    {"wishlist",
     [](MainWindowState& state, std::vector<std::string>& calls) { store_rows(state, calls, 2); },
     {{"storeBackBar", "store view 0"}, {"storeTab", "store view 0"}, {"storeSearchField", "focus"}}},
    {"community",
     [](MainWindowState& state, std::vector<std::string>& calls) {
         state.set_current_page(2);
         state.account().set_signed_in(true);
         state.profile().on_open_profile().set_handler(
             [&calls](const QString& id) { calls.push_back("profile " + id.toStdString()); });
     },
     {{"communityFindField", "focus"}, {"communityFindArea", "profile bia"}},
     [](QQuickItem* root) { find(root, QStringLiteral("communityPage"))->setProperty("find_player_query", "bia"); }},
    {"own profile",
     [](MainWindowState& state, std::vector<std::string>& calls) {
         state.set_current_page(3);
         state.account().set_signed_in(true);
         state.account().set_friend_code(1001);
         state.profile().set_profile_user_id(QStringLiteral("u-1"));
         state.profile().set_profile_user_name(QStringLiteral("demo"));
         state.profile().set_profile_display_name(QStringLiteral("Demo"));
         state.profile().set_profile_is_own(true);
         state.friends().on_copy_friend_code().set_handler([&calls] { calls.push_back("copy code"); });
     },
     {{"ProfileEditButton", "shows EditProfileDialog"}, {"ProfileCopyCode", "copy code"}}},
    {"downloads",
     [](MainWindowState& state, std::vector<std::string>& calls) {
         state.set_current_page(4);
         state.downloads().set_download_active(true);
         state.downloads().set_download_game_name(QStringLiteral("Nebula Drift"));
         state.downloads().set_download_progress(0.46);
         state.downloads().on_pause_resume_download().set_handler([&calls] { calls.push_back("pause"); });
         state.downloads().on_cancel_download().set_handler([&calls] { calls.push_back("cancel"); });
     },
     {{"downloadPauseButton", "pause"}, {"cancelButton", "cancel"}}},
};

// The tallest toast without buttons: three lines of message and three of detail.
void show_long_toast(MainWindowState& state) {
    show_toast(state, "system", "!", "AVISO DA ORVEK", false);
    state.set_toast_message(
        QStringLiteral("Manutenção programada dos servidores de partidas e do chat nesta "
                       "madrugada, das duas às quatro horas, horário de Brasília."));
    state.set_toast_detail(
        QStringLiteral("Jogos instalados continuam jogáveis sem conexão. As conversas e os "
                       "convites voltam assim que os servidores estiverem de pé."));
}

// With a toast showing, every header control of every page at every size from the smallest window up
// is reached by a click on its centre, or, where the toast lies over it, by a second click after the
// first closed the toast.
TEST(ToastReach, EveryHeaderControlIsReachedWithAtMostOneClickOnTheToastFirst) {
    int covered = 0;
    for (const PageScene& scene : page_scenes) {
        MainWindowState state{halvenport::launcher::make_main_window_pages()};
        std::vector<std::string> calls;
        // The toast's own callbacks as the launcher registers them.
        halvenport::launcher::register_toast_callbacks(state, QThread::currentThread(),
                                                       std::make_shared<halvenport::app::GameServices>(),
                                                       std::make_shared<halvenport::social::SocialAccount>());
        QmlHarness harness;
        QQuickWindow* window = harness.load_window(QStringLiteral("MainWindow.qml"), &state, {980, 580});
        ASSERT_NE(window, nullptr);
        QQuickItem* root = window->contentItem();
        for (const QSize size : {QSize(980, 580), QSize(1040, 640), QSize(1280, 800)}) {
            window->resize(size);
            for (const HeaderControl& control : scene.controls) {
                SCOPED_TRACE(std::string(scene.page) + " at " + std::to_string(size.width()) + "x" +
                             std::to_string(size.height()) + ": " + control.name);
                // The page made anew, as the user opens it, and then the toast.
                state.set_toast_visible(false);
                state.set_current_page(-1);
                harness.settle();
                calls.clear();
                scene.fill(state, calls);
                harness.settle();
                if (scene.prepare) scene.prepare(root);
                show_long_toast(state);
                harness.settle();
                QQuickItem* target = find(root, QString::fromLatin1(control.name));
                QQuickItem* toast = find(root, QStringLiteral("toastBanner"));
                ASSERT_NE(target, nullptr);
                ASSERT_NE(toast, nullptr);
                ASSERT_TRUE(target->isVisible());
                const QPoint centre = centre_of(target);
                ASSERT_TRUE(window_rect(find(root, QStringLiteral("pageArea"))).contains(centre))
                    << "the header control shows in the page area";

                const std::string reached = control.reached;
                const auto is_reached = [&] {
                    if (reached == "focus") return target->hasActiveFocus();
                    if (reached.starts_with("shows "))
                        return find(root, QString::fromStdString(reached.substr(6))) != nullptr;
                    if (reached.starts_with("store view "))
                        return state.store().store_view() == std::stoi(reached.substr(11));
                    return std::ranges::find(calls, reached) != calls.end();
                };
                const bool under_toast = window_rect(toast).contains(centre);
                covered += under_toast ? 1 : 0;
                harness.click(centre);
                if (under_toast) {
                    EXPECT_FALSE(is_reached()) << "the toast takes the click";
                    EXPECT_FALSE(state.toast_visible()) << "one click on the toast closes it";
                    EXPECT_EQ(find(root, QStringLiteral("toastBanner")), nullptr);
                    harness.click(centre);
                }
                EXPECT_TRUE(is_reached());
            }
        }
    }
    EXPECT_GT(covered, 0) << "the table holds controls the toast lies over";
}

}  // namespace
