#include "library/session_card.hpp"

#include "app/net_bridge/bridge.hpp"
#include "library/library_state.hpp"

namespace halvenport::library {

SessionCard::SessionCard(LibraryState& library) : m_library(&library) {}

void SessionCard::select_game(const std::string& game_id) {
    if (m_library) m_library->invoke_select_game(QString::fromStdString(game_id));
}

void SessionCard::show_launch_status(const std::string& game_id, const app::game_session::LaunchStatus& status,
                                     const app::game_session::GameActivity& games) {
    if (!m_library) return;
    LibraryState& library = *m_library;
    // Uninstall and move stay unavailable for the selected game while it launches or runs.
    const std::string selected = library.selected_game_id().toStdString();
    library.set_selected_game_running(games.launched_or_running(selected));
    if (library.selected_game_id() != QString::fromStdString(game_id)) return;
    library.set_status_text(QString::fromStdString(status.title));
    library.set_status_detail_text(QString::fromStdString(status.detail));
    if (status.action) {
        library.set_selected_game_action_label(QString::fromStdString(status.action->label));
        library.set_selected_game_action_enabled(status.action->enabled);
        library.set_selected_game_action(QStringLiteral("play"));
    }
}

void SessionCard::show_last_played(const std::string& game_id, const std::string& playtime) {
    if (m_library && m_library->selected_game_id() == QString::fromStdString(game_id))
        m_library->set_selected_game_last_played(QString::fromStdString(playtime));
}

void SessionCard::show_hosting(const std::string& game_id) {
    if (!m_library) return;
    m_library->set_hosting_game(true);
    if (m_library->selected_game_id() == QString::fromStdString(game_id))
        m_library->set_status_text(QString::fromUtf8(app::net_bridge::kHostingText.data(),
                                                     static_cast<qsizetype>(app::net_bridge::kHostingText.size())));
}

}  // namespace halvenport::library
