#pragma once

// Debian's coturn on 127.0.0.1 with a temporary configuration, for the end-to-end friend-session tests.
// Each relay picks its own ports, so parallel test runs do not meet.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace halvenport::testing {

class TurnRelay {
public:
    // Whether turnserver is on PATH; a test without it skips, while a relay that is installed and does
    // not come up is a failure.
    static bool installed();
    // Starts turnserver and waits until it answers a STUN binding request; else why not, with what the
    // relay logged.
    static std::expected<std::unique_ptr<TurnRelay>, std::string> start();
    ~TurnRelay();
    TurnRelay(const TurnRelay&) = delete;
    TurnRelay& operator=(const TurnRelay&) = delete;

    std::uint16_t port() const { return m_port; }
    const std::string& username() const { return m_username; }
    const std::string& password() const { return m_password; }
    // "turn:127.0.0.1:<port>?transport=udp"
    std::string url() const;
    // {"ice_servers":[{"urls":[url()],"username":…,"credential":…}]}
    std::string ice_servers_json() const;
    // What the relay logged so far.
    std::string log() const;

private:
    TurnRelay() = default;
    std::filesystem::path m_dir;
    int m_pid = -1;
    std::uint16_t m_port = 0;
    std::string m_username = "halvenport";
    std::string m_password = "relay-test";
};

}  // namespace halvenport::testing
