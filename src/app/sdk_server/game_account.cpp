/*
 * Follows a session source on behalf of one user and tells that user's game when the session goes
 * or comes back. Each change leads to `update`, which reads the source, keeps the session if it is
 * this user's, and queues a message when its presence flipped. One mutex covers both the stored
 * session and the sends, so messages are queued in the order the states were applied.
 */
#include "app/sdk_server/game_account.hpp"

#include <utility>

namespace halvenport::app::sdk_server {

orvek::SdkUser welcome_user(const api::AuthUserInfo& user) {
    return {.id = user.id, .username = user.username, .display_name = user.display_name.value_or(user.username)};
}

std::shared_ptr<GameAccount> GameAccount::follow(std::shared_ptr<const SessionSource> sessions, api::AuthUserInfo user,
                                                 OutgoingSender sender) {
    std::shared_ptr<GameAccount> account(new GameAccount(std::move(sessions), std::move(user), std::move(sender)));
    if (!account->m_sessions) return account;
    // Listening first, then reading: a change made in between is heard, and each hearing reads the
    // source again, so the last one applied is the source's latest.
    account->m_subscription = account->m_sessions->on_change([weak = std::weak_ptr<GameAccount>(account)](const auto&) {
        if (const auto held = weak.lock()) held->update(true);
    });
    account->update(false);
    return account;
}

GameAccount::GameAccount(std::shared_ptr<const SessionSource> sessions, api::AuthUserInfo user, OutgoingSender sender)
    : m_sessions(std::move(sessions)), m_user(std::move(user)), m_sender(std::move(sender)) {}

std::shared_ptr<const Session> GameAccount::session() const {
    std::lock_guard lock(m_mutex);
    return m_session;
}

void GameAccount::update(bool announce) {
    std::lock_guard lock(m_mutex);
    auto current = m_sessions->current();
    // Another user's session counts as none.
    if (current && current->user_id() != m_user.id) current = nullptr;
    const bool was_signed_in = m_session != nullptr;
    m_session = std::move(current);
    // One session of the same user replacing another is stored without a message; only none to
    // some, or back, is told.
    if (!announce || was_signed_in == (m_session != nullptr)) return;
    if (!m_session) {
        (void)m_sender.send({orvek::SessionEnded{}});
        return;
    }
    // Recorded before the welcome is queued, so chat events built after the game reads it already
    // compare senders with this user.
    record_sdk_session_user(m_user.id);
    (void)m_sender.send({orvek::Welcome{orvek::kProtocolVersion, welcome_user(m_user)}});
}

}  // namespace halvenport::app::sdk_server
