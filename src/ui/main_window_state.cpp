/*
 * Filters one catalogue model into three store views and turns changes of the open menu into inbox
 * loads. The browse view reads private copies of the genre and search text, so it follows them
 * only through refilter_store_browse.
 */
#include "ui/main_window_state.hpp"

namespace halvenport::ui {

MainWindowState::MainWindowState(QObject* parent) : QObject(parent) {
    m_store_coming_soon_games.set_source(&m_store_games);
    m_store_coming_soon_games.set_predicate([](const StoreGameItem& row) { return row.coming_soon; });
    m_store_released_games.set_source(&m_store_games);
    m_store_released_games.set_predicate([](const StoreGameItem& row) { return !row.coming_soon; });
    m_store_browse_games.set_source(&m_store_games);
    // An empty genre or search lets every row pass; when both are set, a row must satisfy both.
    m_store_browse_games.set_predicate([this](const StoreGameItem& row) {
        if (!m_browse_genre.isEmpty() && !row.genres.contains(m_browse_genre)) return false;
        return m_browse_search.isEmpty() || row.title.toLower().contains(m_browse_search);
    });

    // Opening the notices or notifications panel always reloads its list.
    connect(this, &MainWindowState::open_menu_changed, this, [this] {
        if (m_open_menu == 6)
            menu_load_platform_notices();
        else if (m_open_menu == 7)
            menu_load_notifications();
    });
}

void MainWindowState::show_user_profile(const QString& user_id) {
    set_current_page(3);
    open_profile(user_id);
}

// A window already destroyed clears the QPointer and counts as hidden.
bool MainWindowState::query_main_window_state() const {
    return m_window.isNull() || !m_window->isVisible();
}

void MainWindowState::refilter_store_browse() {
    m_browse_genre = m_store_selected_genre;
    // "  RaCe " becomes "race" and finds "Space Race", whose title the predicate lower-cases too.
    m_browse_search = m_store_search_text.trimmed().toLower();
    m_store_browse_games.refilter();
}

}  // namespace halvenport::ui
