#pragma once

#include <memory>

namespace halvenport::core {

// The handle of the realtime (presence and chat) connection of a signed-in session, as the
// shell needs it: the quit path and offline mode only ask it to disconnect.
class RealtimeConnection {
public:
    virtual ~RealtimeConnection() = default;
    // Queues the "disconnect" message; false when it could not be queued.
    virtual bool queue_disconnect() = 0;
};

using RealtimeConnectionPtr = std::shared_ptr<RealtimeConnection>;

}  // namespace halvenport::core
