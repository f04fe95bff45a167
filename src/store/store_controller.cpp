#include "store/store_controller.hpp"

#include "api/requests.hpp"
#include "app/session_posts.hpp"
#include "base/ui_post.hpp"
#include "core/state/config.hpp"
#include "store/store_rows.hpp"
#include "store/store_state.hpp"
#include "ui/bind.hpp"
#include "ui/row_builders.hpp"
#include "ui/web_links.hpp"

#include <QTimer>

#include <algorithm>
#include <utility>

namespace halvenport::store {

namespace asio = boost::asio;

namespace {

constexpr int kStoreFront = 0;

QList<store::StoreGameItem> build_rows(const std::vector<api::StoreGame>& games,
                                       const std::vector<std::string>& owned_ids) {
    QList<store::StoreGameItem> rows;
    rows.reserve(static_cast<qsizetype>(games.size()));
    for (const api::StoreGame& game : games) rows.append(store::build_store_game_detail(game, owned_ids));
    return rows;
}

// The fetched page row with the fields a catalogue reload may change: the price and discount, the
// account's ownership and marks, and where the game stands in the store.
store::StoreGameItem refreshed_by_catalogue(store::StoreGameItem page, const store::StoreGameItem& row) {
    page.price_cents = row.price_cents;
    page.price_text = row.price_text;
    page.discount_percent = row.discount_percent;
    page.original_price_text = row.original_price_text;
    page.owned = row.owned;
    page.wishlisted = row.wishlisted;
    page.review_summary = row.review_summary;
    page.coming_soon = row.coming_soon;
    page.featured = row.featured;
    return page;
}

}  // namespace

StoreController::StoreController(StoreState& store, StoreLinks links) : m_store(store), m_links(std::move(links)) {}

StoreController::~StoreController() = default;

void StoreController::connect() {
    const auto self = shared_from_this();
    m_store.on_refresh_store_filter().set_handler(ui::bind(self, &StoreController::refresh_store_filter));
    m_store.on_reset_store_view().set_handler(ui::bind(self, &StoreController::reset_store_view));
    m_store.on_open_store_game_details().set_handler(ui::bind(self, &StoreController::open_store_game_details));
    m_store.on_open_store_details().set_handler(ui::bind(self, &StoreController::open_store_game_details));
    m_store.on_next_featured_game().set_handler(ui::bind(self, &StoreController::next_featured_game));
    m_store.on_previous_featured_game().set_handler(ui::bind(self, &StoreController::previous_featured_game));
    m_store.on_select_featured_game().set_handler(ui::bind(self, &StoreController::select_featured_game));
    m_store.on_toggle_wishlist_entry().set_handler(ui::bind(self, &StoreController::toggle_wishlist_entry));
    m_store.set_web_store_base(QString::fromUtf8(ui::kWebStoreBase.data(), ui::kWebStoreBase.size()));

    // The carousel's clock: the first tick at once, then every 6 s, for the life of the controller.
    auto tick = [weak = std::weak_ptr<StoreController>(self)] {
        if (auto held = weak.lock())
            held->advance_featured_tick(held->m_links.store_page_shown && held->m_links.store_page_shown());
    };
    m_ticker = std::make_unique<QTimer>();
    m_ticker->setInterval(kFeaturedTickMs);
    QObject::connect(m_ticker.get(), &QTimer::timeout, m_ticker.get(), tick);
    m_ticker->start();
    QTimer::singleShot(0, m_ticker.get(), tick);

    if (m_links.sessions)
        m_session_change = app::on_session_change(
            m_links.sessions, weak_from_this(),
            [](StoreController& held, const auto& current) { held.account_changed(current != nullptr); });
}

std::vector<std::string> StoreController::owned_game_ids() const {
    return m_links.config->read([](const core::state::config::LauncherConfig& config) {
        if (config.auth_user && config.auth_user->owned_game_ids) return *config.auth_user->owned_game_ids;
        return std::vector<std::string>{};
    });
}

void StoreController::account_changed(bool signed_in) {
    // At a sign-out the configuration may still name the account that left.
    const std::vector<std::string> owned = signed_in ? owned_game_ids() : std::vector<std::string>{};
    // The rows are marked again for the new account from what is known of it; its own marks load with
    // the next catalogue install, as for any account.
    QList<store::StoreGameItem> rows = m_store.store_games().rows();
    int wishlisted = 0;
    for (store::StoreGameItem& row : rows) {
        row.owned = std::ranges::find(owned, row.id.toStdString()) != owned.end();
        row.wishlisted = false;
        apply_store_extras_to_item(row);
        wishlisted += row.wishlisted ? 1 : 0;
    }
    for (const store::StoreGameItem& row : rows)
        if (row.id == m_store.featured_game().id) m_store.set_featured_game(row);
    m_store.store_games().set_rows(rows);
    m_store.set_wishlist_count(wishlisted);
    m_store.set_store_search_text({});
    m_store.set_store_view(kStoreFront);
    m_store.set_store_page_index(0);
    m_store.set_store_game_id({});
    m_store.set_store_game_owned(false);
    m_store.set_store_game_detail({});
    m_fetched_game_id.clear();
    m_store.refilter_store_browse();
}

void StoreController::refresh_store_filter() {
    m_store.refilter_store_browse();
}

void StoreController::reset_store_view() {
    m_store.set_store_view(kStoreFront);
}

void StoreController::show_featured_at(int index) {
    m_store.set_featured_index(index);
    const QList<store::StoreGameItem> rows = featured_rows();
    if (index < rows.size()) m_store.set_featured_game(rows.at(index));
}

void StoreController::catalog_failed(const QString& text) {
    // A catalogue already shown stays; the failure is told only in place of one.
    if (m_store.store_games().rows().isEmpty()) m_store.set_store_error(text);
}

void StoreController::install_catalog(QList<store::StoreGameItem> rows) {
    auto& store = m_store;
    store.set_store_error(QString());
    for (store::StoreGameItem& row : rows) apply_store_extras_to_item(row);
    load_store_game_extras_if_due(rows);

    store.set_wishlist_count(
        static_cast<int>(std::ranges::count_if(rows, [](const store::StoreGameItem& row) { return row.wishlisted; })));
    // The three views are live filters over this model: they follow the reset.
    store.store_games().set_rows(rows);

    // Chips: every genre label once, in byte order.
    std::vector<std::string> labels;
    for (const store::StoreGameItem& row : rows)
        for (const QString& genre : row.genres) labels.push_back(genre.toStdString());
    std::ranges::sort(labels);
    labels.erase(std::ranges::unique(labels).begin(), labels.end());
    QStringList chips;
    for (const std::string& label : labels) chips.append(QString::fromStdString(label));
    if (!chips.contains(store.store_selected_genre())) store.set_store_selected_genre({});
    store.store_genre_names().setStringList(chips);
    store.refilter_store_browse();

    // Pictures on the next turn, so the install itself stays short.
    QTimer::singleShot(0, &store, [weak = weak_from_this(), rows] {
        auto held = weak.lock();
        if (held && held->m_links.library) held->m_links.library->load_store_pictures(rows);
    });

    QList<store::StoreGameItem> featured;
    for (const store::StoreGameItem& row : rows)
        if (row.featured) featured.append(row);
    if (featured.isEmpty())
        for (const store::StoreGameItem& row : rows)
            if (!row.coming_soon) featured.append(row);
    if (featured.isEmpty()) featured = rows;
    const int count = static_cast<int>(featured.size());
    store.set_featured_count(count);
    if (count == 0) {
        store.set_featured_index(0);
    } else {
        const int index = ((store.featured_index() % count) + count) % count;
        store.set_featured_index(index);
        store.set_featured_game(featured.at(index));
    }

    // Only the open game's own row reaches the page: another game's row under this id would show one
    // game while the page acts on another. Once the page holds the game's fetched record, the thinner
    // catalogue row only refreshes what it carries for the account (price, ownership, marks), so the
    // record's page blocks stay.
    for (const store::StoreGameItem& row : rows) {
        if (row.id != store.store_game_id()) continue;
        if (m_fetched_game_id == row.id)
            store.set_store_game_detail(refreshed_by_catalogue(store.store_game_detail(), row));
        else
            store.set_store_game_detail(row);
        break;
    }
}

void StoreController::install_fetched_catalog(const std::vector<api::StoreGame>& games,
                                              const std::vector<std::string>& owned_ids) {
    install_catalog(build_rows(games, owned_ids));
}

QList<store::StoreGameItem> StoreController::featured_rows() const {
    const QList<store::StoreGameItem>& all = m_store.store_games().rows();
    QList<store::StoreGameItem> featured;
    for (const store::StoreGameItem& row : all)
        if (row.featured) featured.append(row);
    return featured.isEmpty() ? all : featured;
}

void StoreController::next_featured_game() {
    const int count = m_store.featured_count();
    if (count <= 0) return;
    show_featured_at((m_store.featured_index() + 1) % count);
}

void StoreController::previous_featured_game() {
    const int count = m_store.featured_count();
    if (count <= 0) return;
    const int index = m_store.featured_index();
    show_featured_at(index < 1 ? count - 1 : index - 1);
}

void StoreController::select_featured_game(int index) {
    if (index < 0 || index >= m_store.featured_count()) return;
    show_featured_at(index);
}

void StoreController::advance_featured_tick(bool store_page_shown) {
    if (!store_page_shown || m_store.store_view() != kStoreFront) return;
    if (m_store.featured_count() < 2) return;
    next_featured_game();
}

void StoreController::show_owned_games(const core::state::config::LauncherConfig& config) {
    if (m_links.account) m_links.account->show_user(config);
    if (m_links.library) m_links.library->rebuild_library();
}

void StoreController::schedule_owned_games_refresh() {
    if (!m_links.sessions || m_links.runtime == nullptr) return;
    auto session = m_links.sessions->current();
    if (!session || !session->has_token()) return;

    auto task = [](StoreLinks links, std::shared_ptr<const app::Session> asked,
                   std::weak_ptr<StoreController> weak) -> asio::awaitable<void> {
        if (!links.account) co_return;
        const core::state::AccountRequest request = links.account->ask_for_user();
        auto user = co_await api::refresh_owned_games(asked->client(links.client));
        if (!user) co_return;
        auto catalog = co_await api::fetch_store_catalog(asked->api(links.client));
        // The refreshed record belongs to the session it was asked for: after an account switch it
        // would overwrite the other account's record. One that left before a purchase's changes nothing,
        // and the store shows the record as it is.
        auto config = links.account->keep_purchased_user(*asked, request, *user);
        if (!config) co_return;
        app::post_while_current(weak, asked,
                                [config = std::move(*config), catalog = std::move(catalog)](StoreController& held) {
                                    held.show_owned_games(config);
                                    std::vector<std::string> owned;
                                    if (config.auth_user && config.auth_user->owned_game_ids)
                                        owned = *config.auth_user->owned_game_ids;
                                    if (catalog) held.install_fetched_catalog(*catalog, owned);
                                });
    };
    m_links.runtime->spawn(task(m_links, std::move(session), weak_from_this()));
}

}  // namespace halvenport::store
