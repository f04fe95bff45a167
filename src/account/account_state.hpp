#pragma once

#include "ui/image_ref.hpp"
#include "ui/qml_macros.hpp"
#include "ui/window_part.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace halvenport::account {

// The signed-in user as the top bar and the account popup show it, the account popup's own state
// (sign in, create account, switch account) and the session callbacks they raise.
// The main window state holds one, as `win.account`. UI thread only.
class AccountState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by MainWindowState")

    HP_PROPERTY(bool, signed_in, false)
    HP_PROPERTY(QString, display_name)
    HP_PROPERTY(QString, user_name)
    HP_PROPERTY(QString, user_email)
    HP_PROPERTY(int, friend_code, 0)
    /// Upper-case initial of the user; the brand initial while signed out.
    HP_PROPERTY(QString, avatar_letter, ui::brand_initial())
    HP_PROPERTY(halvenport::ui::ImageRef, avatar_image)
    /// Own presence key shown by the top bar. Written with write_presence_status: the name
    /// set_presence_status belongs to the callback that applies a presence the user chose.
    HP_PROPERTY_SETTER(QString, presence_status, write_presence_status, QStringLiteral("offline"))
    HP_PROPERTY(QString, chosen_presence_status, QStringLiteral("online"))
    HP_PROPERTY(int, wallet_cents, 0)
    HP_PROPERTY(QString, wallet_text, QStringLiteral("R$ 0,00"))
    HP_PROPERTY(bool, account_dialog_open, false)
    HP_PROPERTY(int, account_dialog_mode, 0)
    HP_PROPERTY(QString, account_dialog_error)
    HP_PROPERTY(bool, account_dialog_busy, false)
    /// The create-account form's optional invite code (two-way).
    HP_PROPERTY(QString, create_account_invite_code)

    // --- callbacks (the page raises them, handler modules serve them)
    HP_CALLBACK_1(set_presence_status, QString, presence_key)
    HP_CALLBACK_2(sign_in, QString, login, QString, password)
    HP_CALLBACK_3(create_account, QString, username, QString, email, QString, password)
    HP_CALLBACK(open_account_dialog)
    HP_CALLBACK_1(show_account_form, int, mode)
    HP_CALLBACK(hide_account_dialog)
    HP_CALLBACK(switch_account)
    HP_CALLBACK(sign_out)
    HP_CALLBACK(sign_out_everywhere)

public:
    explicit AccountState(QObject* parent = nullptr) : QObject(parent) {}

    // Public function for the handlers.
    void invoke_set_presence_status(const QString& presence_key) { set_presence_status(presence_key); }
};

}  // namespace halvenport::account
