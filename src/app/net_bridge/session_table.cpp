/*
 * Keeps the running friend sessions in one map behind one mutex. Joiner and host sessions enter by
 * separate methods, and only the host side has a limit; route then finds the sender for an
 * incoming signal, and remove_session or take_all hands entries back to the caller. Entries own a
 * sender whose last drop closes the signal channel, so the methods move them out of the map and
 * let them die outside the lock. The table never raises a stop flag itself.
 */
#include "app/net_bridge/session_table.hpp"

#include <algorithm>

namespace halvenport::app::net_bridge {

std::optional<FriendSessionEntry> SessionTable::register_joiner_session(const std::string& session_id, std::string peer,
                                                                        SignalSender sender, p2p::StopFlag stop_flag,
                                                                        std::optional<std::string> account) {
    std::optional<FriendSessionEntry> replaced;
    std::lock_guard lock(m_mutex);
    // emplace leaves an existing key untouched, so the old entry has to be erased before the new
    // one can go in.
    if (auto it = m_entries.find(session_id); it != m_entries.end()) {
        replaced = std::move(it->second);
        m_entries.erase(it);
    }
    m_entries.emplace(session_id, FriendSessionEntry{std::move(peer), std::move(sender), std::move(stop_flag), false,
                                                     std::move(account)});
    return replaced;
}

bool SessionTable::admit_host_session(const std::string& session_id, std::string peer, SignalSender sender,
                                      p2p::StopFlag stop_flag, std::optional<std::string> account) {
    std::optional<FriendSessionEntry> replaced;  // dropped after the lock is released
    std::lock_guard lock(m_mutex);
    // Joiners don't count: 15 hosts and any number of joiners still admit one more, while 16 hosts
    // refuse it. The check comes before the lookup, so a refusal leaves the table unchanged, even
    // for an id it already holds.
    const auto hosted = std::ranges::count_if(m_entries, [](const auto& item) { return item.second.hosted; });
    if (static_cast<std::size_t>(hosted) >= kMaxHostSessions) return false;
    if (auto it = m_entries.find(session_id); it != m_entries.end()) {
        replaced = std::move(it->second);
        m_entries.erase(it);
    }
    m_entries.emplace(session_id, FriendSessionEntry{std::move(peer), std::move(sender), std::move(stop_flag), true,
                                                     std::move(account)});
    return true;
}

std::optional<FriendSessionEntry> SessionTable::remove_session(const std::string& session_id) {
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find(session_id);
    if (it == m_entries.end()) return std::nullopt;
    FriendSessionEntry entry = std::move(it->second);
    m_entries.erase(it);
    return entry;
}

std::optional<SignalSender> SessionTable::route(const std::string& session_id, const std::string& from_user_id) {
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find(session_id);
    // An unknown id and a signal from someone other than the peer give the same answer.
    if (it == m_entries.end() || it->second.peer != from_user_id) return std::nullopt;
    // The copy shares the channel, which stays open while the caller holds it, even if the session
    // is removed meanwhile.
    return it->second.friend_signals;
}

std::size_t SessionTable::hosted_count() {
    std::lock_guard lock(m_mutex);
    return static_cast<std::size_t>(
        std::ranges::count_if(m_entries, [](const auto& item) { return item.second.hosted; }));
}

std::size_t SessionTable::size() {
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

bool SessionTable::contains(const std::string& session_id) {
    std::lock_guard lock(m_mutex);
    return m_entries.contains(session_id);
}

std::vector<std::pair<std::string, FriendSessionEntry>> SessionTable::take_all() {
    std::unordered_map<std::string, FriendSessionEntry> taken;
    {
        // The swap empties the table in one step. The list is built after the lock is released,
        // and a session registered by then goes into the emptied table.
        std::lock_guard lock(m_mutex);
        taken.swap(m_entries);
    }
    std::vector<std::pair<std::string, FriendSessionEntry>> out;
    out.reserve(taken.size());
    for (auto& item : taken) out.emplace_back(item.first, std::move(item.second));
    return out;
}

}  // namespace halvenport::app::net_bridge
