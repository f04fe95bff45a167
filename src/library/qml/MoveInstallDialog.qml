import QtQuick
import Halvenport
import Halvenport.Library

// The move-installation dialog: where the game lives now, the library folders it can move to, and the
// progress banner while its files move. It shows what the handlers put in the window and raises two
// callbacks; while a move runs it cannot be closed from inside.
Item {
    id: dialog
    objectName: "moveInstallDialog"
    required property LibraryState library
    readonly property bool busy: library.move_in_progress
    // What the backdrop lays over the page; the window dims its other parts alike.
    readonly property color backdrop_color: Theme.move_backdrop

    signal request_close()
    signal request_move(string game_id, string folder_path)
    onRequest_close: library.close_move_install()
    onRequest_move: (game_id, folder_path) => library.confirm_move_install(game_id, folder_path)

    implicitWidth: 568
    implicitHeight: column.minimum_height + 48

    Rectangle {
        id: backdrop
        objectName: "backdrop"
        y: 38
        width: parent.width
        height: Math.max(0, parent.height - 38)
        color: dialog.backdrop_color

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
                color: Theme.surface
                border.width: 1
                border.color: Theme.border_strong
                radius: Theme.radius_card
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
                                start_color: Theme.success
                                end_color: Theme.success_strong
                                radius: Theme.radius_medium
                                SvgIcon {
                                    objectName: "folderIcon"
                                    x: 7
                                    y: 7
                                    width: 14
                                    height: 14
                                    source: "qrc:/Halvenport/icons/folder.svg"
                                    color: Theme.text_bright
                                    Accessible.role: Accessible.Graphic
                                }
                            }
                            BoxLayout {
                                objectName: "titleColumn"
                                orientation: BoxLayout.Vertical
                                alignment: BoxLayout.Center
                                spacing: 2
                                PlainLabel {
                                    objectName: "title"
                                    text: "Mover Instalação de Jogo"
                                    font.pixelSize: 16
                                    font.weight: Theme.weight_bold
                                    color: Theme.text_bright
                                }
                                PlainLabel {
                                    objectName: "subtitle"
                                    text: dialog.library.move_game_name === "" ? "Gerenciador de Armazenamento" : dialog.library.move_game_name
                                    font.pixelSize: Theme.font_body
                                    color: Theme.success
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
                                radius: Theme.radius_medium
                                color: close_area.containsMouse ? Theme.control_hover : Theme.surface_raised
                                Behavior on color { ColorAnimation { duration: Motion.hover_ms; easing.type: Easing.Linear } }
                                MouseArea {
                                    id: close_area
                                    objectName: "area"
                                    anchors.fill: parent
                                    hoverEnabled: true
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: dialog.request_close()
                                }
                                PlainLabel {
                                    anchors.centerIn: parent
                                    text: "✕"
                                    font.pixelSize: Theme.font_text
                                    color: Theme.text_muted
                                }
                            }
                        }
                    }

                    Rectangle {
                        objectName: "currentLocationBox"
                        implicitHeight: location.implicitHeight
                        BoxLayout.minimum: implicitHeight
                        color: Theme.surface
                        border.width: 1
                        border.color: Theme.border
                        radius: Theme.radius_large
                        BoxLayout {
                            id: location
                            anchors.fill: parent
                            orientation: BoxLayout.Vertical
                            padding: 12
                            spacing: 4
                            PlainLabel {
                                objectName: "caption"
                                text: "Localização Atual dos Arquivos:"
                                font.pixelSize: Theme.font_small
                                font.weight: Theme.weight_semibold
                                color: Theme.text_dim
                            }
                            PlainLabel {
                                objectName: "currentPath"
                                text: dialog.library.move_game_folder === "" ? "Diretório padrão da biblioteca" : dialog.library.move_game_folder
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font.pixelSize: Theme.font_body
                                color: Theme.text
                                BoxLayout.minimum: implicitHeight
                            }
                        }
                    }

                    PlainLabel {
                        objectName: "destinationLabel"
                        BoxLayout.minimum: implicitHeight
                        text: "Selecione a pasta de biblioteca de destino:"
                        font.pixelSize: Theme.font_text
                        font.weight: Theme.weight_semibold
                        color: Theme.text_bright
                    }

                    Loader {
                        objectName: "progressBannerLoader"
                        active: dialog.busy
                        BoxLayout.minimum: 60
                        BoxLayout.maximum: 60
                        sourceComponent: Rectangle {
                            objectName: "moveProgressBanner"
                            implicitHeight: 60
                            color: Theme.control
                            border.width: 1
                            border.color: Theme.accent
                            radius: Theme.radius_large
                            PlainLabel {
                                objectName: "bannerText"
                                x: 16
                                y: 16
                                width: parent.width - 32
                                height: 28
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                text: dialog.library.move_status_text === "" ? "Movendo arquivos, aguarde..." : dialog.library.move_status_text
                                font.pixelSize: Theme.font_text
                                font.weight: Theme.weight_semibold
                                color: Theme.accent_text
                            }
                        }
                    }

                    Loader {
                        objectName: "destinationListLoader"
                        active: !dialog.busy
                        // Exactly as tall as its rows: the dialog gives it no more and no less.
                        BoxLayout.minimum: item ? (item as Item).implicitHeight : 0
                        BoxLayout.maximum: item ? (item as Item).implicitHeight : 0
                        sourceComponent: MoveDestinationList {
                            library: dialog.library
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
