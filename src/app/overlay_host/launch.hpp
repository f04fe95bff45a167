#pragma once

// The launcher's side of the overlay host: one host process per running game, started on a game's
// `open_overlay_ui` with a fresh socket name and token, reused while it runs, and killed when the
// game exits.

#include "app/services.hpp"

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace halvenport::app::overlay_host {

// `count` random bytes as 2 x count lower-case hex characters. A failing random source ends the
// process: no token may ever be guessable.
std::string random_hex_token(std::size_t count);

// One started host: its socket and token, and the process, held by a pidfd taken at the spawn.
struct OverlayHostRecord {
    OverlayHostRecord() = default;
    OverlayHostRecord(std::string endpoint, std::string token, pid_t pid, int pidfd);
    OverlayHostRecord(OverlayHostRecord&&) noexcept;
    OverlayHostRecord& operator=(OverlayHostRecord&&) noexcept;
    ~OverlayHostRecord();

    std::string endpoint;
    std::string token;
    pid_t pid = -1;
    int pidfd = -1;
};

struct OverlayHostLaunchOptions {
    // The program started: the running file itself (its kernel link), never a path an update may
    // have replaced. Tests name a built binary.
    std::filesystem::path program = "/proc/self/exe";
    // The SDK server's socket, handed to the host so it joins the game's session.
    std::string sdk_endpoint;
    // The socket path for an endpoint id ("ui-<id>.sock" in the runtime directory).
    std::function<std::string(std::string_view id)> endpoint_path;
};

// The process-wide record of the running host, behind its own lock.
class OverlayHostSlot {
public:
    explicit OverlayHostSlot(OverlayHostLaunchOptions options);
    ~OverlayHostSlot();

    // The running host's endpoint and token, or those of a host started now for this game.
    std::expected<OverlayHostAddress, std::string> start(const std::string& ipc_token, const std::string& game_id);
    // Removes the record and returns it.
    std::optional<OverlayHostRecord> take();
    // Takes the record, kills the host and waits for it; nothing when no host is recorded.
    void end_host();

private:
    OverlayHostLaunchOptions m_options;
    std::mutex m_mutex;
    std::optional<OverlayHostRecord> m_record;
};

// Kills a taken host through its pidfd and reaps it.
void kill_overlay_host(OverlayHostRecord& record);

// The launcher's own: the running file, the SDK server's socket, and "ui-<id>.sock" beside it.
OverlayHostLaunchOptions launcher_overlay_host_options();

// One slot for the launcher's process: fills the game slice's `start_overlay_ui_host` and
// `end_overlay_ui_host` with hosts started as `options` say.
void install_overlay_host_services(GameServices& game, OverlayHostLaunchOptions options);

}  // namespace halvenport::app::overlay_host
