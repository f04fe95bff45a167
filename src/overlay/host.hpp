#pragma once

// The overlay host process: the launcher's executable started with --overlay-ui-host for one running
// game. It listens on the game's UI socket, renders the friends, chat and profile windows off-screen
// with the software renderer, streams their changed rectangles to the game, and is a second SDK client
// of the game's session for the data those windows show.

#include "core/state/catalogue.hpp"
#include "orvek/client.hpp"
#include "orvek/overlay.hpp"

#include <QImage>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <limits>
#include <memory>
#include <string>

class QQmlEngine;
class QQuickWindow;

namespace halvenport::overlay {

struct HostShared;
class HostState;

struct OverlayHostOptions {
    // A path when it contains "/", else a name in the abstract namespace.
    std::string endpoint;
    // What a game's hello must carry.
    std::string token;
    orvek::SdkClient sdk;
    // The games the launcher knows, by which a friend's game is named; none names it by its id.
    std::shared_ptr<const core::state::Catalogue> catalogue;
    // How long the host waits for its game before it gives up.
    std::chrono::milliseconds never_connected_limit = std::chrono::seconds(30);
    std::function<std::chrono::system_clock::time_point()> clock = [] { return std::chrono::system_clock::now(); };
    // Given to every window (OverlayWindowSpec::image_byte_limit).
    std::uint64_t image_byte_limit = std::numeric_limits<std::uint64_t>::max();
    // How long a new connection has for its whole hello before it is refused.
    std::chrono::milliseconds hello_limit = std::chrono::seconds(5);
    // What all window images together may take; a resize or scale that would pass it gets the
    // largest size that fits.
    std::uint64_t frame_memory_limit = std::uint64_t{512} * 1024 * 1024;
};

// The largest first message a connection may send: a hello is a few hundred bytes.
inline constexpr std::uint32_t kMaxHelloBytes = 64 * 1024;
// Connections that have not yet said hello; one more is closed at once.
inline constexpr int kMaxWaitingHellos = 8;

// One host: listener, connection threads and the windows, driven by the Qt event loop of the thread
// that made it. `finished` fires once, when the host leaves its loop.
class OverlayHost : public QObject {
    Q_OBJECT

public:
    OverlayHost(QQmlEngine& engine, OverlayHostOptions options);
    ~OverlayHost() override;

    // Binds the endpoint and starts accepting; the error text when it cannot.
    std::expected<void, std::string> start();
    bool running() const;
    // An open window's state object and off-screen window, for tests and tools; null when not open.
    QObject* window_state(std::uint32_t id) const;
    QQuickWindow* quick_window(std::uint32_t id) const;
    // A copy of an open window's image as rendered so far; null when not open.
    QImage window_image(std::uint32_t id) const;

signals:
    void finished();

private:
    void schedule_pass();
    void run_pass();
    void leave();

    std::unique_ptr<HostState> m_state;
    std::shared_ptr<HostShared> m_shared;
    bool m_pass_scheduled = false;
    bool m_running = false;
};

}  // namespace halvenport::overlay
