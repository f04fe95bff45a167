import QtQuick
import Halvenport

// The region line of the status card: always the one flag there is, then the country as stored.
Item {
    id: line
    objectName: "ProfileRegion"

    property string country

    implicitWidth: 18 + label.implicitWidth
    implicitHeight: Math.max(12, label.implicitHeight)

    Image {
        objectName: "profileRegionFlag"
        y: (line.height - 12) / 2
        width: 12
        height: 12
        sourceSize.width: 24
        sourceSize.height: 24
        source: "qrc:/Halvenport/icons/flag-br.svg"
        Accessible.role: Accessible.Graphic
    }
    PlainLabel {
        id: label
        objectName: "profileRegionText"
        x: 18
        height: line.height
        text: "Região: " + line.country
        color: Theme.text_muted
        font.pixelSize: Theme.font_small
    }
}
