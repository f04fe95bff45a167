import QtQuick
import Halvenport
import Halvenport.Store

// "RECURSOS": one line per feature of the game, a small blue icon and its label.
Rectangle {
    id: section
    objectName: "StoreGameFeatures"

    required property StoreState store

    height: column.implicitHeight + 28
    radius: Theme.radius_large
    color: Theme.surface_raised
    border.width: 1
    border.color: Theme.border

    Column {
        id: column
        x: 14
        y: 14
        width: Math.max(section.width - 28, 0)
        spacing: 8

        StoreSectionLabel {
            width: column.width
            text: "RECURSOS"
        }
        Repeater {
            model: section.store.store_game_detail.features
            delegate: Item {
                id: row
                required property var modelData
                objectName: "StoreGameFeatureRow"
                width: column.width
                height: Math.max(14, label.implicitHeight)

                SvgIcon {
                    objectName: "StoreGameFeatureIcon"
                    y: (row.height - 14) / 2
                    width: 14
                    height: 14
                    source: row.modelData.icon.url
                    color: Theme.accent_text
                    Accessible.role: Accessible.Graphic
                }
                PlainLabel {
                    id: label
                    objectName: "StoreGameFeatureLabel"
                    x: 24
                    text: row.modelData.label
                    color: Theme.text
                    font.pixelSize: Theme.font_body
                }
            }
        }
    }
}
