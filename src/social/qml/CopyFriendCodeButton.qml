import QtQuick
import Halvenport

// "Copiar Código": copies the user's own friend code (the handler does the copying). No hover look.
PanelButton {
    objectName: "copyFriendCodeButton"
    implicitWidth: 110
    implicitHeight: 32
    width: 110
    height: 32
    radius: Theme.radius_medium
    rest_color: Theme.accent_deep
    label: "Copiar Código"
}
