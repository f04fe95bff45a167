#include "account/account_record.hpp"

namespace halvenport::account {

namespace {

using core::state::config::LauncherConfig;

// Applies `edit`, the reply to `request`, while `asked` is the current session and no later request's
// reply is kept, then reads the record back for that session alone. Both are checked under the record's
// lock: a switch made meanwhile sees either the old user or none of this.
template <class Edit>
std::optional<LauncherConfig> apply_reply_of_session(const core::state::AccountRecordWriter& record,
                                                     const app::Session& asked, core::state::AccountRequest request,
                                                     Edit&& edit) {
    record.change_with_reply(request, [&](LauncherConfig& config) { return asked.scope().live() && edit(config); });
    return record.read([&](const LauncherConfig& config) -> std::optional<LauncherConfig> {
        if (!asked.scope().live()) return std::nullopt;
        return config;
    });
}

}  // namespace

std::optional<LauncherConfig> keep_user_of_session(const core::state::AccountRecordWriter& record,
                                                   const app::Session& asked, core::state::AccountRequest request,
                                                   const api::AuthUserInfo& user) {
    return apply_reply_of_session(record, asked, request, [&](LauncherConfig& config) {
        config.auth_user = user;
        return true;
    });
}

namespace {

class RecordUser final : public StoredUser {
public:
    explicit RecordUser(core::state::AccountRecordWriter record) : m_record(std::move(record)) {}

    core::state::AccountRequest ask() const override { return m_record.ask(); }

    std::optional<api::AuthUserInfo> change_user_of_session(
        const app::Session& asked, core::state::AccountRequest request,
        const std::function<void(api::AuthUserInfo&)>& edit) const override {
        const auto config = apply_reply_of_session(m_record, asked, request, [&](LauncherConfig& record) {
            if (!record.auth_user) return false;
            edit(*record.auth_user);
            return true;
        });
        if (!config) return std::nullopt;
        return config->auth_user;
    }

private:
    core::state::AccountRecordWriter m_record;
};

}  // namespace

std::shared_ptr<const StoredUser> make_stored_user(core::state::AccountRecordWriter record) {
    return std::make_shared<RecordUser>(std::move(record));
}

}  // namespace halvenport::account
