#pragma once

#include "app/session.hpp"
#include "base/ui_post.hpp"
#include "ui/bind.hpp"

#include <memory>
#include <utility>

namespace halvenport::profile {

// Runs `job(controller)` on the UI thread while the controller lives and `session` is still the
// current session of `sessions`: a reply for a session that ended shows nothing.
template <class C, class F>
void post_while_current(const std::weak_ptr<C>& controller, std::shared_ptr<const SessionSource> sessions,
                        std::shared_ptr<const Session> session, F job) {
    base::post_to_ui(
        [controller, sessions = std::move(sessions), session = std::move(session), job = std::move(job)]() mutable {
            if (!ui::detail::on_ui_thread() || !sessions->is_current(session.get())) return;
            if (auto held = controller.lock()) job(*held);
        });
}

}  // namespace halvenport::profile
