import QtQuick
import Halvenport

// The red notice above the purchase panel's explanation: a warning sign and the last error.
Rectangle {
    id: banner
    objectName: "checkoutErrorBanner"

    property string error: ""

    implicitWidth: 432
    implicitHeight: 32
    color: Theme.danger_wash
    border.width: 1
    border.color: Theme.danger
    radius: Theme.radius_medium

    SvgIcon {
        objectName: "checkoutErrorIcon"
        x: 10
        y: 9
        width: 14
        height: 14
        source: "qrc:/Halvenport/icons/warning.svg"
        color: Theme.danger_text
        Accessible.role: Accessible.Graphic
    }
    PlainLabel {
        objectName: "checkoutErrorText"
        x: 30
        width: banner.width - 30
        height: 32
        verticalAlignment: Text.AlignVCenter
        text: banner.error
        color: Theme.danger_text
        font.pixelSize: Theme.font_small
        font.weight: Theme.weight_bold
    }
}
