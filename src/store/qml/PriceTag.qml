import QtQuick
import Halvenport
import Halvenport.Store

// The price state of one store game: "EM BREVE", a discount chip followed by the old and new
// price, or the regular price ("Gratuito" when free). At most one display shows; a negative
// discount shows none.
Item {
    id: tag

    property storeGameItem game
    property bool large: false
    // "end" packs the blocks against the right edge, "start" against the left.
    property string alignment: "end"

    readonly property bool show_coming_soon: game.coming_soon
    readonly property bool show_discount: !game.coming_soon && game.discount_percent > 0
    readonly property bool show_regular: !game.coming_soon && game.discount_percent === 0

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    BoxLayout {
        id: row
        anchors.fill: parent
        spacing: 0
        alignment: tag.alignment === "start" ? BoxLayout.Start : BoxLayout.End

        Loader {
            objectName: "PriceTagComingSoonLoader"
            active: tag.show_coming_soon
            BoxLayout.minimum: implicitWidth
            BoxLayout.maximum: implicitWidth
            BoxLayout.fill_cross: false
            BoxLayout.cross_alignment: Qt.AlignTop
            sourceComponent: Rectangle {
                objectName: "PriceTagComingSoon"
                implicitWidth: soon_label.implicitWidth + 14
                implicitHeight: tag.large ? 26 : 20
                radius: Theme.radius_chip
                color: Theme.control_hover

                PlainLabel {
                    id: soon_label
                    x: (parent.width - width) / 2
                    y: (parent.height - height) / 2
                    text: "EM BREVE"
                    color: Theme.warning
                    font.weight: Theme.weight_heavy
                    font.pixelSize: tag.large ? 11 : 10
                }
            }
        }
        Loader {
            objectName: "PriceTagDiscountLoader"
            active: tag.show_discount
            BoxLayout.minimum: implicitWidth
            BoxLayout.maximum: implicitWidth
            BoxLayout.fill_cross: false
            BoxLayout.cross_alignment: Qt.AlignTop
            sourceComponent: Rectangle {
                objectName: "PriceTagDiscount"
                implicitWidth: discount_label.implicitWidth + 10
                implicitHeight: tag.large ? 34 : 24
                radius: Theme.radius_chip
                color: Theme.success_strong

                PlainLabel {
                    id: discount_label
                    objectName: "discountText"
                    x: (parent.width - width) / 2
                    y: (parent.height - height) / 2
                    text: "-" + tag.game.discount_percent + "%"
                    color: Theme.text_bright
                    font.weight: Theme.weight_black
                    font.pixelSize: tag.large ? 15 : 12
                }
            }
        }
        Loader {
            objectName: "PriceTagSalePriceLoader"
            active: tag.show_discount
            BoxLayout.minimum: implicitWidth
            BoxLayout.maximum: implicitWidth
            BoxLayout.fill_cross: false
            BoxLayout.cross_alignment: Qt.AlignTop
            sourceComponent: Rectangle {
                id: sale_box
                objectName: "PriceTagSalePrice"
                readonly property real inner_width: Math.max(old_price.implicitWidth, new_price.implicitWidth)
                implicitWidth: inner_width + 14
                implicitHeight: tag.large ? 34 : 24
                color: Theme.control_hover

                // Both lines right-aligned in the same width, so the amounts end together.
                Column {
                    x: 7
                    y: (sale_box.height - implicitHeight) / 2
                    PlainLabel {
                        id: old_price
                        objectName: "fullPriceText"
                        width: sale_box.inner_width
                        text: tag.game.original_price_text
                        color: Theme.text_dim
                        font.pixelSize: 9
                        horizontalAlignment: Text.AlignRight
                    }
                    PlainLabel {
                        id: new_price
                        objectName: "salePriceText"
                        width: sale_box.inner_width
                        text: tag.game.price_text
                        color: Theme.text_bright
                        font.pixelSize: tag.large ? 13 : 11
                        font.weight: Theme.weight_heavy
                        horizontalAlignment: Text.AlignRight
                    }
                }
            }
        }
        Loader {
            objectName: "PriceTagRegularPriceLoader"
            active: tag.show_regular
            BoxLayout.minimum: implicitWidth
            sourceComponent: PlainLabel {
                objectName: "PriceTagRegularPrice"
                readonly property bool free: Math.abs(tag.game.price_cents) < 0.000001
                text: free ? "Gratuito" : tag.game.price_text
                color: free ? Theme.success : Theme.text_bright
                font.pixelSize: tag.large ? 15 : 12
                font.weight: Theme.weight_heavy
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
