import QtQuick
import Halvenport

// A red one-line warning in place of the manage bar: the game has no build for this system yet.
Rectangle {
    id: notice
    objectName: "gamePlatformNotReleasedNotice"
    property MainWindowState win
    readonly property string message: "A versão deste jogo para o seu sistema (" + (win ? win.platform_label : "")
                                      + ") ainda não foi lançada."
    implicitWidth: 14 + 14 + 8 + message_text.implicitWidth + 14
    height: 38
    color: "#1b1b1b"
    border.width: 1
    border.color: "#ef4444"
    radius: 6
    SvgIcon {
        x: 14
        y: 12
        width: 14
        height: 14
        source: "qrc:/Halvenport/icons/warning.svg"
        color: "#ef4444"
        Accessible.role: Accessible.Graphic
    }
    Text {
        id: message_text
        objectName: "message"
        x: 36
        height: 38
        verticalAlignment: Text.AlignVCenter
        text: notice.message
        textFormat: Text.PlainText
        font.pixelSize: 13
        font.weight: 600
        color: "#f87171"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
