#pragma once

// The store handler: installs the catalogue into the store page's state (rows, the three views, the
// genre chips, the featured entry, the open game's row), filters the all-games list, steps the featured
// carousel (and advances it every 6 s while the store front is on screen), and refreshes the owned
// games after a purchase. UI thread, except where said.

#include "api/records/store.hpp"
#include "app/context.hpp"
#include "app/services.hpp"
#include "ui/row_types.hpp"

#include <QList>

#include <memory>
#include <string>
#include <vector>

namespace halvenport::ui {
class MainWindowState;
}

namespace halvenport::handlers::store {

// The carousel's auto-advance period.
inline constexpr int kFeaturedTickMs = 6000;

// Replaces every store model and derived value with `rows`; keeps the selected genre while a row still
// has it, the featured position modulo the new count, and the open game's row by its id. The pictures
// are requested on the next turn of the event loop.
void install_catalog(ui::MainWindowState& win, QList<ui::StoreGameItem> rows);
// Builds the rows of a fetched catalogue (owned ids mark the user's games) and installs them.
void install_fetched_catalog(ui::MainWindowState& win, const std::vector<api::StoreGame>& games,
                             const std::vector<std::string>& owned_ids);

// The rows the carousel steps through: the featured ones, or every row when none is.
QList<ui::StoreGameItem> featured_rows(const ui::MainWindowState& win);
void next_featured_game(ui::MainWindowState& win);
void previous_featured_game(ui::MainWindowState& win);
void select_featured_game(ui::MainWindowState& win, int index);
// One tick of the auto-advance: steps only while the window is shown, the store page is current, it
// shows the store front and at least two games are featured.
void advance_featured_tick(ui::MainWindowState& win, bool window_shown);

// The other areas the store reaches.
struct StoreLinks {
    std::weak_ptr<const AccountServices> account;
    std::weak_ptr<const LibraryServices> library;
    // The wishlist's toasts.
    std::weak_ptr<const ShellServices> shell;
};

// Serves the store page's callbacks of `win` (the wishlist toggle among them) and starts the
// auto-advance ticker.
void register_store_callbacks(ui::MainWindowState& win, const HandlerContext& context, StoreLinks links = {});

// After a purchase: fetches the account's owned games and the catalogue, then updates the account, the
// library and the store. Nothing happens without a session; an account switched meanwhile is left alone.
void schedule_owned_games_refresh(ui::MainWindowState& win, const HandlerContext& context, StoreLinks links);

// Fills the store slice's store members; the refresh reaches `account` and `library`, the wishlist's
// toasts `shell`.
void install_store_services(const std::shared_ptr<StoreServices>& store,
                            const std::shared_ptr<const AccountServices>& account,
                            const std::shared_ptr<const LibraryServices>& library,
                            const std::shared_ptr<const ShellServices>& shell);

}  // namespace halvenport::handlers::store
