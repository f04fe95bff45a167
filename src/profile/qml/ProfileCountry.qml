import QtQuick
import Halvenport

// The country badge of the header: the country as stored, after a small flag when it is exactly
// "Brasil" (the only flag there is).
Rectangle {
    id: badge
    objectName: "ProfileCountry"

    property string country

    readonly property bool has_flag: country === "Brasil"

    implicitWidth: 16 + (has_flag ? 16 : 0) + label.implicitWidth
    implicitHeight: 22
    width: implicitWidth
    height: 22
    color: Theme.control
    border.width: 1
    border.color: Theme.accent_edge_faint
    radius: Theme.radius_small

    Loader {
        objectName: "profileCountryFlagLoader"
        active: badge.has_flag
        x: 8
        y: 5
        sourceComponent: Image {
            objectName: "ProfileCountryFlag"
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
        objectName: "profileCountryLabel"
        x: badge.has_flag ? 24 : 8
        height: 22
        verticalAlignment: Text.AlignVCenter
        text: badge.country
        color: Theme.accent_text
        font.pixelSize: Theme.font_small
        font.weight: Theme.weight_bold
    }
}
