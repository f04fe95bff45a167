import QtQuick
import Halvenport

// The report card over a dimmed backdrop: four reasons and "Cancelar". It only reports the choice; the
// embedding sends the report and removes the dialog.
Item {
    id: dialog
    objectName: "report_dialog"

    property string report_title: "Denunciar"
    signal reason_chosen(string key)
    signal cancel_requested()

    readonly property real card_width: Math.min(width - 24, 340)

    ModalLayer {
        backdrop: shade.color
        onClose_requested: dialog.cancel_requested()
    }

    Rectangle {
        id: shade
        objectName: "report_backdrop"
        anchors.fill: parent
        color: Theme.report_backdrop

        MouseArea {
            objectName: "report_backdrop_area"
            anchors.fill: parent
            onClicked: dialog.cancel_requested()
        }
    }

    Rectangle {
        id: card
        objectName: "report_card"
        x: (dialog.width - width) / 2
        y: (dialog.height - height) / 2
        width: dialog.card_width
        height: 270
        radius: Theme.radius_large
        color: Theme.surface
        border.width: 1
        border.color: Theme.border_strong

        // The card's blank parts take the click, so it never reaches the backdrop.
        MouseArea {
            objectName: "report_card_area"
            anchors.fill: parent
        }

        BoxLayout {
            anchors.fill: parent
            orientation: BoxLayout.Vertical
            alignment: BoxLayout.Stretch
            padding: 16
            spacing: 8

            PlainLabel {
                objectName: "report_title"
                text: dialog.report_title
                color: Theme.text_bright
                font.pixelSize: Theme.font_large
                font.weight: Theme.weight_heavy
            }
            PlainLabel {
                objectName: "report_note"
                text: "Qual é o problema? A moderação da Orvek analisa e a outra pessoa não fica sabendo quem denunciou."
                color: Theme.text_dim
                font.pixelSize: Theme.font_small
                wrapMode: Text.WordWrap
            }
            Repeater {
                model: [
                    { label: "Assédio ou ofensa", key: "harassment" },
                    { label: "Spam ou propaganda", key: "spam" },
                    { label: "Golpe / tentativa de roubo de conta", key: "scam" },
                    { label: "Conteúdo impróprio", key: "inappropriate" },
                ]
                delegate: ReportReasonOption {
                    required property var modelData
                    objectName: "reason_" + modelData.key
                    BoxLayout.minimum: 32
                    BoxLayout.maximum: 32
                    reason_label: modelData.label
                    onChosen: dialog.reason_chosen(modelData.key)
                }
            }
            Item {
                objectName: "report_cancel"
                implicitHeight: cancel_label.implicitHeight

                PlainLabel {
                    id: cancel_label
                    objectName: "report_cancel_label"
                    x: (parent.width - width) / 2
                    text: "Cancelar"
                    color: cancel_area.containsMouse ? Theme.text_bright : Theme.text_muted
                    font.pixelSize: Theme.font_small
                }
                MouseArea {
                    id: cancel_area
                    objectName: "report_cancel_area"
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: dialog.cancel_requested()
                }
            }
        }
    }
}
