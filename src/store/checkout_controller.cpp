#include "store/checkout_controller.hpp"

#include "api/requests.hpp"
#include "app/session_posts.hpp"
#include "base/module_logger.hpp"
#include "base/ui_post.hpp"
#include "core/state/config.hpp"
#include "store/store_state.hpp"
#include "ui/bind.hpp"
#include "ui/qt_text.hpp"
#include "ui/row_builders.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace halvenport::store {

namespace asio = boost::asio;

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto checkout_controller_log = base::module_logger<"halvenport::store::checkout">;

}  // namespace

std::string checkout_payment_path(std::string_view game_id) {
    std::string path = "/wallet?comprar=";
    for (const char c : game_id) {
        const bool keep =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (keep) path += c;
    }
    return path;
}

CheckoutController::CheckoutController(StoreState& state, std::shared_ptr<StoreController> store)
    : m_state(state), m_store(std::move(store)) {}

void CheckoutController::connect() {
    const auto self = shared_from_this();
    auto& checkout = m_state.checkout();
    checkout.on_open_store_game().set_handler(ui::bind(self, &CheckoutController::open_store_game));
    checkout.on_close_checkout().set_handler(ui::bind(self, &CheckoutController::close_checkout));
    checkout.on_purchase_game().set_handler(ui::bind(self, &CheckoutController::purchase_game));
    checkout.on_open_checkout_in_browser().set_handler(ui::bind(self, &CheckoutController::open_checkout_in_browser));
}

void CheckoutController::open_store_game(const QString& game_id) {
    auto& checkout = m_state.checkout();
    checkout.set_checkout_game_id(game_id);
    checkout.set_checkout_title(game_id);
    // A checkout opens clean: another game's price must never stand next to this game's confirm button.
    checkout.set_checkout_tagline({});
    checkout.set_checkout_price_text({});
    checkout.set_checkout_price_cents(0);
    checkout.set_checkout_loaded(false);
    checkout.set_checkout_error({});
    checkout.set_checkout_busy(false);
    checkout.set_checkout_done(false);
    checkout.set_checkout_open(true);
    const StoreLinks& links = m_store->links();
    // A checkout is the account's: it buys with its wallet, so it closes with the account's scope.
    m_closes_with_account = app::close_with_account(links.sessions.get(), weak_from_this(),
                                                    [](CheckoutController& held) { held.close_checkout(); });
    if (links.runtime == nullptr) return;
    const std::string api_url =
        links.config->read([](const core::state::config::LauncherConfig& config) { return config.api_url; });

    auto task = [](api::ApiClient api, QString id, std::weak_ptr<CheckoutController> weak) -> asio::awaitable<void> {
        auto game = co_await api::fetch_store_game(std::move(api), id.toStdString());
        if (!game) {
            // The dialog keeps the id as its title and offers no purchase.
            checkout_controller_log().debug("checkout game {} not loaded: {}", id.toStdString(),
                                            game.error().message());
            co_return;
        }
        base::post_to_ui([weak, id, game = std::move(*game)] {
            if (auto held = weak.lock()) held->apply_checkout_game(id, game);
        });
    };
    links.runtime->spawn(task(api::api_client_for(api_url, links.client), game_id, weak_from_this()));
}

void CheckoutController::apply_checkout_game(const QString& game_id, const api::StoreGame& game) {
    auto& checkout = m_state.checkout();
    if (!checkout.checkout_open() || checkout.checkout_game_id() != game_id) return;
    checkout.set_checkout_title(ui::qtext(game.title));
    checkout.set_checkout_tagline(ui::qtext(game.tagline));
    checkout.set_checkout_price_text(ui::money_text(game.price_cents));
    checkout.set_checkout_price_cents(static_cast<int>(game.price_cents));
    checkout.set_checkout_loaded(true);
}

void CheckoutController::close_checkout() {
    m_state.checkout().set_checkout_open(false);
    m_closes_with_account = {};
}

void CheckoutController::purchase_game(const QString& game_id) {
    const StoreLinks& links = m_store->links();
    auto session = links.sessions ? links.sessions->current() : nullptr;
    auto& checkout = m_state.checkout();
    if (!session || !session->has_token()) {
        checkout.set_checkout_error(QStringLiteral("Faça login para adquirir jogos."));
        return;
    }
    checkout.set_checkout_busy(true);
    checkout.set_checkout_error({});
    if (links.runtime == nullptr) return;

    auto task = [](std::shared_ptr<const app::Session> asked, StoreLinks reach, QString id,
                   std::weak_ptr<CheckoutController> weak) -> asio::awaitable<void> {
        const std::optional<core::state::AccountRequest> request =
            reach.account ? std::optional(reach.account->ask_for_user()) : std::nullopt;
        auto user = co_await api::add_game(asked->client(reach.client), id.toStdString());
        if (!user && !asked->scope().live()) {
            // Cut off by the account's leaving: nothing to tell, and the busy mark goes as after a late answer.
            checkout_controller_log().info("Purchase of {} cut off: its account left", id.toStdString());
            base::post_to_ui([weak] {
                if (auto held = weak.lock()) held->m_state.checkout().set_checkout_busy(false);
            });
            co_return;
        }
        if (!user) {
            checkout_controller_log().warn("Falha ao adquirir {}: {}", id.toStdString(), user.error().detailed());
            // The error is the asking account's: after a switch it must not land in the next one's checkout.
            app::post_while_current(weak, asked,
                                    [message = ui::qtext(user.error().message())](CheckoutController& held) {
                                        held.m_state.checkout().set_checkout_busy(false);
                                        held.m_state.checkout().set_checkout_error(message);
                                    });
            co_return;
        }
        // The reply belongs to the session that asked: after a sign-out or an account switch it would
        // overwrite the other account's record.
        auto config = request ? reach.account->keep_purchased_user(*asked, *request, *user) : std::nullopt;
        // When the reply of a request that left later is kept already, the purchase went through all the
        // same, and the account is fetched again (below) so that what it shows follows the server.
        const bool overtaken = config && config->auth_user_reply != request->number;
        if (!config) {
            base::post_to_ui([weak] {
                if (auto held = weak.lock()) held->m_state.checkout().set_checkout_busy(false);
            });
            co_return;
        }
        std::vector<std::string> owned_ids;
        if (config->auth_user) owned_ids = config->auth_user->owned_game_ids.value_or(std::vector<std::string>{});
        Acquired acquired{.config = std::move(*config), .owned_ids = std::move(owned_ids), .catalog = {}};
        if (auto catalog = co_await api::fetch_store_catalog(asked->api(reach.client)))
            acquired.catalog = std::move(*catalog);
        // Checked again: the catalogue with this account's games marked must not land on the next
        // account's store.
        base::post_to_ui([weak, sessions = reach.sessions, asked, id, overtaken, acquired = std::move(acquired)] {
            auto held = weak.lock();
            if (!held) return;
            if (!(asked && asked->scope().live())) {
                held->m_state.checkout().set_checkout_busy(false);
                return;
            }
            held->apply_acquired(id, acquired);
            if (overtaken) held->m_store->schedule_owned_games_refresh();
        });
    };
    links.runtime->spawn(task(std::move(session), links, game_id, weak_from_this()));
}

void CheckoutController::apply_acquired(const QString& game_id, const Acquired& acquired) {
    auto& checkout = m_state.checkout();
    checkout.set_checkout_busy(false);
    checkout.set_checkout_done(true);
    // Only the store page of the game bought turns to owned; another game's page stays as it is.
    if (m_state.store_game_id() == game_id) m_state.set_store_game_owned(true);
    m_store->show_owned_games(acquired.config);
    if (acquired.catalog) m_store->install_fetched_catalog(*acquired.catalog, acquired.owned_ids);
    if (const auto& toasts = m_store->links().toasts) {
        toasts->show(ui::Toast{.kind = "system",
                               .icon = "🎮",
                               .title = "JOGO ADQUIRIDO COM SUCESSO",
                               .message = "O jogo foi vinculado à sua conta Orvek Studios!",
                               .detail = "Acesse a aba Biblioteca para instalar e jogar.",
                               .accept_label = "IR PARA BIBLIOTECA",
                               .decline_label = "FECHAR"});
    }
}

void CheckoutController::open_checkout_in_browser(const QString& game_id) {
    const StoreLinks& links = m_store->links();
    if (links.open_web_app_page) links.open_web_app_page(checkout_payment_path(game_id.toStdString()));
    m_state.checkout().set_checkout_open(false);
    if (links.toasts) {
        links.toasts->show(ui::Toast{.kind = "system",
                                     .icon = "$",
                                     .title = "PAGAMENTO NO NAVEGADOR",
                                     .message = "Conclua o pagamento na página que abrimos.",
                                     .detail = "O jogo aparece na sua biblioteca assim que o pagamento for aprovado.",
                                     .accept_label = {},
                                     .decline_label = {}});
    }
}

}  // namespace halvenport::store
