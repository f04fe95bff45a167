/*
 * Takes a store game from the opened dialog to its purchase. The handlers run on the UI thread and
 * write the window's store state; network work runs in tasks spawned on the runtime, which hold
 * the window as a QPointer and return through base::post_to_ui. A late game record is dropped
 * unless the dialog still shows that game, and a purchase is recorded only while the session that
 * asked for it is current. register_checkout_callbacks connects the store's callbacks to these
 * handlers.
 */
#include "handlers/checkout.hpp"

#include "api/requests.hpp"
#include "base/module_logger.hpp"
#include "base/ui_post.hpp"
#include "core/config.hpp"
#include "handlers/web_pages.hpp"
#include "ui/main_window_state.hpp"
#include "ui/qt_text.hpp"
#include "ui/row_builders.hpp"

#include <QPointer>

#include <optional>
#include <utility>
#include <vector>

namespace halvenport::handlers::checkout {

namespace asio = boost::asio;

namespace {

constexpr auto log = base::module_logger<"halvenport::handlers::checkout">;

using WindowRef = QPointer<ui::MainWindowState>;

// The parameters are values because the task outlives the handler that spawned it. The game id
// travels on to the UI job, where apply_checkout_game compares it with the id the dialog shows by
// then.
asio::awaitable<void> load_checkout_game(api::ApiClient api, QString game_id, WindowRef window) {
    auto game = co_await api::fetch_store_game(std::move(api), game_id.toStdString());
    if (!game) {
        // The dialog keeps the id as its title and offers no purchase.
        log().debug("checkout game {} not loaded: {}", game_id.toStdString(), game.error().message());
        co_return;
    }
    base::post_to_ui([window, game_id, game = std::move(*game)] {
        if (!window.isNull()) apply_checkout_game(*window, game_id, game);
    });
}

// What the UI thread needs after a purchase that went through for the session that asked for it.
struct Acquired {
    core::config::LauncherConfig config;
    std::vector<std::string> owned_ids;
    // Without a value when the fetch after the purchase failed; the store's catalogue is then not
    // reinstalled.
    std::optional<std::vector<api::StoreGame>> catalog;
};

// Runs on the UI thread after the last session check. The links are weak pointers locked one by
// one, so a handler that has gone is skipped and the remaining steps still apply.
void apply_acquired(ui::MainWindowState& win, const core::SharedAppState& app_state, const store::StoreLinks& links,
                    const QString& game_id, const Acquired& acquired) {
    auto& store = win.store();
    store.set_checkout_busy(false);
    store.set_checkout_done(true);
    // Only the store page of the game bought turns to owned; another game's page stays as it is.
    if (store.store_game_id() == game_id) store.set_store_game_owned(true);
    if (auto account = links.account.lock()) account->apply_user_to_main_window(win, acquired.config, true, false);
    if (auto library = links.library.lock())
        app_state->with([&](core::AppState& state) { library->build_library_model(win, state); });
    if (acquired.catalog) handlers::store::install_fetched_catalog(win, *acquired.catalog, acquired.owned_ids);
    if (auto shell = links.shell.lock()) {
        shell->show_toast(win, ui::Toast{.kind = "system",
                                         .icon = "🎮",
                                         .title = "JOGO ADQUIRIDO COM SUCESSO",
                                         .message = "O jogo foi vinculado à sua conta Orvek Studios!",
                                         .detail = "Acesse a aba Biblioteca para instalar e jogar.",
                                         .accept_label = "IR PARA BIBLIOTECA",
                                         .decline_label = "FECHAR"});
    }
}

// Three stages: buy, record the user under the session check, then fetch the catalogue and report.
// The task holds the session as a shared_ptr because is_current takes its raw address, which must
// stay valid across the awaits.
asio::awaitable<void> acquire_game(std::shared_ptr<const Session> session, api::ApiClient api, QString game_id,
                                   WindowRef window, HandlerContext context, store::StoreLinks links) {
    const core::SharedAppState app_state = context.app_state;
    auto user = co_await api::add_game(api, session->token(), game_id.toStdString());
    if (!user) {
        log().warn("Falha ao adquirir {}: {}", game_id.toStdString(), user.error().detailed());
        base::post_to_ui([window, message = ui::qtext(user.error().message())] {
            if (window.isNull()) return;
            window->store().set_checkout_busy(false);
            window->store().set_checkout_error(message);
        });
        co_return;
    }
    // The reply belongs to the session that asked: after a sign-out or an account switch it would
    // overwrite the other account's record.
    auto config = app_state->with([&](core::AppState& state) -> std::optional<core::config::LauncherConfig> {
        if (!context.sessions->is_current(session.get())) return std::nullopt;
        state.config.auth_user = *user;
        (void)core::config::save_config(state.config);
        return state.config;
    });
    // The session ended while the purchase ran: the busy mark is taken off, with no error line and
    // no success toast.
    if (!config) {
        base::post_to_ui([window] {
            if (!window.isNull()) window->store().set_checkout_busy(false);
        });
        co_return;
    }
    Acquired acquired{.config = std::move(*config),
                      .owned_ids = user->owned_game_ids.value_or(std::vector<std::string>{}),
                      .catalog = {}};
    // A failed fetch doesn't undo the purchase: `catalog` stays empty and apply_acquired goes on
    // without it.
    if (auto catalog = co_await api::fetch_store_catalog(api)) acquired.catalog = std::move(*catalog);
    // Checked again: the catalogue with this account's games marked must not land on the next account's store.
    base::post_to_ui([window, sessions = context.sessions, session, app_state, links = std::move(links), game_id,
                      acquired = std::move(acquired)] {
        if (window.isNull()) return;
        if (!sessions->is_current(session.get())) {
            window->store().set_checkout_busy(false);
            return;
        }
        apply_acquired(*window, app_state, links, game_id, acquired);
    });
}

}  // namespace

// The fields are reset before the load is spawned, so the record lands on a clean dialog. If game
// "a" is opened and then "b", the late record of "a" finds the id "b" in the dialog and is
// dropped.
void open_store_game(ui::MainWindowState& win, const HandlerContext& context, const QString& game_id) {
    auto& store = win.store();
    store.set_checkout_game_id(game_id);
    store.set_checkout_title(game_id);
    // A checkout opens clean: another game's price must never stand next to this game's confirm button.
    store.set_checkout_tagline({});
    store.set_checkout_price_text({});
    store.set_checkout_price_cents(0);
    // Zero cents is also the price of a free game, so this flag, not the price, tells that no
    // record has arrived.
    store.set_checkout_loaded(false);
    store.set_checkout_error({});
    store.set_checkout_busy(false);
    store.set_checkout_done(false);
    store.set_checkout_open(true);
    if (context.runtime == nullptr) return;
    const std::string api_url = context.app_state->with([](core::AppState& state) { return state.config.api_url; });
    context.runtime->spawn(
        load_checkout_game(api::api_client_for(api_url, context.clients.main), game_id, WindowRef(&win)));
}

void apply_checkout_game(ui::MainWindowState& win, const QString& game_id, const api::StoreGame& game) {
    auto& store = win.store();
    // A closed dialog keeps its game id, so the id alone would not be enough: both tests are
    // needed.
    if (!store.checkout_open() || store.checkout_game_id() != game_id) return;
    store.set_checkout_title(ui::qtext(game.title));
    store.set_checkout_tagline(ui::qtext(game.tagline));
    store.set_checkout_price_text(ui::money_text(game.price_cents));
    store.set_checkout_price_cents(static_cast<int>(game.price_cents));
    // Set last, so the dialog doesn't count as loaded while it still has the zero price of the
    // opening.
    store.set_checkout_loaded(true);
}

// Nothing is cancelled: the record of a running load is dropped by apply_checkout_game, and a
// running purchase goes on. The next opening resets the fields.
void close_checkout(ui::MainWindowState& win) {
    win.store().set_checkout_open(false);
}

void purchase_game(ui::MainWindowState& win, const HandlerContext& context, const store::StoreLinks& links,
                   const QString& game_id) {
    auto session = context.sessions->current();
    auto& store = win.store();
    // A session with an empty token counts as signed out.
    if (!session || session->token().empty()) {
        store.set_checkout_error(QStringLiteral("Faça login para adquirir jogos."));
        return;
    }
    store.set_checkout_busy(true);
    store.set_checkout_error({});
    if (context.runtime == nullptr) return;
    // Made before the next statement moves the session away.
    const api::ApiClient api = session->api(context.clients.main);
    context.runtime->spawn(acquire_game(std::move(session), api, game_id, WindowRef(&win), context, links));
}

// Characters outside the kept set are dropped, not escaped: "ab/c?d=1" gives
// "/wallet?comprar=abcd1", and an id with nothing to keep gives the bare prefix.
std::string checkout_payment_path(std::string_view game_id) {
    std::string path = "/wallet?comprar=";
    for (const char c : game_id) {
        // Fixed ASCII ranges do not depend on the locale, and the bytes of a multi-byte UTF-8
        // character fail them all.
        const bool keep =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (keep) path += c;
    }
    return path;
}

void open_checkout_in_browser(ui::MainWindowState& win, const HandlerContext& context, const store::StoreLinks& links,
                              const QString& game_id) {
    web_pages::open_web_app_with_sso(context, checkout_payment_path(game_id.toStdString()));
    win.store().set_checkout_open(false);
    if (auto shell = links.shell.lock()) {
        shell->show_toast(win,
                          ui::Toast{.kind = "system",
                                    .icon = "$",
                                    .title = "PAGAMENTO NO NAVEGADOR",
                                    .message = "Conclua o pagamento na página que abrimos.",
                                    .detail = "O jogo aparece na sua biblioteca assim que o pagamento for aprovado.",
                                    .accept_label = {},
                                    .decline_label = {}});
    }
}

// The handlers keep copies of the context and links, since these references need not outlive the
// registration, and a QPointer that they test on each call.
void register_checkout_callbacks(ui::MainWindowState& win, const HandlerContext& context,
                                 const store::StoreLinks& links) {
    auto& store = win.store();
    const WindowRef window(&win);
    store.on_open_store_game().set_handler([window, context](const QString& game_id) {
        if (!window.isNull()) open_store_game(*window, context, game_id);
    });
    store.on_close_checkout().set_handler([window] {
        if (!window.isNull()) close_checkout(*window);
    });
    store.on_purchase_game().set_handler([window, context, links](const QString& game_id) {
        if (!window.isNull()) purchase_game(*window, context, links, game_id);
    });
    store.on_open_checkout_in_browser().set_handler([window, context, links](const QString& game_id) {
        if (!window.isNull()) open_checkout_in_browser(*window, context, links, game_id);
    });
}

}  // namespace halvenport::handlers::checkout
