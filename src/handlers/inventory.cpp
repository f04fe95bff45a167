/*
 * Claims the founder pack over HTTP and shows inventory items in the profile. A click captures the
 * current session and spawns a coroutine; the coroutine turns the reply into items or an error
 * text and posts that to the UI thread, where cache, rows and status are updated. The shared
 * inventory cache links the two callbacks: a successful claim replaces it, and opening an item's
 * detail reads it by row index.
 */
#include "handlers/inventory.hpp"

#include "api/api_error.hpp"
#include "api/routes.hpp"
#include "api/status.hpp"
#include "base/module_logger.hpp"
#include "base/ui_post.hpp"
#include "json/json.hpp"
#include "ui/main_window_state.hpp"
#include "ui/qt_text.hpp"
#include "ui/row_builders.hpp"

#include <QThread>

#include <fmt/format.h>
#include <expected>
#include <vector>

namespace halvenport::handlers::inventory {

namespace {

constexpr auto log = base::module_logger<"halvenport::handlers::inventory">;

namespace asio = boost::asio;

using ClaimResult = std::expected<std::vector<api::InventoryItem>, std::string>;

// Reduces each outcome to the items or a text that is shown to the user as it stands. It holds
// `session` by reference across the await, so the caller has to keep the session alive until it
// finishes.
asio::awaitable<ClaimResult> send_claim(const Session& session) {
    // The local `api` does not hide the namespace: a name before `::` is looked up only among
    // namespaces, types and templates.
    const api::ApiClient api = session.main();
    constexpr std::string_view unreachable = "Não foi possível solicitar o resgate do Pacote de Fundador";
    constexpr std::string_view invalid = "Resposta inválida do servidor";
    auto built = api::routes::claim_starter(api.base_url, session.token());
    if (!built) co_return std::unexpected(std::string(unreachable));
    api::HttpResult result = co_await api.client.send(std::move(*built));
    if (!result) {
        const api::HttpError& error = result.error();
        // An error without a status counts as unreachable, one with a success status (say 200) as
        // an invalid reply, and one with 503 gives "Erro no resgate (HTTP 503)".
        if (!error.status) co_return std::unexpected(std::string(unreachable));
        if (api::is_success_status(*error.status)) co_return std::unexpected(std::string(invalid));
        co_return std::unexpected(fmt::format("Erro no resgate (HTTP {})", *error.status));
    }
    // The server's own error text is preferred; when none can be extracted, the text with the
    // status code is used.
    if (!api::is_success_status(result->status())) {
        const auto value = api::parse_json_value(result->body);
        co_return std::unexpected(api::extract_api_error(value ? &*value : nullptr)
                                      .value_or(fmt::format("Erro no resgate (HTTP {})", result->status())));
    }
    auto reply = json::read_json_record<api::ClaimResponse>(result->body);
    if (!reply) co_return std::unexpected(std::string(invalid));
    if (reply->message) log().debug("Founder pack claim: {}", *reply->message);
    // A reply without an item list is still a success and yields an empty list.
    co_return std::move(reply->items).value_or(std::vector<api::InventoryItem>{});
}

}  // namespace

// Context, shell and session are taken by value because the coroutine outlives the click handler
// that starts it.
asio::awaitable<void> claim_founder_pack(HandlerContext context, std::weak_ptr<const ShellServices> shell,
                                         std::shared_ptr<const Session> session) {
    ClaimResult claimed = co_await send_claim(*session);
    if (!claimed) log().warn("Founder pack claim failed: {}", claimed.error());
    base::post_to_ui([context, shell, session, claimed = std::move(claimed)] {
        if (!context.on_ui_thread() || context.main_window.isNull()) return;
        // The reply belongs to the session that asked: after a sign-out or an account switch the items
        // would land on the other account. Checked here, on the thread that signs out.
        if (!context.sessions->is_current(session.get())) {
            log().info("Founder pack reply dropped: the session changed meanwhile");
            return;
        }
        ui::MainWindowState& win = *context.main_window;
        ui::ProfileState& profile = win.profile();
        // A failed claim changes only the status text; cache, rows and count keep their contents.
        if (!claimed) {
            profile.set_founder_reward_status(ui::qtext(claimed.error()));
            return;
        }
        // Cache and rows are filled from the same list in the same order within one UI-thread
        // task, which keeps a row's index valid as a cache index in on_load_inventory.
        context.inventory_cache->with([&](std::vector<api::InventoryItem>& cache) { cache = *claimed; });
        // If the shell services are gone, only the toast is skipped.
        if (const auto held = shell.lock()) {
            held->show_toast(
                win, ui::Toast{"system", ui::brand_initial().toStdString(), "RECOMPENSA DE FUNDADOR!",
                               "Você recebeu o Pacote de Fundador Orvek com skins e distintivos exclusivos!", "",
                               std::nullopt, std::nullopt});
        }
        QList<ui::InventoryRow> rows;
        for (const auto& item : *claimed) rows.push_back(ui::build_inventory_row(item));
        profile.inventory_rows().set_rows(rows);
        profile.set_inventory_count(static_cast<int>(rows.size()));
        profile.set_founder_reward_claimed(true);
        profile.set_founder_reward_status(
            QStringLiteral("Pacote de Fundador resgatado com sucesso! Itens adicionados ao seu inventário."));
    });
}

void register_inventory_callbacks(ui::MainWindowState& win, const HandlerContext& context,
                                  std::weak_ptr<const ShellServices> shell) {
    QPointer<ui::MainWindowState> weak = &win;
    win.profile().on_load_inventory().set_handler([weak, context](int index) {
        if (!context.on_ui_thread() || weak.isNull()) return;
        context.inventory_cache->with([&](const std::vector<api::InventoryItem>& items) {
            // The negative test must come before the cast, since -1 as size_t would be a huge
            // number. With 3 items the indexes 0 to 2 pass; any other leaves the detail as it was.
            if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return;
            ui::ProfileState& profile = weak->profile();
            profile.set_inventory_selected_index(index);
            profile.set_inventory_item_detail(ui::build_inventory_row(items[static_cast<std::size_t>(index)]));
            // Opened last, so the detail already holds the chosen item when it appears.
            profile.set_inventory_detail_open(true);
        });
    });
    win.profile().on_redeem_founder_pack().set_handler([weak, context, shell] {
        if (!context.on_ui_thread()) return;
        // The session is fixed at the click and moves into the coroutine, which later compares
        // this same object with the current one. Without a session nothing is sent and the status
        // stays unchanged.
        auto session = context.sessions->current();
        if (!session) return;
        // Interim text; the posted result replaces it with the success or error text unless that
        // reply is dropped.
        if (!weak.isNull())
            weak->profile().set_founder_reward_status(QStringLiteral("Resgatando Pacote de Fundador..."));
        context.runtime->spawn(claim_founder_pack(context, shell, std::move(session)));
    });
}

void install_inventory_services(StoreServices& store, const std::shared_ptr<const ShellServices>& shell) {
    // Held weakly, so the callback stored in the store slice does not prolong the shell's life.
    store.register_inventory_callbacks = [shell = std::weak_ptr<const ShellServices>(shell)](
                                             ui::MainWindowState& win, const HandlerContext& context) {
        register_inventory_callbacks(win, context, shell);
    };
}

}  // namespace halvenport::handlers::inventory
