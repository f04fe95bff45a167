#pragma once

// The store's game page: opening a game shows its catalogue row at once, then the record fetched
// from the backend replaces it (with the store extras and its pictures). UI thread, except where said.

#include "api/records/store.hpp"
#include "app/context.hpp"

#include <QString>

#include <string>
#include <vector>

namespace halvenport::ui {
class MainWindowState;
}

namespace halvenport::handlers::store_game_page {

// Shows the game's page: its id, the game page view, the first medium, whether the signed-in user owns
// it and, when the catalogue has it, its catalogue row; then fetches the game's record in the
// background (refresh_open_store_game).
void open_store_game_details(ui::MainWindowState& win, const HandlerContext& context, const QString& game_id);

// The fetched record of `game_id` as the page's row, with its price, the store extras and its pictures.
// Dropped when the page no longer shows that game.
void apply_fetched_store_game(ui::MainWindowState& win, const QString& game_id, const api::StoreGame& game,
                              const std::vector<std::string>& owned_ids);

// Serves open_store_game_details and open_store_details of `win` and gives the page the web store's
// address.
void register_game_page_callbacks(ui::MainWindowState& win, const HandlerContext& context);

}  // namespace halvenport::handlers::store_game_page
