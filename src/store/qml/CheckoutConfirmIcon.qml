import QtQuick
import Halvenport

// The check mark inside the confirm button.
SvgIcon {
    objectName: "checkoutConfirmIcon"
    width: 13
    height: 13
    source: "qrc:/Halvenport/icons/tick.svg"
    color: Theme.text_bright
    Accessible.role: Accessible.Graphic
}
