#pragma once

// The library's pictures, borrowed from the store rows: each library row's icon (the store icon, else
// the card picture) and the selected game's logo, cover, developer and its hero loaded again at full
// width. Runs after every library rebuild and after every store picture that arrives. UI thread only.

#include "ui/row_types.hpp"

#include <QString>

#include <optional>

namespace halvenport::ui {
class MainWindowState;
}

namespace halvenport::handlers::library_art {

// The first store row of that id, in catalogue order.
std::optional<ui::StoreGameItem> find_store_game_item(const ui::MainWindowState& win, const QString& game_id);

void apply_library_art(ui::MainWindowState& win);

}  // namespace halvenport::handlers::library_art
