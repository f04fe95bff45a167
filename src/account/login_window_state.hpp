#pragma once

#include "account/account_rows.hpp"
#include "ui/qml_macros.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>

namespace halvenport::account {

// The login window's whole interface: the remembered accounts, the forms' shared state and the six
// callbacks the account handlers serve. The QML root receives it as `win`. UI thread only.
class LoginWindowState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by the account handlers")

    /// Tab of the sign-in panel: 0 the login form, 1 the registration form.
    HP_PROPERTY(int, active_tab, 0)
    /// Inline error text; empty shows none.
    HP_PROPERTY(QString, error_message)
    HP_PROPERTY(bool, has_saved_accounts, false)
    /// A sign-in or registration request is in flight; the forms ignore submits.
    HP_PROPERTY(bool, is_busy, false)
    /// The registration form's optional invite code (two-way).
    HP_PROPERTY(QString, invite_code)
    HP_MODEL(account::SavedAccountRow, saved_accounts)
    /// Show the sign-in panel although remembered accounts exist.
    HP_PROPERTY(bool, show_sign_in_forms, false)
    HP_PROPERTY(double, frame_width, 480.0)
    HP_PROPERTY(double, frame_height, 570.0)

    HP_CALLBACK(close_window)
    HP_CALLBACK(minimize_window)
    HP_CALLBACK_2(submit_login, QString, login, QString, password)
    HP_CALLBACK_3(submit_registration, QString, username, QString, email, QString, password)
    HP_CALLBACK_1(forget_saved_account, QString, user_id)
    HP_CALLBACK_1(use_saved_account, QString, user_id)

public:
    explicit LoginWindowState(QObject* parent = nullptr) : QObject(parent) {}

    // The forms empty their password fields: whoever sits down next types their own.
    Q_SIGNAL void clear_passwords();
    // The login form takes `login` in its user field, empties its password field and puts the keyboard
    // there: a saved account whose session expired signs in again with its password.
    Q_SIGNAL void sign_in_again(const QString& login);

    QQuickWindow* window() const { return m_window; }
    void attach_window(QQuickWindow* window) { m_window = window; }

private:
    QPointer<QQuickWindow> m_window;
};

}  // namespace halvenport::account
