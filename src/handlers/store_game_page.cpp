#include "handlers/store_game_page.hpp"

#include "api/requests.hpp"
#include "base/module_logger.hpp"
#include "base/ui_post.hpp"
#include "handlers/images.hpp"
#include "handlers/store_extras.hpp"
#include "handlers/window.hpp"
#include "ui/main_window_state.hpp"
#include "ui/row_builders.hpp"
#include "ui/web_links.hpp"

#include <QPointer>

#include <algorithm>

namespace halvenport::handlers::store_game_page {

namespace asio = boost::asio;

namespace {

constexpr auto log = base::module_logger<"halvenport::handlers::store_game_page">;

constexpr int kGamePage = 1;

// Fetches the open game's record; a failure leaves the page on the catalogue row, without a message.
asio::awaitable<void> refresh_open_store_game(api::ApiClient api, std::string game_id,
                                              std::vector<std::string> owned_ids,
                                              QPointer<ui::MainWindowState> window) {
    auto game = co_await api::fetch_store_game(api, game_id);
    if (!game) {
        log().debug({{"game_id", game_id}}, "Store game not refreshed: {}", game.error().detailed());
        co_return;
    }
    base::post_to_ui([window, game_id = std::move(game_id), game = std::move(*game), owned_ids = std::move(owned_ids)] {
        if (!window.isNull()) apply_fetched_store_game(*window, QString::fromStdString(game_id), game, owned_ids);
    });
}

}  // namespace

void open_store_game_details(ui::MainWindowState& win, const HandlerContext& context, const QString& game_id) {
    auto& store = win.store();
    store.set_store_game_id(game_id);
    store.set_store_view(kGamePage);
    store.set_store_page_index(0);

    // The API base and the games the signed-in account owns, read together.
    struct Opening {
        std::string api_url;
        std::vector<std::string> owned_ids;
    };
    const Opening session = context.app_state->with([](core::AppState& state) {
        Opening out{state.config.api_url, {}};
        if (state.config.auth_user && state.config.auth_user->owned_game_ids)
            out.owned_ids = *state.config.auth_user->owned_game_ids;
        return out;
    });
    const std::string id = game_id.toStdString();
    store.set_store_game_owned(std::ranges::find(session.owned_ids, id) != session.owned_ids.end());

    // The catalogue row shows at once; an id the catalogue lacks keeps the previous row until the fetch.
    for (const ui::StoreGameItem& row : store.store_games().rows()) {
        if (row.id == game_id) {
            store.set_store_game_detail(row);
            break;
        }
    }

    if (context.runtime == nullptr) return;
    context.runtime->spawn(refresh_open_store_game(api::api_client_for(session.api_url, context.api_main.client), id,
                                                   session.owned_ids, QPointer<ui::MainWindowState>(&win)));
}

void apply_fetched_store_game(ui::MainWindowState& win, const QString& game_id, const api::StoreGame& game,
                              const std::vector<std::string>& owned_ids) {
    auto& store = win.store();
    // Another game opened while this one was on its way: its row would show on that game's page.
    if (store.store_game_id() != game_id) return;
    ui::StoreGameItem row = ui::build_store_game_detail(game, owned_ids);
    // The extras now, so the wishlist mark and the review line do not vanish until the next load.
    store_extras::apply_store_extras_to_item(row);
    store.set_store_game_price_text(row.price_text);
    store.set_store_game_price_cents(row.price_cents);
    store.set_store_game_detail(row);
    images::apply_store_images(win, {row});
}

void register_game_page_callbacks(ui::MainWindowState& win, const HandlerContext& context) {
    auto& store = win.store();
    store.set_web_store_base(QString::fromUtf8(ui::kWebStoreBase.data(), ui::kWebStoreBase.size()));
    const QPointer<ui::MainWindowState> window(&win);
    auto open = [window, context](const QString& game_id) {
        if (!window.isNull()) open_store_game_details(*window, context, game_id);
    };
    store.on_open_store_game_details().set_handler(open);
    store.on_open_store_details().set_handler(open);
}

}  // namespace halvenport::handlers::store_game_page
