#pragma once

#include "ui/qml_macros.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>

namespace halvenport::system {

// The first-run setup wizard's whole interface: what its four pages show and edit, and the five
// callbacks the setup-wizard handler serves. The pages keep nothing of their own, so everything that
// must survive a step change lives here. UI thread only.
class SetupWizardWindowState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("created by the setup-wizard handler")

    /// 1 welcome, 2 install options, 3 installing, 4 done; any other value shows no page.
    HP_PROPERTY(int, current_step, 1)
    HP_PROPERTY(bool, terms_accepted, false)
    /// The game library folder as typed or picked (two-way with the options page's field).
    HP_PROPERTY(QString, library_folder)
    /// The folder the launcher's executable is installed to.
    HP_PROPERTY(QString, launcher_install_path)
    /// False in a side-by-side profile, which copies no launcher and writes no entry: the shortcut,
    /// menu entry and autostart options show unchecked and cannot be changed, and no line says where
    /// the launcher is installed.
    HP_PROPERTY(bool, desktop_integration, true)
    HP_PROPERTY(bool, option_desktop_shortcut, true)
    HP_PROPERTY(bool, option_menu_shortcut, true)
    HP_PROPERTY(bool, option_start_with_system, true)
    HP_PROPERTY(bool, option_auto_update, true)
    /// 0 to 1; drawn as the installing page's bar.
    HP_PROPERTY(double, install_progress, 0.0)
    HP_PROPERTY(QString, install_status)
    /// The installation's failure text; any text turns the installing page to its failed look.
    HP_PROPERTY(QString, install_error)
    /// The done page's "Abrir o Halvenport agora".
    HP_PROPERTY(bool, launch_after_finish, true)

    HP_CALLBACK(pick_library_folder)
    HP_CALLBACK(cancel_setup)
    HP_CALLBACK(minimize_setup_wizard)
    HP_CALLBACK_5(start_installation, QString, folder, bool, desktop_shortcut, bool, menu_shortcut, bool,
                  start_with_system, bool, auto_update)
    HP_CALLBACK_1(finish_setup, bool, launch_now)

public:
    explicit SetupWizardWindowState(QObject* parent = nullptr) : QObject(parent) {}
    // The attached window goes with its state; its bindings read the state until it is gone.
    ~SetupWizardWindowState() override { delete m_window.data(); }
    SetupWizardWindowState(const SetupWizardWindowState&) = delete;
    SetupWizardWindowState& operator=(const SetupWizardWindowState&) = delete;

    QQuickWindow* window() const { return m_window; }
    // Takes ownership of `window`.
    void attach_window(QQuickWindow* window) { m_window = window; }

private:
    QPointer<QQuickWindow> m_window;
};

}  // namespace halvenport::system
