#pragma once

#include "core/state/secret_service.hpp"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace halvenport::test {

// A private session bus (dbus-run-session with a configuration that activates nothing) in a
// throwaway HOME, with no DISPLAY or WAYLAND_DISPLAY, optionally running gnome-keyring's Secret
// Service with an unlocked login keyring. Tests reach it through ServiceOptions::bus_address, so
// the developer's own keyring is never touched and parallel tests never share a keyring.
class PrivateSecretService {
public:
    enum class Provider { gnome_keyring, none };

    explicit PrivateSecretService(Provider provider = Provider::gnome_keyring);
    ~PrivateSecretService();
    PrivateSecretService(const PrivateSecretService&) = delete;
    PrivateSecretService& operator=(const PrivateSecretService&) = delete;

    bool ready() const { return !m_address.empty(); }
    // Why the bus did not come up, with the session's own error output.
    const std::string& failure() const { return m_failure; }
    const std::string& address() const { return m_address; }

    // Options for a store on this bus. No prompter can appear here, so prompts get a short limit.
    core::state::secrets::ServiceOptions options(
        std::chrono::milliseconds prompt_timeout = std::chrono::milliseconds(3000)) const;

    // Locks the default collection; nothing on this bus can unlock it again.
    bool lock_default_collection();

    // Kills the provider, as a crash would, and returns once it is gone; the bus stays up.
    bool kill_provider();

private:
    std::filesystem::path m_dir;
    pid_t m_pid = -1;
    int m_control = -1;
    std::string m_address;
    std::string m_failure;
    bool m_provider_killed = false;
};

}  // namespace halvenport::test
