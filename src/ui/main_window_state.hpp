#pragma once

#include "ui/qml_macros.hpp"
#include "ui/row_types.hpp"

#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>

namespace halvenport::ui {

// The main window's whole interface: every property the handlers write and the pages read,
// every callback the pages raise and a handler serves, and the handlers' public functions.
// The QML root receives it as `win`. UI thread only.
class MainWindowState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by MainWindow")

    // --- navigation, window and session
    /// Page shown: 0 store, 1 library, 2 community, 3 profile, 4 downloads; other values show none.
    HP_PROPERTY(int, current_page, 1)
    /// Open top-bar menu or panel, 0 none; 6 the notices panel, 7 the notifications panel.
    HP_PROPERTY(int, open_menu, 0)
    HP_PROPERTY(bool, window_maximized, false)
    HP_PROPERTY(bool, signed_in, false)
    /// Title of the library's selected game; also the suffix of the window title.
    HP_PROPERTY(QString, selected_game_title)
    HP_PROPERTY(QString, platform_label, QStringLiteral("LINUX"))
    HP_PROPERTY(QString, launcher_version_text, QStringLiteral("v0.1.1"))
    /// Layout values the root computes for the pages (written by the root's bindings).
    HP_PROPERTY(double, page_area_width, 0.0)
    HP_PROPERTY(double, page_area_height, 0.0)
    HP_PROPERTY(double, overlay_width, 0.0)
    HP_PROPERTY(double, content_inset, 0.0)

    // --- account area
    HP_PROPERTY(QString, display_name)
    HP_PROPERTY(QString, user_name)
    HP_PROPERTY(QString, user_email)
    HP_PROPERTY(int, friend_code, 0)
    /// Upper-case initial of the user; the brand initial while signed out.
    HP_PROPERTY(QString, avatar_letter, brand_initial())
    /// Follows avatar_letter, for the user menu.
    Q_PROPERTY(QString user_menu_avatar_letter READ avatar_letter NOTIFY avatar_letter_changed)
    HP_PROPERTY(ImageRef, avatar_image)
    /// Own presence key shown by the top bar. Written with write_presence_status: the name
    /// set_presence_status belongs to the callback that applies a presence the user chose.
    HP_PROPERTY_SETTER(QString, presence_status, write_presence_status, QStringLiteral("offline"))
    HP_PROPERTY(QString, chosen_presence_status, QStringLiteral("online"))
    HP_PROPERTY(int, wallet_cents, 0)
    HP_PROPERTY(QString, wallet_text, QStringLiteral("R$ 0,00"))

    // --- library and the selected game
    HP_MODEL(LibraryGameItem, library_games)
    HP_PROPERTY(bool, library_has_games, false)
    HP_PROPERTY(int, library_count, 0)
    HP_PROPERTY(QString, selected_game_id)
    HP_PROPERTY(QString, selected_game_description)
    HP_PROPERTY(QString, selected_game_version)
    HP_PROPERTY(QString, selected_game_last_played, QStringLiteral("Nunca jogado"))
    HP_PROPERTY(QString, library_folder_label)
    /// Key of the detail view's main button: play, download, cancel, primary or secondary.
    HP_PROPERTY(QString, selected_game_action, QStringLiteral("play"))
    HP_PROPERTY(QString, selected_game_action_label, QStringLiteral("JOGAR"))
    HP_PROPERTY(bool, selected_game_action_enabled, true)
    HP_PROPERTY(bool, selected_game_version_available, true)
    HP_PROPERTY(bool, selected_game_supports_linux, false)
    HP_PROPERTY(bool, selected_game_supports_macos, false)
    HP_PROPERTY(bool, selected_game_supports_windows, true)
    HP_PROPERTY(bool, selected_game_installed, false)
    /// The selected game is being launched or runs: its files can be neither uninstalled nor moved.
    HP_PROPERTY(bool, selected_game_running, false)
    // True while a game of this launcher hosts a world for friends.
    HP_PROPERTY(bool, hosting_game, false)
    HP_PROPERTY(QString, status_text, QStringLiteral("Pronto para jogar"))
    HP_PROPERTY(QString, status_detail_text)
    HP_PROPERTY(ImageRef, selected_game_hero)
    HP_PROPERTY(ImageRef, selected_game_logo)
    HP_PROPERTY(ImageRef, selected_game_cover)
    HP_PROPERTY(QString, selected_game_developer)
    HP_MODEL(AchievementItem, achievement_rows)
    HP_PROPERTY(int, achievements_unlocked, 0)
    HP_PROPERTY(int, achievements_total, 0)

    // --- active download
    HP_PROPERTY(bool, download_pending, false)
    HP_PROPERTY(bool, download_active, false)
    HP_PROPERTY(bool, download_paused, false)
    HP_PROPERTY(double, download_progress, 0.0)
    HP_PROPERTY(QString, download_game_name)
    HP_PROPERTY(QString, download_status_text)
    HP_PROPERTY(QString, download_rate_text)
    HP_PROPERTY(QString, download_phase_text)
    HP_PROPERTY(QString, download_network_rate)
    HP_PROPERTY(QString, download_disk_rate)
    HP_PROPERTY(QString, download_amount_text)
    HP_PROPERTY(QString, download_eta_text)
    HP_PROPERTY(QString, download_peak_rate)
    HP_PROPERTY(QString, download_done_size)
    HP_PROPERTY(QString, download_total_size)
    /// The detail page's progress bar: shown from a download's start until it is cancelled, ends or
    /// fails, and hidden when a deep check starts; a pause leaves it.
    HP_PROPERTY(bool, show_download_progress, false)
    /// The downloads page's queue and recently completed lists; their counts are set apart from them.
    HP_MODEL(DownloadListItem, download_queue)
    HP_PROPERTY(int, download_queue_count, 0)
    HP_MODEL(DownloadListItem, completed_downloads)
    HP_PROPERTY(int, completed_download_count, 0)

    // --- store and checkout
    /// The whole catalogue in catalogue order; the three views below filter it.
    HP_MODEL(StoreGameItem, store_games)
    HP_FILTER_VIEW(StoreGameItem, store_coming_soon_games)
    HP_FILTER_VIEW(StoreGameItem, store_released_games)
    HP_FILTER_VIEW(StoreGameItem, store_browse_games)
    HP_STRING_MODEL(store_genre_names)
    HP_PROPERTY(int, wishlist_count, 0)
    HP_PROPERTY(QString, store_selected_genre)
    HP_PROPERTY(QString, store_search_text)
    HP_PROPERTY(int, store_view, 0)
    HP_PROPERTY(int, store_page_index, 0)
    HP_PROPERTY(StoreGameItem, store_game_detail)
    HP_PROPERTY(QString, store_game_id)
    HP_PROPERTY(bool, store_game_owned, false)
    HP_PROPERTY(int, store_game_price_cents, 0)
    HP_PROPERTY(QString, store_game_price_text, QStringLiteral("R$ 0,00"))
    HP_PROPERTY(StoreGameItem, featured_game)
    HP_PROPERTY(int, featured_index, 0)
    HP_PROPERTY(int, featured_count, 0)
    HP_PROPERTY(bool, checkout_open, false)
    HP_PROPERTY(bool, checkout_busy, false)
    HP_PROPERTY(bool, checkout_done, false)
    HP_PROPERTY(QString, checkout_error)
    HP_PROPERTY(QString, checkout_game_id)
    HP_PROPERTY(QString, checkout_title)
    HP_PROPERTY(QString, checkout_tagline)
    HP_PROPERTY(QString, checkout_price_text)
    HP_PROPERTY(int, checkout_price_cents, 0)

    // --- friends and chat
    HP_PROPERTY(bool, friends_panel_open, false)
    HP_PROPERTY(int, friends_panel_view, 0)
    HP_MODEL(FriendItem, friend_rows)
    HP_UNTYPED_MODEL(blocked_user_rows)
    HP_PROPERTY(int, friends_count, 0)
    HP_PROPERTY(int, incoming_request_count, 0)
    HP_PROPERTY(bool, friends_loading, false)
    HP_PROPERTY(QString, friend_request_status)
    HP_PROPERTY(bool, chat_open, false)
    HP_MODEL(ChatMessageItem, chat_messages)
    HP_PROPERTY(QString, chat_peer_id)
    HP_PROPERTY(QString, chat_peer_name)
    HP_PROPERTY(QString, chat_peer_avatar_letter)
    HP_PROPERTY(QString, chat_peer_presence)
    HP_PROPERTY(int, chat_peer_code, 0)

    // --- inbox
    HP_UNTYPED_MODEL(notification_rows)
    HP_UNTYPED_MODEL(notice_rows)
    HP_PROPERTY(bool, inbox_loading, false)
    HP_PROPERTY(int, unread_notification_count, 0)
    HP_PROPERTY(int, unread_notice_count, 0)

    // --- profile page
    HP_PROPERTY(QString, profile_user_id)
    HP_PROPERTY(QString, profile_user_name)
    HP_PROPERTY(QString, profile_display_name)
    HP_PROPERTY(QString, profile_avatar_letter, brand_initial())
    HP_PROPERTY(ImageRef, profile_avatar_image)
    HP_PROPERTY(QString, profile_avatar_url)
    HP_PROPERTY(int, profile_account_id, 0)
    HP_PROPERTY(QString, profile_email)
    HP_PROPERTY(QString, profile_bio)
    HP_PROPERTY(QString, profile_country, QStringLiteral("Brasil"))
    HP_PROPERTY(QString, profile_presence, QStringLiteral("offline"))
    HP_PROPERTY(QString, profile_playtime_text)
    HP_PROPERTY(bool, profile_is_own, true)
    HP_PROPERTY(int, profile_friends_count, 0)
    HP_MODEL(FriendItem, profile_friend_rows)
    HP_MODEL(FriendItem, profile_mutual_friend_rows)
    HP_PROPERTY(int, profile_mutual_friend_count, 0)
    HP_MODEL(ProfileCommentItem, profile_comment_rows)
    HP_PROPERTY(int, profile_comment_count, 0)
    HP_MODEL(RecentGameItem, profile_recent_games)
    HP_PROPERTY(bool, profile_upload_busy, false)

    // --- inventory and founder reward
    HP_MODEL(InventoryRow, inventory_rows)
    HP_PROPERTY(int, inventory_count, 0)
    /// The inventory holds the founder badge.
    HP_PROPERTY(bool, has_founder_badge, false)
    HP_PROPERTY(int, inventory_selected_index, -1)
    HP_PROPERTY(bool, inventory_detail_open, false)
    HP_PROPERTY(QString, founder_reward_status)
    HP_PROPERTY(bool, founder_reward_claimed, false)

    // --- account, move-install and launcher update dialogs
    HP_PROPERTY(bool, account_dialog_open, false)
    HP_PROPERTY(int, account_dialog_mode, 0)
    HP_PROPERTY(QString, account_dialog_error)
    HP_PROPERTY(bool, account_dialog_busy, false)
    /// The create-account form's optional invite code (two-way).
    HP_PROPERTY(QString, create_account_invite_code)
    /// The move-install dialog: shown, a move running, its banner text, the game and its current
    /// install directory (display text).
    HP_PROPERTY(bool, move_install_open, false)
    HP_PROPERTY(bool, move_in_progress, false)
    HP_PROPERTY(QString, move_status_text)
    HP_PROPERTY(QString, move_game_id)
    HP_PROPERTY(QString, move_game_name)
    HP_PROPERTY(QString, move_game_folder)
    /// One row per library folder, in configuration order.
    HP_MODEL(LibraryFolderItem, library_folder_rows)
    HP_PROPERTY(bool, launcher_update_available, false)
    HP_PROPERTY(bool, launcher_update_busy, false)
    HP_PROPERTY(QString, launcher_update_label, QStringLiteral("Atualizar Launcher"))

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

    // --- public callbacks (pages and menus raise them, handler modules serve them)
    HP_CALLBACK(run_game_action)
    HP_CALLBACK_1(select_game, QString, game_id)
    HP_CALLBACK(check_game_files)
    HP_CALLBACK(uninstall_game)
    HP_CALLBACK(open_game_folder)
    HP_CALLBACK(start_launcher_update)
    HP_CALLBACK(apply_launcher_update)
    HP_CALLBACK(cancel_download)
    HP_CALLBACK(pause_resume_download)
    HP_CALLBACK_1(start_queued_download, QString, game_id)
    HP_CALLBACK(open_downloads_page)
    HP_CALLBACK_1(open_game_properties, QString, game_id)
    HP_CALLBACK_1(open_move_install, QString, game_id)
    HP_CALLBACK_2(confirm_move_install, QString, game_id, QString, target_folder)
    HP_CALLBACK(close_move_install)
    HP_CALLBACK_1(refresh_all, int, page)
    HP_CALLBACK_1(set_presence_status, QString, presence_key)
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
    HP_CALLBACK_3(send_report, QString, user_id, QString, reason, QString, details)
    HP_CALLBACK_2(sign_in, QString, login, QString, password)
    HP_CALLBACK_3(create_account, QString, username, QString, email, QString, password)
    HP_CALLBACK(open_account_dialog)
    HP_CALLBACK_1(show_account_form, int, mode)
    HP_CALLBACK(hide_account_dialog)
    HP_CALLBACK(switch_account)
    HP_CALLBACK(sign_out)
    HP_CALLBACK(sign_out_everywhere)
    HP_CALLBACK_1(open_profile, QString, user_id)
    HP_CALLBACK(refresh_profile)
    HP_CALLBACK_4(save_profile, QString, display_name, QString, bio, QString, country, QString, email)
    HP_CALLBACK_1(submit_profile_comment, QString, text)
    HP_CALLBACK_1(delete_profile_comment, QString, comment_id)
    HP_CALLBACK(change_avatar)
    HP_CALLBACK(remove_avatar)
    HP_CALLBACK_1(open_chat, QString, user_id)
    HP_CALLBACK_2(send_chat_message, QString, user_id, QString, text)
    HP_CALLBACK_1(send_friend_request, QString, text)
    HP_CALLBACK_2(answer_friend_request, QString, friendship_id, QString, answer)
    HP_CALLBACK_1(remove_friend, QString, user_id)
    HP_CALLBACK_1(block_user, QString, user_id)
    HP_CALLBACK_1(unblock_user, QString, user_id)
    HP_CALLBACK(copy_friend_code)
    HP_CALLBACK_2(invite_friend, QString, user_id, QString, game_id)
    HP_CALLBACK_2(join_friend, QString, user_id, QString, game_id)
    HP_CALLBACK(show_friend_list)
    HP_CALLBACK(close_friends_panel)
    HP_CALLBACK(open_friends_window)
    HP_CALLBACK(load_notifications)
    HP_CALLBACK(load_platform_notices)
    HP_CALLBACK(clear_notifications)
    HP_CALLBACK_1(open_store_game, QString, game_id)
    HP_CALLBACK(close_checkout)
    HP_CALLBACK_1(purchase_game, QString, game_id)
    HP_CALLBACK_1(open_checkout_in_browser, QString, game_id)
    HP_CALLBACK_1(open_store_details, QString, game_id)
    HP_CALLBACK_1(open_store_game_details, QString, game_id)
    HP_CALLBACK(reset_store_view)
    HP_CALLBACK(refresh_store_filter)
    HP_CALLBACK_1(toggle_wishlist_entry, QString, game_id)
    HP_CALLBACK_1(open_link, QString, link)
    HP_CALLBACK(next_featured_game)
    HP_CALLBACK(previous_featured_game)
    HP_CALLBACK_1(select_featured_game, int, index)
    HP_CALLBACK_1(load_inventory, int, index)
    HP_CALLBACK(redeem_founder_pack)

public:
    explicit MainWindowState(QObject* parent = nullptr);

    /// The brand initial: the first letter of "Orvek".
    static QString brand_initial() { return QStringLiteral("O"); }

    // Public functions for the handlers.
    void invoke_refresh_all(int page) { refresh_all(page); }
    void invoke_select_game(const QString& game_id) { select_game(game_id); }
    void invoke_set_presence_status(const QString& presence_key) { set_presence_status(presence_key); }
    void invoke_open_move_install(const QString& game_id) { open_move_install(game_id); }
    // Switches to the profile page first, so the page exists when the profile arrives.
    void show_user_profile(const QString& user_id);
    // True while the window is hidden (also before it was ever shown).
    bool query_main_window_state() const;

    // Takes the browse filter's own copies of store_selected_genre and store_search_text
    // (trimmed, lower-cased) and filters store_browse_games again; changing the two properties
    // alone changes nothing.
    void refilter_store_browse();

    QQuickWindow* window() const { return m_window; }
    void attach_window(QQuickWindow* window) { m_window = window; }

    // Relays of the menus, panels and drop-downs: each performs its steps and raises one
    // public callback. Handlers never register these.
    Q_INVOKABLE void menu_load_platform_notices() { load_platform_notices(); }
    Q_INVOKABLE void menu_load_notifications() { load_notifications(); }
    Q_INVOKABLE void menu_start_launcher_update() { start_launcher_update(); }
    Q_INVOKABLE void menu_clear_notifications() { clear_notifications(); }
    Q_INVOKABLE void menu_quit_launcher() { quit_launcher(); }
    Q_INVOKABLE void menu_open_about_window() { open_about_window(); }
    Q_INVOKABLE void menu_open_legal_info() { open_legal_info(); }
    Q_INVOKABLE void menu_open_privacy_policy() { open_privacy_policy(); }
    Q_INVOKABLE void menu_open_subscriber_agreement() { open_subscriber_agreement(); }
    Q_INVOKABLE void menu_open_support() { open_support(); }
    Q_INVOKABLE void menu_open_system_info() { open_system_info(); }
    Q_INVOKABLE void menu_open_system_report() { open_system_report(); }
    Q_INVOKABLE void menu_sign_out_everywhere() { sign_out_everywhere(); }
    Q_INVOKABLE void menu_sign_out() { sign_out(); }
    Q_INVOKABLE void menu_open_account_dialog() { open_account_dialog(); }
    Q_INVOKABLE void menu_open_game_folder() { open_game_folder(); }
    Q_INVOKABLE void menu_open_friends_window() { open_friends_window(); }
    Q_INVOKABLE void menu_open_recent_players() { open_recent_players(); }
    Q_INVOKABLE void menu_open_server_browser() { open_server_browser(); }
    Q_INVOKABLE void menu_open_profile(const QString& user_id) { show_user_profile(user_id); }
    Q_INVOKABLE void menu_set_presence_status(const QString& key) { set_presence_status(key); }
    Q_INVOKABLE void menu_switch_account() { switch_account(); }
    Q_INVOKABLE void menu_navigate(int page) { refresh_all(page); }
    Q_INVOKABLE void menu_open_settings() { open_settings(); }
    Q_INVOKABLE void menu_check_game_files() { check_game_files(); }
    Q_INVOKABLE void menu_show_store_front() { reset_store_view(); }
    Q_INVOKABLE void menu_open_store_game_details(const QString& game_id) { open_store_game_details(game_id); }

private:
    QAbstractItemModel* empty_model() const { return ::halvenport::ui::empty_model(); }

    QPointer<QQuickWindow> m_window;
    QString m_browse_genre;
    QString m_browse_search;
};

}  // namespace halvenport::ui
