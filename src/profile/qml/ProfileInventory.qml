import QtQuick
import QtQuick.Controls.Basic
import Halvenport
import Halvenport.Profile

// The own profile's inventory: the title with the count the service reports and the founder pack
// button, then the scrolling list of item cards beside the detail pane. The list box and the pane
// share the row 2 : 1 above the list's minimum of 50. The choice lives in the profile state, so it
// survives this card being made again.
Rectangle {
    id: section
    objectName: "ProfileInventory"

    required property ProfileState profile
    signal select_inventory_item_requested(int index)
    signal redeem_founder_pack_requested()

    readonly property real header_height: Math.max(title_block.implicitHeight, 30)
    readonly property real body_width: width - 46
    readonly property real list_width: body_width < 50 ? 50 : 50 + 2 * (body_width - 50) / 3
    readonly property real pane_width: body_width < 50 ? 0 : (body_width - 50) / 3
    readonly property int row_count: cards.count
    readonly property real content_height: row_count > 0 ? 20 + 48 * row_count + 8 * (row_count - 1) : 20

    implicitHeight: header_height + 226
    color: Theme.surface_raised
    border.width: 1
    border.color: Theme.border
    radius: Theme.radius_large

    Item {
        id: header
        objectName: "inventoryHeader"
        x: 16
        y: 16
        width: section.width - 32
        height: section.header_height

        Column {
            id: title_block
            objectName: "inventoryTitleBlock"
            height: parent.height
            spacing: 2

            PlainLabel {
                objectName: "inventoryTitle"
                text: "INVENTÁRIO & ITENS DA CONTA (" + (section.profile ? section.profile.inventory_count : 0) + ")"
                color: Theme.text_muted
                font.pixelSize: Theme.font_text
                font.weight: Theme.weight_heavy
            }
            PlainLabel {
                objectName: "inventorySubtitle"
                text: "Cosméticos e itens colecionáveis vinculados permanentemente à conta"
                color: Theme.text_dim
                font.pixelSize: Theme.font_small
            }
        }
        ProfileFounderBundle {
            objectName: "ProfileFounderBundle"
            anchors.right: parent.right
            claimed: section.profile ? section.profile.founder_reward_claimed : false
            onRedeem_requested: section.redeem_founder_pack_requested()
        }
    }
    Rectangle {
        id: list_box
        objectName: "inventoryListBox"
        x: 16
        y: 16 + section.header_height + 14
        width: section.list_width
        height: 180
        color: Theme.surface
        border.width: 1
        border.color: Theme.border
        radius: Theme.radius_medium

        HpScrollView {
            id: scroll
            objectName: "inventoryScroll"
            anchors.fill: parent
            clip: true
            contentWidth: availableWidth
            contentHeight: Math.max(180, section.content_height)
            // Drawn all the while the list scrolls, not only while it is touched.
            ScrollBar.vertical.policy: ScrollBar.AlwaysOn

            Column {
                objectName: "inventoryCards"
                x: 10
                y: 10
                width: scroll.availableWidth - 20
                spacing: 8

                Repeater {
                    id: cards
                    model: section.profile ? section.profile.inventory_rows : null
                    delegate: ProfileItemCard {
                        required property var model
                        width: scroll.width - 20
                        item: model
                        index: model.index
                        selected: section.profile !== null && index === section.profile.inventory_selected_index
                        onClicked: row => section.select_inventory_item_requested(row)
                    }
                }
            }
        }
    }
    Rectangle {
        objectName: "inventoryDetailPane"
        x: 16 + section.list_width + 14
        y: list_box.y
        width: section.pane_width
        height: 180
        visible: width > 0
        color: Theme.surface
        border.width: 1
        border.color: Theme.border
        radius: Theme.radius_medium

        Loader {
            objectName: "inventoryDetailLoader"
            width: parent.width
            height: 180
            sourceComponent: section.profile && section.profile.inventory_detail_open ? detail : empty
        }
        Component {
            id: empty
            ProfileItemDetailEmpty {}
        }
        Component {
            id: detail
            ProfileItemDetail { item: section.profile ? section.profile.inventory_item_detail : null }
        }
    }
}
