// The store controller's game page: opening a game shows its catalogue row at once, then the record
// fetched from the backend replaces it (with the store extras and its pictures) and stays through
// catalogue reloads.
#include "store/store_controller.hpp"

#include "api/requests.hpp"
#include "base/module_logger.hpp"
#include "base/ui_post.hpp"
#include "store/store_rows.hpp"
#include "store/store_state.hpp"
#include "ui/row_builders.hpp"

#include <algorithm>
#include <utility>

namespace halvenport::store {

namespace asio = boost::asio;

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto store_game_page_log = base::module_logger<"halvenport::store::store_game_page">;

constexpr int kGamePage = 1;

}  // namespace

void StoreController::open_store_game_details(const QString& game_id) {
    auto& store = m_store;
    store.set_store_game_id(game_id);
    store.set_store_view(kGamePage);
    store.set_store_page_index(0);

    // The API base and the games the signed-in account owns, read together.
    struct Opening {
        std::string api_url;
        std::vector<std::string> owned_ids;
    };
    const Opening opening = m_links.config->read([](const core::state::config::LauncherConfig& config) {
        Opening out{config.api_url, {}};
        if (config.auth_user && config.auth_user->owned_game_ids) out.owned_ids = *config.auth_user->owned_game_ids;
        return out;
    });
    const std::string id = game_id.toStdString();
    store.set_store_game_owned(std::ranges::find(opening.owned_ids, id) != opening.owned_ids.end());

    // The catalogue row shows at once; an id the catalogue lacks keeps the previous row until the fetch.
    m_fetched_game_id.clear();
    for (const store::StoreGameItem& row : store.store_games().rows()) {
        if (row.id == game_id) {
            store.set_store_game_detail(row);
            break;
        }
    }

    if (m_links.runtime == nullptr) return;
    // Fetches the open game's record; a failure leaves the page on the catalogue row, without a message.
    // The owned marks are the account's that opened the page: the record lands only while its scope
    // lives, or, opened signed out, while nobody has signed in.
    auto task = [](api::ApiClient api, std::string fetched_id, std::vector<std::string> owned,
                   std::weak_ptr<StoreController> weak, std::shared_ptr<const app::SessionSource> sessions,
                   std::weak_ptr<app::AccountScope> scope, bool signed_in) -> asio::awaitable<void> {
        auto game = co_await api::fetch_store_game(api, fetched_id);
        if (!game) {
            store_game_page_log().debug({{"game_id", fetched_id}}, "Store game not refreshed: {}",
                                        game.error().detailed());
            co_return;
        }
        base::post_to_ui([weak, fetched_id = std::move(fetched_id), game = std::move(*game), owned = std::move(owned),
                          sessions = std::move(sessions), scope = std::move(scope), signed_in] {
            const auto live = scope.lock();
            const bool same_account = signed_in ? live && live->live() : !sessions || !sessions->current();
            if (!same_account) return;
            if (auto held = weak.lock())
                held->apply_fetched_store_game(QString::fromStdString(fetched_id), game, owned);
        });
    };
    const auto session = m_links.sessions ? m_links.sessions->current() : nullptr;
    m_links.runtime->spawn(task(
        api::api_client_for(opening.api_url, m_links.client), id, opening.owned_ids, weak_from_this(), m_links.sessions,
        session ? session->scope_handle() : std::weak_ptr<app::AccountScope>(), session != nullptr));
}

void StoreController::apply_fetched_store_game(const QString& game_id, const api::StoreGame& game,
                                               const std::vector<std::string>& owned_ids) {
    auto& store = m_store;
    // Another game opened while this one was on its way: its row would show on that game's page.
    if (store.store_game_id() != game_id) return;
    store::StoreGameItem row = store::build_store_game_detail(game, owned_ids);
    // The extras now, so the wishlist mark and the review line do not vanish until the next load.
    apply_store_extras_to_item(row);
    store.set_store_game_price_text(row.price_text);
    store.set_store_game_price_cents(row.price_cents);
    store.set_store_game_detail(row);
    m_fetched_game_id = game_id;
    if (m_links.library) m_links.library->load_store_pictures({row});
}

}  // namespace halvenport::store
