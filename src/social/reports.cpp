#include "social/reports.hpp"

#include "api/api_error.hpp"
#include "api/routes.hpp"
#include "api/status.hpp"
#include "app/session_posts.hpp"
#include "base/module_logger.hpp"
#include "base/ui_post.hpp"

#include <QThread>

#include <expected>

namespace halvenport::social::reports {

namespace {

constexpr auto reports_log = base::module_logger<"halvenport::handlers::reports">;

namespace asio = boost::asio;

// Nothing on success, else the text the toast shows.
asio::awaitable<std::expected<void, std::string>> send_report(api::ApiClient api, api::SessionToken token,
                                                              std::string target_type, std::string target_id,
                                                              std::string reason) {
    constexpr std::string_view unreachable = "Não foi possível enviar a denúncia";
    auto built = api::routes::report(api.base_url, token, target_type, target_id, reason);
    if (!built) co_return std::unexpected(std::string(unreachable));
    api::HttpResult result = co_await api.client.send(std::move(*built));
    if (!result) {
        const api::HttpError& error = result.error();
        // A success head is enough: the body is not read.
        if (error.status && api::is_success_status(*error.status)) co_return std::expected<void, std::string>{};
        if (!error.status) co_return std::unexpected(std::string(unreachable));
        co_return std::unexpected(std::string("Falha ao enviar a denúncia"));
    }
    if (api::is_success_status(result->status())) co_return std::expected<void, std::string>{};
    const auto value = api::parse_json_value(result->body);
    co_return std::unexpected(
        api::extract_api_error(value ? &*value : nullptr).value_or(std::string("Falha ao enviar a denúncia")));
}

}  // namespace

void submit_report(const handlers::HandlerContext& context, std::shared_ptr<ui::Toasts> toasts, std::string target_type,
                   std::string target_id, std::string reason) {
    if (!toasts) return;
    auto session = context.sessions->current();
    if (!session) return;
    context.runtime->spawn(run_report_task(std::move(toasts), std::move(session), std::move(target_type),
                                           std::move(target_id), std::move(reason)));
}

asio::awaitable<void> run_report_task(std::shared_ptr<ui::Toasts> toasts, std::shared_ptr<const Session> session,
                                      std::string target_type, std::string target_id, std::string reason) {
    auto sent = co_await send_report(session->main(), session->token(), target_type, target_id, reason);
    if (sent)
        reports_log().info({{"target_type", target_type}, {"reason", reason}}, "Report sent");
    else
        reports_log().warn({{"target_type", target_type}, {"reason", reason}}, "Report failed: {}", sent.error());
    post_while_current(std::move(toasts), std::move(session), [sent = std::move(sent)](ui::Toasts& shown) {
        ui::Toast toast{"system", "!", "DENÚNCIA ENVIADA", "Obrigado. A moderação da Orvek vai analisar.", "", {}, {}};
        if (!sent) {
            toast.title = "DENÚNCIA";
            toast.message = sent.error();
        }
        shown.show(toast);
    });
}

}  // namespace halvenport::social::reports
