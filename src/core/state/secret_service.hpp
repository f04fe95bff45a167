#pragma once

#include "core/state/secret_transfer.hpp"

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

typedef struct DBusConnection DBusConnection;

namespace halvenport::core::state::secrets {

// Attribute pairs that identify an item, in the order they are sent.
using Attributes = std::vector<std::pair<std::string, std::string>>;

struct ServiceOptions {
    // Empty: the session bus. Otherwise a D-Bus address, so a test can reach its own private bus.
    std::string bus_address;
    // Limit of every method call, and of the wait for an unlock or creation prompt to complete.
    std::chrono::milliseconds call_timeout{10'000};
    std::chrono::milliseconds prompt_timeout{120'000};
};

// One conversation with the desktop Secret Service: a private bus connection (so the process
// never exits when the bus goes away, and never shares a connection with Qt) and one encrypted
// transfer session. Not thread-safe; each operation of the token store opens its own.
// Error texts name the D-Bus failure and never carry a secret.
class SecretService {
public:
    static std::expected<SecretService, std::string> connect(const ServiceOptions& options);

    SecretService(SecretService&&) noexcept;
    SecretService& operator=(SecretService&&) noexcept;
    ~SecretService();

    // Creates or replaces the item with these attributes in the default collection, unlocking
    // (or creating) the collection first when needed.
    std::expected<void, std::string> store(const Attributes& attributes, std::string_view label,
                                           std::string_view secret);

    // The secret of the first matching item; none when no item matches, locked or unlocked.
    // A locked match is unlocked first (which may show the desktop's prompt).
    std::expected<std::optional<std::string>, std::string> read(const Attributes& attributes);

    // Deletes every matching item; no match is success.
    std::expected<void, std::string> remove(const Attributes& attributes);

private:
    struct Connection;
    explicit SecretService(std::unique_ptr<Connection> connection);

    std::unique_ptr<Connection> m_connection;
};

}  // namespace halvenport::core::state::secrets
