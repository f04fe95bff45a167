import QtQuick
import Halvenport
import Halvenport.Store

// The purchase dialog: a darkened overlay over all of it (the window places it below the menu row) and,
// centred on it, a card with the header, the order summary and either the purchase panel or the success
// state. It reads the
// checkout state and the wallet and raises the checkout's callbacks; it keeps nothing of its own. The backdrop closes it unless a
// purchase is running; the close button always does.
Item {
    id: dialog
    objectName: "checkoutDialog"

    required property CheckoutState checkout
    required property int wallet_cents
    required property string wallet_text
    // What the overlay lays over the page; the window dims its other parts alike.
    readonly property color backdrop_color: Theme.dialog_backdrop
    // Where the window lays its toast while the checkout shows: above the shade, so the purchase's toast
    // is not dimmed, and below the card. It spans the page area, which starts `page_top` below the
    // overlay's top. The card keeps clear of it (see card_x), so each shows whole and takes its own clicks.
    readonly property Item toast_layer: toast_layer
    property real page_top: 0
    // Where the window's toast lies in that layer; empty while none shows.
    property rect toast_rect: Qt.rect(0, 0, 0, 0)

    // The game bought, to be shown in the library: the window closes the checkout, then selects it.
    signal open_in_library(string game_id)

    readonly property string game_id: checkout ? checkout.checkout_game_id : ""
    readonly property string game_title: checkout ? checkout.checkout_title : ""
    readonly property string game_tagline: checkout ? checkout.checkout_tagline : ""
    readonly property string price_text: checkout ? checkout.checkout_price_text : ""
    readonly property int price_cents: checkout ? checkout.checkout_price_cents : 0
    readonly property string error: checkout ? checkout.checkout_error : ""
    readonly property bool busy: checkout ? checkout.checkout_busy : false
    readonly property bool done: checkout ? checkout.checkout_done : false
    readonly property bool loaded: checkout ? checkout.checkout_loaded : false

    // The overlay's height, the room for the card inside its 24 px margins, and the card's height.
    readonly property real overlay_height: height
    readonly property real room: overlay_height - 48
    readonly property real card_height: Math.min(Math.max(Math.min(column.implicitHeight, room), column.minimum_height),
                                                 column.maximum_height)
    // The card's place in the overlay: centred, at least 24 px from the left, and as high as low. Where a
    // toast (with a 16 px gap around it) would lie across the centred card, as at the default window size
    // after a purchase, the card is centred in the room left of the toast instead, so neither hides the
    // other's buttons.
    readonly property real card_width: 480
    readonly property real card_y: 24 + Math.max(room - card_height, 0) / 2
    readonly property real centred_x: 24 + Math.max(width - 48 - card_width, 0) / 2
    readonly property bool toast_in_way: toast_rect.width > 0 && toast_rect.height > 0
                                         && toast_rect.x - 16 < centred_x + card_width
                                         && toast_rect.x + toast_rect.width + 16 > centred_x
                                         && page_top + toast_rect.y - 16 < card_y + card_height
                                         && page_top + toast_rect.y + toast_rect.height + 16 > card_y
    readonly property real card_x: toast_in_way ? Math.max(24, (toast_rect.x - card_width) / 2) : centred_x

    function cancel_checkout() {
        if (checkout) checkout.close_checkout()
    }

    Rectangle {
        id: overlay
        objectName: "checkoutOverlay"
        width: dialog.width
        height: dialog.overlay_height
        color: dialog.backdrop_color

        MouseArea {
            objectName: "checkoutBackdropArea"
            anchors.fill: parent
            onClicked: {
                if (!dialog.busy) dialog.cancel_checkout()
            }
        }

        Item {
            id: toast_layer
            objectName: "checkoutToastLayer"
            y: dialog.page_top
            width: overlay.width
            height: Math.max(overlay.height - dialog.page_top, 0)
        }

        Item {
            objectName: "checkoutCentringBox"
            x: 24
            y: dialog.card_y
            width: Math.max(dialog.width - 48, 0)
            height: dialog.card_height

            Rectangle {
                id: card
                objectName: "checkoutCard"
                x: dialog.card_x - 24
                width: dialog.card_width
                height: dialog.card_height
                color: Theme.surface
                border.width: 1
                border.color: Theme.border_strong
                radius: Theme.radius_dialog

                Item {
                    objectName: "checkoutCardClip"
                    x: 1
                    y: 1
                    width: card.width - 2
                    height: card.height - 2
                    clip: true

                    // Clicks on the card outside its buttons never reach the backdrop.
                    MouseArea {
                        objectName: "checkoutCardArea"
                        anchors.fill: parent
                    }

                    BoxLayout {
                        id: column
                        objectName: "checkoutCardColumn"
                        x: -1
                        y: -1
                        width: dialog.card_width
                        height: dialog.card_height
                        orientation: BoxLayout.Vertical
                        alignment: BoxLayout.Stretch
                        padding: 24
                        spacing: 16

                        Item {
                            objectName: "checkoutHeader"
                            BoxLayout.minimum: Math.max(28, header_title.implicitHeight)
                            BoxLayout.maximum: Math.max(28, header_title.implicitHeight)

                            Rectangle {
                                objectName: "checkoutCartBadge"
                                y: (parent.height - 26) / 2
                                width: 26
                                height: 26
                                color: Theme.success_badge
                                border.width: 1
                                border.color: Theme.success
                                radius: Theme.radius_medium

                                SvgIcon {
                                    objectName: "checkoutCartIcon"
                                    x: 6
                                    y: 6
                                    width: 14
                                    height: 14
                                    source: "qrc:/Halvenport/icons/cart.svg"
                                    color: Theme.success
                                    Accessible.role: Accessible.Graphic
                                }
                            }
                            PlainLabel {
                                id: header_title
                                objectName: "checkoutTitle"
                                x: 36
                                height: parent.height
                                verticalAlignment: Text.AlignVCenter
                                text: "CHECKOUT • ORVEK STORE"
                                color: Theme.text_bright
                                font.pixelSize: Theme.font_large
                                font.weight: Theme.weight_black
                            }
                            Rectangle {
                                objectName: "checkoutCloseButton"
                                x: parent.width - 28
                                width: 28
                                height: 28
                                radius: Theme.radius_medium
                                color: close_area.containsMouse ? Theme.control_hover : Theme.transparent
                                Behavior on color { ColorAnimation { duration: Motion.title_button_ms } }

                                MouseArea {
                                    id: close_area
                                    objectName: "checkoutCloseArea"
                                    anchors.fill: parent
                                    hoverEnabled: true
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: dialog.cancel_checkout()
                                }
                                SvgIcon {
                                    objectName: "checkoutCloseIcon"
                                    x: 8
                                    y: 8
                                    width: 12
                                    height: 12
                                    source: "qrc:/Halvenport/icons/x.svg"
                                    color: close_area.containsMouse ? Theme.text_bright : Theme.text_muted
                                    Accessible.role: Accessible.Graphic
                                }
                            }
                        }
                        Rectangle {
                            objectName: "checkoutHeaderSeparator"
                            BoxLayout.minimum: 1
                            BoxLayout.maximum: 1
                            color: Theme.control
                        }

                        // The order summary: title and price badge, the tagline, and the wallet balance.
                        Rectangle {
                            objectName: "checkoutSummary"
                            BoxLayout.minimum: summary.implicitHeight
                            BoxLayout.maximum: summary.implicitHeight
                            color: Theme.surface
                            border.width: 1
                            border.color: Theme.border
                            radius: Theme.radius_large

                            BoxLayout {
                                id: summary
                                objectName: "checkoutSummaryColumn"
                                width: parent.width
                                height: parent.height
                                orientation: BoxLayout.Vertical
                                alignment: BoxLayout.Stretch
                                padding: 14
                                spacing: 8

                                Item {
                                    objectName: "checkoutTitleRow"
                                    BoxLayout.minimum: Math.max(22, game_title.implicitHeight)
                                    BoxLayout.maximum: Math.max(22, game_title.implicitHeight)

                                    PlainLabel {
                                        id: game_title
                                        objectName: "checkoutGameTitle"
                                        height: parent.height
                                        text: dialog.game_title
                                        color: Theme.text_bright
                                        font.pixelSize: 16
                                        font.weight: Theme.weight_heavy
                                    }
                                    Rectangle {
                                        id: badge
                                        objectName: "checkoutPriceBadge"
                                        readonly property color tone: dialog.price_cents !== 0 ? Theme.accent : Theme.success
                                        x: parent.width - width
                                        width: price.implicitWidth + 16
                                        height: 22
                                        radius: Theme.radius_small
                                        border.width: 1
                                        border.color: tone
                                        color: dialog.price_cents !== 0 ? Theme.accent_badge : Theme.success_badge

                                        PlainLabel {
                                            id: price
                                            objectName: "checkoutPriceText"
                                            x: 8
                                            height: 22
                                            text: dialog.price_text
                                            color: dialog.price_cents !== 0 ? Theme.accent_text : Theme.success
                                            font.pixelSize: Theme.font_small
                                            font.weight: Theme.weight_heavy
                                        }
                                    }
                                }
                                Loader {
                                    objectName: "checkoutGameTaglineLoader"
                                    active: dialog.game_tagline !== ""
                                    BoxLayout.minimum: item ? (item as Item).implicitHeight : 0
                                    BoxLayout.maximum: item ? (item as Item).implicitHeight : 0
                                    sourceComponent: CheckoutGameTagline { tagline: dialog.game_tagline }
                                }
                                Rectangle {
                                    objectName: "checkoutSummarySeparator"
                                    BoxLayout.minimum: 1
                                    BoxLayout.maximum: 1
                                    color: Theme.control
                                }
                                Item {
                                    objectName: "checkoutWalletRow"
                                    BoxLayout.minimum: Math.max(wallet_label.implicitHeight, balance.implicitHeight)
                                    BoxLayout.maximum: Math.max(wallet_label.implicitHeight, balance.implicitHeight)

                                    PlainLabel {
                                        id: wallet_label
                                        objectName: "checkoutWalletLabel"
                                        height: parent.height
                                        verticalAlignment: Text.AlignVCenter
                                        text: "Seu saldo na Carteira Orvek:"
                                        color: Theme.text_muted
                                        font.pixelSize: Theme.font_small
                                    }
                                    PlainLabel {
                                        id: balance
                                        objectName: "checkoutWalletBalance"
                                        x: parent.width - width
                                        height: parent.height
                                        verticalAlignment: Text.AlignVCenter
                                        text: dialog.wallet_text
                                        color: Theme.success
                                        font.pixelSize: Theme.font_body
                                        font.weight: Theme.weight_heavy
                                    }
                                }
                            }
                        }

                        Loader {
                            objectName: "checkoutSuccessStateLoader"
                            active: dialog.done
                            BoxLayout.minimum: 92
                            BoxLayout.preferred: 92
                            sourceComponent: CheckoutSuccessState {
                                onOpen_library: dialog.open_in_library(dialog.game_id)
                            }
                        }
                        Loader {
                            objectName: "checkoutPurchasePanelLoader"
                            active: !dialog.done
                            BoxLayout.minimum: item ? (item as Item).implicitHeight : 0
                            BoxLayout.maximum: item ? (item as Item).implicitHeight : 0
                            sourceComponent: CheckoutPurchasePanel {
                                price_cents: dialog.price_cents
                                price_text: dialog.price_text
                                wallet_cents: dialog.wallet_cents
                                busy: dialog.busy
                                error: dialog.error
                                game_id: dialog.game_id
                                loaded: dialog.loaded
                                onCancel_checkout: dialog.cancel_checkout()
                                onConfirm_purchase: id => dialog.checkout.purchase_game(id)
                                onPay_in_browser: id => dialog.checkout.open_checkout_in_browser(id)
                            }
                        }
                    }
                }
            }
        }
    }
}
