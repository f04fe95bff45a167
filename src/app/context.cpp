/*
 * Implements the helpers of the handlers' shared context: a thread check, the making of sessions
 * and a null-tolerant read of the realtime slot.
 */
#include "app/context.hpp"

#include <QThread>

namespace halvenport::handlers {

bool HandlerContext::on_ui_thread() const {
    return QThread::currentThread() == ui_thread;
}

// The clients are matched by position, so their order must follow the fields of SessionClients.
std::shared_ptr<Session> HandlerContext::new_session(SessionAccount account) const {
    return std::make_shared<Session>(
        std::move(account), SessionClients{api_main.client, api_account.client, api_social.client, api_short.client});
}

// Gives null both without a slot and for an empty one.
core::RealtimeConnectionPtr connection_in(const core::SharedSlot<core::RealtimeConnectionPtr>& slot) {
    if (!slot) return nullptr;
    return slot->with([](const std::optional<core::RealtimeConnectionPtr>& held) {
        return held ? *held : core::RealtimeConnectionPtr{};
    });
}

}  // namespace halvenport::handlers
