#pragma once

#include "launcher/frame/toast_queue.hpp"
#include "launcher/frame/top_bar_state.hpp"
#include "ui/qml_macros.hpp"
#include "ui/window_part.hpp"

#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace halvenport::account {
class AccountState;
}  // namespace halvenport::account

namespace halvenport::library {
class DownloadsState;
class LibraryState;
}  // namespace halvenport::library

namespace halvenport::profile {
class ProfileState;
}  // namespace halvenport::profile

namespace halvenport::social {
class FriendsState;
}  // namespace halvenport::social

namespace halvenport::store {
class StoreState;
}  // namespace halvenport::store

namespace halvenport::ui {
class ImageLoader;
}  // namespace halvenport::ui

namespace halvenport::launcher {

// The main window's page states, made by the composition root.
struct MainWindowPages {
    account::AccountState* account = nullptr;
    library::LibraryState* library = nullptr;
    library::DownloadsState* downloads = nullptr;
    store::StoreState* store = nullptr;
    social::FriendsState* friends = nullptr;
    profile::ProfileState* profile = nullptr;
    // The same objects under the names the window's QML receives them by; the window state adopts them.
    QVariantMap properties;
    // Opens a user's profile on the profile page.
    std::function<void(const QString& user_id)> open_profile;
};

// The main window's interface. The frame's own state (page, window buttons, menus, toast) lives
// here; each page has its own state object, given to the window as its own typed property
// (`library`, `downloads`, ...) beside this one, which the QML root receives as `win`; the top bar's
// is a constant property of this one (`win.top_bar`). UI thread only.
class MainWindowState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by MainWindow")

    // --- the frame's large widgets
    HP_PART(halvenport::launcher::TopBarState, top_bar)

    // --- navigation and window
    /// Page shown: 0 store, 1 library, 2 community, 3 profile, 4 downloads; other values show none.
    HP_PROPERTY(int, current_page, 1)
    /// Open top-bar menu or panel, 0 none; 1 to 5 the product, View, Friends, Games and Help menus, 6 the
    /// notices panel, 7 the notifications panel, 8 the user menu.
    HP_PROPERTY(int, open_menu, 0)
    HP_PROPERTY(bool, window_maximized, false)
    HP_PROPERTY(QString, platform_label, QStringLiteral("LINUX"))
    HP_PROPERTY(QString, launcher_version_text, QStringLiteral("v0.1.1"))
    /// Layout values the root computes for the pages (written by the root's bindings).
    HP_PROPERTY(double, page_area_width, 0.0)
    HP_PROPERTY(double, page_area_height, 0.0)
    HP_PROPERTY(double, overlay_width, 0.0)
    HP_PROPERTY(double, content_inset, 0.0)
    /// The signed-in session's server cannot be reached (its connection failed and is being tried
    /// again): the frame says so under the top bar.
    HP_PROPERTY(bool, server_unreachable, false)
    // --- toast (written by show_toast; the banner draws it while toast_visible, its opacity following
    // the countdown)
    HP_PROPERTY(bool, toast_visible, false)
    HP_PROPERTY(QString, toast_kind, QStringLiteral("invite"))
    HP_PROPERTY(QString, toast_title, QStringLiteral("CONVITE DE JOGO"))
    HP_PROPERTY(QString, toast_message)
    HP_PROPERTY(QString, toast_detail)
    HP_PROPERTY(QString, toast_icon, brand_initial())
    HP_PROPERTY(bool, toast_actions_visible, true)
    HP_PROPERTY(QString, toast_accept_label, QStringLiteral("ACEITAR"))
    HP_PROPERTY(QString, toast_decline_label, QStringLiteral("RECUSAR"))
    HP_PROPERTY(double, toast_opacity, 1.0)

    // --- public callbacks (the frame and its menus raise them, handler modules serve them)
    HP_CALLBACK_1(refresh_all, int, page)
    HP_CALLBACK(close_main_window)
    HP_CALLBACK(quit_launcher)
    HP_CALLBACK(toggle_maximize_window)
    HP_CALLBACK(minimize_window)
    HP_CALLBACK(title_bar_pressed)
    HP_CALLBACK(open_about_window)
    HP_CALLBACK(open_system_info)
    HP_CALLBACK(open_settings)
    HP_CALLBACK(open_legal_info)
    HP_CALLBACK(open_privacy_policy)
    HP_CALLBACK(open_subscriber_agreement)
    HP_CALLBACK(open_support)
    HP_CALLBACK(open_system_report)
    HP_CALLBACK(open_recent_players)
    HP_CALLBACK(open_server_browser)
    HP_CALLBACK(open_logs_directory)
    HP_CALLBACK(open_setup_wizard)
    HP_CALLBACK(request_restore)
    HP_CALLBACK(join_game_session)
    HP_CALLBACK(dismiss_toast)
    HP_CALLBACK_1(open_link, QString, link)

public:
    explicit MainWindowState(MainWindowPages pages, QObject* parent = nullptr);

    // The pages, for the handlers.
    account::AccountState& account() { return *m_pages.account; }
    const account::AccountState& account() const { return *m_pages.account; }
    library::LibraryState& library() { return *m_pages.library; }
    const library::LibraryState& library() const { return *m_pages.library; }
    library::DownloadsState& downloads() { return *m_pages.downloads; }
    const library::DownloadsState& downloads() const { return *m_pages.downloads; }
    store::StoreState& store() { return *m_pages.store; }
    const store::StoreState& store() const { return *m_pages.store; }
    social::FriendsState& friends() { return *m_pages.friends; }
    const social::FriendsState& friends() const { return *m_pages.friends; }
    profile::ProfileState& profile() { return *m_pages.profile; }
    const profile::ProfileState& profile() const { return *m_pages.profile; }
    // The pages by the names the window's QML receives them under.
    const QVariantMap& page_properties() const { return m_pages.properties; }

    /// The brand initial: the first letter of "Orvek".
    static QString brand_initial() { return ::halvenport::ui::brand_initial(); }

    // Public functions for the handlers.
    void invoke_refresh_all(int page) { refresh_all(page); }
    // Switches to the profile page first, so the page exists when the profile arrives.
    Q_INVOKABLE void show_user_profile(const QString& user_id);
    // True while the window is hidden (also before it was ever shown).
    bool query_main_window_state() const;

    // The signed-in account changed (a sign-out, a switch, a sign-in): the pages are made afresh, so
    // nothing typed or opened in one account's pages shows for the next.
    Q_SIGNAL void account_changed();

    // The toast and the ones waiting for it: every toast is shown through it.
    ToastQueue& toasts() { return m_toasts; }

    QQuickWindow* window() const { return m_window; }
    void attach_window(QQuickWindow* window) {
        m_window = window;
        if (window != nullptr) m_toasts.follow_window(*window);
    }

    // The loader the window's pictures come through, given by start-up; null until then, and nothing
    // loads.
    ui::ImageLoader* image_loader() const { return m_image_loader.get(); }
    void use_image_loader(std::shared_ptr<ui::ImageLoader> loader) { m_image_loader = std::move(loader); }

private:
    MainWindowPages m_pages;
    QPointer<QQuickWindow> m_window;
    std::shared_ptr<ui::ImageLoader> m_image_loader;
    ToastQueue m_toasts{*this};
};

}  // namespace halvenport::launcher
