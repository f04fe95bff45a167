#pragma once

#include "core/p2p/friend_session.hpp"
#include "core/p2p/ice_session.hpp"

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace halvenport::app::net_bridge {

namespace p2p = core::p2p;

// The sending end of one session's signal channel. The channel closes when its last sender is dropped.
class SignalSender {
public:
    explicit SignalSender(p2p::SignalReceiver channel) : m_core(std::make_shared<Core>(std::move(channel))) {}
    // False when the channel is closed: the signal is dropped.
    bool send(p2p::Signal signal) const { return m_core->channel->push(std::move(signal)); }

private:
    struct Core {
        explicit Core(p2p::SignalReceiver c) : channel(std::move(c)) {}
        ~Core() { channel->close(); }
        Core(const Core&) = delete;
        Core& operator=(const Core&) = delete;
        p2p::SignalReceiver channel;
    };
    std::shared_ptr<Core> m_core;
};

// A new session's channel: the receiving end for its negotiation, the sending end for the table.
inline std::pair<SignalSender, p2p::SignalReceiver> make_signal_channel() {
    auto channel = p2p::SignalChannel::create();
    return {SignalSender(channel), channel};
}

struct FriendSessionEntry {
    std::string peer;  // only this user's signals reach the session
    SignalSender friend_signals;
    p2p::StopFlag stop_flag;
    bool hosted = false;
    // The account signed in when it began: its signals go out only while that account is signed in.
    std::optional<std::string> account;
};

inline constexpr std::size_t kMaxHostSessions = 16;

// Every running friend session of this launcher, host and joiner alike, by session id. Each operation
// takes the table's lock only for itself.
class SessionTable {
public:
    // Inserts a joiner session and returns the entry it replaced, if any.
    std::optional<FriendSessionEntry> register_joiner_session(const std::string& session_id, std::string peer,
                                                              SignalSender sender, p2p::StopFlag stop_flag,
                                                              std::optional<std::string> account = std::nullopt);
    // Inserts a host session unless kMaxHostSessions are already admitted; counting and inserting
    // happen under one lock.
    bool admit_host_session(const std::string& session_id, std::string peer, SignalSender sender,
                            p2p::StopFlag stop_flag, std::optional<std::string> account = std::nullopt);
    std::optional<FriendSessionEntry> remove_session(const std::string& session_id);
    // The session's sender when the id is known and the signal comes from its peer.
    std::optional<SignalSender> route(const std::string& session_id, const std::string& from_user_id);
    std::size_t hosted_count();
    std::size_t size();
    bool contains(const std::string& session_id);
    std::vector<std::pair<std::string, FriendSessionEntry>> take_all();

private:
    std::mutex m_mutex;
    std::unordered_map<std::string, FriendSessionEntry> m_entries;
};

}  // namespace halvenport::app::net_bridge
