/*
 * Keeps the main window's store page filled and moving. A catalogue, whether handed in through the
 * services or fetched by the owned-games refresh, is turned into rows and installed in one pass
 * that updates the model, the genre chips, the carousel and the open game page. The carousel is
 * then stepped by the user's callbacks and by a timer, which share the featured index and count
 * held in the window's store state. The refresh runs as a coroutine off the UI loop, stores the
 * new user record under the shared-state lock and posts the window work back, checking at both
 * points that its session is still current.
 */
#include "handlers/store.hpp"

#include "api/requests.hpp"
#include "base/module_logger.hpp"
#include "base/ui_post.hpp"
#include "core/config.hpp"
#include "handlers/checkout.hpp"
#include "handlers/images.hpp"
#include "handlers/store_extras.hpp"
#include "handlers/store_game_page.hpp"
#include "ui/main_window.hpp"
#include "ui/main_window_state.hpp"
#include "ui/row_builders.hpp"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <expected>

namespace halvenport::handlers::store {

namespace asio = boost::asio;

namespace {

// Both are 0 but belong to different scales: the first is compared with current_page(), the second
// with store_view().
constexpr int kStorePage = 0;
constexpr int kStoreFront = 0;

// Yields one row per game in catalogue order; the owned ids go into building each row, so a change
// of ownership needs the rows built again.
QList<ui::StoreGameItem> build_rows(const std::vector<api::StoreGame>& games,
                                    const std::vector<std::string>& owned_ids) {
    QList<ui::StoreGameItem> rows;
    rows.reserve(static_cast<qsizetype>(games.size()));
    for (const api::StoreGame& game : games) rows.append(ui::build_store_game_detail(game, owned_ids));
    return rows;
}

// Shows the featured entry at `index` of the list the navigation steps through.
void show_featured_at(ui::MainWindowState& win, int index) {
    auto& store = win.store();
    store.set_featured_index(index);
    const QList<ui::StoreGameItem> rows = featured_rows(win);
    if (index < rows.size()) store.set_featured_game(rows.at(index));
}

}  // namespace

void install_catalog(ui::MainWindowState& win, QList<ui::StoreGameItem> rows) {
    auto& store = win.store();
    // Done first, on this function's own copy of the rows: the wishlist count, the model, the
    // chips and the carousel below all read them, so what changes here reaches them all.
    for (ui::StoreGameItem& row : rows) store_extras::apply_store_extras_to_item(row);
    store_extras::load_store_game_extras_if_due(win, rows);

    store.set_wishlist_count(
        static_cast<int>(std::ranges::count_if(rows, [](const ui::StoreGameItem& row) { return row.wishlisted; })));
    // The three views are live filters over this model: they follow the reset.
    store.store_games().set_rows(rows);

    // Chips: every genre label once, in byte order.
    std::vector<std::string> labels;
    for (const ui::StoreGameItem& row : rows)
        for (const QString& genre : row.genres) labels.push_back(genre.toStdString());
    // unique drops only neighbouring repeats, so the sort must come first: RPG, Action, RPG
    // becomes Action, RPG, RPG and then Action, RPG.
    std::ranges::sort(labels);
    labels.erase(std::ranges::unique(labels).begin(), labels.end());
    QStringList chips;
    for (const std::string& label : labels) chips.append(QString::fromStdString(label));
    // A selected genre that the new catalogue no longer has is cleared before the refilter below;
    // otherwise the browse list would be filtered by a genre with no chip to show it.
    if (!chips.contains(store.store_selected_genre())) store.set_store_selected_genre({});
    store.store_genre_names().setStringList(chips);
    store.refilter_store_browse();

    // Pictures on the next turn, so the install itself stays short.
    QTimer::singleShot(0, &win, [window = QPointer<ui::MainWindowState>(&win), rows] {
        // The lambda holds its own rows, since the local list is gone by the next turn. QList
        // shares its data implicitly, so that copy is cheap.
        if (!window.isNull()) images::apply_store_images(*window, rows);
    });

    QList<ui::StoreGameItem> featured;
    for (const ui::StoreGameItem& row : rows)
        if (row.featured) featured.append(row);
    if (featured.isEmpty())
        for (const ui::StoreGameItem& row : rows)
            if (!row.coming_soon) featured.append(row);
    if (featured.isEmpty()) featured = rows;
    const int count = static_cast<int>(featured.size());
    store.set_featured_count(count);
    // An empty list is handled apart because the modulo below would divide by zero.
    if (count == 0) {
        store.set_featured_index(0);
    } else {
        // Keeps the carousel's place across a reinstall and folds an index that no longer fits
        // into 0..count-1. With 3 entries, index 7 gives 1; index -1 gives -1 % 3 = -1, then +3
        // makes it 2, as C++ keeps the sign of the remainder.
        const int index = ((store.featured_index() % count) + count) % count;
        store.set_featured_index(index);
        store.set_featured_game(featured.at(index));
    }

    // Only the open game's own row replaces the page's row: another game's row under this id would
    // show one game while the page acts on another.
    for (const ui::StoreGameItem& row : rows) {
        // With no match the page keeps the detail it already shows.
        if (row.id == store.store_game_id()) {
            store.set_store_game_detail(row);
            break;
        }
    }
}

void install_fetched_catalog(ui::MainWindowState& win, const std::vector<api::StoreGame>& games,
                             const std::vector<std::string>& owned_ids) {
    install_catalog(win, build_rows(games, owned_ids));
}

QList<ui::StoreGameItem> featured_rows(const ui::MainWindowState& win) {
    const QList<ui::StoreGameItem>& all = win.store().store_games().rows();
    QList<ui::StoreGameItem> featured;
    for (const ui::StoreGameItem& row : all)
        if (row.featured) featured.append(row);
    return featured.isEmpty() ? all : featured;
}

void next_featured_game(ui::MainWindowState& win) {
    const int count = win.store().featured_count();
    if (count <= 0) return;
    // Wraps from the last entry to the first: with 3 entries, index 2 gives 3 % 3 = 0.
    show_featured_at(win, (win.store().featured_index() + 1) % count);
}

void previous_featured_game(ui::MainWindowState& win) {
    const int count = win.store().featured_count();
    if (count <= 0) return;
    const int index = win.store().featured_index();
    // Wraps the other way: with 3 entries, index 0 goes to 2. Testing for less than 1 sends a
    // negative index to the last entry too.
    show_featured_at(win, index < 1 ? count - 1 : index - 1);
}

void select_featured_game(ui::MainWindowState& win, int index) {
    // Unlike the two steps above, a direct choice outside the range is ignored, not wrapped.
    if (index < 0 || index >= win.store().featured_count()) return;
    show_featured_at(win, index);
}

// Moves the carousel only while the user can see it: window visible, store page current and front
// view open. The timer keeps running otherwise, so rotation resumes at the first tick after all
// three hold again.
void advance_featured_tick(ui::MainWindowState& win, bool window_shown) {
    if (!window_shown || win.current_page() != kStorePage || win.store().store_view() != kStoreFront) return;
    // A single entry would only be replaced by itself.
    if (win.store().featured_count() < 2) return;
    next_featured_game(win);
}

// Meant to run once per window: each call creates another ticker, and two of them would step the
// carousel twice per interval. The handlers hold the window through a QPointer and do nothing once
// it is gone.
void register_store_callbacks(ui::MainWindowState& win, const HandlerContext& context, StoreLinks links) {
    store_extras::register_wishlist_toggle(win, context, links.shell);
    checkout::register_checkout_callbacks(win, context, links);
    auto& store = win.store();
    const QPointer<ui::MainWindowState> window(&win);
    store.on_refresh_store_filter().set_handler([window] {
        if (!window.isNull()) window->store().refilter_store_browse();
    });
    store.on_reset_store_view().set_handler([window] {
        if (!window.isNull()) window->store().set_store_view(kStoreFront);
    });
    store_game_page::register_game_page_callbacks(win, context);
    store.on_next_featured_game().set_handler([window] {
        if (!window.isNull()) next_featured_game(*window);
    });
    store.on_previous_featured_game().set_handler([window] {
        if (!window.isNull()) previous_featured_game(*window);
    });
    store.on_select_featured_game().set_handler([window](int index) {
        if (!window.isNull()) select_featured_game(*window, index);
    });

    // The carousel's clock: the first tick at once, then every 6 s, for the life of the window.
    ui::MainWindow* handle = context.main_window_handle;
    auto tick = [window, handle] {
        if (window.isNull()) return;
        // A null handle counts as a hidden window, so the carousel then moves only by the user's
        // own steps.
        advance_featured_tick(*window, handle != nullptr && handle->window().isVisible());
    };
    // Parented to the window state, which deletes it on destruction; no other code has to stop it.
    auto* ticker = new QTimer(&win);
    ticker->setInterval(kFeaturedTickMs);
    QObject::connect(ticker, &QTimer::timeout, &win, tick);
    ticker->start();
    // A repeating timer first fires after a full interval, so this single shot supplies the early
    // tick, on the next turn of the event loop.
    QTimer::singleShot(0, &win, tick);
}

// Returns at once; the requests run on the runtime and the window changes later. Without a
// session, or with an empty token, nothing is started.
void schedule_owned_games_refresh(ui::MainWindowState& win, const HandlerContext& context, StoreLinks links) {
    auto session = context.sessions->current();
    if (!session || session->token().empty()) return;

    // The lambda captures nothing and takes all it needs by value: parameters are copied into the
    // coroutine frame, while captures would live in the lambda object, which is destroyed when
    // this function returns.
    auto task = [](HandlerContext handles, std::shared_ptr<const Session> asked, QPointer<ui::MainWindowState> window,
                   StoreLinks reach) -> asio::awaitable<void> {
        const api::ApiClient api = asked->api(handles.clients.main);
        auto user = co_await api::refresh_owned_games(api, asked->token());
        // Without a user record the refresh ends here, leaving state and window as they were. A
        // failed catalogue request is tolerated instead: the user and library are still updated
        // and the store keeps its present rows.
        if (!user) co_return;
        auto catalog = co_await api::fetch_store_catalog(api);
        // The refreshed record belongs to the session it was asked for: after an account switch it
        // would overwrite the other account's record.
        const core::SharedAppState app_state = handles.app_state;
        // The session check and the write share one hold of the lock. The copy returned lets the
        // UI step use the configuration without taking the lock for it.
        auto config = app_state->with([&](core::AppState& state) -> std::optional<core::config::LauncherConfig> {
            if (!handles.sessions->is_current(asked.get())) return std::nullopt;
            state.config.auth_user = std::move(*user);
            (void)core::config::save_config(state.config);
            return state.config;
        });
        if (!config) co_return;
        base::post_to_ui([app_state, sessions = handles.sessions, asked, window, reach, config = std::move(*config),
                          catalog = std::move(catalog)]() mutable {
            // Checked again because the account may change, or the window close, between the post
            // and this turn of the UI loop.
            if (window.isNull() || !sessions->is_current(asked.get())) return;
            auto account = reach.account.lock();
            auto library = reach.library.lock();
            if (account) account->apply_user_to_main_window(*window, config, true, false);
            std::vector<std::string> owned;
            // A user without a list of owned games leaves this empty, and the rows are then built
            // with no owned ids.
            if (config.auth_user && config.auth_user->owned_game_ids) owned = *config.auth_user->owned_game_ids;
            if (library) app_state->with([&](core::AppState& state) { library->build_library_model(*window, state); });
            if (catalog) install_fetched_catalog(*window, *catalog, owned);
        });
    };
    // The coroutine keeps the session alive, so its address cannot be reused by a newer session
    // while it is being compared as a pointer.
    context.runtime->spawn(task(context, std::move(session), QPointer<ui::MainWindowState>(&win), std::move(links)));
}

void install_store_services(const std::shared_ptr<StoreServices>& store,
                            const std::shared_ptr<const AccountServices>& account,
                            const std::shared_ptr<const LibraryServices>& library,
                            const std::shared_ptr<const ShellServices>& shell) {
    // The account and library links are weak and locked only when used, so the callbacks stored
    // below do not keep those services alive.
    const StoreLinks links{account, library, shell};
    store->install_catalog = [](ui::MainWindowState& win, std::vector<api::StoreGame> games,
                                std::vector<std::string> owned_ids) { install_fetched_catalog(win, games, owned_ids); };
    store->register_store_callbacks = [links](ui::MainWindowState& win, const HandlerContext& context) {
        register_store_callbacks(win, context, links);
    };
    store->schedule_owned_games_refresh = [links](ui::MainWindowState& win, const HandlerContext& context) {
        schedule_owned_games_refresh(win, context, links);
    };
}

}  // namespace halvenport::handlers::store
