#include "core/state/config.hpp"

#include "base/atomic_file.hpp"
#include "base/logging.hpp"
#include "base/paths.hpp"
#include "base/text.hpp"
#include "core/state/account_settings.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <set>

namespace halvenport::core::state::config {

namespace fs = std::filesystem;

namespace {

// Addresses that development builds wrote into the file; loading points them back at the defaults.
constexpr std::string_view kDevelopmentManifestUrl = "http://localhost:8080/manifest.json";
constexpr std::string_view kDevelopmentApiUrl = "http://localhost:8080";

const base::Logger& logger() {
    static const base::Logger instance("halvenport::core::config");
    return instance;
}

SaveError os_error(std::error_code code) {
    if (code.category() == std::generic_category() || code.category() == std::system_category()) {
        return {code, fmt::format("{} (os error {})", code.message(), code.value())};
    }
    return {code, code.message()};
}

// Why the file could not be used. `present` is false only when there is no file at all. The
// reason names the failure, never the file's content.
struct ReadProblem {
    bool present = true;
    std::string reason;
};

std::expected<std::string, ReadProblem> read_whole_file(const fs::path& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        const int error = errno;
        return std::unexpected(
            ReadProblem{error != ENOENT && error != ENOTDIR, os_error({error, std::generic_category()}).message});
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(ReadProblem{true, os_error({errno, std::generic_category()}).message});
    std::string text;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            close(fd);
            return std::unexpected(ReadProblem{true, os_error({error, std::generic_category()}).message});
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    if (!base::is_valid_utf8(text)) return std::unexpected(ReadProblem{true, "the file is not UTF-8 text"});
    return text;
}

std::expected<LauncherConfig, ReadProblem> read_config_file(const fs::path& path) {
    auto text = read_whole_file(path);
    if (!text) return std::unexpected(text.error());
    auto parsed = parse_config(*text);
    // The reader's message may quote values from the file, so only the position is logged.
    if (!parsed) {
        return std::unexpected(ReadProblem{true, fmt::format("not a valid configuration at line {} column {}",
                                                             parsed.error().line, parsed.error().column)});
    }
    return std::move(*parsed);
}

// Renames an unreadable file to "<name>.bad-<UTC time>" beside it, so the defaults that replace it
// do not destroy what the user had. Returns the new path.
std::expected<fs::path, std::error_code> set_aside(const fs::path& path) {
    const std::string stamp = fmt::format("{:%Y%m%dT%H%M%SZ}", fmt::gmtime(std::time(nullptr)));
    fs::path aside = path;
    aside += ".bad-" + stamp;
    std::error_code error;
    for (int n = 1; fs::exists(fs::symlink_status(aside, error)) && n < 100; ++n) {
        aside = path;
        aside += fmt::format(".bad-{}-{}", stamp, n);
    }
    fs::rename(path, aside, error);
    if (error) return std::unexpected(error);
    return aside;
}

LauncherConfig start_from_defaults(const fs::path& path, const ReadProblem& problem, secrets::Vault& vault) {
    LauncherConfig config = default_config();
    if (problem.present) {
        if (base::env_is_set("HALVENPORT_TEST_ENV")) {
            logger().warn({{"path", path.string()}, {"reason", problem.reason}},
                          "Configuration file is unreadable; using the defaults in memory");
            return config;
        }
        auto aside = set_aside(path);
        if (!aside) {
            logger().warn(
                {{"path", path.string()}, {"reason", problem.reason}, {"error", os_error(aside.error()).message}},
                "Configuration file is unreadable and could not be set aside; using the defaults without "
                "saving them");
            return config;
        }
        logger().warn({{"path", path.string()}, {"moved_to", aside->string()}, {"reason", problem.reason}},
                      "Configuration file is unreadable; it was set aside and the defaults replace it");
    }
    (void)save_config(config, vault);
    return config;
}

}  // namespace

std::string default_server_url() {
    std::string url = HP_DEFAULT_SERVER_URL;
    if (!url.ends_with('/')) url += '/';
    return url;
}

std::string default_api_url() {
    std::string url = HP_DEFAULT_API_URL;
    while (url.ends_with('/')) url.pop_back();
    return url;
}

fs::path default_games_dir() {
    if (auto base = base::data_base_dir()) return *base / "halvenport" / "games";
    return "./games_installed";
}

LauncherConfig default_config() {
    // "{}" always reads: every key of the configuration has a default.
    return *parse_config("{}");
}

std::expected<LauncherConfig, json::JsonReadError> parse_config(std::string_view text) {
    return json::read_json_record<LauncherConfig>(text);
}

std::expected<std::string, json::JsonWriteError> serialize_config(const LauncherConfig& config) {
    return json::write_json_checked(config, {.pretty = true});
}

fs::path temporary_path_for(const fs::path& target) {
    fs::path temporary = target;
    temporary.replace_extension("json.tmp");
    return temporary;
}

std::uint64_t unix_seconds(std::chrono::system_clock::time_point when) {
    const auto since = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
    return since > 0 ? static_cast<std::uint64_t>(since) : 0;
}

void load_vault_tokens(LauncherConfig& config, secrets::Vault& vault) {
    // Only an account the vault positively does not know is dropped: a locked, failing or switched
    // off vault must not make the launcher forget its accounts for good.
    std::vector<bool> forgotten(config.saved_accounts.size(), false);
    for (std::size_t i = 0; i < config.saved_accounts.size(); ++i) {
        auto& account = config.saved_accounts[i];
        if (!account.token.empty()) continue;
        auto lookup = vault.lookup_session_token(account.user.id);
        if (lookup.state == secrets::TokenState::found) account.token = std::move(lookup.token);
        forgotten[i] = lookup.state == secrets::TokenState::absent;
    }
    if (!config.auth_token && config.auth_user) config.auth_token = vault.read_session_token(config.auth_user->id);
    std::size_t i = 0;
    std::erase_if(config.saved_accounts, [&](const SavedAccount&) { return forgotten[i++]; });
}

LauncherConfig load_config(secrets::Vault& vault) {
    const fs::path path = base::config_path();
    auto loaded = read_config_file(path);
    if (!loaded) return start_from_defaults(path, loaded.error(), vault);
    LauncherConfig config = std::move(*loaded);
    const auto save = [&] { (void)save_config(config, vault); };

    if (config.account_settings) {
        // The older form's keys were written for older launchers; each account's own values are read.
        clear_machine_values(config);
    } else if (config.auth_user) {
        // A file of the older form: what it kept for the machine is the signed-in account's. Nothing is
        // written for it alone: the next write has the new form, and until then a start reads the same.
        adopt_machine_values(config);
    }

    const bool migration_due =
        config.auth_token.has_value() ||
        std::ranges::any_of(config.saved_accounts, [](const SavedAccount& account) { return !account.token.empty(); });
    load_vault_tokens(config, vault);
    if (migration_due && vault.available()) {
        logger().info("Migrating session tokens from config file to the OS credential vault");
        save();
    }

    if (config.server_url == kDevelopmentManifestUrl) {
        config.server_url = default_server_url();
        save();
    }
    if (config.api_url.empty() || config.api_url == kDevelopmentApiUrl) {
        config.api_url = default_api_url();
        save();
    }

    // A file of the older single-account form: its session becomes the first remembered account.
    if (config.auth_token && config.auth_user && config.saved_accounts.empty()) {
        config.saved_accounts.push_back({*config.auth_token, *config.auth_user, 1});
        save();
    }

    if (config.library_folders.empty()) {
        config.library_folders.push_back({config.install_dir, std::string(kDefaultLibraryLabel), true});
        save();
    } else if (std::ranges::none_of(config.library_folders, &LibraryFolder::is_default)) {
        config.library_folders.front().is_default = true;
        config.install_dir = config.library_folders.front().path;
        save();
    }

    return config;
}

std::expected<void, SaveError> save_config(const LauncherConfig& config, secrets::Vault& vault) {
    if (config.path_override) return write_config_file(config, *config.path_override, vault);
    if (base::env_is_set("HALVENPORT_TEST_ENV")) return {};
    return write_config_file(config, base::config_path(), vault);
}

std::expected<void, SaveError> write_config_file(const LauncherConfig& config, const fs::path& target,
                                                 secrets::Vault& vault) {
    if (const auto parent = target.parent_path(); !parent.empty()) {
        std::error_code error;
        fs::create_directories(parent, error);
        if (error) return std::unexpected(os_error(error));
    }

    // What is written: the configuration without the tokens the vault now holds.
    LauncherConfig written = config;
    write_signed_in_values_for_older_readers(written);
    std::set<std::string, std::less<>> kept;
    for (auto& account : written.saved_accounts) {
        kept.insert(account.user.id);
        if (vault.store_session_token(account.user.id, account.token)) account.token.clear();
    }
    if (written.auth_token && written.auth_user) {
        kept.insert(written.auth_user->id);
        if (vault.store_session_token(written.auth_user->id, *written.auth_token)) written.auth_token.reset();
    }
    // Entries of accounts that were removed or signed out since this process touched them.
    for (const auto& user_id : vault.cached_session_user_ids()) {
        if (!kept.contains(user_id)) vault.delete_session_token(user_id);
    }

    auto text = serialize_config(written);
    if (!text) return std::unexpected(SaveError{{}, text.error().message});
    if (auto stored = base::write_file_atomically(target, temporary_path_for(target), *text, 0600); !stored) {
        return std::unexpected(os_error(stored.error()));
    }
    std::error_code ignored;
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, ignored);
    return {};
}

}  // namespace halvenport::core::state::config
