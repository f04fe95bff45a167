/*
 * Turns calls on the connection into text lines and appends them to one list in call order, behind
 * a mutex, so a test can read while another thread queues. Presences are also kept as whole
 * structs, because their line carries the status alone. The overrides send nothing, and
 * connected() stays true even after a recorded disconnect.
 */
#pragma once

// A realtime connection that records what the launcher queues on it, for tests of the code that
// publishes presence, invitations and signals.

#include "core/realtime/realtime_handle.hpp"
#include "core/realtime/realtime_messages.hpp"

#include <nlohmann/json.hpp>

#include <mutex>
#include <string>
#include <vector>

namespace halvenport::testing {

class RecordingConnection final : public core::realtime::RealtimeConnection {
public:
    // One line per call: "presence in_game emberfold Jogando X", "disconnect", "reconnect", ...
    std::vector<std::string> calls() const {
        // The guard outlives the copy into the return value, so the caller gets a snapshot that
        // later calls do not change.
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    std::vector<core::realtime::ws::SetPresence> presences() const {
        std::lock_guard lock(m_mutex);
        return m_presences;
    }

    // Locks by itself instead of calling record(), so both lists grow under one lock; std::mutex
    // must not be locked twice by one thread.
    void set_presence(const core::realtime::ws::SetPresence& presence) override {
        std::lock_guard lock(m_mutex);
        m_presences.push_back(presence);
        m_calls.push_back("presence " + presence.status);
    }
    void queue_invite(std::string target_username, std::string game_id, std::string, std::string connect) override {
        record("invite " + target_username + " " + game_id + " " + connect);
    }
    void queue_typing(std::string target_user_id, bool is_typing) override {
        record("typing " + target_user_id + (is_typing ? " true" : " false"));
    }
    void queue_p2p_signal(std::string target_user_id, std::string session_id, const nlohmann::json& payload) override {
        // dump() writes compact JSON with sorted keys, so {"b":1,"a":2} ends the line as
        // {"a":2,"b":1}.
        record("p2p " + target_user_id + " " + session_id + " " + payload.dump());
    }
    bool queue_disconnect() override {
        record("disconnect");
        return true;
    }
    void queue_reconnect() override { record("reconnect"); }
    bool connected() const override { return true; }

private:
    void record(std::string call) {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(std::move(call));
    }

    mutable std::mutex m_mutex;
    std::vector<std::string> m_calls;
    std::vector<core::realtime::ws::SetPresence> m_presences;
};

}  // namespace halvenport::testing
