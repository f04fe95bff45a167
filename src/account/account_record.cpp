#include "account/account_record.hpp"

namespace halvenport::account {

std::optional<core::state::config::LauncherConfig> keep_user_of_session(const core::state::AccountRecordWriter& record,
                                                                        const app::Session& asked,
                                                                        core::state::AccountRequest request,
                                                                        const api::AuthUserInfo& user) {
    // Checked under the record's lock: a switch made meanwhile sees either the old user or none of this.
    record.change_with_reply(request, [&](core::state::config::LauncherConfig& config) {
        if (!asked.scope().live()) return false;
        config.auth_user = user;
        return true;
    });
    return record.read(
        [&](const core::state::config::LauncherConfig& config) -> std::optional<core::state::config::LauncherConfig> {
            if (!asked.scope().live()) return std::nullopt;
            return config;
        });
}

namespace {

class RecordUser final : public StoredUser {
public:
    explicit RecordUser(core::state::AccountRecordWriter record) : m_record(std::move(record)) {}

    void change_user_of_session(const app::Session& asked,
                                const std::function<void(api::AuthUserInfo&)>& edit) const override {
        // Checked under the record's lock, like a purchased user.
        m_record.change([&](core::state::config::LauncherConfig& config) {
            if (!config.auth_user || !asked.scope().live()) return false;
            edit(*config.auth_user);
            return true;
        });
    }

private:
    core::state::AccountRecordWriter m_record;
};

}  // namespace

std::shared_ptr<const StoredUser> make_stored_user(core::state::AccountRecordWriter record) {
    return std::make_shared<RecordUser>(std::move(record));
}

}  // namespace halvenport::account
