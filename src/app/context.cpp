#include "app/context.hpp"

#include <QThread>

namespace halvenport::handlers {

bool HandlerContext::on_ui_thread() const {
    return QThread::currentThread() == ui_thread;
}

std::shared_ptr<Session> HandlerContext::new_session(SessionAccount account) const {
    return std::make_shared<Session>(
        std::move(account), SessionClients{api_main.client, api_account.client, api_social.client, api_short.client});
}

core::Cell<core::SharedSlot<core::RealtimeConnectionPtr>>& realtime_connection_cell() {
    static auto* cell = new core::Cell<core::SharedSlot<core::RealtimeConnectionPtr>>();
    return *cell;
}

core::RealtimeConnectionPtr connection_in(const core::SharedSlot<core::RealtimeConnectionPtr>& slot) {
    if (!slot) return nullptr;
    return slot->with([](const std::optional<core::RealtimeConnectionPtr>& held) {
        return held ? *held : core::RealtimeConnectionPtr{};
    });
}

core::RealtimeConnectionPtr current_realtime_connection() {
    const auto slot = realtime_connection_cell().get();
    return slot ? connection_in(*slot) : nullptr;
}

}  // namespace halvenport::handlers
