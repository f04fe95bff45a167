/*
 * Splits one catalogue model into three filtered views, with the predicates installed once at
 * construction. The browse predicate reads members, so a change to them shows only after
 * refilter().
 */
#include "store/store_state.hpp"
#include "store/interface/store_game_item.hpp"

namespace halvenport::store {

StoreState::StoreState(QObject* parent) : QObject(parent) {
    m_store_coming_soon_games.set_source(&m_store_games);
    m_store_coming_soon_games.set_predicate([](const store::StoreGameItem& row) { return row.coming_soon; });
    m_store_released_games.set_source(&m_store_games);
    m_store_released_games.set_predicate([](const store::StoreGameItem& row) { return !row.coming_soon; });
    m_store_browse_games.set_source(&m_store_games);
    // Both tests must pass, and an empty one is skipped. Typed as " Star ", the search is stored
    // as "star" and matches the title "Starfall".
    m_store_browse_games.set_predicate([this](const store::StoreGameItem& row) {
        if (!m_browse_genre.isEmpty() && !row.genres.contains(m_browse_genre)) return false;
        return m_browse_search.isEmpty() || row.title.toLower().contains(m_browse_search);
    });
}

void StoreState::refilter_store_browse() {
    m_browse_genre = m_store_selected_genre;
    m_browse_search = m_store_search_text.trimmed().toLower();
    m_store_browse_games.refilter();
}

}  // namespace halvenport::store
