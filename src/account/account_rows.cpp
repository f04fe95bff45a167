#include "account/account_rows.hpp"

#include "ui/row_builders.hpp"

namespace halvenport::account {

SavedAccountRow saved_account_row(const api::AuthUserInfo& user) {
    SavedAccountRow row;
    row.avatar_letter = ui::avatar_letter(QString::fromStdString(user.username));
    row.display_name = QString::fromStdString(user.display_name.value_or(""));
    row.email = QString::fromStdString(user.email);
    row.user_id = QString::fromStdString(user.id);
    row.username = QString::fromStdString(user.username);
    return row;
}

}  // namespace halvenport::account
