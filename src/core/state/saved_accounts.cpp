#include "core/state/saved_accounts.hpp"

#include "core/state/account_settings.hpp"

#include <algorithm>

namespace halvenport::core::state::config {

namespace {

std::uint64_t now() {
    return unix_seconds(std::chrono::system_clock::now());
}

}  // namespace

void upsert_saved_account(LauncherConfig& config, std::string_view token, const api::AuthUserInfo& user) {
    const std::uint64_t stamp = now();
    auto found = std::ranges::find_if(config.saved_accounts, [&](const SavedAccount& account) {
        return account.user.id == user.id || account.user.username == user.username;
    });
    if (found != config.saved_accounts.end()) {
        found->token = token;
        found->user = user;
        found->last_used = stamp;
    } else {
        config.saved_accounts.push_back({std::string(token), user, stamp});
    }
    config.auth_token = std::string(token);
    config.auth_user = user;
    adopt_machine_values(config);
}

std::optional<SavedAccount> switch_saved_account(LauncherConfig& config, std::string_view user_id) {
    const std::uint64_t stamp = now();
    auto found = std::ranges::find_if(config.saved_accounts,
                                      [&](const SavedAccount& account) { return account.user.id == user_id; });
    if (found == config.saved_accounts.end()) return std::nullopt;
    found->last_used = stamp;
    config.auth_token = found->token;
    config.auth_user = found->user;
    // As saved, not fetched: its games are known again only once a request of this run answers.
    config.auth_user_reply = 0;
    adopt_machine_values(config);
    SavedAccount chosen = *found;
    return chosen;
}

void remove_saved_account(LauncherConfig& config, std::string_view user_id) {
    // The account's own values stay for its return; the older form's are taken before it leaves.
    adopt_machine_values(config);
    std::erase_if(config.saved_accounts, [&](const SavedAccount& account) { return account.user.id == user_id; });
    if (config.auth_user && config.auth_user->id == user_id) {
        config.auth_token.reset();
        config.auth_user.reset();
    }
}

}  // namespace halvenport::core::state::config
