/*
 * Stores session tokens and other named secrets in the desktop Secret Service, and keeps session
 * tokens in memory as well. Operations that reach the service first ask available(), which probes
 * once and remembers the answer, and then open a connection of their own for that single call. The
 * in-memory tokens are guarded by m_tokens_mutex, which is not held during bus calls. The free
 * functions at the end forward to one Vault shared by the whole process.
 */
#include "core/state/secrets.hpp"

#include "base/logging.hpp"
#include "base/text.hpp"

#include <openssl/crypto.h>

#include <fmt/format.h>

namespace halvenport::core::state::secrets {

namespace {

// The two prefixes keep the name spaces apart: the name "a" becomes "session:a" for a user's token
// and "extra:a" for another secret.
constexpr std::string_view kSessionPrefix = "session:";
constexpr std::string_view kExtraPrefix = "extra:";
constexpr std::string_view kProbeUser = "__probe__";
constexpr std::string_view kTarget = "default";

// Built on first use, so it does not depend on the order in which globals are initialized.
const base::Logger& logger() {
    static const base::Logger instance("halvenport::core::secrets");
    return instance;
}

std::string session_entry(std::string_view user_id) {
    return fmt::format("{}{}", kSessionPrefix, user_id);
}
std::string extra_entry(std::string_view key) {
    return fmt::format("{}{}", kExtraPrefix, key);
}

// These attributes are what the service matches on, so storing, reading and deleting must build
// them the same way. Changing any value here makes entries stored earlier impossible to find.
Attributes entry_attributes(std::string_view entry) {
    return {{"service", std::string(kServiceName)}, {"username", std::string(entry)}, {"target", std::string(kTarget)}};
}

std::string entry_label(std::string_view entry) {
    return fmt::format("{}@{}:{} (Halvenport secret store)", entry, kServiceName, kTarget);
}

// Wipes a secret's bytes before the string lets them go.
void wipe(std::string& secret) {
    // clear() only resets the length and leaves the bytes in the buffer, so they are overwritten
    // first.
    if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size());
    secret.clear();
}

}  // namespace

Vault::Vault(ServiceOptions options) : m_options(std::move(options)) {}

// Threads that arrive during the first probe wait for it to finish. The answer then stands for
// this object's lifetime, even if the service appears or goes away later.
bool Vault::available() {
    std::call_once(m_probe_once, [this] { m_available = probe(); });
    return m_available;
}

// Tests the vault with a full round trip, since being able to connect does not prove that items
// can be written and read back.
bool Vault::probe() {
    // Either variable turns the vault off before any bus traffic, and without the warning below.
    if (base::env_is_set("HALVENPORT_TEST_ENV") || base::env_is_set("HALVENPORT_DISABLE_VAULT")) return false;
    constexpr std::string_view warning =
        "OS credential vault unavailable; session tokens will be kept in the config file (0600)";
    const std::string entry = session_entry(kProbeUser);
    auto service = SecretService::connect(m_options);
    if (service) {
        // Removal is attempted even after a failed store, in case the item was written before the
        // error; its own result is ignored.
        if (auto stored = service->store(entry_attributes(entry), entry_label(entry), "ok"); !stored) {
            logger().debug({{"error", stored.error()}}, "vault probe store failed");
            (void)service->remove(entry_attributes(entry));
        } else {
            auto read = service->read(entry_attributes(entry));
            (void)service->remove(entry_attributes(entry));
            // The probe item has already been removed, whatever the read returned. Any value that
            // was found counts as success; its content is not compared.
            if (read && *read) return true;
            logger().debug({{"error", read ? std::string("probe entry missing") : read.error()}},
                           "vault probe read failed");
        }
    } else {
        logger().debug({{"error", service.error()}}, "vault probe could not connect");
    }
    // All failing paths meet here. The cause is logged at debug level, and the warning appears
    // once because the probe runs once.
    logger().warn("{}", warning);
    return false;
}

// The connection lasts for this call only. An error and a missing entry stay distinct: the first
// is an unexpected value, the second an empty optional.
std::expected<std::optional<std::string>, std::string> Vault::read_entry(std::string_view entry) {
    auto service = SecretService::connect(m_options);
    if (!service) return std::unexpected(service.error());
    return service->read(entry_attributes(entry));
}

std::expected<void, std::string> Vault::store_entry(std::string_view entry, std::string_view secret) {
    auto service = SecretService::connect(m_options);
    if (!service) return std::unexpected(service.error());
    return service->store(entry_attributes(entry), entry_label(entry), secret);
}

std::expected<void, std::string> Vault::delete_entry(std::string_view entry) {
    auto service = SecretService::connect(m_options);
    if (!service) return std::unexpected(service.error());
    return service->remove(entry_attributes(entry));
}

// Takes m_tokens_mutex itself, so callers must not hold it.
void Vault::remember(std::string_view user_id, std::string_view token) {
    const std::lock_guard lock(m_tokens_mutex);
    auto it = m_tokens.find(user_id);
    if (it == m_tokens.end()) {
        m_tokens.emplace(std::string(user_id), std::string(token));
    } else {
        // Assigning a longer token may release the old buffer, so the old bytes are wiped while
        // they can still be reached.
        wipe(it->second);
        it->second = token;
    }
}

// Reports absent only when the service answered and nothing matched. An unavailable vault, a
// failed read or an empty stored value gives a default TokenLookup.
TokenLookup Vault::lookup_session_token(std::string_view user_id) {
    if (!available()) return {};
    auto read = read_entry(session_entry(user_id));
    if (!read) return {};
    if (!*read) return {TokenState::absent, {}};
    if ((*read)->empty()) return {};
    // The token is copied into memory before the next line moves it out.
    remember(user_id, **read);
    return {TokenState::found, std::move(**read)};
}

// Reduces the lookup to found or not; callers that must tell a missing token from a failed read
// need lookup_session_token.
std::optional<std::string> Vault::read_session_token(std::string_view user_id) {
    auto lookup = lookup_session_token(user_id);
    if (lookup.state != TokenState::found) return std::nullopt;
    return std::move(lookup.token);
}

bool Vault::store_session_token(std::string_view user_id, std::string_view token) {
    // An empty token is refused because lookups do not count an empty stored value as found.
    if (token.empty() || !available()) return false;
    {
        // The lock covers just this comparison, so a slow bus call or unlock prompt does not block
        // other users of the tokens. A token equal to the remembered one returns true without a
        // write.
        const std::lock_guard lock(m_tokens_mutex);
        if (auto it = m_tokens.find(user_id); it != m_tokens.end() && it->second == token) return true;
    }
    if (auto stored = store_entry(session_entry(user_id), token); !stored) {
        logger().warn("Failed to store session token in OS vault: {}", stored.error());
        return false;
    }
    // Remembered only after the service accepted it, so a failed store leaves the previous copy in
    // place.
    remember(user_id, token);
    return true;
}

void Vault::delete_session_token(std::string_view user_id) {
    if (!available()) return;
    (void)delete_entry(session_entry(user_id));
    // The copy in memory is dropped whether or not the service managed to delete its entry.
    const std::lock_guard lock(m_tokens_mutex);
    if (auto it = m_tokens.find(user_id); it != m_tokens.end()) {
        wipe(it->second);
        m_tokens.erase(it);
    }
}

// Lists only users whose token was read or stored through this object; it does not query the
// service.
std::vector<std::string> Vault::cached_session_user_ids() const {
    const std::lock_guard lock(m_tokens_mutex);
    std::vector<std::string> ids;
    ids.reserve(m_tokens.size());
    for (const auto& [id, token] : m_tokens) ids.push_back(id);
    return ids;
}

// These secrets are not kept in memory, so each call asks the service. A missing entry, an error
// and an empty value all give nullopt.
std::optional<std::string> Vault::read_vault_secret(std::string_view key) {
    if (!available()) return std::nullopt;
    auto read = read_entry(extra_entry(key));
    if (!read || !*read || (*read)->empty()) return std::nullopt;
    return std::move(**read);
}

bool Vault::store_vault_secret(std::string_view key, std::string_view value) {
    return available() && store_entry(extra_entry(key), value).has_value();
}

void Vault::delete_vault_secret(std::string_view key) {
    if (available()) (void)delete_entry(extra_entry(key));
}

// The first caller constructs the vault, and initialization of a local static is thread-safe.
// Sharing one object means the probe result and the remembered tokens hold for the whole process.
Vault& process_vault() {
    static Vault vault;
    return vault;
}

bool vault_available() {
    return process_vault().available();
}
std::optional<std::string> read_session_token(std::string_view user_id) {
    return process_vault().read_session_token(user_id);
}
bool store_session_token(std::string_view user_id, std::string_view token) {
    return process_vault().store_session_token(user_id, token);
}
void delete_session_token(std::string_view user_id) {
    process_vault().delete_session_token(user_id);
}
std::vector<std::string> cached_session_user_ids() {
    return process_vault().cached_session_user_ids();
}
std::optional<std::string> read_vault_secret(std::string_view key) {
    return process_vault().read_vault_secret(key);
}
bool store_vault_secret(std::string_view key, std::string_view value) {
    return process_vault().store_vault_secret(key, value);
}
void delete_vault_secret(std::string_view key) {
    process_vault().delete_vault_secret(key);
}

}  // namespace halvenport::core::state::secrets
