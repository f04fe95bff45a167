import QtQuick
import Halvenport

// Where the user decides: the last error, a sentence on what confirming does, "CANCELAR" and the confirm
// button, which buys with the wallet while the balance covers the price and sends the user to pay in the
// browser otherwise. Until the game's record has loaded the confirm button offers nothing.
BoxLayout {
    id: panel
    objectName: "checkoutPurchasePanel"

    property int price_cents: 0
    property string price_text: ""
    property int wallet_cents: 0
    property bool busy: false
    property string error: ""
    property string game_id: ""
    property bool loaded: false

    signal cancel_checkout()
    signal confirm_purchase(string game_id)
    signal pay_in_browser(string game_id)

    readonly property bool insufficient_balance: price_cents > 0 && wallet_cents < price_cents
    readonly property bool can_confirm: !busy && loaded
    readonly property bool shows_icon: can_confirm && (price_cents === 0 || price_cents <= wallet_cents)
    readonly property string explanation: price_cents === 0
        ? "Este título custa " + price_text + ". Ao confirmar, ele será ativado permanentemente na sua conta Orvek Studios."
        : wallet_cents >= price_cents
          ? "O valor será debitado do saldo da sua carteira e o jogo ficará imediatamente disponível para download."
          : "Saldo insuficiente: pague a diferença com Pix ou cartão no site e o jogo entra na sua biblioteca."
    readonly property string confirm_label: busy ? "PROCESSANDO..."
        : insufficient_balance ? "PAGAR COM PIX OU CARTÃO" : "CONFIRMAR (" + price_text + ")"

    width: 432
    orientation: BoxLayout.Vertical
    alignment: BoxLayout.Stretch
    spacing: 10

    Loader {
        objectName: "checkoutErrorBannerLoader"
        active: panel.error !== ""
        BoxLayout.minimum: 32
        BoxLayout.maximum: 32
        sourceComponent: CheckoutErrorBanner { error: panel.error }
    }
    PlainLabel {
        id: explanation
        objectName: "checkoutExplanation"
        text: panel.explanation
        wrapMode: Text.WordWrap
        color: Theme.text_dim
        font.pixelSize: Theme.font_small
        BoxLayout.minimum: implicitHeight
        BoxLayout.maximum: implicitHeight
    }
    BoxLayout {
        objectName: "checkoutButtonRow"
        orientation: BoxLayout.Horizontal
        alignment: BoxLayout.Stretch
        spacing: 10
        BoxLayout.minimum: 38
        BoxLayout.maximum: 38

        Rectangle {
            id: cancel
            objectName: "checkoutCancelButton"
            BoxLayout.minimum: cancel_label.implicitWidth
            BoxLayout.preferred: cancel_label.implicitWidth
            BoxLayout.stretch: 1
            radius: Theme.radius_medium
            border.width: 1
            border.color: Theme.border_strong
            color: cancel_area.containsMouse ? Theme.control : Theme.surface_raised
            Behavior on color { ColorAnimation { duration: Motion.hover_ms } }

            MouseArea {
                id: cancel_area
                objectName: "checkoutCancelArea"
                anchors.fill: parent
                enabled: !panel.busy
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: panel.cancel_checkout()
            }
            PlainLabel {
                id: cancel_label
                objectName: "checkoutCancelLabel"
                x: (cancel.width - width) / 2
                y: (38 - height) / 2
                text: "CANCELAR"
                color: Theme.text_muted
                font.pixelSize: Theme.font_small
                font.weight: Theme.weight_bold
            }
        }
        Rectangle {
            id: confirm
            objectName: "checkoutConfirmButton"
            readonly property bool hovered: confirm_area.containsMouse
            BoxLayout.minimum: confirm_content.implicitWidth
            BoxLayout.preferred: confirm_content.implicitWidth
            BoxLayout.stretch: 2
            radius: Theme.radius_medium
            color: panel.insufficient_balance ? (hovered ? Theme.accent : Theme.accent_strong)
                 : panel.busy ? Theme.success_strong
                 : hovered ? Theme.success_strong : Theme.success
            Behavior on color { ColorAnimation { duration: Motion.hover_ms } }

            MouseArea {
                id: confirm_area
                objectName: "checkoutConfirmArea"
                anchors.fill: parent
                enabled: panel.can_confirm
                hoverEnabled: true
                cursorShape: panel.can_confirm ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: {
                    if (panel.insufficient_balance)
                        panel.pay_in_browser(panel.game_id)
                    else
                        panel.confirm_purchase(panel.game_id)
                }
            }
            Row {
                id: confirm_content
                objectName: "checkoutConfirmContent"
                x: (confirm.width - width) / 2
                height: 38
                spacing: 6

                Loader {
                    objectName: "checkoutConfirmIconLoader"
                    active: panel.shows_icon
                    visible: active
                    y: 12.5
                    width: 13
                    height: 13
                    sourceComponent: CheckoutConfirmIcon {}
                }
                PlainLabel {
                    objectName: "checkoutConfirmLabel"
                    height: 38
                    verticalAlignment: Text.AlignVCenter
                    text: panel.confirm_label
                    color: Theme.text_bright
                    font.pixelSize: Theme.font_small
                    font.weight: Theme.weight_heavy
                }
            }
        }
    }
}
