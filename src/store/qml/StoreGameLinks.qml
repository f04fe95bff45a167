import QtQuick
import Halvenport
import Halvenport.Store

// "LINKS": one line per web link of the game, its name and " ↗"; bold under the pointer, a click
// opens the address in the browser.
Rectangle {
    id: section
    objectName: "StoreGameLinks"

    required property StoreState store
    required property StorePageContext context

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
        spacing: 6

        StoreSectionLabel {
            width: column.width
            text: "LINKS"
        }
        Repeater {
            model: section.store.store_game_detail.links
            delegate: Item {
                id: row
                required property var modelData
                objectName: "StoreGameLinkRow"
                width: column.width
                height: 20

                MouseArea {
                    id: area
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: section.context.open_link(row.modelData.url)
                }
                PlainLabel {
                    objectName: "StoreGameLinkLabel"
                    y: (20 - height) / 2
                    text: row.modelData.label + " ↗"
                    color: Theme.accent_text
                    font.pixelSize: Theme.font_body
                    font.weight: area.containsMouse ? Theme.weight_bold : Font.Normal
                }
            }
        }
    }
}
