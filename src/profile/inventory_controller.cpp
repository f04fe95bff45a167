#include "profile/inventory_controller.hpp"

#include "api/api_error.hpp"
#include "api/requests.hpp"
#include "api/status.hpp"
#include "app/session_posts.hpp"
#include "app/session_tasks.hpp"
#include "base/module_logger.hpp"
#include "base/ui_post.hpp"
#include "json/json.hpp"
#include "profile/profile_rows.hpp"
#include "profile/profile_state.hpp"
#include "ui/bind.hpp"
#include "ui/qt_text.hpp"
#include "ui/row_builders.hpp"

#include <fmt/format.h>

#include <expected>
#include <vector>

namespace halvenport::profile {

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto inventory_controller_log = base::module_logger<"halvenport::profile::inventory">;

namespace asio = boost::asio;

using ClaimResult = std::expected<std::vector<api::InventoryItem>, std::string>;

// The title of the founder claim's toasts, whatever the outcome.
constexpr std::string_view kFounderToastTitle = "RECOMPENSA DE FUNDADOR!";

asio::awaitable<ClaimResult> send_claim(const app::Session& session) {
    constexpr std::string_view unreachable = "Não foi possível solicitar o resgate do Pacote de Fundador";
    constexpr std::string_view invalid = "Resposta inválida do servidor";
    auto sent = co_await api::send_claim_starter(session.main_client());
    if (!sent) co_return std::unexpected(std::string(unreachable));
    const api::HttpResult& result = *sent;
    if (!result) {
        const api::HttpError& error = result.error();
        if (!error.status) co_return std::unexpected(std::string(unreachable));
        if (api::is_success_status(*error.status)) co_return std::unexpected(std::string(invalid));
        co_return std::unexpected(fmt::format("Erro no resgate (HTTP {})", *error.status));
    }
    if (!api::is_success_status(result->status())) {
        const auto value = api::parse_json_value(result->body);
        co_return std::unexpected(api::extract_api_error(value ? &*value : nullptr)
                                      .value_or(fmt::format("Erro no resgate (HTTP {})", result->status())));
    }
    auto reply = json::read_json_record<api::ClaimResponse>(result->body);
    if (!reply) co_return std::unexpected(std::string(invalid));
    if (reply->message) inventory_controller_log().debug("Founder pack claim: {}", *reply->message);
    co_return std::move(reply->items).value_or(std::vector<api::InventoryItem>{});
}

}  // namespace

std::shared_ptr<InventoryController> InventoryController::create(ProfileState& page, InventoryLinks links) {
    auto controller = std::make_shared<InventoryController>(page, std::move(links));
    controller->connect();
    return controller;
}

InventoryController::InventoryController(ProfileState& page, InventoryLinks links)
    : m_page(page), m_links(std::move(links)) {}

void InventoryController::connect() {
    const auto self = shared_from_this();
    m_page.on_load_inventory().set_handler(ui::bind(self, &InventoryController::load_inventory));
    m_page.on_redeem_founder_pack().set_handler(ui::bind(self, &InventoryController::redeem_founder_pack));
    // What the page shows of an account goes with its scope.
    m_session_change = at_each_account_end(m_links.sessions, weak_from_this(),
                                           [](InventoryController& held) { held.clear_account(); });
}

void InventoryController::show_items(std::vector<api::InventoryItem> items) {
    m_items = std::move(items);
    QList<profile::InventoryRow> rows;
    for (const auto& item : m_items) rows.push_back(profile::build_inventory_row(item));
    m_page.inventory_rows().set_rows(std::move(rows));
    m_page.set_inventory_count(static_cast<int>(m_items.size()));
    m_page.set_founder_reward_claimed(app::has_founder_badge(m_items));
}

void InventoryController::clear_account() {
    m_items.clear();
    m_page.inventory_rows().clear();
    m_page.set_inventory_count(0);
    m_page.set_founder_reward_claimed(false);
    m_page.set_founder_reward_status(QString());
    m_page.set_inventory_detail_open(false);
    m_page.set_inventory_selected_index(-1);
    m_page.set_inventory_item_detail({});
}

void InventoryController::load_inventory(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_items.size()) return;
    m_page.set_inventory_selected_index(index);
    m_page.set_inventory_item_detail(profile::build_inventory_row(m_items[static_cast<std::size_t>(index)]));
    m_page.set_inventory_detail_open(true);
}

void InventoryController::redeem_founder_pack() {
    auto session = m_links.sessions->current();
    if (!session) return;
    m_page.set_founder_reward_status(QStringLiteral("Resgatando Pacote de Fundador..."));
    m_links.runtime->spawn(claim_founder_pack(weak_from_this(), std::move(session)));
}

asio::awaitable<void> InventoryController::claim_founder_pack(std::weak_ptr<InventoryController> controller,
                                                              std::shared_ptr<const app::Session> session) {
    ClaimResult claimed = co_await send_claim(*session);
    if (!claimed) inventory_controller_log().warn("Founder pack claim failed: {}", claimed.error());
    // The reply belongs to the session that asked: after a sign-out or an account switch the items
    // would land on the other account. Checked on the UI thread, the one that signs out.
    base::post_to_ui([controller, session, claimed = std::move(claimed)] {
        if (!ui::detail::on_ui_thread()) return;
        const auto self = controller.lock();
        if (!self) return;
        if (!session->scope().live()) {
            inventory_controller_log().info("Founder pack reply dropped: the session changed meanwhile");
            return;
        }
        ProfileState& profile = self->m_page;
        const std::string icon = ui::brand_initial().toStdString();
        if (!claimed) {
            // The page shows no status line: the refusal reaches the user as a toast.
            profile.set_founder_reward_status(ui::qtext(claimed.error()));
            self->m_links.toasts->show(ui::Toast{"error", icon, std::string(kFounderToastTitle), claimed.error(), "",
                                                 std::nullopt, std::nullopt});
            return;
        }
        self->m_items = *claimed;
        self->m_links.toasts->show(
            ui::Toast{"system", icon, std::string(kFounderToastTitle),
                      "Você recebeu o Pacote de Fundador Orvek com skins e distintivos exclusivos!", "", std::nullopt,
                      std::nullopt});
        QList<profile::InventoryRow> rows;
        for (const auto& item : *claimed) rows.push_back(profile::build_inventory_row(item));
        profile.inventory_rows().set_rows(rows);
        profile.set_inventory_count(static_cast<int>(rows.size()));
        profile.set_founder_reward_claimed(true);
        profile.set_founder_reward_status(
            QStringLiteral("Pacote de Fundador resgatado com sucesso! Itens adicionados ao seu inventário."));
    });
}

void serve_inventory(InventoryServices& inventory, const std::shared_ptr<InventoryController>& controller) {
    inventory.show_inventory =
        [weak = std::weak_ptr<InventoryController>(controller)](const std::vector<api::InventoryItem>& items) {
            if (const auto held = weak.lock()) held->show_items(items);
        };
}

}  // namespace halvenport::profile
