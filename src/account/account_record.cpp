#include "account/account_record.hpp"

namespace halvenport::account {

std::optional<core::config::LauncherConfig> keep_user_of_session(const core::state::AccountRecordWriter& record,
                                                                 const SessionSource& sessions, const Session& asked,
                                                                 const api::AuthUserInfo& user) {
    std::optional<core::config::LauncherConfig> saved;
    // Checked under the record's lock: a switch made meanwhile sees either the old user or none of this.
    (void)record.change([&](core::config::LauncherConfig& config) {
        if (!sessions.is_current(&asked)) return false;
        config.auth_user = user;
        saved = config;
        return true;
    });
    return saved;
}

}  // namespace halvenport::account
