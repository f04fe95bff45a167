/*
 * Fills the library's pictures from the store's rows, loading again only the selected game's hero.
 * The constructor ties apply() to changes and resets of the store rows; apply() first walks the
 * library rows for their icons, then sets the selected game's pictures and asks the image loader
 * for a wide hero. The loader's answer arrives through a callback that looks at the selection
 * again before it writes.
 */
#include "library/library_art.hpp"

#include "library/library_rows.hpp"
#include "library/library_state.hpp"
#include "store/interface/store_game_item.hpp"
#include "ui/images.hpp"

#include <QPointer>

namespace halvenport::library {

LibraryArt::LibraryArt(LibraryState& library, const ui::GadgetListModel<store::StoreGameItem>& store_games,
                       ui::ImageLoader* images)
    : m_library(library), m_store_games(store_games), m_images(images) {
    // The store's pictures land in its rows one at a time; the library borrows each as it arrives.
    m_rows_changed = QObject::connect(&store_games, &QAbstractItemModel::dataChanged, &library, [this] { apply(); });
    m_rows_reset = QObject::connect(&store_games, &QAbstractItemModel::modelReset, &library, [this] { apply(); });
}

// The connections have the library state as their context while their lambdas hold `this`, so a
// state that outlives this object would still call apply() on it without these disconnects.
LibraryArt::~LibraryArt() {
    QObject::disconnect(m_rows_changed);
    QObject::disconnect(m_rows_reset);
}

std::optional<store::StoreGameItem> LibraryArt::find_store_game(const QString& game_id) const {
    for (const store::StoreGameItem& row : m_store_games.rows())
        if (row.id == game_id) return row;
    return std::nullopt;
}

void LibraryArt::apply() {
    auto& rows = m_library.library_games();
    for (int i = 0; i < rows.size(); ++i) {
        const auto store_row = find_store_game(rows.row(i).id);
        if (!store_row) continue;
        const ui::ImageRef& candidate =
            store_row->icon_image.width != 0 ? store_row->icon_image : store_row->card_image;
        // Equal sizes count as the same picture, so the many calls from arriving store pictures cause
        // no churn once the art is in place.
        if (candidate.size() == rows.row(i).icon.size()) continue;
        library::LibraryGameItem row = rows.row(i);
        row.icon = candidate;
        rows.set_row(i, std::move(row));
    }

    const QString selected = m_library.selected_game_id();
    const auto store_row = find_store_game(selected);
    if (!store_row) {
        m_library.set_selected_game_hero({});
        m_library.set_selected_game_logo({});
        m_library.set_selected_game_cover({});
        m_library.set_selected_game_developer({});
        return;
    }
    m_library.set_selected_game_logo(store_row->logo_image);
    m_library.set_selected_game_cover(store_row->cover_image);
    m_library.set_selected_game_developer(store_row->developer);
    const QString hero_url = store_row->hero_url.isEmpty() ? store_row->banner_url : store_row->hero_url;
    // Both must hold: an unchanged selection whose hero is still empty goes on and asks again.
    if (selected == m_hero_game && m_library.selected_game_hero().width != 0) return;
    m_hero_game = selected;
    // A banner picture stands in until the wide load arrives; a game with its own hero starts from
    // an empty picture, so the previous game's hero does not stay on show.
    m_library.set_selected_game_hero(store_row->hero_url.isEmpty() ? store_row->banner_image : ui::ImageRef{});
    if (m_images == nullptr) return;
    const QPointer<LibraryState> library(&m_library);
    m_images->request(hero_url, ui::kHeroBound, [library, selected](const ui::ImageRef& image) {
        if (library.isNull() || library->selected_game_id() != selected) return;
        library->set_selected_game_hero(image);
    });
}

}  // namespace halvenport::library
