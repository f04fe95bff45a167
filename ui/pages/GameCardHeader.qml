import QtQuick
import Halvenport

// The header line of a detail card: a 14 px tinted icon and an upper-case title, 8 px apart.
Row {
    property url icon
    property color icon_color: "#f59e0b"
    property string title
    spacing: 8
    height: Math.max(14, title_text.implicitHeight)
    SvgIcon {
        anchors.verticalCenter: parent.verticalCenter
        width: 14
        height: 14
        source: parent.icon
        color: parent.icon_color
        Accessible.role: Accessible.Graphic
    }
    Text {
        id: title_text
        anchors.verticalCenter: parent.verticalCenter
        text: parent.title
        font.pixelSize: 11
        font.weight: 800
        color: "#a3a3a3"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
