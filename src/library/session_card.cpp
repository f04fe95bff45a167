/*
 * Keeps the card of the one game session under way and mirrors it onto the library page. Each
 * launch status first updates the kept session, then the page, and last, when the session is over,
 * reaches the end handler. The page's card is written only while the session's game is selected;
 * the kept copy lets show_session put the card back after the selection or the list has changed.
 */
#include "library/session_card.hpp"

#include "app/net_bridge/bridge.hpp"
#include "library/library_rows.hpp"
#include "library/library_state.hpp"

#include <utility>

namespace halvenport::library {

SessionCard::SessionCard(LibraryState& library) : m_library(&library) {}

void SessionCard::select_game(const std::string& game_id) {
    if (m_library) m_library->invoke_select_game(QString::fromStdString(game_id));
}

void SessionCard::show_launch_status(const std::string& game_id, const app::game_session::LaunchStatus& status,
                                     const app::game_session::GameActivity& games) {
    // An end reported for another game leaves the kept session alone: while "a" is kept, the end
    // of "b" does not clear it.
    if (status.session_over) {
        if (m_session && m_session->game_id == game_id) m_session.reset();
    } else if (!m_session || m_session->game_id != game_id) {
        m_session = Session{game_id, status};
    } else {
        // A status without a button keeps the one shown.
        auto action = status.action ? status.action : m_session->status.action;
        // The button is taken out beforehand because this assignment overwrites it. A status with
        // a button followed by one with only a new detail thus keeps the first button with the new
        // detail.
        m_session->status = status;
        m_session->status.action = std::move(action);
    }
    if (m_library) {
        // Uninstall and move stay unavailable for the selected game while it launches or runs.
        const std::string selected = m_library->selected_game_id().toStdString();
        // Asked about the selected game, which need not be the one this status is about.
        m_library->set_selected_game_running(games.launched_or_running(selected));
        show_running_rows(games);
        // Writes the status as it came, not the kept copy, so a last status still shows although
        // its session was just cleared.
        write(game_id, status);
    }
    // Runs last, so the handler finds the session no longer kept and the page already written; it
    // runs even when the page is gone.
    if (status.session_over && m_session_ended) m_session_ended(game_id, status);
}

// The caller must have checked that the page still exists, since it is used here without a test.
void SessionCard::show_running_rows(const app::game_session::GameActivity& games) {
    auto& rows = m_library->library_games();
    for (int index = 0; index < rows.size(); ++index) {
        LibraryGameItem row = rows.row(index);
        const QString status =
            library_row_status(row.available, row.installed, games.launched_or_running(row.id.toStdString()));
        // Only rows whose text changes are set again, so a status that alters one game's state
        // touches one row of the model.
        if (status == row.status) continue;
        row.status = status;
        rows.set_row(index, std::move(row));
    }
}

void SessionCard::write(const std::string& game_id, const app::game_session::LaunchStatus& status) {
    if (!m_library || m_library->selected_game_id() != QString::fromStdString(game_id)) return;
    LibraryState& library = *m_library;
    library.set_status_text(QString::fromStdString(status.title));
    library.set_status_detail_text(QString::fromStdString(status.detail));
    // Without a button in the status, the label, enabled state and key on the page stay as they
    // are.
    if (status.action) {
        library.set_selected_game_action_label(QString::fromStdString(status.action->label));
        library.set_selected_game_action_enabled(status.action->enabled);
        library.set_selected_game_action(QStringLiteral("play"));
    }
}

bool SessionCard::in_session(const std::string& game_id) const {
    return m_session && m_session->game_id == game_id;
}

bool SessionCard::show_session(const std::string& game_id) {
    if (!in_session(game_id)) return false;
    write(game_id, m_session->status);
    // True means the session exists, not that the page changed: write does nothing when another
    // game is selected.
    return true;
}

void SessionCard::on_session_ended(SessionEnded handler) {
    m_session_ended = std::move(handler);
}

void SessionCard::show_last_played(const std::string& game_id, const std::string& playtime) {
    if (m_library && m_library->selected_game_id() == QString::fromStdString(game_id))
        m_library->set_selected_game_last_played(QString::fromStdString(playtime));
}

// The kept title changes even if the page is gone or shows another game, so show_session later
// writes the hosting text. The next launch status of that game replaces it.
void SessionCard::show_hosting(const std::string& game_id) {
    // The session's card says so too, for as long as the game runs.
    if (in_session(game_id)) m_session->status.title = std::string(app::net_bridge::kHostingText);
    if (!m_library) return;
    // Set whichever game is selected, unlike the status line below.
    m_library->set_hosting_game(true);
    if (m_library->selected_game_id() == QString::fromStdString(game_id))
        m_library->set_status_text(QString::fromUtf8(app::net_bridge::kHostingText.data(),
                                                     static_cast<qsizetype>(app::net_bridge::kHostingText.size())));
}

}  // namespace halvenport::library
