#pragma once

#include "api/records/account.hpp"
#include "app/sdk_server/registry.hpp"
#include "app/session.hpp"
#include "orvek/protocol.hpp"

#include <memory>
#include <mutex>

namespace halvenport::app::sdk_server {

// The welcome's user: the display name when the user has one (an empty one included), else the name.
orvek::SdkUser welcome_user(const api::AuthUserInfo& user);

// The account a game connection was welcomed for, followed across sign-outs and switches: while it is
// not the signed-in one the connection gets none of its session, hears `session_ended`, and is
// welcomed again on the same connection when that account signs in again. Another account's session
// is never handed to it.
class GameAccount {
public:
    // Follows `sessions` for `user` from now on, starting from the current session, silently; `sender`
    // is told of each end and return.
    static std::shared_ptr<GameAccount> follow(std::shared_ptr<const SessionSource> sessions, api::AuthUserInfo user,
                                               OutgoingSender sender);
    GameAccount(const GameAccount&) = delete;
    GameAccount& operator=(const GameAccount&) = delete;

    // The account's session while it is the current one; none while signed out or another signed in.
    std::shared_ptr<const Session> session() const;
    bool signed_in() const { return session() != nullptr; }

private:
    GameAccount(std::shared_ptr<const SessionSource> sessions, api::AuthUserInfo user, OutgoingSender sender);
    // Takes the source's current session as it is now; the game hears of a change when `announce`.
    void update(bool announce);

    const std::shared_ptr<const SessionSource> m_sessions;
    const api::AuthUserInfo m_user;
    const OutgoingSender m_sender;
    mutable std::mutex m_mutex;
    std::shared_ptr<const Session> m_session;
    SessionSource::Subscription m_subscription;
};

}  // namespace halvenport::app::sdk_server
