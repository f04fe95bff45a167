/*
 * Connects the network bridge to the launcher: init_launcher_bridge gives it an executor, the
 * application state and a link for realtime messages, and registers what happens when a game is
 * reported as hosting. The main window's part is posted to the UI loop, while the friends window's
 * callback is called straight from the report. The registration comes before init, so a report
 * made as soon as the bridge runs finds it.
 */
#include "net_bridge/launcher_bridge.hpp"

#include "base/logging.hpp"
#include "base/ui_post.hpp"
#include "ui/main_window_state.hpp"

#include <QPointer>

namespace halvenport::net_bridge {

namespace {

const base::Logger& log() {
    static const base::Logger logger("halvenport::net_bridge");
    return logger;
}

}  // namespace

RealtimeLink realtime_link(core::SharedSlot<core::RealtimeConnectionPtr> slot) {
    // The realtime connection's handle does not carry client messages in this build: with a connection in
    // the slot the message is still dropped, and the bridge never counts the connection as up.
    return {.send = [slot](RealtimeMessage message) {
                const bool present = slot && slot->with([](const auto& held) { return held && *held; });
                if (present) {
                    log().debug("the realtime connection cannot carry {} messages in this build",
                                std::holds_alternative<P2pSignalMessage>(message) ? "p2p_signal" : "set_presence");
                }
                return false;
            },
            .connected = [] { return false; }};
}

void mark_main_window_hosting(ui::MainWindowState& window, const std::string& game_id) {
    window.set_hosting_game(true);
    // The flag above is set whichever game is hosting; the text is written only while that game is
    // the selected one.
    if (window.selected_game_id() == QString::fromStdString(game_id))
        window.set_status_text(QString::fromUtf8(kHostingText.data(), static_cast<qsizetype>(kHostingText.size())));
}

void init_launcher_bridge(NetBridge& bridge, const handlers::HandlerContext& context) {
    bridge.set_on_hosting_reported(
        [window = context.main_window, services = context.services](const std::string& game_id) {
            // The window is tested when the posted job runs, since it may have gone after the
            // report.
            base::post_to_ui([window, game_id] {
                if (window) mark_main_window_hosting(*window, game_id);
            });
            if (services && services->mark_friends_window_hosting) services->mark_friends_window_hosting();
        });
    bridge.init(context.runtime->executor(), context.app_state, realtime_link(context.realtime));
}

}  // namespace halvenport::net_bridge
