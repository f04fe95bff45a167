import QtQuick
import Halvenport

// The move-installation dialog: where the game lives now, the library folders it can move to, and the
// progress banner while its files move. It shows what the handlers put in the window and raises two
// callbacks; while a move runs it cannot be closed from inside.
Item {
    id: dialog
    objectName: "moveInstallDialog"
    required property MainWindowState win
    readonly property bool busy: win.move_in_progress

    signal request_close()
    signal request_move(string game_id, string folder_path)
    onRequest_close: win.close_move_install()
    onRequest_move: (game_id, folder_path) => win.confirm_move_install(game_id, folder_path)

    width: win.page_area_width
    height: win.page_area_height
    implicitWidth: 568
    implicitHeight: column.minimum_height + 48

    Rectangle {
        id: backdrop
        objectName: "backdrop"
        y: 38
        width: parent.width
        height: Math.max(0, parent.height - 38)
        color: "#ed0e0e0e"

        MouseArea {
            objectName: "backdropArea"
            anchors.fill: parent
            onClicked: if (!dialog.busy) dialog.request_close()
        }

        Item {
            id: container
            objectName: "cardContainer"
            readonly property real available: backdrop.height - 48
            x: 24
            width: Math.max(0, backdrop.width - 48)
            height: Math.max(column.minimum_height, Math.min(column.maximum_height, Math.min(available, column.implicitHeight)))
            y: Math.max(0, available - height) / 2 + 24

            Rectangle {
                id: card
                objectName: "card"
                x: Math.max(0, container.width - 520) / 2
                width: 520
                height: container.height
                color: "#151515"
                border.width: 1
                border.color: "#383838"
                radius: 12
                clip: true

                MouseArea {
                    objectName: "cardArea"
                    anchors.fill: parent
                }

                BoxLayout {
                    id: column
                    objectName: "cardColumn"
                    anchors.fill: parent
                    orientation: BoxLayout.Vertical
                    top_padding: 24
                    bottom_padding: 24
                    left_padding: 24
                    right_padding: 24
                    spacing: 16

                    BoxLayout {
                        objectName: "headerRow"
                        orientation: BoxLayout.Horizontal
                        alignment: BoxLayout.SpaceBetween
                        BoxLayout.minimum: Math.max(28, implicitHeight)

                        BoxLayout {
                            objectName: "leftGroup"
                            orientation: BoxLayout.Horizontal
                            alignment: BoxLayout.Start
                            spacing: 10
                            GradientRect {
                                objectName: "iconBox"
                                implicitWidth: 28
                                implicitHeight: 28
                                BoxLayout.minimum: 28
                                BoxLayout.maximum: 28
                                BoxLayout.fill_cross: false
                                BoxLayout.cross_alignment: Qt.AlignVCenter
                                angle: 135
                                start_color: "#22c55e"
                                end_color: "#16a34a"
                                radius: 6
                                SvgIcon {
                                    objectName: "folderIcon"
                                    x: 7
                                    y: 7
                                    width: 14
                                    height: 14
                                    source: "qrc:/Halvenport/icons/folder.svg"
                                    color: "#ffffff"
                                    Accessible.role: Accessible.Graphic
                                }
                            }
                            BoxLayout {
                                objectName: "titleColumn"
                                orientation: BoxLayout.Vertical
                                alignment: BoxLayout.Center
                                spacing: 2
                                Text {
                                    objectName: "title"
                                    text: "Mover Instalação de Jogo"
                                    font.pixelSize: 16
                                    font.weight: 700
                                    color: "#ffffff"
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: text
                                }
                                Text {
                                    objectName: "subtitle"
                                    text: dialog.win.move_game_name === "" ? "Gerenciador de Armazenamento" : dialog.win.move_game_name
                                    textFormat: Text.PlainText
                                    font.pixelSize: 12
                                    color: "#22c55e"
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: text
                                }
                            }
                        }
                        Loader {
                            objectName: "closeButtonLoader"
                            active: !dialog.busy
                            BoxLayout.fill_cross: false
                            BoxLayout.cross_alignment: Qt.AlignVCenter
                            sourceComponent: Rectangle {
                                objectName: "moveInstallCloseButton"
                                implicitWidth: 28
                                implicitHeight: 28
                                radius: 6
                                color: close_area.containsMouse ? "#2b2b2b" : "#1b1b1b"
                                Behavior on color { ColorAnimation { duration: Motion.hover_ms; easing.type: Easing.Linear } }
                                MouseArea {
                                    id: close_area
                                    objectName: "area"
                                    anchors.fill: parent
                                    hoverEnabled: true
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: dialog.request_close()
                                }
                                Text {
                                    anchors.centerIn: parent
                                    text: "✕"
                                    font.pixelSize: 13
                                    color: "#a3a3a3"
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: text
                                }
                            }
                        }
                    }

                    Rectangle {
                        objectName: "currentLocationBox"
                        implicitHeight: location.implicitHeight
                        BoxLayout.minimum: implicitHeight
                        color: "#151515"
                        border.width: 1
                        border.color: "#262626"
                        radius: 8
                        BoxLayout {
                            id: location
                            anchors.fill: parent
                            orientation: BoxLayout.Vertical
                            padding: 12
                            spacing: 4
                            Text {
                                objectName: "caption"
                                text: "Localização Atual dos Arquivos:"
                                font.pixelSize: 11
                                font.weight: 600
                                color: "#6f6f6f"
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                            Text {
                                objectName: "currentPath"
                                text: dialog.win.move_game_folder === "" ? "Diretório padrão da biblioteca" : dialog.win.move_game_folder
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.pixelSize: 12
                                color: "#d9d9d9"
                                BoxLayout.minimum: implicitHeight
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                        }
                    }

                    Text {
                        objectName: "destinationLabel"
                        BoxLayout.minimum: implicitHeight
                        text: "Selecione a pasta de biblioteca de destino:"
                        font.pixelSize: 13
                        font.weight: 600
                        color: "#ffffff"
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }

                    Loader {
                        objectName: "progressBannerLoader"
                        active: dialog.busy
                        BoxLayout.minimum: 60
                        BoxLayout.maximum: 60
                        sourceComponent: Rectangle {
                            objectName: "moveProgressBanner"
                            implicitHeight: 60
                            color: "#222222"
                            border.width: 1
                            border.color: "#3b82f6"
                            radius: 8
                            Text {
                                objectName: "bannerText"
                                x: 16
                                y: 16
                                width: parent.width - 32
                                height: 28
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                text: dialog.win.move_status_text === "" ? "Movendo arquivos, aguarde..." : dialog.win.move_status_text
                                textFormat: Text.PlainText
                                font.pixelSize: 13
                                font.weight: 600
                                color: "#60a5fa"
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                        }
                    }

                    Loader {
                        objectName: "destinationListLoader"
                        active: !dialog.busy
                        // Exactly as tall as its rows: the dialog gives it no more and no less.
                        BoxLayout.minimum: item ? item.implicitHeight : 0
                        BoxLayout.maximum: item ? item.implicitHeight : 0
                        sourceComponent: MoveDestinationList {
                            win: dialog.win
                            onRequest_move: (game_id, folder_path) => dialog.request_move(game_id, folder_path)
                        }
                    }

                    Loader {
                        objectName: "footerLoader"
                        active: !dialog.busy
                        sourceComponent: Item {
                            implicitHeight: 32
                            MoveDialogCancelButton {
                                x: parent.width - width
                                onClicked: dialog.request_close()
                            }
                        }
                    }
                }
            }
        }
    }
}
