import QtQuick
import Halvenport

// The header line of a detail card: a 14 px tinted icon and an upper-case title, 8 px apart.
Row {
    property url icon
    property color icon_color: Theme.warning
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
    PlainLabel {
        id: title_text
        anchors.verticalCenter: parent.verticalCenter
        text: parent.title
        font.pixelSize: Theme.font_small
        font.weight: Theme.weight_heavy
        color: Theme.text_muted
    }
}
