#pragma once

// Reports to the moderators: a user, a profile comment or a chat message. The outcome comes back as a
// toast on the main window.

#include "app/context.hpp"

#include <QPointer>

#include <memory>
#include <string>

namespace halvenport::ui {
class MainWindowState;
}

namespace halvenport::handlers::reports {

// The reason keys the report dialog offers.
inline constexpr std::string_view kReasons[] = {"harassment", "spam", "scam", "inappropriate"};

// Sends the report in the background and returns at once; the toast goes to `window`. Signed out, or
// without a window to answer in, nothing is sent and nothing is shown. UI thread.
void submit_report(const HandlerContext& context, std::shared_ptr<const ShellServices> shell,
                   QPointer<ui::MainWindowState> window, std::string target_type, std::string target_id,
                   std::string reason);

// The request itself and its toast: "DENÚNCIA ENVIADA", or "DENÚNCIA" with the failure's text.
boost::asio::awaitable<void> run_report_task(HandlerContext context, std::shared_ptr<const ShellServices> shell,
                                             QPointer<ui::MainWindowState> window,
                                             std::shared_ptr<const Session> session, std::string target_type,
                                             std::string target_id, std::string reason);

}  // namespace halvenport::handlers::reports
