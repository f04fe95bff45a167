#pragma once

#include "core/state/secret_service.hpp"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvenport::core::state::secrets {

// Service attribute of every entry this launcher writes.
inline constexpr std::string_view kServiceName = "halvenport";

// What a search of the vault found for one session entry.
enum class TokenState {
    found,       // a non-empty token
    absent,      // no item, locked or unlocked
    unreadable,  // the vault is off, locked, failing, or the item's secret is empty
};

struct TokenLookup {
    TokenState state = TokenState::unreadable;
    std::string token;  // set only when found
};

// The session-token store over the desktop's Secret Service. Availability is probed once, on the
// first operation that needs it; every failure is absorbed (reads give none, stores false,
// deletes nothing). All operations are synchronous and may be called from any thread; each one
// opens its own bus connection.
class Vault {
public:
    explicit Vault(ServiceOptions options = {});
    Vault(const Vault&) = delete;
    Vault& operator=(const Vault&) = delete;

    bool available();

    std::optional<std::string> read_session_token(std::string_view user_id);
    // As read_session_token, but tells an absent entry apart from one that cannot be read now.
    TokenLookup lookup_session_token(std::string_view user_id);
    bool store_session_token(std::string_view user_id, std::string_view token);
    void delete_session_token(std::string_view user_id);
    // The users whose tokens went through the vault in this process, in no particular order.
    std::vector<std::string> cached_session_user_ids() const;

    // "extra:" entries: other small secrets, such as the access codes of beta branches.
    std::optional<std::string> read_vault_secret(std::string_view key);
    bool store_vault_secret(std::string_view key, std::string_view value);
    void delete_vault_secret(std::string_view key);

private:
    bool probe();
    std::expected<std::optional<std::string>, std::string> read_entry(std::string_view entry);
    std::expected<void, std::string> store_entry(std::string_view entry, std::string_view secret);
    std::expected<void, std::string> delete_entry(std::string_view entry);
    void remember(std::string_view user_id, std::string_view token);

    ServiceOptions m_options;
    std::once_flag m_probe_once;
    bool m_available = false;
    mutable std::mutex m_tokens_mutex;
    std::map<std::string, std::string, std::less<>> m_tokens;
};

// The process-wide store on the session bus.
Vault& process_vault();

bool vault_available();
std::optional<std::string> read_session_token(std::string_view user_id);
bool store_session_token(std::string_view user_id, std::string_view token);
void delete_session_token(std::string_view user_id);
std::vector<std::string> cached_session_user_ids();
std::optional<std::string> read_vault_secret(std::string_view key);
bool store_vault_secret(std::string_view key, std::string_view value);
void delete_vault_secret(std::string_view key);

}  // namespace halvenport::core::state::secrets
