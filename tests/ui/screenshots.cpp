// Renders the windows with test data to PNG files for review: hp_screenshots <output dir>.

#include "launcher/main_window_pages.hpp"
#include "qml_harness.hpp"

#include "account/account_rows.hpp"
#include "account/account_state.hpp"
#include "account/login_window_state.hpp"
#include "app/cloud_toasts.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "launcher/qml_plugins.hpp"
#include "library/downloads_state.hpp"
#include "library/game_settings_window_state.hpp"
#include "library/interface/library_folder_item.hpp"
#include "library/library_rows.hpp"
#include "library/library_state.hpp"
#include "overlay/overlay_window_state.hpp"
#include "profile/interface/profile_comment_item.hpp"
#include "profile/profile_rows.hpp"
#include "profile/profile_state.hpp"
#include "social/blocked_users.hpp"
#include "social/friends_state.hpp"
#include "social/interface/chat_message_item.hpp"
#include "social/interface/chat_window_state.hpp"
#include "social/interface/friend_item.hpp"
#include "social/interface/friends_window_state.hpp"
#include "store/store_rows.hpp"
#include "store/store_state.hpp"
#include "system/about_window_state.hpp"
#include "system/settings_window_state.hpp"
#include "system/setup_wizard_window_state.hpp"
#include "system/system_info_row.hpp"
#include "system/system_info_window_state.hpp"
#include "system/updater_window_state.hpp"
#include "ui/image_cache.hpp"
#include "ui/row_builders.hpp"
#include "ui/style.hpp"

#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlComponent>
#include <QQuickItem>
#include <QScreen>
#include <QTest>
#include <QtMath>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

namespace {

using namespace halvenport::ui;
using halvenport::social::BlockedUserItem;
using halvenport::social::ChatMessageItem;
using halvenport::social::FriendItem;
using namespace halvenport::profile;
using namespace halvenport::library;
using namespace halvenport::system;
using namespace halvenport::account;
using namespace halvenport::store;
using halvenport::launcher::MainWindowState;
using halvenport::ui::testing::QmlHarness;

ImageRef sample_art(const QString& key, QColor from, QColor to) {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 64, 64);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(Qt::white, 4));
    painter.drawEllipse(QRectF(16, 16, 32, 32));
    // Painting is finished before the image is handed to the cache. A QImage that still has an
    // active painter is deep-copied when it is passed on, and the painter would go on drawing into
    // the local one.
    painter.end();
    return ImageCache::shared()->insert(key, image);
}

// Gives the library list three rows in different conditions: installed with an icon, available but
// not installed, and unavailable. The count, the has-games flag and the selected title are
// separate properties of the state, so they have to be changed together with the rows.
void fill_library(MainWindowState& state) {
    LibraryGameItem nebula;
    nebula.id = QStringLiteral("nebula-drift");
    nebula.title = QStringLiteral("Nebula Drift");
    nebula.status = QStringLiteral("Instalado");
    nebula.available = true;
    nebula.installed = true;
    // The selection is marked on the row and also written to the state through the selected title
    // below; fill_detail adds the matching id. All of them must name the same game, or the list
    // and the detail would disagree.
    nebula.selected = true;
    nebula.icon = sample_art(QStringLiteral("library/nebula-drift"), QColor("#1d4ed8"), QColor("#60a5fa"));
    LibraryGameItem ember;
    ember.id = QStringLiteral("ember-keep");
    // This row has a long title and no icon, so the list shows how it handles text wider than the
    // row and a game without a picture.
    ember.title = QStringLiteral("Ember Keep: The Long Winter of the North");
    ember.status = QStringLiteral("Não instalado");
    ember.available = true;
    LibraryGameItem tides;
    tides.id = QStringLiteral("tides");
    tides.title = QStringLiteral("Tides of Orvek");
    // `available` is not set for this row, and the status text is the one that goes with that.
    // Status texts are plain strings here; nothing in this function derives them from the flags.
    tides.status = QStringLiteral("Indisponível no OS");
    tides.icon = sample_art(QStringLiteral("library/tides"), QColor("#7f1d1d"), QColor("#f59e0b"));
    state.library().library_games().set_rows({nebula, ember, tides});
    state.library().set_library_has_games(true);
    state.library().set_library_count(3);
    state.library().set_selected_game_title(nebula.title);
}

// The selected game's detail in the library, before its install.
void fill_detail(MainWindowState& state) {
    // The list comes first, because the detail below describes one of its rows. Callers that want
    // another condition of the game, such as downloading or installed, call this function and then
    // overwrite the status, the action and the flags they need.
    fill_library(state);
    state.library().set_selected_game_id(QStringLiteral("nebula-drift"));
    state.library().set_selected_game_version(QStringLiteral("1.4.2"));
    state.library().set_selected_game_description(
        QStringLiteral("Pilote entre nebulosas instáveis, colete destroços e enfrente rivais em corridas orbitais. "
                       "Jogue sozinho ou com amigos."));
    state.library().set_selected_game_supports_linux(true);
    state.library().set_selected_game_supports_windows(true);
    state.library().set_selected_game_last_played(QStringLiteral("3h 20m"));
    state.library().set_selected_game_developer(QStringLiteral("Orvek Studios"));
    // The detail has an installed flag of its own, apart from the one on the list row. It is the
    // detail's flag that the library scenes switch to true when they show the installed game.
    state.library().set_selected_game_installed(false);
    state.library().set_status_text(QStringLiteral("3 arquivos pendentes para download"));
    state.library().set_status_detail_text(QStringLiteral("Tamanho total do download: 1.42 GB"));
    // The action is a key and the label beside it is the text of the button. They are independent
    // strings, so both must be replaced when the button is to mean something else, as the scenes
    // do with "play" and "JOGAR".
    state.library().set_selected_game_action(QStringLiteral("download"));
    state.library().set_selected_game_action_label(QStringLiteral("INSTALAR"));
}

// A toast as the window shows it, with its buttons when it has an accept label.
struct ShownToast {
    // The strings are borrowed pointers, not copies. They have to live until show_toast has
    // returned, which converts each of them to a QString; literals do, and so do the c_str()
    // pointers of a toast still in scope.
    const char* kind;
    const char* icon;
    const char* title;
    const char* message;
    const char* detail;
    // An empty accept label means a toast without buttons. This pointer is dereferenced to find
    // that out, so it must point to a string, if only an empty one, and must not be null.
    const char* accept;
    const char* decline;
};

// Writes the toast straight into the window's state, so it appears without a timer or a queue
// being involved in this function. The texts are UTF-8 because the titles and icons hold accents
// and emoji.
void show_toast(MainWindowState& state, const ShownToast& toast) {
    state.set_toast_kind(QString::fromUtf8(toast.kind));
    state.set_toast_icon(QString::fromUtf8(toast.icon));
    state.set_toast_title(QString::fromUtf8(toast.title));
    state.set_toast_message(QString::fromUtf8(toast.message));
    state.set_toast_detail(QString::fromUtf8(toast.detail));
    // Looks at the first character of the accept label: "IR PARA BIBLIOTECA" turns the buttons on,
    // "" turns them off. The decline label has no say in it.
    state.set_toast_actions_visible(*toast.accept != '\0');
    state.set_toast_accept_label(QString::fromUtf8(toast.accept));
    state.set_toast_decline_label(QString::fromUtf8(toast.decline));
    // Opacity is set to full along with the visible flag, so that the toast is captured opaque and
    // not at whatever opacity the state held before.
    state.set_toast_opacity(1.0);
    state.set_toast_visible(true);
}

// Builds eight achievements from the table of names, the first three unlocked. The loop bound, the
// size of the table and the two totals at the end belong together: adding a name means changing 8
// here and in the total.
void fill_achievements(MainWindowState& state) {
    QList<AchievementItem> rows;
    const char* names[] = {"Primeiro Voo", "Corredor Orbital",  "Coletor",           "Sem Arranhões",
                           "Maratonista",  "Lenda da Nebulosa", "Segredo do Núcleo", "Frota Completa"};
    for (int i = 0; i < 8; ++i) {
        AchievementItem item;
        item.display_name = QString::fromUtf8(names[i]);
        item.description = QStringLiteral("Complete o desafio %1 da campanha.").arg(i + 1);
        item.unlocked = i < 3;
        // The index becomes the second digit of the day, so the three unlocked rows read day 10,
        // 11 and 12 of the month. This works for indices 0 to 9; locked rows get no date text.
        item.unlocked_at_text = item.unlocked ? QStringLiteral("1%1/03/2025").arg(i) : QString();
        // Falls by nine points a row, from 80% for the first to 80 - 7 * 9 = 17% for the eighth.
        // With this formula a tenth row would be at -1%, so a longer list needs a smaller step.
        item.global_percent_text = QStringLiteral("%1% dos jogadores").arg(80 - i * 9);
        rows << item;
    }
    state.library().achievement_rows().set_rows(rows);
    state.library().set_achievements_total(8);
    // Matches the `i < 3` test in the loop. The number is stored beside the rows and is not
    // counted from them here.
    state.library().set_achievements_unlocked(3);
}

// A download under way on the downloads page.
void fill_download(MainWindowState& state) {
    // Pending and active are separate flags. The paused capture in main clears the active one and
    // leaves this one and the progress as they are set here.
    state.downloads().set_download_pending(true);
    state.downloads().set_download_active(true);
    // The fraction agrees with the texts around it: 648.2 MB of 1420 MB is about 0.456, which the
    // status line writes as 46%. Change one and the others have to follow, because all of them are
    // plain values.
    state.downloads().set_download_progress(0.456);
    state.downloads().set_download_game_name(QStringLiteral("Nebula Drift"));
    state.downloads().set_download_network_rate(QStringLiteral("8.5 MB/s"));
    state.downloads().set_download_disk_rate(QStringLiteral("12.1 MB/s"));
    state.downloads().set_download_peak_rate(QStringLiteral("11.2 MB/s"));
    state.downloads().set_download_done_size(QStringLiteral("648.2 MB"));
    state.downloads().set_download_total_size(QStringLiteral("1.42 GB"));
    state.downloads().set_download_eta_text(QStringLiteral("1m 32s"));
    // The running status is kept in the library's state, not in the downloads' state, so a
    // download scene has to fill both.
    state.library().set_status_text(QStringLiteral("Baixando [2/3]: 46% • 1m 32s"));
    state.library().set_status_detail_text(QStringLiteral("data/world.pak (648.2 MB/1.42 GB - 8.5 MB/s)"));
}

// One game waiting and one finished. Each list has its count in a property of its own, which must
// equal the number of rows given to it.
void fill_download_lists(MainWindowState& state) {
    DownloadListItem queued;
    queued.game_id = QStringLiteral("ember-keep");
    queued.name = QStringLiteral("Ember Keep");
    queued.trailing_text = QStringLiteral("2.10 GB");
    state.downloads().download_queue().set_rows({queued});
    state.downloads().set_download_queue_count(1);
    DownloadListItem done;
    done.game_id = QStringLiteral("tides");
    done.name = QStringLiteral("Tides of Orvek");
    state.downloads().completed_downloads().set_rows({done});
    state.downloads().set_completed_download_count(1);
}

// Two library folders, the first of them the default. The second has a path long enough to test
// how the rows shorten it. No count is set here, unlike with the games list.
void fill_folders(MainWindowState& state) {
    LibraryFolderItem main;
    main.label = QStringLiteral("Biblioteca Padrão");
    main.path = QStringLiteral("/home/marina/Jogos/Halvenport");
    main.free_space = QStringLiteral("182.4 GB");
    main.is_default = true;
    LibraryFolderItem fast;
    fast.label = QStringLiteral("SSD Externo");
    fast.path = QStringLiteral("/media/marina/ssd-externo/biblioteca-de-jogos-do-halvenport/pasta-principal");
    fast.free_space = QStringLiteral("731.0 GB");
    state.library().library_folder_rows().set_rows({main, fast});
}

// Makes the game shown by one price card. Cents and price text are passed separately and are not
// checked against each other, so a caller has to keep them in step, as in 5990 with "R$ 59,90".
StoreGameItem card_game(const char* title, int cents, const char* price, int discount = 0, const char* full = "",
                        bool soon = false) {
    StoreGameItem game;
    game.title = QString::fromUtf8(title);
    game.price_cents = cents;
    game.price_text = QString::fromUtf8(price);
    game.discount_percent = discount;
    game.original_price_text = QString::fromUtf8(full);
    game.coming_soon = soon;
    game.supports_windows = true;
    // Linux support follows from the price being even. The prices passed by main, 5990, 5000, 0
    // and 8990, are all even, so those four cards show both platforms; an odd price would give a
    // card for Windows alone.
    game.supports_linux = cents % 2 == 0;
    return game;
}

// A scene written in QML over the module, shown in its own window.
struct Scene {
    // The window is declared before the root, so it is destroyed after it: members go in reverse
    // order, and the item has left the content item by the time the window goes.
    QQuickWindow window;
    // Owns the object made by the component. The window is just its visual parent and would not
    // delete it.
    std::unique_ptr<QObject> root;

    // Compiles `qml` behind two import lines, creates its root and shows it in the window. A scene
    // may begin with imports of its own, because these still come before the first object. It
    // returns false, with the QML errors printed, when the text does not compile or its root is
    // not an item. The engine must outlive the scene.
    bool load(QQmlEngine& engine, const QByteArray& qml, QSize size) {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Halvenport\n" + qml, QUrl());
        root.reset(component.create());
        // When creation fails the root is null, and the cast of a null pointer is null too, so one
        // test covers both a failed creation and a root of another kind.
        auto* item = qobject_cast<QQuickItem*>(root.get());
        if (item == nullptr) {
            std::fprintf(stderr, "screenshots: %s\n", qPrintable(component.errorString()));
            return false;
        }
        window.resize(size);
        item->setParentItem(window.contentItem());
        window.show();
        return true;
    }
    // Sets a property on the item with the object name `name`, wherever it sits below the root.
    // The value is wrapped with its own C++ type, so a whole StoreGameItem can be handed to a QML
    // property. A name that is not found is passed over without a message, so a misspelt one shows
    // up as a card left unfilled.
    template <class T>
    void set(const char* name, const char* property, const T& value) {
        // Repeater delegates are found in the item tree, not among the QObject children.
        if (auto* item =
                halvenport::ui::testing::find(qobject_cast<QQuickItem*>(root.get()), QString::fromLatin1(name)))
            item->setProperty(property, QVariant::fromValue(value));
    }
};

// Stacks two top bars and three bottom bars in different conditions. Their heights, 72 + 72 + 3 *
// 50 = 294, and four gaps of 16 make 358, which fits the 380 of the root. Another bar needs a
// taller root and the same height in the call that loads the scene. The first line is an import,
// so it has to stay ahead of the root object.
constexpr const char* kBarsScene = R"(
import Halvenport.Launcher
Rectangle {
    width: 1040; height: 380; color: "#0e0e0e"
    Column {
        spacing: 16
        TopBar {
            width: 1040; height: 72
            signed_in: true; display_name: "Marina Costa"; user_name: "marina"; avatar_letter: "M"
            presence_status: "online"; wallet_cents: 12590; wallet_text: "R$ 125,90"
            unread_notice_count: 2; unread_notification_count: 5; current_page: 0; open_menu: 4
        }
        TopBar { width: 1040; height: 72; window_maximized: true }
        BottomBar {
            width: 1040; height: 50; friends_count: 12; download_active: true
            download_game_name: "Nebula Drift"; download_progress: 0.62; download_rate_text: "8.4 MB/s"
        }
        BottomBar {
            width: 1040; height: 50; download_paused: true; download_game_name: "Ember Keep"; download_progress: 0.3
        }
        BottomBar { width: 1040; height: 50; downloads_page_active: true }
    }
})";

// The store's own widgets, from its module.
constexpr const char* kCardsScene = R"(
import Halvenport.Store
Rectangle {
    width: 760; height: 330; color: "#151515"
    StoreSectionLabel { x: 16; y: 14; text: "TODOS OS JOGOS" }
    Row {
        x: 16; y: 40; spacing: 16
        Repeater {
            model: 4
            Rectangle {
                required property int index
                width: 170; height: 170; radius: 6; color: "#1b1b1b"
                StoreCoverArt { objectName: "cover" + index; x: 0; y: 0; width: 170; height: 96; corner_radius: 4; title_size: 16 }
                PlatformIcons { objectName: "platforms" + index; x: 8; y: 104; width: 60; height: 16 }
                PriceTag { objectName: "price" + index; x: 8; y: 134; width: 154; height: 28 }
            }
        }
    }
    Row {
        x: 16; y: 230; spacing: 8
        StoreShelfStrip { label: "Todos"; selected: true }
        StoreShelfStrip { label: "Ação" }
        StoreShelfStrip { label: "Estratégia" }
        PlatformBadge { label: "WINDOWS"; show_icon: true; icon: "qrc:/Halvenport/icons/windows.svg"; height: 24 }
        PlatformBadge { label: "LINUX"; show_icon: true; icon: "qrc:/Halvenport/icons/linux.svg"; height: 24; active: false }
        StoreBackBarWidget { label: "← Voltar"; height: 24 }
        StoreBackBarWidget { label: "Loja"; height: 24; active: true }
    }
    Column {
        x: 16; y: 266; width: 360
        StoreFactRow { width: 360; height: 20; label: "LANÇAMENTO"; value: "12 de março de 2026" }
        StoreFactRow { width: 360; height: 20; label: "DESENVOLVEDOR"; value: "Orvek Studios"; accent: true }
        StoreFactRow { width: 360; height: 20; label: "DISTRIBUIDORA"; value: "Orvek Studios Publishing and Distribution Worldwide"; accent: true }
    }
})";

// Takes the pointer off the window, so that no hover of an earlier step shows, then moves it along
// `hover` (the first move into a window only enters it) for a state that shows under the pointer.
void place_pointer(QQuickWindow* window, const QList<QPoint>& hover) {
    // Moving to a point outside the window is not enough by itself to clear a hover, so a Leave
    // event is sent as well. The event is delivered directly and synchronously, so it may live on
    // the stack.
    QTest::mouseMove(window, QPoint(-40, -40));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(window, &leave);
    // The points are visited in order, which lets a first point open something and a second one
    // land on what opened. Each is approached from one pixel to the right, so there is a real
    // movement even when the pointer was already there.
    for (const QPoint at : hover) {
        QTest::mouseMove(window, at + QPoint(1, 0));
        QTest::mouseMove(window, at);
    }
}

// Writes one picture and reports the result on the console. The file format follows from the
// suffix of `path`. A null image counts as a failure, so a grab that produced nothing is not taken
// for a written picture.
bool write(const QImage& image, const QString& path) {
    if (image.isNull() || !image.save(path)) {
        std::fprintf(stderr, "screenshots: could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("screenshots: %s\n", qPrintable(path));
    return true;
}

// What `window` shows once it has stopped changing: pages fade in and pictures arrive after the
// state is set. Frames are compared a few animation ticks apart; a window that never rests (a
// spinner) is taken as it is after two seconds.
QImage settled_grab(QQuickWindow* window) {
    // This first grab is the one to compare with. When nothing moves, the function returns after
    // one further grab, a little over 50 ms later.
    QImage last = window->grabWindow();
    QElapsedTimer since_last;
    since_last.start();
    (void)QTest::qWaitFor(
        [&] {
            // The wait calls this test more often than every 50 ms. Returning false early keeps
            // two grabs far enough apart for an animation to show a difference; grabs taken back
            // to back could be equal in the middle of a fade. Events are processed between the
            // calls, so animations and image loading go on.
            if (since_last.elapsed() < 50) return false;
            QImage now = window->grabWindow();
            since_last.restart();
            // QImage compares the contents, so one differing pixel, such as a blinking text
            // cursor, counts as movement and starts another round.
            const bool still = now == last;
            // The newer grab is kept whether or not it matched. After a timeout the result is
            // therefore the latest frame seen and not the first one.
            last = std::move(now);
            return still;
        },
        2000);
    // The wait's own result is dropped above: running out of time is not an error, it just means
    // that the window was still moving.
    return last;
}

// Puts the pointer in place, waits for the window to rest and writes it. Because it waits for
// still frames, callers can change the state and save at once. Without `hover` the pointer is
// taken off the window, so a hover left by an earlier capture does not show.
bool save(QQuickWindow* window, const QString& path, const QList<QPoint>& hover = {}) {
    place_pointer(window, hover);
    return write(settled_grab(window), path);
}

// Gives `window` the size `size` and waits for it to be laid out at it. The window system answers a
// resize later; a size it refuses is never answered, and then this is false.
bool resize_window(QmlHarness& harness, QQuickWindow* window, QSize size) {
    // The content item takes the new size when the window system has answered, so its size is what
    // the wait looks at. Asking for the size the window already has succeeds immediately.
    window->resize(size);
    const bool taken = QTest::qWaitFor([&] { return window->contentItem()->size() == QSizeF(size); }, 1000);
    // Runs even after a refusal, so the layout is in order in either case. It settles the
    // harness's own window, so `window` should be the one that `harness` loaded.
    harness.settle();
    return taken;
}

// Saves `window` as it looks at the main window's opening size, then gives it back its size.
bool save_at_opening_size(QmlHarness& harness, QQuickWindow* window, const QString& path) {
    // The size is remembered before anything changes, so the caller can go on with further
    // captures of the same window at its old size.
    const QSize shown = window->size();
    // When the window does not take the opening size nothing is written, because a picture at
    // another size would carry a misleading file name. The size is given back below in both cases.
    const bool ok = resize_window(harness, window, {1040, 640}) && save(window, path);
    resize_window(harness, window, shown);
    return ok;
}

// The Flickable named `name` in `window`, or the one a ScrollView of that name scrolls.
QQuickItem* flickable(QQuickWindow* window, const char* name) {
    // The search goes through the visual tree, so items made by a Repeater or a Loader are found
    // as well.
    QQuickItem* item = halvenport::ui::testing::find(window->contentItem(), QString::fromLatin1(name));
    if (item != nullptr && !item->inherits("QQuickFlickable"))
        item = item->property("contentItem").value<QQuickItem*>();
    // A ScrollView is not a Flickable itself and keeps one in its contentItem property, hence the
    // second look. The result is null when the name is missing or when what it names does not
    // scroll, and save_whole reports that.
    return item != nullptr && item->inherits("QQuickFlickable") ? item : nullptr;
}

// Writes `window` with the whole content of its Flickable `name`: a window that can grow is made as
// much taller as the content runs past the view; a fixed one is captured page by page, the pages
// stitched between the parts of the window above and below the view.
bool save_whole(QmlHarness& harness, const QString& path, const char* name) {
    QQuickWindow* window = harness.window();
    QQuickItem* view = flickable(window, name);
    if (view == nullptr) {
        std::fprintf(stderr, "screenshots: no scrolling %s for %s\n", name, qPrintable(path));
        return false;
    }
    // How many pixels of content lie below the view when it is scrolled to the top. A fraction
    // counts as a whole pixel: content of 900.5 in a view of 500 gives 401. Zero or less means
    // that everything fits. It is computed anew at each call, because a resize can reflow the
    // content.
    const auto overflow = [view] { return qCeil(view->property("contentHeight").toReal() - view->height()); };
    const QSize shown_size = window->size();
    const auto resize = [&](QSize size) { return resize_window(harness, window, size); };
    // Every successful way out ends here. The view is scrolled back to the top and the window gets
    // its first size again before the picture is written, so the same window can be captured again
    // afterwards.
    const auto captured = [&](const QImage& image) {
        view->setProperty("contentY", 0);
        resize(shown_size);
        return write(image, path);
    };
    // With a window of 640, a view of 500 and content of 900, the overflow is 400 and the window
    // is asked to be 1040 tall. If the view takes all of the growth it is then 900 and the loop
    // ends. Content that reflows, or a view that takes part of the growth, needs another round;
    // four are the limit.
    for (int round = 0; round < 4 && overflow() > 0; ++round) {
        const qreal before = view->height();
        const QSize size = window->size();
        // Growth is kept if the window took the size and the view really became taller. A window
        // that grows without its view doing so would just add empty space, so the code below goes
        // back to the last useful size and turns to stitching.
        if (resize({size.width(), size.height() + overflow()}) && view->height() > before) continue;
        resize(size);
        break;
    }
    place_pointer(window, {});
    // Taken with the view still at the top. If the content fits by now this is the finished
    // picture; otherwise it supplies the part above the view and the first page.
    const QImage first = settled_grab(window);
    // Measured after the growth, so it is the height still hidden. It is also exactly how much
    // taller than the window the stitched picture has to be.
    const int rest = overflow();
    if (rest <= 0) return captured(first);

    // The view's rectangle in the window, rounded outwards to whole pixels and cut to the window,
    // since nothing outside the window can be grabbed. These window coordinates are then used as
    // pixel positions in the grabs, which fits a device pixel ratio of 1.
    const QRect port = halvenport::ui::testing::window_rect(view).toAlignedRect() & QRect({}, window->size());
    QImage whole(first.width(), first.height() + rest, first.format());
    // A new QImage has undefined contents, so it is cleared before the parts are drawn into it.
    whole.fill(Qt::transparent);
    QPainter painter(&whole);
    // Copies everything from the top of the window to the end of the view. QRect::bottom() is the
    // last row inside the rectangle, so one is added to get the height.
    painter.drawImage(QPoint(0, 0), first, QRect(0, 0, first.width(), port.bottom() + 1));
    QImage page = first;
    // Scrolls on by one view height a round. With a view of 400 and 500 hidden pixels, `top` runs
    // through 400 and 800 and stops before 1200, since the content is 900 tall. The pages shown
    // start at 400 and at 500, the second one shortened by the min below.
    for (int top = port.height(); top < port.height() + rest; top += port.height()) {
        // The last page cannot start further down than the hidden height. It therefore overlaps
        // the page before it, in the example by 300 rows, and draws the same content over itself.
        const int shown = std::min(top, rest);
        view->setProperty("contentY", shown);
        // Lets bindings and layout follow the new scroll position. Without it the grab could still
        // show the page before, or delegates that have not been created yet.
        harness.settle();
        page = window->grabWindow();
        // A page scrolled by `shown` belongs that many pixels below the place of the view. Just
        // the view's rows are copied, so the fixed parts of the window are not repeated between
        // the pages, but the full width is, which keeps whatever stands beside the view.
        painter.drawImage(QPoint(0, port.top() + shown), page, QRect(0, port.top(), page.width(), port.height()));
    }
    // What stands below the view, such as a footer, moves down by the hidden height and closes the
    // picture. It comes from the last page, so it shows the window as it is when scrolled to the
    // end.
    painter.drawImage(QPoint(0, port.bottom() + 1 + rest), page,
                      QRect(0, port.bottom() + 1, page.width(), page.height() - port.bottom() - 1));
    // Ends painting before the picture is written, for the same reason as in sample_art.
    painter.end();
    return captured(whole);
}

// Makes one row for the login window's account list. The letter for the avatar is passed in and
// not derived from the name. The id matters to the capture too, because the card is later looked
// up by an object name that contains it.
SavedAccountRow saved_account(const char* id, const char* letter, const char* username, const char* display_name,
                              const char* email) {
    SavedAccountRow row;
    row.user_id = QString::fromUtf8(id);
    row.avatar_letter = QString::fromUtf8(letter);
    row.username = QString::fromUtf8(username);
    row.display_name = QString::fromUtf8(display_name);
    row.email = QString::fromUtf8(email);
    return row;
}

// The properties window of the installed demo game: its general tab with launch options, its files,
// and its betas with the locked branch unlocked.
bool shoot_game_settings(const QDir& out) {
    // The state is declared before the harness, so it is destroyed after it. The window and its
    // bindings refer to the state, and the order of these two declarations keeps them from
    // outliving it. The other functions and blocks that load a window around a state follow the
    // same order.
    halvenport::library::GameSettingsWindowState state;
    state.set_game_id(QStringLiteral("emberfold"));
    state.set_game_name(QStringLiteral("Emberfold"));
    state.set_launch_options(QStringLiteral("MANGOHUD=1 gamemoderun %command% -windowed"));
    state.set_show_console(true);
    state.set_save_status(QStringLiteral("Configurações salvas."));
    state.set_log_path(QStringLiteral("/home/marina/.local/share/halvenport/logs/games/emberfold.log"));
    state.set_installed(true);
    state.set_installed_version(QStringLiteral("v1.0.0"));
    state.set_install_location(QStringLiteral("/home/marina/.local/share/halvenport/games/emberfold"));
    state.set_size_on_disk(QStringLiteral("3.5 MB"));
    state.set_free_space(QStringLiteral("182.4 GB livres de 465.6 GB"));
    QmlHarness harness;
    auto* window =
        harness.load_window(QStringLiteral("qrc:/Halvenport/Library/qml/GameSettingsWindow.qml"), &state, {760, 540});
    // Without a window there is nothing to capture. load_window has already printed the reason, so
    // the function just passes on the failure.
    if (window == nullptr) return false;
    // The result starts with the first capture, and the later ones are added with &=, which
    // evaluates its right side even when `ok` is already false. One failed picture therefore does
    // not keep the rest from being made.
    bool ok = save(window, out.filePath(QStringLiteral("game_settings_general.png")));

    // The same window is kept and just its tab changes, so the following captures also go through
    // the bindings that react to a change and not just through the first evaluation.
    state.set_selected_tab(1);
    harness.settle();
    ok &= save(window, out.filePath(QStringLiteral("game_settings_files.png")));

    BetaItem public_build;
    public_build.label = QStringLiteral("Versão pública (recomendada)");
    public_build.details = QStringLiteral("v1.0.0");
    // The name is the key of the branch and the label is what is displayed. The selection below is
    // made by the name.
    public_build.name = QStringLiteral("default");
    BetaItem beta;
    beta.label = QStringLiteral("beta · beta");
    beta.details = QStringLiteral("v1.1.0 — Novidades antes de todo mundo");
    beta.name = QStringLiteral("beta");
    BetaItem playtest;
    playtest.label = QStringLiteral("playtest · beta privada");
    playtest.details = QStringLiteral("v1.2.0 — Teste fechado");
    playtest.name = QStringLiteral("playtest");
    state.betas().set_rows({public_build, beta, playtest});
    // Equals the name of the third row, the private branch. A value that none of the rows has
    // would leave the selection and the status text speaking of a branch that is not listed.
    state.set_selected_branch(QStringLiteral("playtest"));
    state.set_beta_status(QStringLiteral("Código aceito: beta \"playtest\" liberada. Clique em Usar esta versão."));
    // The tab is changed after its rows, selection and status are in place, so it appears with all
    // of them.
    state.set_selected_tab(2);
    harness.settle();
    ok &= save(window, out.filePath(QStringLiteral("game_settings_betas.png")));
    // While a game runs the branch cannot change, and the tab says why.
    state.set_maintenance_notice(QStringLiteral("Feche o jogo para verificar ou mover os arquivos."));
    // The tab, its rows and the selected branch stay as they were; the notice is the one
    // difference between this picture and the one before it.
    harness.settle();
    ok &= save(window, out.filePath(QStringLiteral("game_settings_betas_running.png")));
    return ok;
}

// Waits until the named item's animated width has reached the width its `target` property names.
bool wait_for_width(QQuickWindow* window, const char* item_name, QObject* target_owner, const char* target) {
    // Goes through the QObject children, unlike testing::find, which goes through the visual ones.
    // An item that has no QObject parent below the content item is not found this way, and the
    // function then returns false without waiting.
    auto* item = window->contentItem()->findChild<QQuickItem*>(QString::fromLatin1(item_name));
    if (item == nullptr || target_owner == nullptr) return false;
    // The target is read again at each check, so one that still moves while the window is laid out
    // is followed. The result says whether the width arrived in time; the callers save the picture
    // in either case.
    return QTest::qWaitFor(
        [&] { return qFuzzyCompare(item->width() + 1, target_owner->property(target).toReal() + 1); });
}

// The updater while it downloads half of a 24 MB build, and after the download failed.
bool shoot_updater(const QDir& out) {
    halvenport::system::UpdaterWindowState state;
    state.set_update_version(QStringLiteral("0.4.0"));
    // Half, as the status text says: 12.0 MB of 24.0 MB is 50%. The bar takes its width from this
    // number and the text is written by hand.
    state.set_download_progress(0.5);
    state.set_download_status_text(QStringLiteral("Baixando atualização: 12.0 MB de 24.0 MB (50%)"));
    QmlHarness harness;
    auto* window =
        harness.load_window(QStringLiteral("qrc:/Halvenport/System/qml/UpdaterWindow.qml"), &state, {520, 330});
    if (window == nullptr) return false;
    harness.settle();
    // The bar's width is animated and its target is a property of another item, the progress
    // control around it, so both are passed. Waiting for a still picture alone could end early if
    // the animation moved less than a pixel between two frames.
    wait_for_width(window, "progress_fill",
                   window->contentItem()->findChild<QQuickItem*>(QStringLiteral("updaterDownloadProgress")),
                   "fill_width");
    bool ok = save(window, out.filePath(QStringLiteral("updater_downloading.png")));
    // The progress is not reset, so the failed picture shows what the window makes of a failure
    // that happens halfway.
    state.set_update_failed(true);
    state.set_error_text(QStringLiteral("Erro ao atualizar: Erro ao receber dados da atualização"));
    harness.settle();
    ok &= save(window, out.filePath(QStringLiteral("updater_failed.png")));
    return ok;
}

// The About window without and with a pending launcher update.
bool shoot_about(const QDir& out) {
    halvenport::system::AboutWindowState state;
    state.set_version_text(QStringLiteral("0.3.19"));
    state.set_platform_text(QStringLiteral("Linux x86_64"));
    state.set_update_status_text(QStringLiteral("Nenhuma atualização pendente"));
    QmlHarness harness;
    auto* window =
        harness.load_window(QStringLiteral("qrc:/Halvenport/System/qml/AboutWindow.qml"), &state, {500, 600});
    if (window == nullptr) return false;
    bool ok = save(window, out.filePath(QStringLiteral("about.png")));
    state.set_update_available(true);
    state.set_update_status_text(QStringLiteral("Nova versão disponível: v0.4.0"));
    harness.settle();
    // The update button is loaded on demand and laid out in the footer's next pass.
    (void)QTest::qWaitFor([&] {
        // Looked up again at each check, because the button does not exist until its loader has
        // created it; a pointer fetched once before the wait could stay null.
        const auto* button = window->findChild<QQuickItem*>(QStringLiteral("update_button"));
        // A button that exists but has not been laid out has no width yet, so its presence alone
        // is not enough. If it never gets there the wait runs out and the picture is saved all the
        // same.
        return button != nullptr && button->width() > 0 && button->isVisible();
    });
    ok &= save(window, out.filePath(QStringLiteral("about_update_pending.png")));
    return ok;
}

// The demo world's inbox as the top bar's panels show it.
void fill_inbox(MainWindowState& state) {
    // These two builders turn literals into rows and fix the order of the arguments, so the tables
    // below stay readable. The times are finished texts such as "há 5 min" and do not depend on
    // the clock, which keeps the pictures the same from run to run.
    auto notification = [](const char* kind, const char* actor, const char* title, const char* body, const char* time,
                           bool unread) {
        NotificationRowItem row;
        row.kind = QString::fromUtf8(kind);
        row.actor_username = QString::fromUtf8(actor);
        row.title = QString::fromUtf8(title);
        row.body = QString::fromUtf8(body);
        row.time = QString::fromUtf8(time);
        row.unread = unread;
        return row;
    };
    // Two of the three notifications are unread and one is read, so both looks appear in one
    // picture. The purchase has no actor, since it does not come from another user.
    state.top_bar().notification_rows().set_rows({
        notification("friend_request", "rafa", "Pedido de amizade", "rafa quer ser seu amigo.", "há 5 min", true),
        notification("profile_comment", "amiga", "Novo comentário no seu perfil",
                     "amiga: Bora jogar Emberfold hoje? Entro às oito e levo as tochas para a caverna do norte.",
                     "há 3 h", true),
        notification("purchase", "", "Compra concluída", "Emberfold foi adicionado à sua biblioteca.", "ontem", false),
    });
    auto notice = [](const char* level, const char* game_id, const char* title, const char* body, const char* time,
                     bool unread) {
        PlatformNoticeItem row;
        row.level = QString::fromUtf8(level);
        row.game_id = QString::fromUtf8(game_id);
        row.title = QString::fromUtf8(title);
        row.body = QString::fromUtf8(body);
        row.time = QString::fromUtf8(time);
        row.unread = unread;
        return row;
    };
    // One notice for each of the three levels "info", "warning" and "update". The warning has an
    // empty game id, as it concerns the servers and not a game.
    state.top_bar().notice_rows().set_rows({
        notice("info", "emberfold", "Fim de semana gratuito",
               "Convide seus amigos: Emberfold está liberado até domingo.", "agora", true),
        notice("warning", "", "Manutenção programada", "Os servidores ficam fora do ar no domingo, das 3h às 5h.",
               "há 2 h", false),
        notice("update", "emberfold", "Emberfold 1.1 disponível", "Novos biomas, construções e correções.", "ontem",
               false),
    });
    // These numbers are the unread rows of the two lists above, two notifications and one notice.
    // They are kept apart from the rows, so changing an `unread` argument means changing the
    // number as well.
    state.top_bar().set_unread_notification_count(2);
    state.top_bar().set_unread_notice_count(1);
}

// A store picture as the image loader would insert it: a gradient with a title, at its real size.
ImageRef store_picture(const QString& key, int width, int height, QColor colour, const QString& text) {
    // Sizes are given by the caller because the pages crop and scale these pictures, and a picture
    // of another shape would be cut differently. The gradient runs from corner to corner, so a
    // crop is visible.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, colour);
    // A factor of 500 divides the brightness by five. The lower right corner is thus much darker
    // than the upper left one, where the colour is used as given.
    gradient.setColorAt(1, colour.darker(500));
    painter.fillRect(image.rect(), gradient);
    QFont font;
    font.setBold(true);
    // The title scales with the picture: 120 pixels on a height of 720 and 60 on one of 360. The
    // left margin is a twentieth of the width, which is 64 on a width of 1280.
    font.setPixelSize(height / 6);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(image.rect().adjusted(width / 20, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    painter.end();
    return ImageCache::shared()->insert(key, image);
}

// Featured store games with their pictures in the image cache.
QList<StoreGameItem> store_front_games() {
    struct Spec {
        const char* id;
        const char* title;
        const char* colour;
        int price;
        bool featured;
        bool coming_soon;
    };
    // The columns are id, title, base colour, price in cents, featured and coming soon. The id is
    // also the first part of the picture keys, so it must differ from row to row.
    const Spec specs[] = {{"emberfold", "Emberfold", "#d96a2b", 4990, true, false},
                          {"starfall-tactics", "Starfall Tactics", "#4b5dd8", 15990, true, false},
                          {"the-gloam", "The Gloam", "#3c6e5a", 2990, false, true}};
    QList<StoreGameItem> rows;
    for (const Spec& spec : specs) {
        StoreGameItem row;
        row.id = QString::fromUtf8(spec.id);
        row.title = QString::fromUtf8(spec.title);
        row.tagline = QStringLiteral("Sobreviva, construa e explore juntos em um mundo que muda a cada estação.");
        row.genres_text = QStringLiteral("Sobrevivência · Sandbox");
        row.price_cents = spec.price;
        // Splits the cents by whole-number division: 4990 gives 49 and 90, so "R$ 49,90". The
        // second number is padded with zeros to two digits, without which 5 cents would be written
        // as ",5".
        row.price_text = QStringLiteral("R$ %1,%2").arg(spec.price / 100).arg(spec.price % 100, 2, 10, QChar(u'0'));
        row.featured = spec.featured;
        row.coming_soon = spec.coming_soon;
        row.supports_linux = true;
        row.supports_windows = true;
        row.review_summary = QStringLiteral("Muito positivas (92% de 120 avaliações)");
        // The colour of the table is the base of the whole set of pictures, which makes it easy to
        // see which game a picture belongs to.
        const QColor colour(QString::fromLatin1(spec.colour));
        // The key is the id and the use of the picture, as in "emberfold/banner", so the pictures
        // of one game do not collide with one another or with those of another game.
        row.banner_image = store_picture(row.id + "/banner", 1280, 720, colour, row.title);
        row.card_image = store_picture(row.id + "/card", 640, 360, colour, row.title);
        for (ImageRef* shot : {&row.screenshot_image_1, &row.screenshot_image_2, &row.screenshot_image_3})
            *shot = store_picture(row.id + "/shot" + QString::number(shot - &row.screenshot_image_1), 640, 360,
                                  colour.lighter(120), QStringLiteral("Captura"));
        rows << row;
    }
    return rows;
}

// The signed-in demo user on their own profile, with a comment, recent games and friends.
// The demo user signed in.
void sign_in_demo(MainWindowState& state) {
    // Sets a full identity and not just the signed-in flag, so the top bar has a name, a letter, a
    // presence and a balance to show. Scenes that care about the flag alone set it directly
    // instead.
    auto& account = state.account();
    account.set_signed_in(true);
    account.set_display_name(QStringLiteral("Demo"));
    account.set_user_name(QStringLiteral("demo"));
    account.set_avatar_letter(QStringLiteral("D"));
    account.set_friend_code(1001);
    // The presence goes in through a write_ method and not a set_ one like its neighbours; the
    // other places in this program that fill an account do the same.
    account.write_presence_status(QStringLiteral("online"));
    account.set_wallet_text(QStringLiteral("R$ 150,00"));
}

// Fills the signed-in user's own profile. It signs the user in itself, so a scene needs no other
// call for that. Opening the page is left to the caller, and fill_inventory can be added
// afterwards.
void fill_profile(MainWindowState& state) {
    sign_in_demo(state);
    auto& profile = state.profile();
    // Decides between the own profile and that of somebody else. fill_friend_profile clears it.
    profile.set_profile_is_own(true);
    profile.set_profile_user_id(QStringLiteral("u-1"));
    profile.set_profile_bio(QStringLiteral("Construo bases em Emberfold toda noite. Chama no chat!"));
    profile.set_profile_country(QStringLiteral("Brasil"));
    profile.set_profile_playtime_text(QStringLiteral("12,5 h"));
    // The playtimes of the rows, 10,0 h, 1,5 h and 1,0 h, add up to the 12,5 h given as the total
    // above. They are texts, so nothing adds them up here.
    const auto game = [](const char* id, const char* title, const char* playtime, const char* last) {
        RecentGameItem row;
        row.game_id = QString::fromUtf8(id);
        row.title = QString::fromUtf8(title);
        row.playtime = QString::fromUtf8(playtime);
        row.last_played = QString::fromUtf8(last);
        return row;
    };
    profile.profile_recent_games().set_rows({game("emberfold", "Emberfold", "10,0 h", "há 3 h"),
                                             game("lanterns", "Lanterns", "1,5 h", "ontem"),
                                             game("the-gloam", "The Gloam", "1,0 h", "09/12")});
    const auto person = [](const char* id, const char* name, const char* display, const char* status) {
        FriendItem row;
        row.user_id = QString::fromUtf8(id);
        row.username = QString::fromUtf8(name);
        row.display_name = QString::fromUtf8(display);
        // The avatar letter is derived from the user name: "amiga" becomes "a" and then "A". An
        // empty name would give an empty letter.
        row.avatar_letter = row.username.left(1).toUpper();
        row.status = QString::fromUtf8(status);
        return row;
    };
    // Three friends in three different conditions, online, in a game and offline. The count that
    // follows is the number of these rows.
    profile.profile_friend_rows().set_rows({person("u-2", "amiga", "Amiga", "online"),
                                            person("u-bia", "bia", "Bia", "in_game"),
                                            person("u-nico", "nico", "Nico", "offline")});
    profile.set_profile_friends_count(3);
    ProfileCommentItem comment;
    comment.id = QStringLiteral("c-1");
    comment.author_id = QStringLiteral("u-2");
    comment.author_username = QStringLiteral("amiga");
    comment.author_display_name = QStringLiteral("Amiga");
    comment.author_avatar_letter = QStringLiteral("A");
    comment.content = QStringLiteral("Bora jogar Emberfold hoje?");
    comment.created_text = QStringLiteral("há 3 h");
    // The comment was written by somebody else, yet the owner of the profile may delete it. The
    // capture therefore shows the delete control on a comment from another user.
    comment.can_delete = true;
    profile.profile_comment_rows().set_rows({comment});
    profile.set_profile_comment_count(1);
}

// Four items of the own inventory, one of every rarity, the legendary one opened; the pack unclaimed.
void fill_inventory(MainWindowState& state) {
    // Goes through the record type of the API and build_inventory_row instead of filling a row
    // directly. The rows thus carry whatever the program itself derives from the type and the
    // rarity.
    const auto item = [](const char* name, const char* type, const char* rarity, const char* description) {
        halvenport::api::InventoryItem record;
        record.name = name;
        record.item_type = type;
        record.rarity = rarity;
        record.description = description;
        return build_inventory_row(record);
    };
    auto& profile = state.profile();
    const QList<InventoryRow> rows = {
        item("Cachecol de Brasa", "cosmetic", "common", "Um cachecol simples para as noites frias."),
        item("Lanterna Azulada", "skin", "rare", "Uma lanterna que brilha em tom de gelo."),
        item("Explorador de Cavernas", "badge", "epic", "Concedido a quem chegou ao fundo das cavernas."),
        item("Picareta Dourada", "skin", "legendary",
             "Uma picareta lendária forjada no coração do vulcão de Emberfold.")};
    profile.inventory_rows().set_rows(rows);
    // The size of a QList is wider than int, hence the cast.
    profile.set_inventory_count(static_cast<int>(rows.size()));
    // The index counts from zero, so 3 is the fourth row, the legendary one. The detail set next
    // is taken from the same index of the same list; if one of the two changes, the marked item
    // and the opened one no longer agree.
    profile.set_inventory_selected_index(3);
    profile.set_inventory_item_detail(rows[3]);
    profile.set_inventory_detail_open(true);
    // States outright that the pack is still unclaimed, so the capture does not depend on the
    // default of the state.
    profile.set_founder_reward_claimed(false);
}

// amiga's public profile as the demo user sees it.
void fill_friend_profile(MainWindowState& state) {
    // Describes somebody else's profile. It does not sign anybody in; the scene that uses it calls
    // sign_in_demo first, because the page is seen by the demo user.
    auto& profile = state.profile();
    profile.set_profile_is_own(false);
    profile.set_profile_user_id(QStringLiteral("u-2"));
    profile.set_profile_user_name(QStringLiteral("amiga"));
    profile.set_profile_display_name(QStringLiteral("Amiga"));
    profile.set_profile_avatar_letter(QStringLiteral("A"));
    profile.set_profile_presence(QStringLiteral("in_game"));
    profile.set_profile_account_id(1002);
    // The bio is emptied, and the comments further down are too, so this picture shows the profile
    // with its blanks, in contrast to the well-filled own one.
    profile.set_profile_bio(QString());
    profile.set_profile_country(QStringLiteral("Portugal"));
    // The mutual friend is "away", a presence that the friends on the own profile do not have.
    FriendItem bia;
    bia.user_id = QStringLiteral("u-bia");
    bia.username = QStringLiteral("bia");
    bia.display_name = QStringLiteral("Bia");
    bia.avatar_letter = QStringLiteral("B");
    bia.status = QStringLiteral("away");
    profile.profile_mutual_friend_rows().set_rows({bia});
    profile.set_profile_mutual_friend_count(1);
    // An empty list and a count of zero are both written, because the count is not taken from the
    // list here.
    profile.profile_comment_rows().set_rows({});
    profile.set_profile_comment_count(0);
}

// A fuller catalogue for the shelves, the chips, the catalogue rows and the wishlist: coming-soon
// games with portrait covers, released ones with capsule art, one without pictures, two wishlisted.
QList<StoreGameItem> store_shelf_games() {
    // One row of the table below. Where a text is empty the matching block is left empty in the
    // game as well; for the colour this means that no pictures are made.
    struct Spec {
        const char* id;
        const char* title;
        const char* colour;
        int price;
        int discount;
        bool coming_soon;
        const char* date;
        const char* genres;
        bool wishlisted;
        const char* reviews;
    };
    // The order matters to the callers. The game pages in main use row 0 as the released game, row
    // 2 as the free one and row 4 as the one coming soon, so new rows belong at the end.
    const Spec specs[] = {
        {"emberfold", "Emberfold", "#d96a2b", 4990, 17, false, "12 de março de 2025", "Sobrevivência", false,
         "Muito positivas (92% de 120 avaliações)"},
        {"starfall-tactics", "Starfall Tactics", "#4b5dd8", 15990, 0, false, "5 de maio de 2025", "Estratégia", true,
         "Positivas (78% de 39 avaliações)"},
        {"lanterns", "Lanterns", "#c9a227", 0, 0, false, "2 de janeiro de 2024", "Puzzle", false,
         "Neutras (55% de 11 avaliações)"},
        {"cinder-road", "Cinder Road", "#b4372f", 3990, 0, false, "", "Corrida", false, "3 avaliação(ões)"},
        {"the-gloam", "The Gloam", "#3c6e5a", 2990, 0, true, "", "Terror", true, ""},
        {"moss-and-stone", "Moss & Stone", "#5d8a3a", 2490, 0, true, "Outubro de 2026", "Simulação", false, ""},
        {"deep-harbor", "Deep Harbor", "", 5990, 0, false, "", "Aventura", false, ""},
    };
    QList<StoreGameItem> rows;
    for (const Spec& spec : specs) {
        StoreGameItem row;
        row.id = QString::fromUtf8(spec.id);
        row.title = QString::fromUtf8(spec.title);
        row.tagline = QStringLiteral("Um jogo da Orvek Studios para jogar sozinho ou com amigos.");
        // Each game has its own genre and also "Indie". A selection of "Indie" therefore matches
        // all seven rows, while "Corrida" matches just one.
        row.genres = {QString::fromUtf8(spec.genres), QStringLiteral("Indie")};
        row.genres_text = row.genres.join(QStringLiteral(" · "));
        row.price_cents = spec.price;
        row.discount_percent = spec.discount;
        // Works back from the reduced price to the full one. For 4990 cents at 17% off this is
        // 499000 / 83 = 6012 after the remainder is dropped, so "R$ 60,12". A discount of 0 leaves
        // the price alone, and one of 100 would divide by zero, so the table has to stay below
        // that.
        const int full = spec.discount > 0 ? spec.price * 100 / (100 - spec.discount) : spec.price;
        // A price of zero is written as a word. For other prices the cents are split and padded as
        // in store_front_games.
        row.price_text =
            spec.price == 0
                ? QStringLiteral("GRÁTIS")
                : QStringLiteral("R$ %1,%2").arg(spec.price / 100).arg(spec.price % 100, 2, 10, QChar(u'0'));
        // Written for all games, also for those without a discount, where it is the same amount as
        // the price.
        row.original_price_text = QStringLiteral("R$ %1,%2").arg(full / 100).arg(full % 100, 2, 10, QChar(u'0'));
        row.coming_soon = spec.coming_soon;
        row.release_date = QString::fromUtf8(spec.date);
        row.supports_linux = true;
        // Follows from the price being even. All the prices in the table are, so all seven games
        // support Windows; an odd price would be a way to get one for Linux alone.
        row.supports_windows = spec.price % 2 == 0;
        row.wishlisted = spec.wishlisted;
        row.review_summary = QString::fromUtf8(spec.reviews);
        // Just the first game is featured, which is why the shelf capture in main sets a featured
        // count of 1 and uses the first row as the featured game.
        row.featured = row.id == "emberfold";
        // Tests for an empty string by its first character. "Deep Harbor" has no colour, so it
        // keeps empty image references and shows what a card looks like without art.
        if (*spec.colour != 0) {
            const QColor colour(QString::fromLatin1(spec.colour));
            row.banner_image = store_picture(row.id + "/banner", 1280, 720, colour, row.title);
            row.card_image = store_picture(row.id + "/card", 616, 353, colour, row.title);
            // The cover is taller than it is wide, 600 by 900, while the banner and the card are
            // wide. The shelves choose among these shapes, so all three are supplied.
            row.cover_image = store_picture(row.id + "/cover", 600, 900, colour, row.title);
        }
        rows << row;
    }
    return rows;
}

// Which friends the panel lists: the demo world's, those with a request the user sent, or none.
enum class FriendsRows { kAll, kWithOutgoing, kNone };

// The friends panel open for the demo user with `presence` and the `rows` it lists; a blocked user.
void fill_friends_panel(MainWindowState& state, const QString& presence, FriendsRows rows) {
    // Makes one signed-in user and then the list for them. The presence is written twice, as the
    // current one and as the one the user chose. They are the same here; the scene without a
    // server changes the chosen one afterwards to set them apart.
    state.account().set_signed_in(true);
    state.account().set_user_name(QStringLiteral("demo"));
    state.account().set_friend_code(1001);
    state.account().write_presence_status(presence);
    state.account().set_chosen_presence_status(presence);
    // Says that the list has been loaded. With FriendsRows::kNone this is what distinguishes
    // having no friends from a list that has not arrived, and the scene without a server turns it
    // off again.
    state.friends().set_friends_list_known(true);
    // Builds a row from four texts and derives the rest: "Bia" gives the user name "bia" and the
    // letter "B", and the id "u-bia" gives the friendship id "f-u-bia". Fields that not all
    // friends have are set on the row afterwards.
    const auto row = [](const char* id, const char* name, const char* status, const char* relation) {
        FriendItem item;
        item.user_id = QString::fromUtf8(id);
        item.friendship_id = QStringLiteral("f-") + item.user_id;
        item.username = QString::fromUtf8(name).toLower();
        item.display_name = QString::fromUtf8(name);
        item.avatar_letter = item.display_name.left(1);
        item.status = QString::fromUtf8(status);
        item.friendship_status = QString::fromUtf8(relation);
        return item;
    };
    FriendItem amiga = row("u-2", "Amiga", "online", "accepted");
    amiga.account_id = 1002;
    amiga.unread_count = 1;
    FriendItem bia = row("u-bia", "Bia", "in_game", "accepted");
    bia.account_id = 1003;
    // Bia is in a game, has a presence text and hosts a world. The captures that list her thereby
    // show the entry for joining.
    bia.current_game_id = QStringLiteral("emberfold");
    bia.rich_presence = QStringLiteral("Hospedando um mundo");
    bia.is_hosting = true;
    // The relation and not the presence makes this row a request. Rafa is an incoming one and Caio
    // below an outgoing one; neither counts as a friend in the totals further down.
    FriendItem rafa = row("u-rafa", "Rafa", "online", "pending_incoming");
    rafa.account_id = 1004;
    FriendItem caio = row("u-caio", "Caio", "online", "pending_outgoing");
    caio.account_id = 1005;
    FriendItem nico = row("u-nico", "Nico", "offline", "accepted");
    nico.account_id = 1006;
    nico.unread_count = 2;
    auto& friends = state.friends();
    // The three branches need one common type, so the empty one is spelt out as a
    // QList<FriendItem>. kAll has the incoming request, kWithOutgoing has the outgoing one, and
    // the two never appear together.
    const QList<FriendItem> listed = rows == FriendsRows::kAll            ? QList{amiga, bia, rafa, nico}
                                     : rows == FriendsRows::kWithOutgoing ? QList{amiga, caio, nico}
                                                                          : QList<FriendItem>{};
    friends.friend_rows().set_rows(listed);
    // Accepted friends alone are counted. Of the four rows of kAll three are friends, Amiga, Bia
    // and Nico, and one is a request; of the three rows of kWithOutgoing two are friends. A row
    // added above has to be added to these numbers by hand.
    friends.set_friends_count(rows == FriendsRows::kAll ? 3 : rows == FriendsRows::kWithOutgoing ? 2 : 0);
    friends.set_incoming_request_count(rows == FriendsRows::kAll ? 1 : 0);
    BlockedUserItem troll;
    troll.label = QStringLiteral("@troll");
    troll.user_id = QStringLiteral("u-troll");
    // The blocked user is there for all the variants, also the one without friends. The list scene
    // unfolds this part of the panel through a property of the panel.
    friends.blocked_user_rows().set_rows({troll});
    if (rows == FriendsRows::kWithOutgoing)
        friends.set_friend_request_status(QStringLiteral("Pedido de amizade enviado com sucesso!"));
    // Comes last, when the rows and the counts are in place.
    friends.set_friends_panel_open(true);
}

// The panel's conversation with amiga.
void fill_panel_chat(MainWindowState& state) {
    // Makes a message from its text, its time and the side it stands on. The ids and the sender
    // are left out, unlike in the chat window's rows in main.
    const auto message = [](const char* text, const char* time, bool mine) {
        ChatMessageItem item;
        item.content = QString::fromUtf8(text);
        item.time = QString::fromUtf8(time);
        item.is_me = mine;
        return item;
    };
    auto& friends = state.friends();
    // The id, the name and the code 1002 are those of Amiga in fill_friends_panel. This function
    // relies on having been called after that one, which opens the panel and fills its list.
    friends.set_chat_peer_id(QStringLiteral("u-2"));
    friends.set_chat_peer_name(QStringLiteral("Amiga"));
    friends.set_chat_peer_avatar_letter(QStringLiteral("A"));
    friends.set_chat_peer_presence(QStringLiteral("online"));
    friends.set_chat_peer_code(1002);
    // Two messages from the friend with one of the user's own between them, the last of them long
    // enough to wrap in the narrow panel.
    friends.chat_messages().set_rows(
        {message("Oi! Bora jogar Emberfold hoje?", "20:41", false), message("Bora! Entro às oito.", "20:42", true),
         message("Levo as tochas para a caverna do norte, e você leva a comida e as picaretas extras, combinado?",
                 "20:43", false)});
    // Moves the panel from its list to the conversation. The peer and the messages are set before
    // this, so the view opens with its contents.
    friends.set_friends_panel_view(1);
}

// `game` with every block of its store page: trailer, screenshots, description, requirements,
// features, languages, age rating and links.
StoreGameItem with_page_blocks(StoreGameItem game) {
    // The game was passed by value, so this works on a copy, and the row in the caller's list
    // stays without these blocks. The page blocks are the same for whichever game is passed; the
    // id, title and price remain its own.
    game.trailer_youtube_id = QStringLiteral("Kq3vEmbr7Ld");
    // The keys begin with "page-" after the id, which keeps these pictures apart from the banner,
    // card and cover that store_shelf_games puts into the cache for the same game.
    game.trailer_image =
        store_picture(game.id + "/page-trailer", 1280, 720, QColor("#7a3412"), QStringLiteral("Trailer"));
    game.screenshot_count = 4;
    game.screenshot_image_1 = store_picture(game.id + "/page-shot1", 1280, 720, QColor("#2f6d8a"), QStringLiteral("1"));
    game.screenshot_image_2 = store_picture(game.id + "/page-shot2", 1280, 720, QColor("#5d8a3a"), QStringLiteral("2"));
    game.screenshot_image_3 = store_picture(game.id + "/page-shot3", 1280, 720, QColor("#8a2f6d"), QStringLiteral("3"));
    game.developer = QStringLiteral("Orvek Studios");
    game.publisher = QStringLiteral("Orvek Publishing");
    game.tags = QStringLiteral("Sobrevivência, Cooperativo, Mundo aberto");
    // A list of blocks in reading order, one for each kind of text: a paragraph with a line break
    // in it, a heading and two list items.
    game.description_blocks = {
        {DescriptionBlock::kParagraph,
         QStringLiteral("Um mundo procedural de exploração, sobrevivência e construção cooperativa.\n"
                        "Jogue sozinho ou com amigos.")},
        {DescriptionBlock::kHeading, QStringLiteral("Destaques")},
        {DescriptionBlock::kListItem, QStringLiteral("Biomas gerados a cada partida")},
        {DescriptionBlock::kListItem, QStringLiteral("Até oito jogadores no mesmo mundo")}};
    const auto requirement = [](const char* label, const char* value) {
        RequirementRow row;
        row.label = QString::fromUtf8(label);
        row.value = QString::fromUtf8(value);
        return row;
    };
    // The tables are uneven: Windows has a minimum and a recommended list with different labels,
    // and Linux has a minimum list alone. The page thus has to deal with cells and columns that
    // have no counterpart.
    game.windows_min_requirements = {requirement("Sistema operacional", "Windows 10 64 bits"),
                                     requirement("Processador", "Intel Core i5-6600"), requirement("Memória", "8 GB")};
    game.windows_rec_requirements = {requirement("Sistema operacional", "Windows 11"), requirement("Memória", "16 GB"),
                                     requirement("API gráfica", "DirectX 12")};
    game.linux_min_requirements = {requirement("Sistema operacional", "Ubuntu 22.04")};
    // The features are given as keys, and feature_badge turns each into the badge that is
    // displayed, so the texts and icons come from the program and not from this list.
    for (const char* key :
         {"single_player", "coop_online", "controller_full", "in_app_purchases", "achievements", "cloud_saves"})
        game.features << feature_badge(QString::fromLatin1(key));
    // The three flags are for the interface, the audio and the subtitles, in this order. The rows
    // below have all three, two and one of them.
    const auto language = [](const char* name, bool interface, bool audio, bool subtitles) {
        LanguageRow row;
        row.name = QString::fromUtf8(name);
        row.interface = interface;
        row.audio = audio;
        row.subtitles = subtitles;
        return row;
    };
    game.languages = {language("Português (Brasil)", true, true, true), language("Inglês", true, false, true),
                      language("Espanhol", false, false, true)};
    game.age_rating = QStringLiteral("12");
    // The colour of the rating is data of its own and does not follow from the text "12". The
    // coming-soon game in main sets its own pair of text and colour.
    game.age_rating_color = QColor(0xf8, 0xc4, 0x11);
    game.age_descriptors = QStringLiteral("Violência, Medo");
    game.links = {{QStringLiteral("Site oficial"), QStringLiteral("https://emberfold.orvekstudios.com")},
                  {QStringLiteral("Discord"), QStringLiteral("https://discord.gg/emberfold")}};
    return game;
}

// One main window capture from a state of its own: `fill` sets the state up before the window is
// loaded, `poke` sets properties of the loaded pages, `hover` names the item left under the pointer
// and `whole` the scroller captured with its whole content.
struct MainScene {
    // The name of the picture inside the output directory. It also appears in the message about an
    // item that could not be hovered. Two scenes with one name would overwrite each other.
    const char* file;
    QSize size;
    // Must be set, as it is called without a test. It runs before the window exists, so it can
    // change nothing but the state.
    std::function<void(MainWindowState&)> fill;
    // Optional: an empty function is skipped. It gets the content item of the loaded window and
    // serves for properties of the pages that are not part of the state, such as an opened dialog.
    std::function<void(QQuickItem* root)> poke = {};
    const char* hover = nullptr;
    // When it is set, the whole content is saved and `hover` is not looked at, because scrolling
    // and resizing would move the item away from the pointer. The tables in main use one or the
    // other, not both.
    const char* whole = nullptr;
};

bool shoot(const QDir& out, const MainScene& scene) {
    // A new state for each scene, so nothing set by one capture shows in the next. It is declared
    // before the harness and so outlives the window that is bound to it.
    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    // Done before loading, so the window is built from the finished state and does not first show
    // an empty page that then changes.
    scene.fill(state);
    QmlHarness harness;
    QQuickWindow* window = harness.load_window(QStringLiteral("MainWindow.qml"), &state, scene.size);
    if (window == nullptr) return false;
    if (scene.poke) {
        // Properties set from outside need a pass of bindings and layout before anything is
        // measured, such as the centre of the item to hover.
        scene.poke(window->contentItem());
        harness.settle();
    }
    const QString path = out.filePath(QString::fromLatin1(scene.file));
    if (scene.whole != nullptr) return save_whole(harness, path, scene.whole);
    QList<QPoint> hover;
    // Stays empty when there is nothing to hover, and save then just takes the pointer off the
    // window.
    if (scene.hover != nullptr) {
        const QQuickItem* item = halvenport::ui::testing::find(window->contentItem(), QString::fromLatin1(scene.hover));
        // A missing item fails the scene. The picture would otherwise be written without its hover
        // and look like a valid one.
        if (item == nullptr) {
            std::fprintf(stderr, "screenshots: no %s to hover for %s\n", scene.hover, scene.file);
            return false;
        }
        hover << halvenport::ui::testing::centre_of(item);
    }
    return save(window, path, hover);
}

bool shoot_all(const QDir& out, std::initializer_list<MainScene> scenes) {
    bool ok = true;
    // The call stands on the right of &=, so it is made for every scene, and one failure makes the
    // overall result false without stopping the others.
    for (const MainScene& scene : scenes) ok &= shoot(out, scene);
    return ok;
}

// Sets `value` on the item named `name` below `root`.
void poke(QQuickItem* root, const char* name, const char* property, const QVariant& value) {
    // Looks through the visual items for the first one of that name. A missing item is reported on
    // stderr, but the scene is still captured and its result stays good, so the messages are worth
    // reading after a page has been renamed.
    if (QQuickItem* item = halvenport::ui::testing::find(root, QString::fromLatin1(name)))
        item->setProperty(property, value);
    else
        std::fprintf(stderr, "screenshots: no %s to set %s on\n", name, property);
}

}  // namespace

// The settings window with two library folders: the default one and a fuller one holding games.
bool shoot_settings(const QDir& out) {
    // Makes three pictures of one window: the settings as they are, those of a side-by-side
    // profile, and a refused folder. The state is changed between them and not rebuilt, so the
    // profile's setting is still in force in the third.
    halvenport::system::SettingsWindowState state;
    state.set_server_url(QStringLiteral("https://cdn.orvek.example/halvenport/"));
    state.set_install_dir(QStringLiteral("/home/marina/Jogos"));
    state.set_extra_args(QStringLiteral("-windowed -dx11"));
    state.set_start_with_system(true);
    LibraryFolderItem main_folder;
    main_folder.label = QStringLiteral("Biblioteca Padrão");
    main_folder.path = QStringLiteral("/home/marina/Jogos");
    main_folder.free_space = QStringLiteral("182.4 GB");
    main_folder.total_space = QStringLiteral("465.6 GB");
    main_folder.games_summary = QStringLiteral("Nenhum jogo instalado");
    // The part that is used, not the part that is free: of 465.6 GB there are 182.4 GB free, and 1
    // - 182.4 / 465.6 is about 0.61. The fraction and the two texts are independent values.
    main_folder.used_fraction = 0.61f;
    main_folder.is_default = true;
    // Starts as a copy, so the fields that are not assigned below, such as the total space, are
    // those of the main folder. With 42.0 GB free of the same 465.6 GB, the used part is about
    // 0.91.
    LibraryFolderItem external = main_folder;
    external.label = QStringLiteral("SSD Externo");
    external.path = QStringLiteral("/media/marina/ssd-externo/HalvenportLibrary");
    external.free_space = QStringLiteral("42.0 GB");
    external.games_summary = QStringLiteral("2 jogo(s): Emberfold, The Gloam");
    external.installed_count = 2;
    external.used_fraction = 0.91f;
    // Has to be cleared because the copy brought the flag along; otherwise two folders would be
    // marked as the default.
    external.is_default = false;
    // Copied from the second folder and not from the first, so it already has the default flag
    // cleared. The number of installed games has to go back to 0 for the same reason.
    LibraryFolderItem empty = external;
    empty.label = QStringLiteral("Backup");
    empty.path = QStringLiteral("/mnt/backup/jogos");
    empty.games_summary = QStringLiteral("Nenhum jogo instalado");
    empty.installed_count = 0;
    empty.used_fraction = 0.2f;
    state.library_folders().set_rows({main_folder, external, empty});
    QmlHarness harness;
    auto* window =
        harness.load_window(QStringLiteral("qrc:/Halvenport/System/qml/SettingsWindow.qml"), &state, {740, 620});
    if (window == nullptr) return false;
    // The settings are longer than the window, so the content of the scroll area is captured as a
    // whole. The window has its 740 by 620 again when this returns, and the last picture is taken
    // at that size.
    bool ok = save_whole(harness, out.filePath(QStringLiteral("settings_window.png")), "scrollArea");
    // A side-by-side profile: the autostart row is off and fixed, whatever the setting.
    state.set_desktop_integration(false);
    harness.settle();
    ok &= save_whole(harness, out.filePath(QStringLiteral("settings_window_profile.png")), "scrollArea");
    // A refused folder: the reason stands whole in the window, above its footer.
    state.set_refusal_title(QStringLiteral("Erro ao Salvar Configurações"));
    state.set_refusal_message(
        QStringLiteral("Esta pasta guarda os downloads em andamento de uma biblioteca e não pode "
                       "ser uma pasta de biblioteca. Escolha outra pasta."));
    harness.settle();
    // Saved at the window's own size and not as a whole, since the message stands outside the
    // scrolled part and its place above the footer is what matters.
    ok &= save(window, out.filePath(QStringLiteral("settings_window_refused.png")));
    return ok;
}

// The system information window while collecting and with a report.
bool shoot_system_info(const QDir& out) {
    halvenport::system::SystemInfoWindowState state;
    // Set before the window is loaded, so the first picture shows the collecting state from the
    // start.
    state.set_loading(true);
    QmlHarness harness;
    auto* window =
        harness.load_window(QStringLiteral("qrc:/Halvenport/System/qml/SystemInfoWindow.qml"), &state, {680, 600});
    if (window == nullptr) return false;
    bool ok = save(window, out.filePath(QStringLiteral("system_info_loading.png")));
    // The third argument turns a row into the heading of a group; it defaults to false, so
    // ordinary rows leave it out. Headings have an empty value.
    const auto row = [](const char* label, const char* value, bool header = false) {
        SystemInfoRow r;
        r.label = QString::fromUtf8(label);
        r.value = QString::fromUtf8(value);
        r.is_header = header;
        return r;
    };
    // The rows are in the order of the report, each heading followed by the rows of its group. All
    // of the values are fixed texts and none is read from the computer, so the picture does not
    // change with the machine.
    state.rows().set_rows(
        {row("HALVENPORT", "", true), row("Versão", "v0.3.19"), row("Plataforma", "linux (x86_64)"),
         row("Compilação", "release"), row("Executável", "/home/marina/.local/bin/halvenport"),
         row("SISTEMA OPERACIONAL", "", true), row("Distribuição", "Debian GNU/Linux 12 (bookworm)"),
         row("Kernel", "6.1.0-18-amd64"), row("Ambiente gráfico", "GNOME (wayland)"), row("HARDWARE", "", true),
         row("Processador", "AMD Ryzen 7 5800X 8-Core Processor"), row("Memória RAM", "31.3 GB (18.2 GB disponíveis)"),
         row("Placa de vídeo", "NVIDIA [10de:2684] — driver nvidia 550.54.14"), row("Threads lógicas", "16")});
    state.set_report_text(QStringLiteral("== Halvenport ==\n"));
    state.set_status_text(
        QStringLiteral("Salvo em /home/marina/.local/share/halvenport/logs/informacoes-do-sistema.txt"));
    // Comes after the rows and the texts, so the report is complete when the window leaves its
    // loading view.
    state.set_loading(false);
    harness.settle();
    ok &= save(window, out.filePath(QStringLiteral("system_info_window.png")));
    return ok;
}

// Makes all the pictures in one process, one block after the other. Each block has its own state
// and harness, whose destructors run at its closing brace. A window that cannot be loaded in one
// of these blocks ends the program at once with 1; a picture that fails is noted in `ok` and the
// rest goes on. The exit code is 2 for a missing argument and 0 when all went well.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // Checked after the application object is made, because Qt takes its own options, such as
    // -platform, out of the arguments. What is left in argv[1] is then the output directory.
    if (argc < 2) {
        std::fprintf(stderr, "usage: hp_screenshots <output dir>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Creates missing parent directories too and succeeds when the directory is already there, so
    // repeated runs write into the same place.
    if (!QDir().mkpath(out.path())) return 1;
    // Done before the first window is created, so that all of them get the style.
    apply_app_style();
    // The X pointer starts in the middle of the screen, over every window that opens at its corner.
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());
    bool ok = true;

    {
        MainWindowState state{halvenport::launcher::make_main_window_pages()};
        QmlHarness harness;
        auto* window = harness.load_window(QStringLiteral("MainWindow.qml"), &state);
        if (window == nullptr) return 1;
        // Nothing has been filled in yet, so this is the library of a new state, signed out and
        // without games.
        ok &= save(window, out.filePath(QStringLiteral("main_window_empty_library.png")));

        // The same window goes on from its empty state, so this also shows that the list follows
        // changes made after loading.
        fill_library(state);
        state.account().set_signed_in(true);
        state.account().set_wallet_text(QStringLiteral("R$ 125,90"));
        harness.settle();
        ok &= save(window, out.filePath(QStringLiteral("main_window.png")));

        // The top bar's drop-downs, the pointer on their tab and then on one of their entries.
        const struct {
            QPoint tab;
            QPoint entry;
            const char* file;
        } dropdowns[] = {{{40, 50}, {60, 100}, "main_window_store_dropdown.png"},
                         {{120, 50}, {130, 140}, "main_window_library_dropdown.png"},
                         {{270, 50}, {280, 110}, "main_window_community_dropdown.png"},
                         {{400, 50}, {420, 170}, "main_window_profile_dropdown.png"}};
        for (const auto& dropdown : dropdowns)
            ok &= save(window, out.filePath(QString::fromLatin1(dropdown.file)), {dropdown.tab, dropdown.entry});
    }
    {
        // The selected game in the library: before its install, downloading, installed with its
        // achievements and with its options menu open; before its install and installed with every
        // manage button at the window's default and minimum sizes.
        const auto library = [](bool downloading, bool installed) {
            // The returned function copies the two flags. It is run later by shoot, when the
            // parameters of this lambda are gone, so capturing them by reference would leave it
            // with dangling ones.
            return [=](MainWindowState& state) {
                state.account().set_signed_in(true);
                // Sets the condition before the install, which is what library(false, false)
                // shows. The two branches below overwrite the status and the action and therefore
                // have to come after it.
                fill_detail(state);
                if (downloading) {
                    state.library().set_status_text(QStringLiteral("Baixando [2/3]: 42% • 1m 12s restantes"));
                    state.library().set_status_detail_text(
                        QStringLiteral("data/world.pak (612.4 MB/1.42 GB - 8.5 MB/s)"));
                    // The action's key and its label differ in meaning here, "cancel" and
                    // "PAUSAR". The page shows the label.
                    state.library().set_selected_game_action(QStringLiteral("cancel"));
                    state.library().set_selected_game_action_label(QStringLiteral("PAUSAR"));
                    state.downloads().set_show_download_progress(true);
                    state.downloads().set_download_pending(true);
                    state.downloads().set_download_active(true);
                    // The same share as in the status text, 42%. The downloads' state drives the
                    // bar and the library's state the text, so the two are set separately.
                    state.downloads().set_download_progress(0.42);
                    state.downloads().set_download_game_name(QStringLiteral("Nebula Drift"));
                    state.downloads().set_download_rate_text(QStringLiteral("8.5 MB/s"));
                }
                // The two flags are never both true in the scenes below. If they were, this branch
                // would win for the status and the action, while the download's progress would
                // stay set.
                if (installed) {
                    state.library().set_selected_game_installed(true);
                    state.library().set_library_folder_label(QStringLiteral("Biblioteca Padrão"));
                    state.library().set_status_text(QStringLiteral("Todos os arquivos atualizados!"));
                    state.library().set_status_detail_text(QStringLiteral("Pronto para iniciar"));
                    state.library().set_selected_game_action(QStringLiteral("play"));
                    state.library().set_selected_game_action_label(QStringLiteral("JOGAR"));
                    fill_achievements(state);
                }
            };
        };
        const auto every_button = [library](MainWindowState& state) {
            // Builds the installed state and runs it on the given state at once, then adds what
            // brings up the remaining buttons: the folders to move to and a third platform.
            library(false, true)(state);
            fill_folders(state);
            state.library().set_selected_game_supports_macos(true);
        };
        const auto options_menu = [](QQuickItem* root) {
            // The menu belongs to the page and not to the state, so it is opened through the
            // page's properties. The game it speaks of is set first and the open flag last.
            poke(root, "libraryPage", "options_menu_game_id", QStringLiteral("nebula-drift"));
            poke(root, "libraryPage", "options_menu_game_name", QStringLiteral("Nebula Drift"));
            poke(root, "libraryPage", "options_menu_game_installed", true);
            poke(root, "libraryPage", "options_menu_open", true);
        };
        // The selected game runs: its row says so and its menu does not offer to start it again.
        const auto running = [library](MainWindowState& state) {
            library(false, true)(state);
            auto& rows = state.library().library_games();
            // Takes a copy of the first row, changes its status and puts it back with set_row,
            // which tells the model which row has changed. Row 0 is the selected game, Nebula
            // Drift.
            LibraryGameItem row = rows.row(0);
            row.status = QStringLiteral("Jogo em execução");
            rows.set_row(0, std::move(row));
            // The running flag of the detail is apart from the row's status text, and both are
            // needed for the list and the detail to agree.
            state.library().set_selected_game_running(true);
        };
        // Large enough for most of the page. The default and the minimum size are written out in
        // the scenes that test them.
        const QSize size{1280, 860};
        // The members of a scene are given by position, so `{}` and `nullptr` stand for no poke
        // and no hover where the scroller's name follows. The installed scene names "scroll" so
        // that the achievements below the edge are in the picture.
        ok &= shoot_all(out, {{"library_running_options_menu.png", size, running, options_menu},
                              {"library_ready_to_install.png", size, library(false, false)},
                              {"library_downloading.png", size, library(true, false)},
                              {"library_installed.png", size, library(false, true), {}, nullptr, "scroll"},
                              {"library_options_menu.png", size, library(false, true), options_menu},
                              {"library_ready_to_install_default_size.png", {1040, 640}, library(false, false)},
                              {"library_installed_default_size.png", {1040, 640}, every_button},
                              {"library_installed_minimum_size.png", {980, 580}, every_button}});
    }
    {
        halvenport::account::LoginWindowState state;
        QmlHarness harness;
        auto* window =
            harness.load_window(QStringLiteral("qrc:/Halvenport/Account/qml/LoginWindow.qml"), &state, {480, 570});
        if (window == nullptr) return 1;
        // The error is set on the loaded window, as it would be after a failed attempt, and
        // cleared again before the registration tab is shown.
        state.set_error_message(QStringLiteral("Usuário ou senha incorretos"));
        harness.settle();
        ok &= save(window, out.filePath(QStringLiteral("login_window.png")));

        state.set_error_message(QString());
        state.set_active_tab(1);
        state.set_invite_code(QStringLiteral("ORVEK-ALPHA-2026"));
        harness.settle();
        ok &= save(window, out.filePath(QStringLiteral("login_window_registration.png")));

        // The first account has a display name and the second does not, so the two cards show both
        // cases. The ids go into the object names of the cards.
        state.saved_accounts().set_rows({saved_account("u-1", "M", "marina", "Marina Costa", "marina@example.com"),
                                         saved_account("u-2", "B", "bruno", "", "bruno.lima@example.com")});
        // The list and this flag are set separately; the flag tells the window that there are
        // accounts to offer.
        state.set_has_saved_accounts(true);
        harness.settle();
        // The pointer on marina's card.
        const QQuickItem* card = halvenport::ui::testing::find(window->contentItem(), QStringLiteral("accountRow_u-1"));
        // A card that is not found makes the result false and skips the save, because && does not
        // evaluate its right side then. The card is named after the user id given above.
        ok &= card != nullptr && save(window, out.filePath(QStringLiteral("login_window_accounts.png")),
                                      {halvenport::ui::testing::centre_of(card)});
    }
    {
        // The account popup over the library: signing in with an error, creating an account, signed in.
        const auto popup = [](int mode, const char* error, bool signed_in) {
            // Captures the mode, the error and the flag by copy. The error is a pointer to a
            // literal, which lives as long as the program, so copying the pointer is enough.
            return [=](MainWindowState& state) {
                fill_library(state);
                // The signed-in mode needs an account to show, so its name, mail address and
                // letter are filled in. The two other modes leave the account empty.
                if (signed_in) {
                    state.account().set_signed_in(true);
                    state.account().set_user_name(QStringLiteral("marina"));
                    state.account().set_display_name(QStringLiteral("Marina Costa"));
                    state.account().set_user_email(QStringLiteral("marina@example.com"));
                    state.account().set_avatar_letter(QStringLiteral("M"));
                    state.account().write_presence_status(QStringLiteral("online"));
                }
                state.account().set_account_dialog_mode(mode);
                state.account().set_account_dialog_error(QString::fromUtf8(error));
                // The mode and the error are in place before the dialog opens.
                state.account().set_account_dialog_open(true);
            };
        };
        // The modes are 0 for signing in, 1 for creating an account and 2 for the signed-in view.
        // The form of mode 1 is taller than the small window, so it is captured whole through its
        // scroller.
        ok &= shoot_all(
            out,
            {{"account_popup.png", {1040, 640}, popup(0, "Preencha todos os campos.", false)},
             {"account_popup_create_account.png", {1040, 640}, popup(1, "", false), {}, nullptr, "backdropScroller"},
             {"account_popup_signed_in.png", {1040, 640}, popup(2, "", true)}});
    }
    {
        MainWindowState state{halvenport::launcher::make_main_window_pages()};
        QmlHarness harness;
        auto* window = harness.load_window(QStringLiteral("MainWindow.qml"), &state, {1280, 860});
        if (window == nullptr) return 1;
        state.account().set_signed_in(true);
        // Switches to the downloads page. Nothing has been filled in, so its first two pictures
        // show it without a download.
        state.set_current_page(4);
        harness.settle();
        ok &= save(window, out.filePath(QStringLiteral("downloads_empty.png")));
        // Goes to 1040 by 640 for one picture and back to 1280 by 860, so the next pictures of
        // this block are again at the large size.
        ok &= save_at_opening_size(harness, window, out.filePath(QStringLiteral("downloads_empty_default_size.png")));

        fill_download(state);
        harness.settle();
        ok &= save(window, out.filePath(QStringLiteral("downloads_running.png")));
        ok &= save_at_opening_size(harness, window, out.filePath(QStringLiteral("downloads_running_default_size.png")));

        // Pausing swaps the two flags. Progress, name and sizes stay as fill_download left them,
        // because a paused download still shows how far it got; the status texts are replaced.
        state.downloads().set_download_active(false);
        state.downloads().set_download_paused(true);
        state.downloads().set_download_phase_text(QStringLiteral("Pausado"));
        state.library().set_status_text(QStringLiteral("Download pausado"));
        state.library().set_status_detail_text(
            QStringLiteral("Pausado pelo usuário. Clique em RETOMAR para continuar."));
        // The queue and the finished list are added just for this last picture, so the two running
        // ones show the page without them.
        fill_download_lists(state);
        harness.settle();
        ok &= save(window, out.filePath(QStringLiteral("downloads_paused_with_lists.png")));
    }
    {
        MainWindowState state{halvenport::launcher::make_main_window_pages()};
        QmlHarness harness;
        auto* window = harness.load_window(QStringLiteral("MainWindow.qml"), &state, {1280, 860});
        if (window == nullptr) return 1;
        state.account().set_signed_in(true);
        fill_detail(state);
        // The dialog offers folders to move to, so the list of folders has to be filled besides
        // the game's detail.
        fill_folders(state);
        state.library().set_move_game_id(QStringLiteral("nebula-drift"));
        state.library().set_move_game_name(QStringLiteral("Nebula Drift"));
        // This folder lies inside the first of the folders filled above, which makes that one the
        // current place of the game and leaves the external one as a destination.
        state.library().set_move_game_folder(QStringLiteral("/home/marina/Jogos/Halvenport/nebula-drift"));
        state.library().set_move_install_open(true);
        harness.settle();
        ok &= save(window, out.filePath(QStringLiteral("move_install_dialog.png")));

        // The dialog stays open with the same game; the flag turns it from choosing a folder to
        // showing progress. The percentage is part of the text.
        state.library().set_move_in_progress(true);
        state.library().set_move_status_text(QStringLiteral("Movendo arquivos da instalação... Aguarde. (42%)"));
        harness.settle();
        ok &= save(window, out.filePath(QStringLiteral("move_install_moving.png")));
    }
    {
        QmlHarness harness;
        // A single component is loaded with `load`, which wraps it in a window of the given size,
        // so its properties come from a map and not from a state object. The bar gets the width
        // and height of that window if it sets none itself.
        auto* bar = harness.load(
            QStringLiteral("DialogTitleBar"),
            {{QStringLiteral("title"), QStringLiteral("Informações do Sistema")},
             {QStringLiteral("subtitle"), QStringLiteral("Hardware, sistema e instalação — útil para pedir suporte")},
             {QStringLiteral("icon"), QUrl(QStringLiteral("qrc:/Halvenport/icons/zap.svg"))}},
            {680, 56});
        if (bar == nullptr) return 1;
        ok &= save(harness.window(), out.filePath(QStringLiteral("dialog_title_bar.png")));
    }
    {
        halvenport::overlay::OverlayWindowState state;
        state.set_profile_display_name(QStringLiteral("Marina Costa"));
        state.set_profile_username(QStringLiteral("marina"));
        // The profile is given by its id, name, status and game alone. The bio, friends and
        // comments stay unset for the first picture and are added for the second.
        state.set_profile_account_id(48213);
        state.set_profile_avatar_letter(QStringLiteral("M"));
        state.set_profile_status(QStringLiteral("in_game"));
        state.set_profile_game_id(QStringLiteral("nebula-drift"));
        QmlHarness harness;
        auto* window =
            harness.load_window(QStringLiteral("qrc:/Halvenport/Overlay/qml/OverlayWindow.qml"), &state, {460, 580});
        if (window == nullptr) return 1;
        ok &= save(window, out.filePath(QStringLiteral("overlay_window.png")));

        // The same profile with a bio, mutual friends and comments.
        state.set_profile_bio(QStringLiteral("Pilota nas horas vagas. Procurando grupo para as corridas de sexta."));
        QList<FriendItem> mutual;
        // A braced list of pairs, taken apart into the letter and the name. A friend in this
        // window needs just these two fields.
        for (const auto& [letter, name] : {std::pair{"B", "Bia"}, std::pair{"C", "Caio"}}) {
            FriendItem row;
            row.avatar_letter = QString::fromLatin1(letter);
            row.display_name = QString::fromLatin1(name);
            mutual << row;
        }
        state.mutual_friends().set_rows(mutual);
        // Equals the number of rows in the list above it, and the comment count below does the
        // same for the comments.
        state.set_mutual_friend_count(2);
        ProfileCommentItem first;
        first.author_avatar_letter = QStringLiteral("B");
        first.author_display_name = QStringLiteral("Bia");
        first.content = QStringLiteral("Boa partida ontem! Vamos de novo hoje à noite?");
        first.created_text = QStringLiteral("há 2 h");
        first.can_delete = true;
        // In contrast to the first comment, this one has a user name but no display name and
        // cannot be deleted, so the picture shows both kinds of row.
        ProfileCommentItem second;
        second.author_avatar_letter = QStringLiteral("C");
        second.author_username = QStringLiteral("caio");
        second.content = QStringLiteral("gg");
        second.created_text = QStringLiteral("há 3 d");
        state.profile_comments().set_rows({first, second});
        state.set_profile_comment_count(2);
        harness.settle();
        ok &= save(window, out.filePath(QStringLiteral("overlay_window_comments.png")));
    }
    {
        QmlHarness harness;
        // Declared after the harness and therefore destroyed before it. The scene's objects belong
        // to the harness's engine, which has to be alive until they are gone. The harness loads
        // nothing itself here.
        Scene bars;
        if (!bars.load(harness.engine(), kBarsScene, {1040, 380})) return 1;
        ok &= save(&bars.window, out.filePath(QStringLiteral("bars.png")));
    }
    {
        QmlHarness harness;
        Scene cards;
        if (!cards.load(harness.engine(), kCardsScene, {760, 330})) return 1;
        // One game for each card, in the order of the Repeater: a plain price, a discount with the
        // old price, a free game and one coming soon.
        const StoreGameItem games[] = {
            card_game("Nebula Drift", 5990, "R$ 59,90"),
            card_game("Ember Keep: The Long Winter", 5000, "R$ 50,00", 50, "R$ 100,00"),
            card_game("Tides of Orvek", 0, "GRÁTIS"),
            card_game("Starfall Legacy", 8990, "R$ 89,90", 0, "", true),
        };
        // The scene names its items after the Repeater's index, as in "price0" to "price3", and
        // the same number picks the game. The bound of 4 is the Repeater's model and the length of
        // the array, so the three change together.
        for (int i = 0; i < 4; ++i) {
            const QByteArray n = QByteArray::number(i);
            cards.set(("price" + n).constData(), "game", games[i]);
            cards.set(("cover" + n).constData(), "title", games[i].title);
            cards.set(("platforms" + n).constData(), "show_windows", games[i].supports_windows);
            cards.set(("platforms" + n).constData(), "show_linux", games[i].supports_linux);
        }
        // Just the first cover gets a picture. The other three show how a cover looks with nothing
        // but its title.
        cards.set("cover0", "image", sample_art(QStringLiteral("cards/nebula"), QColor("#1d4ed8"), QColor("#60a5fa")));
        ok &= save(&cards.window, out.filePath(QStringLiteral("store_cards.png")));
    }
    // These functions build their own windows. Unlike the blocks in this function they return
    // false when a window cannot be loaded, so the remaining ones still run.
    ok &= shoot_game_settings(out);
    ok &= shoot_settings(out);
    ok &= shoot_system_info(out);
    ok &= shoot_updater(out);
    ok &= shoot_about(out);
    {
        // The demo world's rows: a friend hosting in a game, a request's sender now a friend online, an
        // offline friend with unread messages.
        halvenport::social::FriendsWindowState state;
        // All rows made here are accepted friends, because this window lists friends and no
        // requests. The user name and the letter are derived from the displayed name.
        const auto row = [](const char* id, const char* name, const char* status) {
            FriendItem item;
            item.user_id = QString::fromUtf8(id);
            item.username = QString::fromUtf8(name).toLower();
            item.display_name = QString::fromUtf8(name);
            item.avatar_letter = item.display_name.left(1);
            item.status = QString::fromUtf8(status);
            item.friendship_status = QStringLiteral("accepted");
            return item;
        };
        FriendItem bia = row("u-bia", "Bia", "in_game");
        bia.current_game_id = QStringLiteral("emberfold");
        bia.rich_presence = QStringLiteral("Hospedando um mundo");
        bia.is_hosting = true;
        FriendItem nico = row("u-nico", "Nico", "offline");
        nico.unread_count = 2;
        state.friends().set_rows({bia, row("u-2", "Amiga", "online"), row("u-rafa", "Rafa", "away"), nico});
        state.set_friend_count(4);
        // Counts those who are not offline: Bia in a game, Amiga online and Rafa away. Nico is
        // offline, so the number is one less than the friend count of 4.
        state.set_online_count(3);
        state.set_own_display_name(QStringLiteral("Demo"));
        state.set_own_username(QStringLiteral("demo"));
        state.set_own_avatar_letter(QStringLiteral("D"));
        state.set_own_friend_code(1001);
        state.set_hosting_game(true);
        state.set_signed_in(true);
        QmlHarness harness;
        auto* window =
            harness.load_window(QStringLiteral("qrc:/Halvenport/Social/qml/FriendsWindow.qml"), &state, {340, 600});
        if (window == nullptr) return 1;
        ok &= save(window, out.filePath(QStringLiteral("friends_window.png")));
        // There is no settle before this save or the next ones; save itself waits until the window
        // has stopped changing.
        state.set_action_message(QStringLiteral("Código #1001 copiado!"));
        state.set_status_menu_open(true);
        ok &= save(window, out.filePath(QStringLiteral("friends_window_status_menu.png")));
        // The message and the menu of the last picture are taken back, since the state lives on
        // for the rest of the block.
        state.set_action_message(QString());
        state.set_status_menu_open(false);
        state.friends().clear();
        state.set_friend_count(0);
        // The presence the user has and the one they selected are two values. Here both are
        // offline, so this is a user who chose to be offline.
        state.write_presence_status(QStringLiteral("offline"));
        state.set_selected_status(QStringLiteral("offline"));
        ok &= save(window, out.filePath(QStringLiteral("friends_window_offline_empty.png")));
        // Not chosen: the server cannot be reached.
        state.set_selected_status(QStringLiteral("online"));
        // Now the selection says online while the presence is still offline, which together with
        // this flag is the case of a connection that could not be made.
        state.set_server_unreachable(true);
        ok &= save(window, out.filePath(QStringLiteral("friends_window_server_unreachable.png")));
        // Puts back the condition of a chosen offline status, so the next picture shows the notice
        // about the ended session and not the one about the server.
        state.set_server_unreachable(false);
        state.set_selected_status(QStringLiteral("offline"));
        // The overlay's notice after a sign-out, at the overlay window's narrowest.
        state.set_action_message(QStringLiteral("Sessão encerrada. Entre de novo no Halvenport para ver seus amigos."));
        // A refusal of the narrow size counts as a failure, but the picture is taken anyway.
        ok &= resize_window(harness, window, {300, 600});
        ok &= save(window, out.filePath(QStringLiteral("friends_window_session_ended.png")));
    }
    {
        // A conversation with amiga while she types, its empty start, and a message being reported.
        halvenport::social::ChatWindowState state;
        // The friend is known and there are no messages yet, which is the empty start of a
        // conversation.
        state.set_friend_user_id(QStringLiteral("u-2"));
        state.set_friend_name(QStringLiteral("Amiga"));
        state.set_friend_avatar_letter(QStringLiteral("A"));
        state.set_friend_status(QStringLiteral("in_game"));
        state.set_friend_game_name(QStringLiteral("emberfold"));
        QmlHarness harness;
        auto* window =
            harness.load_window(QStringLiteral("qrc:/Halvenport/Social/qml/ChatWindow.qml"), &state, {440, 540});
        if (window == nullptr) return 1;
        ok &= save(window, out.filePath(QStringLiteral("chat_window_empty.png")));
        const auto message = [](const char* id, const char* text, bool mine, const char* time) {
            ChatMessageItem item;
            item.id = QString::fromUtf8(id);
            item.content = QString::fromUtf8(text);
            // An own message has no sender id and takes the name "Demo". A message from the friend
            // has the id that was given to the state above.
            item.sender_id = mine ? QString() : QStringLiteral("u-2");
            item.sender_name = mine ? QStringLiteral("Demo") : QStringLiteral("Amiga");
            item.sender_letter = item.sender_name.left(1);
            item.time = QString::fromUtf8(time);
            item.is_me = mine;
            return item;
        };
        state.messages().set_rows({
            message("m-1", "Oi! Viu que saiu a atualização do Emberfold?", false, "20:41"),
            message("m-2", "Vi sim, baixando agora. Bora jogar mais tarde?", true, "20:42"),
            message("m-3", "Bora! Vou hospedar um mundo, te mando o convite quando estiver pronto.", false, "20:43"),
            message("", "Fechado", true, "20:44"),
        });
        // Set after the rows, so the typing sign stands below the last message.
        state.set_friend_is_typing(true);
        // Opened, the window holds the keyboard in its message field.
        state.focus_message_field();
        ok &= save(window, out.filePath(QStringLiteral("chat_window.png")));
        // Names the third message, one written by the friend, by the id of its row. Clearing the
        // id later closes the report again.
        state.set_report_message_id(QStringLiteral("m-3"));
        ok &= save(window, out.filePath(QStringLiteral("chat_window_report.png")));
        // A paste over the message limit stays in the field, which says so.
        state.set_report_message_id(QString());
        state.set_friend_is_typing(false);
        // The text is put straight into the field, as a paste would do, and not typed key by key.
        // The typing sign has been removed first, so the message about the length stands alone.
        poke(window->contentItem(), "message_field", "text", QString(2498, QLatin1Char('a')));
        ok &= save(window, out.filePath(QStringLiteral("chat_window_over_limit.png")));
    }
    {
        // The top bar's menus, notices, notifications and user menu open over the library.
        MainWindowState state{halvenport::launcher::make_main_window_pages()};
        QmlHarness harness;
        auto* window = harness.load_window(QStringLiteral("MainWindow.qml"), &state);
        if (window == nullptr) return 1;
        // The window is already loaded, so the list and the inbox arrive as changes, and the five
        // menus and three panels are then opened one after the other on it.
        fill_library(state);
        fill_inbox(state);
        state.account().set_signed_in(true);
        state.account().set_display_name(QStringLiteral("Demo"));
        state.account().set_user_name(QStringLiteral("demo"));
        state.account().set_avatar_letter(QStringLiteral("D"));
        state.account().write_presence_status(QStringLiteral("online"));
        state.account().set_wallet_text(QStringLiteral("R$ 150,00"));
        // The number of a menu with the name of its picture. The numbers are values of the state's
        // open_menu property; the panels at the right of the bar come first, then the menu bar's
        // menus.
        const struct {
            int menu;
            const char* file;
        } panels[] = {{6, "main_window_platform_notices.png"}, {7, "main_window_notifications.png"},
                      {8, "main_window_user_menu.png"},        {1, "main_window_launcher_menu.png"},
                      {2, "main_window_view_menu.png"},        {3, "main_window_friends_menu.png"},
                      {4, "main_window_games_menu.png"},       {5, "main_window_help_menu.png"}};
        // The menu bar's menus: a waiting launcher update and three friends.
        state.top_bar().set_launcher_update_available(true);
        state.friends().set_friends_count(3);
        // There is one property for the open menu, so setting the next number also closes the one
        // before it, and no step in between is needed.
        for (const auto& panel : panels) {
            state.set_open_menu(panel.menu);
            harness.settle();
            ok &= save(window, out.filePath(QString::fromLatin1(panel.file)));
        }
    }
    {
        MainWindowState state{halvenport::launcher::make_main_window_pages()};
        // The page is chosen before the window is loaded, so the store is what the window opens
        // with.
        state.set_current_page(0);
        QmlHarness harness;
        auto* window = harness.load_window(QStringLiteral("MainWindow.qml"), &state, {1280, 860});
        if (window == nullptr) return 1;
        // No games have been given yet and no error has been set, so the store shows that it is
        // loading.
        ok &= save(window, out.filePath(QStringLiteral("store_front_loading.png")));
        // Without the server: the window says so once, and the store that could not load says that.
        state.account().set_signed_in(true);
        state.set_server_unreachable(true);
        // Two separate failures are set, the window's and the store's own. They are shown in
        // different places, and this picture is there to show them together.
        state.store().set_store_error(QStringLiteral("Não foi possível conectar à loja Orvek Studios"));
        harness.settle();
        ok &=
            save_at_opening_size(harness, window, out.filePath(QStringLiteral("store_front_offline_default_size.png")));
        // Takes back the failures and the sign-in, so the pictures that follow show the store as a
        // signed-out visitor sees it.
        state.set_server_unreachable(false);
        state.store().set_store_error(QString());
        state.account().set_signed_in(false);
        harness.settle();
        const QList<StoreGameItem> rows = store_front_games();
        state.store().store_games().set_rows(rows);
        // The carousel has its own count, index and game besides the list. Two of the three rows
        // are featured, index 0 is the first of them, and the game set next is that same row.
        state.store().set_featured_count(2);
        state.store().set_featured_index(0);
        state.store().set_featured_game(rows.first());
        state.store().store_genre_names().setStringList({QStringLiteral("Sandbox"), QStringLiteral("Sobrevivência")});
        state.store().set_wishlist_count(2);
        harness.settle();
        ok &= save(window, out.filePath(QStringLiteral("store_front.png")));
        ok &= save_at_opening_size(harness, window, out.filePath(QStringLiteral("store_front_default_size.png")));
        state.store().set_store_search_text(QStringLiteral("ember"));
        // The text is written into the state directly, so the filter is run explicitly afterwards.
        // It has to come after the text, because it works with what is set at that time.
        state.store().refilter_store_browse();
        harness.settle();
        ok &= save(window, out.filePath(QStringLiteral("store_front_search.png")));
    }
    {
        // The whole store front: carousel, both shelves, the chips and the rows; then the wishlist.
        MainWindowState state{halvenport::launcher::make_main_window_pages()};
        state.set_current_page(0);
        QmlHarness harness;
        auto* window = harness.load_window(QStringLiteral("MainWindow.qml"), &state, {1280, 860});
        if (window == nullptr) return 1;
        const QList<StoreGameItem> rows = store_shelf_games();
        // Seven games take the place of the three used before, enough to fill both shelves and the
        // rows of the catalogue.
        state.store().store_games().set_rows(rows);
        state.store().set_featured_count(1);
        state.store().set_featured_game(rows.first());
        state.store().store_genre_names().setStringList({QStringLiteral("Corrida"), QStringLiteral("Estratégia"),
                                                         QStringLiteral("Indie"), QStringLiteral("Terror")});
        // All of the rows have this genre, so the chip is shown as selected while the catalogue
        // below keeps all its games.
        state.store().set_store_selected_genre(QStringLiteral("Indie"));
        state.store().refilter_store_browse();
        // The two wishlisted rows are Starfall Tactics and The Gloam. The count has to follow the
        // `wishlisted` column of store_shelf_games.
        state.store().set_wishlist_count(2);
        harness.settle();
        // The store front is longer than the window. After the whole of it has been saved the
        // window is back at its size and scrolled to the top, so the wishlist can be captured in
        // it.
        ok &= save_whole(harness, out.filePath(QStringLiteral("store_front_shelves.png")), "storeFront");
        state.store().set_store_view(2);
        harness.settle();
        ok &= save(window, out.filePath(QStringLiteral("wishlist.png")));
        // The list is constant, so a copy is changed: the flag is cleared on all rows and the
        // model gets the new list. The catalogue itself stays full, so it is the wishlist alone
        // that is empty.
        QList<StoreGameItem> unlisted = rows;
        for (StoreGameItem& row : unlisted) row.wishlisted = false;
        state.store().store_games().set_rows(unlisted);
        state.store().set_wishlist_count(0);
        harness.settle();
        ok &= save(window, out.filePath(QStringLiteral("wishlist_empty.png")));
    }
    {
        // A game's store page: a released game on both platforms with every block, the same game owned,
        // a free game, then a coming-soon one.
        const QList<StoreGameItem> rows = store_shelf_games();
        // The outer lambda refers to the list, and the function it returns copies it along with
        // the game and the flag. That function can therefore be kept in a scene and run later.
        const auto page = [&rows](const StoreGameItem& game, bool owned) {
            return [=](MainWindowState& state) {
                state.set_current_page(0);
                // Just an owner is signed in. The other pages show the game to a visitor without
                // an account.
                if (owned) sign_in_demo(state);
                state.store().store_games().set_rows(rows);
                state.store().set_store_game_id(game.id);
                // The page needs the id and the details as two separate values, and both are taken
                // from the same game here.
                state.store().set_store_game_detail(game);
                state.store().set_store_game_owned(owned);
                // Opens the game page of the store instead of its front. It comes after the
                // details, so the page is not opened empty.
                state.store().set_store_view(1);
            };
        };
        // Row 4 is The Gloam, which is coming soon. It is copied to get an age rating but not the
        // page blocks, so its picture also shows a page without a trailer, requirements or
        // languages.
        StoreGameItem soon = rows.at(4);
        soon.age_rating = QStringLiteral("16");
        soon.age_rating_color = QColor(0xdb, 0x28, 0x27);
        const StoreGameItem released = with_page_blocks(rows.first());
        const QSize size{1280, 860};
        // Row 2 is Lanterns, whose price is 0. It gets the same blocks as the released game, so
        // the two pages differ in the price and the purchase part.
        const StoreGameItem free = with_page_blocks(rows.at(2));
        ok &=
            shoot_all(out, {{"store_game_page.png", size, page(released, false), {}, nullptr, "storeGamePage"},
                            {"store_game_page_owned.png", size, page(released, true), {}, nullptr, "storeGamePage"},
                            {"store_game_page_free.png", size, page(free, false), {}, nullptr, "storeGamePage"},
                            {"store_game_page_coming_soon.png", size, page(soon, false), {}, nullptr, "storeGamePage"},
                            {"store_game_page_default_size.png", {1040, 640}, page(released, false)}});
    }
    {
        // The library borrowing the store's art: icons in the list, hero, logo and cover on the detail.
        MainWindowState state{halvenport::launcher::make_main_window_pages()};
        QmlHarness harness;
        auto* window = harness.load_window(QStringLiteral("MainWindow.qml"), &state, {1280, 860});
        if (window == nullptr) return 1;
        state.account().set_signed_in(true);
        // Sets the ordinary detail first; the hero and the cover are then added to it, and the
        // rest of the page stays as in the scenes without art.
        fill_detail(state);
        const QColor colour("#d96a2b");
        // The hero is about three times as wide as it is high, 1920 by 620, and the cover is
        // upright with 600 by 900. The texts drawn on them make it visible which picture went
        // where and how it was cropped.
        state.library().set_selected_game_hero(
            store_picture("library/hero", 1920, 620, colour, QStringLiteral("Nebula Drift")));
        state.library().set_selected_game_cover(
            store_picture("library/cover", 600, 900, colour, QStringLiteral("Capa")));
        state.library().set_selected_game_developer(QStringLiteral("Orvek Studios"));
        harness.settle();
        ok &= save(window, out.filePath(QStringLiteral("library_with_art.png")));
    }
    {
        // The profile page: the own profile with its inventory, dialogs and the avatar's upload veil, a
        // friend's public profile and the sign-in prompt.
        const auto own = [](bool inventory) {
            // Copies the flag into the returned function, as the library scenes do. The inventory
            // comes after the profile and adds to it without replacing anything set there.
            return [=](MainWindowState& state) {
                state.set_current_page(3);
                fill_profile(state);
                if (inventory) fill_inventory(state);
            };
        };
        const QSize size{1280, 1060};
        ok &=
            shoot_all(out, {{"profile_own.png", size, own(false)},
                            {"profile_own_default_size.png", {1040, 640}, own(false)},
                            {"profile_inventory.png", size, own(true)},
                            {"profile_edit_dialog.png", size, own(true),
                             [](QQuickItem* root) {
                                 // The drafts are the contents of the dialog's fields. They are
                                 // filled before the dialog opens, because this opens it by its
                                 // flag and not through the button that would normally be pressed.
                                 poke(root, "profilePage", "edit_draft_display_name", QStringLiteral("Demo"));
                                 poke(root, "profilePage", "edit_draft_bio",
                                      QStringLiteral("Construo bases em Emberfold toda noite."));
                                 poke(root, "profilePage", "edit_draft_country", QStringLiteral("Brasil"));
                                 poke(root, "profilePage", "edit_dialog_open", true);
                             }},
                            {"profile_report_menu.png", size, own(true),
                             [](QQuickItem* root) {
                                 // The menu has no open flag in this scene. The kind and the id of
                                 // what is being reported are set, and the report menu shows for
                                 // them.
                                 poke(root, "profilePage", "report_target_kind", QStringLiteral("user"));
                                 poke(root, "profilePage", "report_target_id", QStringLiteral("u-1"));
                             }},
                            {"profile_avatar_hover.png", size, own(false), {}, "profileAvatarArea"},
                            {"profile_avatar_uploading.png", size,
                             [own](MainWindowState& state) {
                                 // Runs the own-profile fill on this state and adds the upload on
                                 // top of it. `own` is captured by copy, since the scene runs it
                                 // later.
                                 own(false)(state);
                                 state.profile().set_profile_upload_busy(true);
                             }},
                            {"profile_other.png", size,
                             [](MainWindowState& state) {
                                 state.set_current_page(3);
                                 // Signs in first and then describes the friend. The two touch
                                 // different parts of the state, the account and the profile, so
                                 // the demo user stays in the top bar while Amiga's profile is on
                                 // the page.
                                 sign_in_demo(state);
                                 fill_friend_profile(state);
                             }},
                            {"profile_sign_in.png", size, [](MainWindowState& state) { state.set_current_page(3); }}});
    }
    {
        // The main window's friends panel: a request, a friend hosting a world (with "Entrar") and the
        // blocked users unfolded; a block waiting for its confirmation; a request the user sent; the
        // user offline; no friends at all; then a conversation, also at the window's default size.
        const auto panel = [](const char* presence, FriendsRows rows) {
            // The presence is a pointer to a literal and is copied into the returned function as
            // such. It becomes a QString when the scene is run.
            return [=](MainWindowState& state) { fill_friends_panel(state, QString::fromLatin1(presence), rows); };
        };
        const auto chat = [](MainWindowState& state) {
            // The list comes first and the conversation second, because the second one switches
            // the panel away from the list.
            fill_friends_panel(state, QStringLiteral("online"), FriendsRows::kAll);
            fill_panel_chat(state);
        };
        // Taller than the other pages' captures, so the panel has room for the friends, the
        // request and the unfolded blocked users.
        const QSize size{1280, 922};
        ok &= shoot_all(
            out,
            {{"friends_panel_list.png", size, panel("online", FriendsRows::kAll),
              [](QQuickItem* root) { poke(root, "friendsChatPanel", "blocked_list_expanded", true); }},
             {"friends_panel_block_confirm.png", size, panel("online", FriendsRows::kAll),
              [](QQuickItem* root) { poke(root, "friendsChatPanel", "block_confirm_user_id", QStringLiteral("u-2")); }},
             {"friends_panel_outgoing_request.png", size, panel("online", FriendsRows::kWithOutgoing)},
             {"friends_panel_offline.png", size, panel("offline", FriendsRows::kAll)},
             {"friends_panel_empty.png", size, panel("online", FriendsRows::kNone)},
             // Without the server: the window says so, and the list it could not load is not called empty.
             {"friends_panel_unloaded_default_size.png",
              {1040, 640},
              [](MainWindowState& state) {
                  // Starts from the offline user without friends and then changes three things:
                  // online was chosen, the list is not known and the server cannot be reached.
                  // Compared with friends_panel_empty.png, this shows that an empty list and an
                  // unloaded one are told apart.
                  fill_friends_panel(state, QStringLiteral("offline"), FriendsRows::kNone);
                  state.account().set_chosen_presence_status(QStringLiteral("online"));
                  state.friends().set_friends_list_known(false);
                  state.set_server_unreachable(true);
              }},
             {"friends_panel_chat.png", size, chat},
             // Opened, the conversation holds the keyboard in its message field.
             {"friends_panel_chat_default_size.png", {1040, 640}, chat, [](QQuickItem* root) {
                  // The panel is found by its name, and the state behind it is read from its
                  // `friends` property, because a poke receives the items and not the state. If
                  // either is missing the focus step is skipped and the picture is still taken.
                  QQuickItem* card = halvenport::ui::testing::find(root, QStringLiteral("friendsChatPanel"));
                  auto* friends =
                      card
                          ? qobject_cast<halvenport::social::FriendsState*>(card->property("friends").value<QObject*>())
                          : nullptr;
                  if (friends != nullptr) friends->focus_chat_field();
              }}});
    }
    {
        // The checkout dialog over the store: affordable, insufficient balance, and after the purchase.
        MainWindowState state{halvenport::launcher::make_main_window_pages()};
        state.set_current_page(0);
        state.account().set_signed_in(true);
        // The balance exists as a number and as a text. The number is in cents, 15000 for R$
        // 150,00, and can be compared with the price in cents: 4990 is covered, while the 15990 of
        // the second picture is 990 too much.
        state.account().set_wallet_cents(15000);
        state.account().set_wallet_text(QStringLiteral("R$ 150,00"));
        auto& checkout = state.store().checkout();
        checkout.set_checkout_game_id(QStringLiteral("emberfold"));
        checkout.set_checkout_title(QStringLiteral("Emberfold"));
        checkout.set_checkout_tagline(QStringLiteral("Sobreviva, construa e explore juntos."));
        checkout.set_checkout_price_text(QStringLiteral("R$ 49,90"));
        checkout.set_checkout_price_cents(4990);
        // Marks the details as having arrived, so the dialog shows the purchase and not its
        // loading view. It and the open flag are set before the window is loaded.
        checkout.set_checkout_loaded(true);
        checkout.set_checkout_open(true);
        QmlHarness harness;
        auto* window = harness.load_window(QStringLiteral("MainWindow.qml"), &state, {1280, 860});
        if (window == nullptr) return 1;
        harness.settle();
        ok &= save(window, out.filePath(QStringLiteral("checkout_affordable.png")));
        checkout.set_checkout_title(QStringLiteral("Starfall Tactics"));
        checkout.set_checkout_tagline(QStringLiteral("Comande uma frota entre estrelas mortas."));
        checkout.set_checkout_price_text(QStringLiteral("R$ 159,90"));
        checkout.set_checkout_price_cents(15990);
        // The error text is set by hand beside the higher price; nothing in this block computes it
        // from the two amounts.
        checkout.set_checkout_error(QStringLiteral("Saldo insuficiente"));
        harness.settle();
        ok &= save(window, out.filePath(QStringLiteral("checkout_insufficient.png")));
        // The second game and its error are taken back before the purchase is shown as done, since
        // the same dialog is used for all three pictures.
        checkout.set_checkout_error({});
        checkout.set_checkout_title(QStringLiteral("Emberfold"));
        checkout.set_checkout_tagline(QStringLiteral("Sobreviva, construa e explore juntos."));
        checkout.set_checkout_price_text(QStringLiteral("R$ 49,90"));
        checkout.set_checkout_price_cents(4990);
        // What is left after the purchase: 150,00 - 49,90 = 100,10. The text alone is changed,
        // which is what the display uses.
        state.account().set_wallet_text(QStringLiteral("R$ 100,10"));
        checkout.set_checkout_done(true);
        harness.settle();
        ok &= save(window, out.filePath(QStringLiteral("checkout_succeeded.png")));
    }
    {
        // Toasts at the default window size: the cloud saves' failure over the library's INSTALAR row, the
        // purchase beside the checkout's success (the card moves clear of it), then over the store page
        // once the checkout closed, its gamepad drawn from the icon set.
        const auto comment = [](MainWindowState& state) {
            state.account().set_signed_in(true);
            fill_detail(state);
            // The last two strings are the button labels. Both are empty, so this toast has no
            // buttons.
            show_toast(state, {"system", "☁", "SAVES NA NUVEM", "Não foi possível enviar seus saves para a nuvem.",
                               "Eles continuam neste computador e serão enviados na próxima sessão.", "", ""});
        };
        // Holds pointers to literals, so the functions below can copy it freely and show it later.
        // Its labels are not empty, so it comes with both buttons.
        const ShownToast purchase{"system",
                                  "🎮",
                                  "JOGO ADQUIRIDO COM SUCESSO",
                                  "O jogo foi vinculado à sua conta Orvek Studios!",
                                  "Acesse a aba Biblioteca para instalar e jogar.",
                                  "IR PARA BIBLIOTECA",
                                  "FECHAR"};
        const QList<StoreGameItem> rows = store_shelf_games();
        // The returned function gets its own copies of the list, the toast and the flag. The two
        // scenes made from it differ in nothing but whether the checkout is still open.
        const auto bought = [&rows, purchase](bool checkout_open) {
            return [=](MainWindowState& state) {
                state.set_current_page(0);
                sign_in_demo(state);
                state.store().store_games().set_rows(rows);
                state.store().set_store_game_id(rows.first().id);
                // The details are built again each time the scene runs, with the same page blocks
                // as in the store page pictures.
                state.store().set_store_game_detail(with_page_blocks(rows.first()));
                state.store().set_store_game_owned(true);
                state.store().set_store_view(1);
                state.store().checkout().set_checkout_game_id(rows.first().id);
                state.store().checkout().set_checkout_title(rows.first().title);
                state.store().checkout().set_checkout_price_text(rows.first().price_text);
                state.store().checkout().set_checkout_price_cents(rows.first().price_cents);
                state.store().checkout().set_checkout_loaded(true);
                // The purchase is finished in both variants. With the checkout closed these values
                // have no window of their own, and the toast stands over the store page.
                state.store().checkout().set_checkout_done(true);
                state.store().checkout().set_checkout_open(checkout_open);
                // Comes last, over a page and a dialog that are already filled.
                show_toast(state, purchase);
            };
        };
        // The saves an upload left out: three named, and how many more on a line of its own.
        const auto left_out = [](MainWindowState& state) {
            namespace cloud = halvenport::core::content::cloud_sync;
            state.account().set_signed_in(true);
            fill_detail(state);
            // The toast's texts come from the program's own function and not from this file, so
            // the picture shows the real wording. Five saves are passed, so two remain beyond the
            // three that are named.
            const halvenport::ui::Toast toast =
                halvenport::app::cloud_toasts::left_out_saves_toast({{"0/lnk2.sav", cloud::LeftOutKind::link},
                                                                     {"0/pasta.sav", cloud::LeftOutKind::folder},
                                                                     {"0/fifo.sav", cloud::LeftOutKind::special_file},
                                                                     {"0/d.sav", cloud::LeftOutKind::link},
                                                                     {"0/e.sav", cloud::LeftOutKind::link}});
            // The pointers come from the strings of the local `toast`, which lives to the end of
            // this function. show_toast has made its own strings from them by the time it returns.
            show_toast(state, {toast.kind.c_str(), toast.icon.c_str(), toast.title.c_str(), toast.message.c_str(),
                               toast.detail.c_str(), "", ""});
        };
        ok &= shoot_all(out, {{"toast_over_library_default_size.png", {1040, 640}, comment},
                              {"toast_cloud_saves_left_out.png", {1040, 640}, left_out},
                              {"toast_purchase_beside_checkout.png", {1040, 640}, bought(true)},
                              {"toast_purchase_default_size.png", {1040, 640}, bought(false)}});
    }
    {
        // The community page signed in (friends in a game, online, away and offline; the catalogue with
        // an owned game) and signed out.
        MainWindowState state{halvenport::launcher::make_main_window_pages()};
        // The page, the friends and the games are all set before the window is loaded, so it opens
        // on the finished community page.
        state.set_current_page(2);
        state.account().set_signed_in(true);
        // The presence text is a separate argument from the status: Bia has one that tells what
        // she is doing, and the others leave it empty.
        const auto person = [](const char* id, const char* name, const char* status, const char* presence) {
            FriendItem item;
            item.user_id = QString::fromUtf8(id);
            item.username = QString::fromUtf8(name).toLower();
            item.display_name = QString::fromUtf8(name);
            item.avatar_letter = item.display_name.left(1);
            item.status = QString::fromUtf8(status);
            item.rich_presence = QString::fromUtf8(presence);
            item.friendship_status = QStringLiteral("accepted");
            return item;
        };
        // One friend for each of the four statuses, so the page has to place and colour all of
        // them in one picture.
        state.friends().friend_rows().set_rows(
            {person("u-bia", "Bia", "in_game", "Explorando as cavernas do norte"), person("u-2", "Amiga", "online", ""),
             person("u-rafa", "Rafa", "away", ""), person("u-nico", "Nico", "offline", "")});
        // The `owned` flag differs for the first game alone. The games have no pictures, so the
        // page shows them without art.
        const auto game = [](const char* id, const char* title, const char* tagline, const char* price, bool owned) {
            StoreGameItem item;
            item.id = QString::fromUtf8(id);
            item.title = QString::fromUtf8(title);
            item.tagline = QString::fromUtf8(tagline);
            item.price_text = QString::fromUtf8(price);
            item.owned = owned;
            return item;
        };
        state.store().store_games().set_rows(
            {game("emberfold", "Emberfold", "Sobreviva, construa e explore juntos.", "R$ 49,90", true),
             game("starfall-tactics", "Starfall Tactics", "Comande uma frota entre estrelas mortas.", "R$ 159,90",
                  false),
             game("lanterns", "Lanterns", "Um pequeno quebra-cabeça de luz.", "GRÁTIS", false)});
        QmlHarness harness;
        auto* window = harness.load_window(QStringLiteral("MainWindow.qml"), &state, {1280, 860});
        if (window == nullptr) return 1;
        harness.settle();
        ok &= save(window, out.filePath(QStringLiteral("community_signed_in.png")));
        ok &=
            save_at_opening_size(harness, window, out.filePath(QStringLiteral("community_signed_in_default_size.png")));
        // Clears the flag and nothing else. The friends and the games are still in the state, so
        // the picture also shows that the page hides what belongs to an account once nobody is
        // signed in.
        state.account().set_signed_in(false);
        harness.settle();
        ok &= save(window, out.filePath(QStringLiteral("community_signed_out.png")));
    }
    {
        // The setup wizard's four steps, and a failed installation.
        halvenport::system::SetupWizardWindowState state;
        QmlHarness harness;
        auto* window =
            harness.load_window(QStringLiteral("qrc:/Halvenport/System/qml/SetupWizardWindow.qml"), &state, {760, 540});
        if (window == nullptr) return 1;
        // The paths are fixed texts. The wizard is just displayed here, and nothing is installed
        // or written to these places.
        state.set_library_folder(QStringLiteral("/home/marina/Jogos"));
        state.set_launcher_install_path(QStringLiteral("/home/marina/.local/bin"));
        state.set_option_start_with_system(false);
        harness.settle();
        ok &= save(window, out.filePath(QStringLiteral("setup_wizard_welcome.png")));
        // The terms are accepted before the wizard moves on, in the order in which a user would go
        // through it.
        state.set_terms_accepted(true);
        // The step is set directly in the state and not reached through the wizard's own button.
        // The later ones, 3 for installing and 4 for done, are set in the same way.
        state.set_current_step(2);
        harness.settle();
        ok &= save(window, out.filePath(QStringLiteral("setup_wizard_options.png")));
        // A side-by-side profile's options: no desktop entries, the launcher stays where it runs.
        state.set_desktop_integration(false);
        // A profile has no shortcuts, so both options are switched off together with the
        // integration flag, and the path changes to where the launcher already lies. All four
        // values are put back after the picture.
        state.set_option_desktop_shortcut(false);
        state.set_option_menu_shortcut(false);
        state.set_launcher_install_path(QStringLiteral("/home/marina/Downloads"));
        harness.settle();
        ok &= save(window, out.filePath(QStringLiteral("setup_wizard_options_profile.png")));
        state.set_desktop_integration(true);
        state.set_option_desktop_shortcut(true);
        state.set_option_menu_shortcut(true);
        state.set_launcher_install_path(QStringLiteral("/home/marina/.local/bin"));
        // The installing view starts with its progress and its status text, both fixed, so the
        // picture does not depend on timing.
        state.set_current_step(3);
        state.set_install_progress(0.4);
        state.set_install_status(QStringLiteral("Instalando executável do Halvenport no sistema..."));
        harness.settle();
        // The bar's width is animated. Its target is a property of the bar itself here, so the
        // same item is passed twice, unlike in the updater, where the target belongs to the
        // control around it.
        wait_for_width(window, "progressFill",
                       window->contentItem()->findChild<QQuickItem*>(QStringLiteral("progressFill")), "target_width");
        ok &= save(window, out.filePath(QStringLiteral("setup_wizard_installing.png")));
        // The progress goes back from 0.4 to 0.15, so the bar shrinks, and the wait below is
        // needed again to catch it at its final width.
        state.set_install_progress(0.15);
        state.set_install_error(QStringLiteral(
            "Não foi possível criar o diretório da biblioteca de jogos: Permission denied (os error 13)"));
        harness.settle();
        wait_for_width(window, "progressFill",
                       window->contentItem()->findChild<QQuickItem*>(QStringLiteral("progressFill")), "target_width");
        ok &= save(window, out.filePath(QStringLiteral("setup_wizard_failed.png")));
        // Clears the error before the last step, which would otherwise be shown with the failure
        // of the picture before.
        state.set_install_error(QString());
        state.set_current_step(4);
        harness.settle();
        ok &= save(window, out.filePath(QStringLiteral("setup_wizard_done.png")));
    }
    // A single failed picture makes the exit code 1, although the others have been written by
    // then.
    return ok ? 0 : 1;
}
