import QtQuick
import Halvenport

// The region line of the status card: the country as stored, after a small flag when it is exactly
// "Brasil" (the only flag there is), as the header's country badge does.
Item {
    id: line
    objectName: "ProfileRegion"

    property string country

    readonly property bool has_flag: country === "Brasil"

    implicitWidth: (has_flag ? 18 : 0) + label.implicitWidth
    implicitHeight: Math.max(12, label.implicitHeight)

    Loader {
        objectName: "profileRegionFlagLoader"
        active: line.has_flag
        y: (line.height - 12) / 2
        sourceComponent: Image {
            objectName: "profileRegionFlag"
            width: 12
            height: 12
            sourceSize.width: 24
            sourceSize.height: 24
            source: "qrc:/Halvenport/icons/flag-br.svg"
            Accessible.role: Accessible.Graphic
        }
    }
    PlainLabel {
        id: label
        objectName: "profileRegionText"
        x: line.has_flag ? 18 : 0
        height: line.height
        text: "Região: " + line.country
        color: Theme.text_muted
        font.pixelSize: Theme.font_small
    }
}
