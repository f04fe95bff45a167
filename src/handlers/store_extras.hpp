#pragma once

// The wishlist and the review summaries of the store's games. One process-wide record, StoreExtras,
// holds both: a background load replaces it when a catalogue is installed (at most once a minute), a
// confirmed wishlist change edits it, and the store's rows, the open game and the featured game copy
// `wishlisted` and `review_summary` from it. The record belongs to the account it was loaded or changed
// for; for any other account, or nobody, it counts as absent, so one user's marks never show for the
// next. UI thread, except where said.

#include "app/context.hpp"
#include "app/services.hpp"
#include "ui/row_types.hpp"

#include <nlohmann/json.hpp>

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace halvenport::ui {
class MainWindowState;
}

namespace halvenport::handlers::store_extras {

// A catalogue install starts no load while the last one completed less than this long ago.
inline constexpr std::chrono::seconds kReloadAfter{60};

using Clock = std::function<std::chrono::steady_clock::time_point()>;

// What the loads and the toggle borrow: the runtime, the shared state (API base, session), the store's
// HTTP client and the toasts. Loads and toggles run only for the window it was set for; until then no
// load starts and the toggle only opens the account dialog.
struct ExtrasLink {
    base::Runtime* runtime = nullptr;
    core::SharedAppState app_state;
    api::HttpClient client;
    std::weak_ptr<const ShellServices> shell;
    // Who is signed in; none reads as nobody.
    std::shared_ptr<const SessionSource> sessions;
};
void use_store_extras(ui::MainWindowState& win, ExtrasLink link);

// Serves the store's toggle_wishlist_entry and sets the link from the context.
void register_wishlist_toggle(ui::MainWindowState& win, const HandlerContext& context,
                              std::weak_ptr<const ShellServices> shell);

// The summary line of a reviews reply: "{label} ({percent}% de {counted} avaliações)" when the summary
// has a text label and a whole percent, else "{total} avaliação(ões)" for a total of at least 1, else "".
std::string review_summary_text(const nlohmann::json& reply);

// Sets `wishlisted` and `review_summary` of the row from the record; leaves it alone while the record is
// absent for the signed-in account.
void apply_store_extras_to_item(ui::StoreGameItem& item);
// Re-marks every catalogue row in place, recounts wishlist_count, then the open and the featured game.
void refresh_store_extras_in_ui(ui::MainWindowState& win);
// The catalogue install's step: loads the wishlist and every row's reviews in the background when the
// record is absent for the signed-in account, was made by a change, or is a minute old.
void load_store_game_extras_if_due(ui::MainWindowState& win, const QList<ui::StoreGameItem>& rows);
// Signed out: raises open_account_dialog. Otherwise asks the backend to add the game (not on the
// wishlist now) or remove it; the rows, the count and a toast follow the reply.
void toggle_wishlist_entry(ui::MainWindowState& win, const QString& game_id);

// The time source of the reload rule (the steady clock unless replaced), and dropping the record; for
// tests, which share one process.
void set_clock(Clock clock);
void forget_store_extras();

}  // namespace halvenport::handlers::store_extras
