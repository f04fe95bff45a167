#include "handlers/library_art.hpp"

#include "ui/images.hpp"
#include "ui/main_window_state.hpp"

#include <QPointer>

namespace halvenport::handlers::library_art {

namespace {

// The game whose hero was last asked for, so repeated calls leave a shown hero alone.
QString& last_art_game() {
    static QString id;
    return id;
}

}  // namespace

std::optional<ui::StoreGameItem> find_store_game_item(const ui::MainWindowState& win, const QString& game_id) {
    const auto& games = win.store().store_games();
    for (const ui::StoreGameItem& row : games.rows())
        if (row.id == game_id) return row;
    return std::nullopt;
}

void apply_library_art(ui::MainWindowState& win) {
    auto& library = win.library();
    auto& rows = library.library_games();
    for (int i = 0; i < rows.size(); ++i) {
        const auto store_row = find_store_game_item(win, rows.row(i).id);
        if (!store_row) continue;
        const ui::ImageRef& candidate =
            store_row->icon_image.width != 0 ? store_row->icon_image : store_row->card_image;
        // Equal sizes count as the same picture, so the many calls from arriving store pictures cause
        // no churn once the art is in place.
        if (candidate.size() == rows.row(i).icon.size()) continue;
        ui::LibraryGameItem row = rows.row(i);
        row.icon = candidate;
        rows.set_row(i, std::move(row));
    }

    const QString selected = library.selected_game_id();
    const auto store_row = find_store_game_item(win, selected);
    if (!store_row) {
        library.set_selected_game_hero({});
        library.set_selected_game_logo({});
        library.set_selected_game_cover({});
        library.set_selected_game_developer({});
        return;
    }
    library.set_selected_game_logo(store_row->logo_image);
    library.set_selected_game_cover(store_row->cover_image);
    library.set_selected_game_developer(store_row->developer);
    const QString hero_url = store_row->hero_url.isEmpty() ? store_row->banner_url : store_row->hero_url;
    if (selected == last_art_game() && library.selected_game_hero().width != 0) return;
    last_art_game() = selected;
    library.set_selected_game_hero(store_row->hero_url.isEmpty() ? store_row->banner_image : ui::ImageRef{});
    ui::ImageLoader* loader = win.image_loader();
    if (loader == nullptr) return;
    const QPointer<ui::MainWindowState> window(&win);
    loader->request(hero_url, ui::kHeroBound, [window, selected](const ui::ImageRef& image) {
        if (window.isNull() || window->library().selected_game_id() != selected) return;
        window->library().set_selected_game_hero(image);
    });
}

}  // namespace halvenport::handlers::library_art
