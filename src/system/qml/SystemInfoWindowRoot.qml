import QtQuick
import Halvenport
import Halvenport.System

// The system information window's content: title bar, the loading notice or the report, and the
// footer with the status line and "Atualizar", "Salvar em arquivo" and "Copiar". The buttons are
// inert while a report is being collected. "Copiar" puts exactly `report_text` on the clipboard.
Item {
    id: root
    objectName: "systemInfoWindowRoot"

    required property SystemInfoWindowState win

    // Escape with nothing open inside closes the window as its close button does.
    ModalLayer { onClose_requested: root.win.close_window() }

    width: 680
    height: 600

    component FooterButton: Rectangle {
        id: button
        property string text
        property bool primary: false
        property bool enabled_now: !root.win.loading
        signal clicked()

        width: Math.max(96, label.implicitWidth + 28)
        height: 34
        radius: Theme.radius_medium
        border.width: primary ? 0 : 1
        border.color: Theme.border_strong
        color: !enabled_now ? Theme.surface_raised
               : touch.containsMouse ? (primary ? Theme.accent : Theme.control_hover)
               : (primary ? Theme.accent_strong : Theme.control)
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.Linear } }

        PlainLabel {
            id: label
            objectName: "label"
            anchors.centerIn: parent
            text: button.text
            font.pixelSize: Theme.font_body
            font.weight: Font.DemiBold
            color: button.enabled_now ? Theme.text_bright : Theme.text_dim
        }
        MouseArea {
            id: touch
            objectName: "touch"
            anchors.fill: parent
            enabled: button.enabled_now
            hoverEnabled: true
            cursorShape: button.enabled_now ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: button.clicked()
        }
    }

    WindowFrame {
        objectName: "windowFrame"
        band_size: 55
    }

    Item {
        objectName: "windowFrameClip"
        anchors.fill: parent
        anchors.margins: 1
        clip: true

        Column {
            x: -1
            y: -1
            width: 680

            DialogTitleBar {
                objectName: "titleBar"
                width: 680
                height: 56
                color: Theme.transparent
                icon: "qrc:/Halvenport/icons/zap-fill.svg"
                title: "Informações do Sistema"
                subtitle: "Hardware, sistema e instalação — útil para pedir suporte"
                onClose_clicked: root.win.close_window()
                onMinimize_clicked: root.win.minimize_window()
            }
            Rectangle { objectName: "titleDivider"; width: 680; height: 1; color: Theme.divider }
            Item {
                objectName: "body"
                width: 680
                height: 482
                Loader {
                    objectName: "loadingNotice"
                    anchors.fill: parent
                    active: root.win.loading
                    sourceComponent: Item {
                        PlainLabel {
                            anchors.centerIn: parent
                            text: "Coletando informações..."
                            font.pixelSize: Theme.font_text
                            color: Theme.text_muted
                        }
                    }
                }
                Loader {
                    objectName: "reportView"
                    anchors.fill: parent
                    active: !root.win.loading
                    sourceComponent: HpScrollView {
                        id: scroll
                        objectName: "reportScroll"
                        contentWidth: availableWidth
                        Column {
                            objectName: "reportList"
                            x: 20
                            width: scroll.availableWidth - 40
                            topPadding: 20
                            bottomPadding: 20
                            Repeater {
                                objectName: "reportRows"
                                model: root.win.rows
                                delegate: SystemInfoRowView {
                                    required property int index
                                    objectName: "systemInfoRow" + index
                                    width: scroll.availableWidth - 40
                                }
                            }
                        }
                    }
                }
            }
            Rectangle { objectName: "footerDivider"; width: 680; height: 1; color: Theme.divider }
            Rectangle {
                objectName: "footerBar"
                width: 680
                height: 60
                color: Theme.surface

                Item {
                    opacity: 0
                    TextInput {
                        id: copyInput
                        objectName: "hiddenCopyInput"
                        x: -10000
                        y: 25
                        width: 10
                        height: 10
                        readOnly: true
                        text: root.win.report_text
                    }
                }
                Row {
                    objectName: "footerRow"
                    x: 20
                    y: 13
                    spacing: 10
                    PlainLabel {
                        objectName: "statusLabel"
                        width: 680 - 40 - buttons.width - 10
                        height: 34
                        verticalAlignment: Text.AlignVCenter
                        text: root.win.status_text
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: Theme.font_small
                        color: Theme.success
                    }
                    Row {
                        id: buttons
                        spacing: 10
                        FooterButton {
                            objectName: "refreshButton"
                            text: "Atualizar"
                            onClicked: root.win.refresh_report()
                        }
                        FooterButton {
                            objectName: "saveButton"
                            text: "Salvar em arquivo"
                            onClicked: root.win.save_report()
                        }
                        FooterButton {
                            objectName: "copyButton"
                            text: "Copiar"
                            primary: true
                            onClicked: {
                                copyInput.selectAll()
                                copyInput.copy()
                                copyInput.deselect()
                                root.win.status_text = "Copiado para a área de transferência."
                            }
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        objectName: "accentStripe"
        width: 680
        height: 2
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Theme.transparent }
            GradientStop { position: 0.5; color: Theme.accent }
            GradientStop { position: 1; color: Theme.transparent }
        }
    }
}
