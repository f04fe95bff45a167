#pragma once

// Reports to the moderators: a user, a profile comment or a chat message. The outcome comes back as a
// toast.

#include "social/social_links.hpp"
#include "ui/toasts.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace halvenport::social::reports {

// The reason keys the report dialog offers.
inline constexpr std::string_view kReasons[] = {"harassment", "spam", "scam", "inappropriate"};

// Sends the report for `session` in the background and returns at once; the toast goes to `toasts`.
// Without a session, or without toasts to answer in, nothing is sent and nothing is shown. UI thread.
void submit_report(const SocialLinks& links, std::shared_ptr<const app::Session> session,
                   std::shared_ptr<ui::Toasts> toasts, std::string target_type, std::string target_id,
                   std::string reason);

// The request itself and its toast: "DENÚNCIA ENVIADA", or "DENÚNCIA" with the failure's text.
boost::asio::awaitable<void> run_report_task(std::shared_ptr<ui::Toasts> toasts,
                                             std::shared_ptr<const app::Session> session, std::string target_type,
                                             std::string target_id, std::string reason);

}  // namespace halvenport::social::reports
