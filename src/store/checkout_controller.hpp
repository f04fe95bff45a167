#pragma once

// The checkout dialog's controller: opening it for a game and loading that game's record, closing it,
// acquiring the game with the account (free games and games paid from the wallet), and paying in the
// browser. UI thread, except the tasks.

#include "api/records/store.hpp"
#include "store/store_controller.hpp"

#include <QString>

#include <memory>
#include <string>
#include <string_view>

namespace halvenport::store {

class StoreState;

// The web app's payment page for a game: "/wallet?comprar=" and the id's ASCII letters, digits, "_" and
// "-" (anything else could change which page opens).
std::string checkout_payment_path(std::string_view game_id);

class CheckoutController : public std::enable_shared_from_this<CheckoutController> {
public:
    // Reaches what `store` reaches; a purchase updates the store through it.
    CheckoutController(StoreState& state, std::shared_ptr<StoreController> store);
    CheckoutController(const CheckoutController&) = delete;
    CheckoutController& operator=(const CheckoutController&) = delete;

    // Connects the callbacks of the store state's checkout; they hold the controller weakly.
    void connect();

    // Opens the dialog for `game_id` with the id as its title and no price, and loads the game's record.
    // Until the record arrives the dialog offers no purchase, so nothing of a previous game's price is
    // shown or confirmed.
    void open_store_game(const QString& game_id);
    // The loaded record of `game_id`: title, tagline and price (a free game reads "R$ 0,00"). Dropped
    // when the dialog no longer shows that game.
    void apply_checkout_game(const QString& game_id, const api::StoreGame& game);
    void close_checkout();
    // Signed out: only the sign-in error line. Otherwise marks the dialog busy and acquires the game in
    // the background; the account, library, catalogue and a toast follow a success, the error line a
    // failure.
    void purchase_game(const QString& game_id);
    // Opens the payment page signed in, closes the dialog and says so in a toast.
    void open_checkout_in_browser(const QString& game_id);

private:
    // What the UI thread needs after a purchase that went through for the session that asked for it.
    struct Acquired {
        core::state::config::LauncherConfig config;
        std::vector<std::string> owned_ids;
        std::optional<std::vector<api::StoreGame>> catalog;
    };
    void apply_acquired(const QString& game_id, const Acquired& acquired);

    StoreState& m_state;
    std::shared_ptr<StoreController> m_store;
    // The open checkout's close with its account.
    app::AccountScope::EndJob m_closes_with_account;
};

}  // namespace halvenport::store
