import QtQuick
import Halvenport

// A red one-line warning in place of the manage bar: the game has no build for this system yet.
Rectangle {
    id: notice
    objectName: "gamePlatformNotReleasedNotice"
    property string platform_label
    readonly property string message: "A versão deste jogo para o seu sistema (" + platform_label
                                      + ") ainda não foi lançada."
    implicitWidth: 14 + 14 + 8 + message_text.implicitWidth + 14
    height: 38
    color: Theme.surface_raised
    border.width: 1
    border.color: Theme.danger
    radius: Theme.radius_medium
    SvgIcon {
        x: 14
        y: 12
        width: 14
        height: 14
        source: "qrc:/Halvenport/icons/warning.svg"
        color: Theme.danger
        Accessible.role: Accessible.Graphic
    }
    PlainLabel {
        id: message_text
        objectName: "message"
        x: 36
        height: 38
        verticalAlignment: Text.AlignVCenter
        text: notice.message
        font.pixelSize: Theme.font_text
        font.weight: Theme.weight_semibold
        color: Theme.danger_text
    }
}
