#pragma once

// The checkout dialog's handlers: opening it for a game and loading that game's record, closing it,
// acquiring the game with the account (free games and games paid from the wallet), and paying in the
// browser. UI thread, except the tasks.

#include "api/records/store.hpp"
#include "app/context.hpp"
#include "handlers/store.hpp"

#include <QString>

#include <string>
#include <string_view>

namespace halvenport::ui {
class MainWindowState;
}

namespace halvenport::handlers::checkout {

// Opens the dialog for `game_id` with the id as its title and no price, and loads the game's record.
// Until the record arrives the dialog offers no purchase, so nothing of a previous game's price is shown
// or confirmed.
void open_store_game(ui::MainWindowState& win, const HandlerContext& context, const QString& game_id);
// The loaded record of `game_id`: title, tagline and price (a free game reads "R$ 0,00"). Dropped when
// the dialog no longer shows that game.
void apply_checkout_game(ui::MainWindowState& win, const QString& game_id, const api::StoreGame& game);
void close_checkout(ui::MainWindowState& win);

// Signed out: only the sign-in error line. Otherwise marks the dialog busy and acquires the game in the
// background; the account, library, catalogue and a toast follow a success, the error line a failure.
void purchase_game(ui::MainWindowState& win, const HandlerContext& context, const store::StoreLinks& links,
                   const QString& game_id);

// The web app's payment page for a game: "/wallet?comprar=" and the id's ASCII letters, digits, "_" and
// "-" (anything else could change which page opens).
std::string checkout_payment_path(std::string_view game_id);
// Opens the payment page signed in, closes the dialog and says so in a toast.
void open_checkout_in_browser(ui::MainWindowState& win, const HandlerContext& context, const store::StoreLinks& links,
                              const QString& game_id);

// Serves the checkout callbacks of `win`'s store state.
void register_checkout_callbacks(ui::MainWindowState& win, const HandlerContext& context,
                                 const store::StoreLinks& links);

}  // namespace halvenport::handlers::checkout
