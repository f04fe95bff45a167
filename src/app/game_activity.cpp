/*
 * Tracks the one game being launched or running, with each method taking the mutex for its whole
 * check and change. A launch goes from begin_launch through set_running to end, while adopt enters
 * a game that already runs in one step.
 */
#include "app/game_activity.hpp"

#include <utility>

namespace halvenport::app::game_session {

std::optional<RunningGame> GameActivity::running_game() const {
    std::lock_guard lock(m_mutex);
    return m_running;
}

bool GameActivity::launched_or_running(std::string_view game_id) const {
    std::lock_guard lock(m_mutex);
    return (m_running && m_running->game_id == game_id) || (m_launching && *m_launching == game_id);
}

bool GameActivity::busy() const {
    std::lock_guard lock(m_mutex);
    return m_running || m_launching;
}

// Checking and claiming under one lock lets only one of two simultaneous launches win.
bool GameActivity::begin_launch(const std::string& game_id) {
    std::lock_guard lock(m_mutex);
    if (m_running || m_launching) return false;
    m_launching = game_id;
    // A request made during an earlier launch must not carry over into this one.
    m_start_now = false;
    return true;
}

void GameActivity::set_running(RunningGame game) {
    std::lock_guard lock(m_mutex);
    // m_launching is left as it is; end() clears both.
    m_running = std::move(game);
}

bool GameActivity::adopt(RunningGame game) {
    std::lock_guard lock(m_mutex);
    if (m_running || m_launching) return false;
    m_launching = game.game_id;
    m_running = std::move(game);
    return true;
}

bool GameActivity::ask_start_now(std::string_view game_id) {
    std::lock_guard lock(m_mutex);
    // Only the game now being launched can be hurried, not one that already runs.
    if (m_running || !m_launching || *m_launching != game_id) return false;
    m_start_now = true;
    return true;
}

bool GameActivity::start_now_asked() const {
    std::lock_guard lock(m_mutex);
    return m_start_now;
}

void GameActivity::end() {
    std::lock_guard lock(m_mutex);
    m_running.reset();
    m_launching.reset();
}

void GameActivity::set_rich_presence(std::optional<std::string> text) {
    std::lock_guard lock(m_mutex);
    // Without a running game the text is dropped; an empty optional clears it.
    if (m_running) m_running->rich_presence = std::move(text);
}

}  // namespace halvenport::app::game_session
