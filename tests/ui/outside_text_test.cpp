// Names, bios, messages, descriptions and requirements come from other people and from servers. Every window is
// filled with markup in every text it shows; none may render it as markup or fetch the image it points at.

#include "launcher/main_window_pages.hpp"
#include "qml_harness.hpp"

#include "account/account_rows.hpp"
#include "account/account_state.hpp"
#include "account/login_window_state.hpp"
#include "launcher/frame/main_window_state.hpp"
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
#include "store/interface/store_game_item.hpp"
#include "store/store_state.hpp"
#include "system/about_window_state.hpp"
#include "system/settings_window_state.hpp"
#include "system/setup_wizard_window_state.hpp"
#include "system/system_info_row.hpp"
#include "system/system_info_window_state.hpp"
#include "system/updater_window_state.hpp"

#include <QHostAddress>
#include <QMetaProperty>
#include <QQuickItem>
#include <QTcpServer>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>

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
using namespace halvenport::ui::testing;
using halvenport::launcher::MainWindowState;

// Each test gets its own listener on the loopback address and a marker text whose image address
// points at it. The text goes into state objects through fill and into list rows through row, then
// expect_plain checks a window in two ways: no text item may treat the marker as markup, and no
// connection may reach the listener.
class OutsideText : public ::testing::Test {
protected:
    void SetUp() override {
        // Listening without a port lets the system choose a free one. The marker text is built
        // afterwards because the port is only known once the listener is up.
        ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
        hostile = QStringLiteral("<b>Negrito</b><img src=\"http://127.0.0.1:%1/avatar.png\"> & co")
                      .arg(listener.serverPort());
    }

    // Every writable text of `object`, of the gadgets it holds and of the state objects below it.
    void fill(QObject* object) {
        // Starting at propertyOffset covers just the properties the object's own class declares.
        // Inherited ones such as objectName stay untouched, and so do those of any base class in
        // between.
        const QMetaObject* meta = object->metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            if (property.metaType() == QMetaType::fromType<QString>() && property.isWritable()) {
                property.write(object, hostile);
            } else if (property.metaType().flags().testFlag(QMetaType::PointerToQObject)) {
                // Null parts are skipped, and so are item models, whose rows the tests set
                // themselves. The recursion keeps no record of visited objects, so the state
                // objects have to form a tree: a part pointing back to its parent would never end.
                if (auto* part = property.read(object).value<QObject*>();
                    part && !part->inherits("QAbstractItemModel")) {
                    fill(part);
                }
            } else if (const QMetaObject* gadget = property.metaType().metaObject();
                       gadget && property.isWritable() &&
                       !property.metaType().flags().testFlag(QMetaType::IsEnumeration)) {
                // Reading a gadget property gives a copy inside the variant. It is filled in place
                // and must be written back, or the state would keep its old texts. Enumerations
                // are excluded above because they too can carry a meta object but have no texts.
                QVariant value = property.read(object);
                fill_gadget(*gadget, value.data());
                property.write(object, value);
            }
        }
    }

    template <class Row>
    Row row() {
        // Starts from a default value, so numbers, flags and nested values keep their defaults and
        // just the texts carry the marker. Row must be a gadget type, since its static meta object
        // drives the filling.
        Row value;
        fill_gadget(Row::staticMetaObject, &value);
        return value;
    }

    // The pointer must refer to an instance of the very type the meta object describes, because
    // the write goes through it unchecked. Nested gadgets are not entered.
    void fill_gadget(const QMetaObject& gadget, void* value) {
        for (int i = gadget.propertyOffset(); i < gadget.propertyCount(); ++i) {
            const QMetaProperty property = gadget.property(i);
            if (property.metaType() == QMetaType::fromType<QString>()) property.writeOnGadget(value, hostile);
        }
    }

    // Texts under `root` that would read their text as markup, named by object name or type.
    QStringList markup_readers(QQuickItem* root, int& showing) {
        QStringList found;
        std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
            const int format_index = item->metaObject()->indexOfProperty("textFormat");
            const bool is_text = item->inherits("QQuickText") || item->inherits("QQuickTextEdit");
            if (is_text && format_index >= 0) {
                const QString text = item->property("text").toString();
                // Counts items that hold the marker, whether they are visible or not, so that the
                // caller can tell a clean result from a window that held none of it.
                if (text.contains(QLatin1String("Negrito"))) ++showing;
                const int format = item->property("textFormat").toInt();
                // AutoText counts as rich only when Qt would detect markup in this text.
                // StyledText exists for QQuickText alone and has no name in Qt::TextFormat, hence
                // the plain 4 with the type check beside it.
                const bool rich = format == Qt::RichText || format == Qt::MarkdownText ||
                                  (format == Qt::AutoText && Qt::mightBeRichText(text)) ||
                                  (item->inherits("QQuickText") && format == 4 /* StyledText */);
                // A rich format alone is no failure: a label with rich formatting passes as long
                // as its text has no "<", which covers outside text that was escaped before it was
                // inserted.
                if (rich && text.contains(QLatin1Char('<'))) {
                    const QString name = item->objectName();
                    found << (name.isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : name) + ": " +
                                 text;
                }
            }
            // Follows child items, the visual tree, and not QObject children, so items created by
            // views and loaders are reached wherever they are parented visually.
            for (QQuickItem* child : item->childItems()) visit(child);
        };
        visit(root);
        return found;
    }

    void expect_plain(QmlHarness& harness, QQuickWindow* window, const QString& where) {
        // A failed ASSERT leaves just this helper. The calling test goes on, so callers that check
        // several views must cope with a window that is null.
        ASSERT_NE(window, nullptr) << where.toStdString();
        harness.settle();
        // The picture is thrown away. Grabbing forces a full render, which makes the texts lay out
        // and would start any image request.
        window->grabWindow();
        harness.settle();
        int showing = 0;
        EXPECT_EQ(markup_readers(window->contentItem(), showing), QStringList()) << where.toStdString();
        // Without this check a page that shows none of the filled texts would pass with an empty
        // list.
        EXPECT_GT(showing, 0) << where.toStdString() << " shows none of the texts it was given";
        // A rich text asks for its images as it lays out; give a request the loop turn it needs to arrive.
        QCoreApplication::processEvents();
        // The listener never accepts, so a connection stays pending for the rest of the test. Once
        // one view has caused a request, the later views of that test fail here too, and the first
        // failure is the one to look at.
        EXPECT_FALSE(listener.hasPendingConnections())
            << where.toStdString() << " fetched an image named in outside text";
    }

    template <class State>
    void expect_window_plain(const char* file, State& state, QSize size = {1040, 640}) {
        // Fills the texts before the window loads, so its first layout already sees them. List
        // rows are the caller's job and must be set beforehand. The state belongs to the caller
        // and outlives the local harness.
        fill(&state);
        QmlHarness harness;
        expect_plain(harness, harness.load_window(QString::fromLatin1(file), &state, size), QString::fromLatin1(file));
    }

    QTcpServer listener;
    QString hostile;
};

TEST_F(OutsideText, TheMainWindowShowsEveryPageAsPlainText) {
    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    fill(&state);
    // fill writes texts only, so the flags and rows that bring the pages to life are set by hand
    // from here on.
    state.account().set_signed_in(true);
    state.library().library_games().set_rows({row<LibraryGameItem>()});
    state.library().achievement_rows().set_rows({row<AchievementItem>()});
    state.library().library_folder_rows().set_rows({row<LibraryFolderItem>()});
    state.downloads().download_queue().set_rows({row<DownloadListItem>()});
    state.downloads().completed_downloads().set_rows({row<DownloadListItem>()});
    state.store().store_games().set_rows({row<StoreGameItem>(), row<StoreGameItem>()});
    state.friends().friend_rows().set_rows({row<FriendItem>()});
    state.friends().blocked_user_rows().set_rows({row<BlockedUserItem>()});
    state.friends().chat_messages().set_rows({row<ChatMessageItem>()});
    state.profile().profile_friend_rows().set_rows({row<FriendItem>()});
    state.profile().profile_mutual_friend_rows().set_rows({row<FriendItem>()});
    state.profile().profile_comment_rows().set_rows({row<ProfileCommentItem>()});
    state.profile().profile_recent_games().set_rows({row<RecentGameItem>()});
    state.profile().inventory_rows().set_rows({row<InventoryRow>()});
    state.top_bar().notification_rows().set_rows({row<NotificationRowItem>()});
    state.top_bar().notice_rows().set_rows({row<PlatformNoticeItem>()});
    // The toast text is already filled, but the toast depends on this flag as well.
    state.set_toast_visible(true);

    QmlHarness harness;
    // One window serves all views: the loop changes the state under it, and expect_plain settles
    // before it looks.
    QQuickWindow* window = harness.load_window(QStringLiteral("MainWindow.qml"), &state, {1280, 800});
    ASSERT_NE(window, nullptr);
    const struct {
        int page;
        int store_view;
    } views[] = {{1, 0}, {1, 1}, {1, 2}, {0, 0}, {2, 0}, {3, 0}, {4, 0}};
    for (const auto& view : views) {
        state.set_current_page(view.page);
        state.store().set_store_view(view.store_view);
        expect_plain(harness, window, QStringLiteral("page %1, store view %2").arg(view.page).arg(view.store_view));
    }
}

TEST_F(OutsideText, TheSecondaryWindowsShowPlainText) {
    {
        // Each window has its own scope, so its state and harness are gone before the next one
        // loads.
        halvenport::social::ChatWindowState state;
        state.messages().set_rows({row<ChatMessageItem>()});
        expect_window_plain("qrc:/Halvenport/Social/qml/ChatWindow.qml", state, {440, 540});
    }
    {
        halvenport::social::FriendsWindowState state;
        state.friends().set_rows({row<FriendItem>()});
        expect_window_plain("qrc:/Halvenport/Social/qml/FriendsWindow.qml", state, {340, 600});
    }
    {
        halvenport::overlay::OverlayWindowState state;
        state.mutual_friends().set_rows({row<FriendItem>()});
        state.profile_comments().set_rows({row<ProfileCommentItem>()});
        expect_window_plain("qrc:/Halvenport/Overlay/qml/OverlayWindow.qml", state, {460, 580});
    }
    {
        halvenport::account::LoginWindowState state;
        state.saved_accounts().set_rows({row<SavedAccountRow>()});
        expect_window_plain("qrc:/Halvenport/Account/qml/LoginWindow.qml", state);
    }
    {
        halvenport::system::SettingsWindowState state;
        state.library_folders().set_rows({row<LibraryFolderItem>()});
        expect_window_plain("qrc:/Halvenport/System/qml/SettingsWindow.qml", state);
    }
    {
        halvenport::library::GameSettingsWindowState state;
        state.betas().set_rows({row<BetaItem>()});
        expect_window_plain("qrc:/Halvenport/Library/qml/GameSettingsWindow.qml", state);
    }
    {
        halvenport::system::SystemInfoWindowState state;
        state.rows().set_rows({row<SystemInfoRow>()});
        expect_window_plain("qrc:/Halvenport/System/qml/SystemInfoWindow.qml", state);
    }
    {
        // The folder, the install path and the failure show on the later steps.
        halvenport::system::SetupWizardWindowState state;
        // The wizard is driven by hand because expect_window_plain would look at one step only,
        // while here the same window is checked again after each step change.
        fill(&state);
        QmlHarness harness;
        QQuickWindow* window =
            harness.load_window(QStringLiteral("qrc:/Halvenport/System/qml/SetupWizardWindow.qml"), &state);
        for (int step : {2, 3, 4}) {
            state.set_current_step(step);
            expect_plain(harness, window, QStringLiteral("setup wizard, step %1").arg(step));
        }
    }
    {
        halvenport::system::UpdaterWindowState state;
        // This window has no rows to set, so the texts come from fill alone.
        expect_window_plain("qrc:/Halvenport/System/qml/UpdaterWindow.qml", state);
    }
    {
        halvenport::system::AboutWindowState state;
        expect_window_plain("qrc:/Halvenport/System/qml/AboutWindow.qml", state);
    }
}

}  // namespace
