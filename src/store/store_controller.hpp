#pragma once

// The store page's controller: installs the catalogue into the store state (rows, the three views, the
// genre chips, the featured entry, the open game's row), filters the all-games list, steps the featured
// carousel (and advances it every 6 s while the store front is on screen), opens a game's page, keeps
// the wishlist and the review summaries, and refreshes the owned games after a purchase. UI thread,
// except the tasks.
//
// The wishlist and the review summaries are one record: a background load replaces it when a catalogue
// is installed (at most once a minute), a confirmed wishlist change edits it, and the store's rows, the
// open game and the featured game copy `wishlisted` and `review_summary` from it. The record belongs to
// the account it was loaded or changed for; for any other account, or nobody, it counts as absent, so
// one user's marks never show for the next.

#include "account/interface/account_store_services.hpp"
#include "api/http_client.hpp"
#include "api/records/store.hpp"
#include "app/session.hpp"
#include "base/runtime.hpp"
#include "core/state/config_file.hpp"
#include "core/state/shared.hpp"
#include "library/interface/library_store_services.hpp"
#include "store/interface/store_game_item.hpp"
#include "ui/toasts.hpp"

#include <nlohmann/json.hpp>

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class QTimer;

namespace halvenport::store {

class StoreState;

// The carousel's auto-advance period.
inline constexpr int kFeaturedTickMs = 6000;
// A catalogue install starts no load of the wishlist and reviews while the last one completed less
// than this long ago.
inline constexpr std::chrono::seconds kReloadAfter{60};

using Clock = std::function<std::chrono::steady_clock::time_point()>;

// What the store reaches outside its page.
struct StoreLinks {
    base::Runtime* runtime = nullptr;
    // The configuration file: the API base and the signed-in user's games are read there.
    std::shared_ptr<const core::state::ConfigFile> config;
    // The store's requests (the 35 s client).
    api::HttpClient client;
    // Who is signed in; none reads as nobody.
    std::shared_ptr<const app::SessionSource> sessions;
    std::shared_ptr<ui::Toasts> toasts;
    std::shared_ptr<account::AccountStoreServices> account;
    std::shared_ptr<library::LibraryStoreServices> library;
    // Opens a page of the studio's web app (`path` begins with "/"), signed in while a session is.
    std::function<void(std::string_view path)> open_web_app_page;
    // Whether the store page is on screen: its window shown and the page current.
    std::function<bool()> store_page_shown;
    // The reload rule's time source.
    Clock clock = [] { return std::chrono::steady_clock::now(); };
};

// The summary line of a reviews reply: "{label} ({percent}% de {counted} avaliações)" when the summary
// has a text label and a whole percent, else "{total} avaliação(ões)" for a total of at least 1, else "".
std::string review_summary_text(const nlohmann::json& reply);

class StoreController : public std::enable_shared_from_this<StoreController> {
public:
    // Serves the store state's callbacks once connect() ran; the state must outlive the controller.
    StoreController(StoreState& store, StoreLinks links);
    ~StoreController();
    StoreController(const StoreController&) = delete;
    StoreController& operator=(const StoreController&) = delete;

    // Connects the store state's callbacks and starts the carousel's clock (the first tick at once);
    // callbacks and tasks hold the controller weakly.
    void connect();

    // Replaces every store model and derived value with `rows`; keeps the selected genre while a row
    // still has it, the featured position modulo the new count, and the open game's row by its id (a
    // fetched record of that game stays, taking only the row's price, ownership and marks). The
    // pictures are requested on the next turn of the event loop.
    void install_catalog(QList<store::StoreGameItem> rows);
    // The catalogue could not be fetched: `text` says so where the store would list it, until one is in.
    void catalog_failed(const QString& text);
    // Builds the rows of a fetched catalogue (owned ids mark the user's games) and installs them.
    void install_fetched_catalog(const std::vector<api::StoreGame>& games, const std::vector<std::string>& owned_ids);

    // The rows the carousel steps through: the featured ones, or every row when none is.
    QList<store::StoreGameItem> featured_rows() const;
    void next_featured_game();
    void previous_featured_game();
    void select_featured_game(int index);
    // One tick of the auto-advance: steps only while the store page is shown, it shows the store front
    // and at least two games are featured.
    void advance_featured_tick(bool store_page_shown);

    // Shows the game's page: its id, the game page view, the first medium, whether the signed-in user
    // owns it and, when the catalogue has it, its catalogue row; then fetches the game's record in the
    // background.
    void open_store_game_details(const QString& game_id);
    // The fetched record of `game_id` as the page's row, with its price, the store extras and its
    // pictures. Dropped when the page no longer shows that game.
    void apply_fetched_store_game(const QString& game_id, const api::StoreGame& game,
                                  const std::vector<std::string>& owned_ids);

    // Sets `wishlisted` and `review_summary` of the row from the record; leaves it alone while the record
    // is absent for the signed-in account.
    void apply_store_extras_to_item(store::StoreGameItem& item) const;
    // Re-marks every catalogue row in place, recounts wishlist_count, then the open and the featured game.
    void refresh_store_extras();
    // Signed out: opens the account dialog. Otherwise asks the backend to add the game (not on the
    // wishlist now) or remove it; the rows, the count and a toast follow the reply.
    void toggle_wishlist_entry(const QString& game_id);

    // After a purchase: fetches the account's owned games and the catalogue, then updates the account,
    // the library and the store. Nothing happens without a session; an account switched meanwhile is
    // left alone.
    void schedule_owned_games_refresh();
    // A purchase went through for the current session: the account and the library show `config`.
    void show_owned_games(const core::state::config::LauncherConfig& config);

    const StoreLinks& links() const { return m_links; }

private:
    // Who the record belongs to: the signed-in user's id, or nothing while nobody is signed in.
    using Account = std::optional<std::string>;
    struct Extras {
        Account account;
        std::set<std::string> wishlist;
        std::map<std::string, std::string> review_summaries;
        // None when the record was made by a wishlist change rather than a load.
        std::optional<std::chrono::steady_clock::time_point> loaded_at;
    };
    // Who looks at the store: the signed-in session, whose user id keys the record, or nobody.
    struct Viewer {
        Account account;
        std::shared_ptr<const app::Session> session;
        std::string api_url;
    };

    Viewer current_viewer() const;
    // The games the signed-in account owns, as the configuration has them now.
    std::vector<std::string> owned_game_ids() const;
    // Another account (or nobody) now looks at the store: the rows show its ownership, and the page is
    // back at the store front with no search, so nothing of the last account's page stays.
    void account_changed(bool signed_in);
    // The record when it belongs to `account`.
    const Extras* extras_for(const Account& account) const;
    void show_featured_at(int index);
    void refresh_store_filter();
    void reset_store_view();
    // The catalogue install's step: loads the wishlist and every row's reviews in the background when
    // the record is absent for the signed-in account, was made by a change, or is a minute old.
    void load_store_game_extras_if_due(const QList<store::StoreGameItem>& rows);
    void apply_loaded_extras(const Viewer& viewer, std::vector<std::string> wishlist,
                             std::map<std::string, std::string> summaries);
    void apply_wishlist_change(const Viewer& viewer, const std::string& game_id, bool add,
                               const std::optional<std::string>& error);

    StoreState& m_store;
    StoreLinks m_links;
    std::optional<Extras> m_extras;
    // The game whose fetched record the page shows; empty while it shows a catalogue row.
    QString m_fetched_game_id;
    std::unique_ptr<QTimer> m_ticker;
    app::SessionSource::Subscription m_session_change;
};

}  // namespace halvenport::store
