import QtQuick
import Halvenport
import Halvenport.Store

// One block of a game's description: a heading (small grey capitals, 10 px more room above), a
// paragraph, or a list item with its bullet. Its height follows the text wrapped at its width.
Item {
    id: row

    required property descriptionBlock block

    readonly property bool heading: block.kind === 0
    readonly property bool list_item: block.kind === 2
    readonly property real top_padding: heading ? 10 : 0

    implicitHeight: top_padding + Math.max(body.implicitHeight, list_item ? bullet.implicitHeight : 0)
    height: implicitHeight

    PlainLabel {
        id: bullet
        objectName: "StoreGameDescriptionBullet"
        visible: row.list_item
        y: row.top_padding
        text: "•"
        color: Theme.text_muted
        font.pixelSize: Theme.font_text
    }
    PlainLabel {
        id: body
        objectName: "StoreGameDescriptionText"
        x: row.list_item ? bullet.implicitWidth + 8 : 0
        y: row.top_padding
        width: Math.max(row.width - x, 0)
        text: row.block.text
        wrapMode: Text.WordWrap
        font.pixelSize: row.heading ? Theme.font_small : Theme.font_text
        font.weight: row.heading ? Theme.weight_black : Font.Normal
        font.letterSpacing: row.heading ? 1 : 0
        color: row.heading ? Theme.text_muted : Theme.text
    }
}
