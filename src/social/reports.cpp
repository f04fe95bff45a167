/*
 * Sends a report in a background coroutine and answers it with a toast whether it succeeds or
 * fails. submit_report() only checks its inputs and spawns; run_report_task() awaits the request,
 * logs the result and hands the toast to post_while_current, tied to the session that sent it.
 */
#include "social/reports.hpp"

#include "api/report_requests.hpp"
#include "app/session_posts.hpp"
#include "base/module_logger.hpp"

#include <expected>

namespace halvenport::social::reports {

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto reports_log = base::module_logger<"halvenport::handlers::reports">;

namespace asio = boost::asio;

}  // namespace

void submit_report(const SocialLinks& links, std::shared_ptr<const app::Session> session,
                   std::shared_ptr<ui::Toasts> toasts, std::string target_type, std::string target_id,
                   std::string reason) {
    if (!toasts || !session) return;
    // All arguments are moved in by value: the coroutine outlives this call, so references to the
    // caller's strings would dangle.
    links.runtime->spawn(run_report_task(std::move(toasts), std::move(session), std::move(target_type),
                                         std::move(target_id), std::move(reason)));
}

asio::awaitable<void> run_report_task(std::shared_ptr<ui::Toasts> toasts, std::shared_ptr<const app::Session> session,
                                      std::string target_type, std::string target_id, std::string reason) {
    auto sent = co_await api::send_report(session->main_client(), target_type, target_id, reason);
    if (sent)
        reports_log().info({{"target_type", target_type}, {"reason", reason}}, "Report sent");
    else
        reports_log().warn({{"target_type", target_type}, {"reason", reason}}, "Report failed: {}", sent.error());
    // `sent` is moved only after the log above has read its error.
    app::post_while_current(std::move(toasts), std::move(session), [sent = std::move(sent)](ui::Toasts& shown) {
        // Starts as the success text; a failure replaces the title and message and keeps the kind
        // and icon.
        ui::Toast toast{"system", "!", "DENÚNCIA ENVIADA", "Obrigado. A moderação da Orvek vai analisar.", "", {}, {}};
        if (!sent) {
            toast.title = "DENÚNCIA";
            toast.message = sent.error();
        }
        shown.show(toast);
    });
}

}  // namespace halvenport::social::reports
