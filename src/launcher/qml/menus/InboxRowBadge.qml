import QtQuick
import Halvenport
import Halvenport.Launcher

// The round badge at the top left of an inbox row: a 22 px circle with an 11 px tinted symbol.
Rectangle {
    property string icon
    property color symbol_color: Theme.accent_text

    width: 22
    height: 22
    radius: height / 2

    SvgIcon {
        objectName: "symbol"
        x: 5.5
        y: 5.5
        width: 11
        height: 11
        source: "qrc:/Halvenport/icons/" + parent.icon + ".svg"
        color: parent.symbol_color
        Accessible.name: ""
    }
}
