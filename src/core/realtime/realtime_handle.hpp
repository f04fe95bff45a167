#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace halvenport::core::realtime {

namespace ws {
struct SetPresence;
}

// Where a session's realtime connection stands, as its task reports it.
enum class LinkState {
    connecting,  // trying: the first attempt, or again after the user asked for it
    up,          // a handshake completed: presence goes out and messages come in
    down,        // the last attempt failed or the connection was lost; it tries again by itself
    away,        // disconnected on purpose (offline mode), or for good (the session was refused)
};

// The handle of the realtime (presence and chat) connection of a signed-in session. Every operation
// may be called from any thread: it queues and returns at once, never waiting on the network, and
// whatever is queued after the connection ended for good is dropped. Releasing the last handle ends
// the connection once the messages already queued were handled.
class RealtimeConnection {
public:
    virtual ~RealtimeConnection() = default;

    // Remembers the presence (the next connection announces it in its header and first message) and
    // queues it.
    virtual void set_presence(const ws::SetPresence& presence) = 0;
    virtual void queue_invite(std::string target_username, std::string game_id, std::string game_name,
                              std::string connect_string) = 0;
    virtual void queue_typing(std::string target_user_id, bool is_typing) = 0;
    virtual void queue_p2p_signal(std::string target_user_id, std::string session_id,
                                  const nlohmann::json& payload) = 0;
    // Announces "offline", closes the connection and stays away until queue_reconnect.
    // False when it could not be queued.
    virtual bool queue_disconnect() = 0;
    virtual void queue_reconnect() = 0;

    // True from a completed handshake until that connection is dropped.
    virtual bool connected() const = 0;
};

using RealtimeConnectionPtr = std::shared_ptr<RealtimeConnection>;

}  // namespace halvenport::core::realtime
