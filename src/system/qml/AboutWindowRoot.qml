import QtQuick
import Halvenport
import Halvenport.System

// The About window's content: the title bar, the centred column (logo, name, version line, update
// status, tagline, links, the toolkit badge and the footer note) and the footer bar with
// "Informações do Sistema", the update button while an update waits, and "Fechar".
Item {
    id: root
    objectName: "aboutWindowRoot"

    required property AboutWindowState win

    // Escape with nothing open inside closes the window as its close button does.
    ModalLayer { onClose_requested: root.win.close_window() }

    width: 500
    height: 600

    WindowFrame {
        objectName: "window_frame"
        band_size: 55
        band_name: "titleFill"
    }

    Item {
        objectName: "window_frame_clip"
        anchors.fill: parent
        anchors.margins: 1
        clip: true

        BoxLayout {
            objectName: "frameColumn"
            x: -1
            y: -1
            width: 500
            height: 600
            orientation: BoxLayout.Vertical
            alignment: BoxLayout.Stretch

            DialogTitleBar {
                objectName: "title_bar"
                BoxLayout.minimum: 56
                BoxLayout.maximum: 56
                color: Theme.transparent
                icon: "qrc:/Halvenport/icons/rocket.svg"
                title: "Sobre o Halvenport"
                subtitle: ""
                show_minimize: false
                onClose_clicked: root.win.close_window()
            }
            Rectangle {
                objectName: "title_divider"
                BoxLayout.minimum: 1
                BoxLayout.maximum: 1
                implicitHeight: 1
                color: Theme.divider
            }
            BoxLayout {
                objectName: "content_column"
                // The frame's rows are fixed: 600 - 56 - 1 - 1 - 60.
                BoxLayout.minimum: 482
                BoxLayout.maximum: 482
                orientation: BoxLayout.Vertical
                alignment: BoxLayout.Start
                left_padding: 24
                right_padding: 24
                top_padding: 22
                bottom_padding: 24
                spacing: 6

                Item {
                    objectName: "logo_box"
                    BoxLayout.minimum: 84
                    BoxLayout.maximum: 84
                    implicitHeight: 84

                    Image {
                        objectName: "logo_image"
                        x: 184
                        width: 84
                        height: 84
                        source: "qrc:/Halvenport/icons/halvenport.svg"
                        sourceSize.width: 84
                        sourceSize.height: 84
                        smooth: true
                        Accessible.role: Accessible.Graphic
                    }
                }
                Item {
                    objectName: "logo_gap"
                    BoxLayout.minimum: 6
                    BoxLayout.maximum: 6
                }
                PlainLabel {
                    objectName: "product_name_text"
                    BoxLayout.minimum: implicitHeight
                    BoxLayout.maximum: implicitHeight
                    text: "Halvenport"
                    font.pixelSize: 22
                    font.weight: Theme.weight_heavy
                    color: Theme.text_bright
                    horizontalAlignment: Text.AlignHCenter
                }
                PlainLabel {
                    objectName: "version_line_text"
                    BoxLayout.minimum: implicitHeight
                    BoxLayout.maximum: implicitHeight
                    text: "Versão " + root.win.version_text + "  \u2022  " + root.win.platform_text
                    font.pixelSize: Theme.font_body
                    color: Theme.text_muted
                    horizontalAlignment: Text.AlignHCenter
                }
                PlainLabel {
                    objectName: "update_status_label"
                    BoxLayout.minimum: implicitHeight
                    BoxLayout.maximum: implicitHeight
                    text: root.win.update_status_text
                    font.pixelSize: Theme.font_body
                    font.weight: Theme.weight_semibold
                    color: root.win.update_available ? Theme.success : Theme.text_dim
                    horizontalAlignment: Text.AlignHCenter
                }
                Item {
                    objectName: "status_gap"
                    BoxLayout.minimum: 8
                    BoxLayout.maximum: 8
                }
                PlainLabel {
                    objectName: "tagline_text"
                    BoxLayout.minimum: implicitHeight
                    BoxLayout.maximum: implicitHeight
                    width: 452
                    text: "Cliente oficial da Orvek Studios para baixar, atualizar e jogar os nossos jogos, com amigos, chat e convites."
                    font.pixelSize: Theme.font_body
                    color: Theme.text
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                }
                Item {
                    objectName: "tagline_gap"
                    BoxLayout.minimum: 12
                    BoxLayout.maximum: 12
                }
                Item {
                    objectName: "links_row_cell"
                    BoxLayout.minimum: 34
                    BoxLayout.maximum: 34

                    Row {
                        objectName: "links_row"
                        x: (452 - width) / 2
                        height: 34
                        spacing: 8

                        AboutButton {
                            objectName: "site_link_button"
                            text: "Site oficial"
                            onClicked: root.win.open_link("site")
                        }
                        AboutButton {
                            objectName: "terms_link_button"
                            text: "Termos e privacidade"
                            onClicked: root.win.open_link("about")
                        }
                        AboutButton {
                            objectName: "support_link_button"
                            text: "Suporte"
                            onClicked: root.win.open_link("support")
                        }
                    }
                }
                Item {
                    objectName: "links_gap"
                    BoxLayout.minimum: 14
                    BoxLayout.maximum: 14
                }
                // Qt Quick has no about badge of its own: a small one of ours names the toolkit.
                Item {
                    objectName: "toolkit_badge_box"
                    BoxLayout.minimum: 24
                    BoxLayout.maximum: 24

                    Rectangle {
                        objectName: "toolkit_badge"
                        width: Math.min(200, badgeLabel.implicitWidth + 20)
                        height: 24
                        x: Math.max(0, (452 - width) / 2)
                        radius: Theme.radius_small
                        color: Theme.surface_raised
                        border.width: 1
                        border.color: Theme.border_strong

                        PlainLabel {
                            id: badgeLabel
                            objectName: "toolkit_badge_text"
                            anchors.centerIn: parent
                            text: "Feito com Qt"
                            font.pixelSize: Theme.font_small
                            color: Theme.text_muted
                        }
                    }
                }
                PlainLabel {
                    objectName: "footer_note_text"
                    BoxLayout.minimum: implicitHeight
                    BoxLayout.maximum: implicitHeight
                    text: "© Orvek Studios. Todos os direitos reservados."
                    font.pixelSize: Theme.font_small
                    color: Theme.text_dim
                    horizontalAlignment: Text.AlignHCenter
                }
            }
            Rectangle {
                objectName: "footer_divider"
                BoxLayout.minimum: 1
                BoxLayout.maximum: 1
                implicitHeight: 1
                color: Theme.divider
            }
            Rectangle {
                objectName: "footer_bar"
                BoxLayout.minimum: 60
                BoxLayout.maximum: 60
                implicitHeight: 60
                color: Theme.surface

                BoxLayout {
                    objectName: "footer_row"
                    anchors.fill: parent
                    orientation: BoxLayout.Horizontal
                    alignment: BoxLayout.Stretch
                    left_padding: 20
                    right_padding: 20
                    spacing: 10

                    AboutButton {
                        objectName: "system_info_button"
                        BoxLayout.minimum: implicitWidth
                        BoxLayout.maximum: implicitWidth
                        BoxLayout.fill_cross: false
                        BoxLayout.cross_alignment: Qt.AlignVCenter
                        text: "Informações do Sistema"
                        onClicked: root.win.open_system_info()
                    }
                    Item {
                        objectName: "footer_spacer"
                        BoxLayout.stretch: 1
                        BoxLayout.minimum: 0
                    }
                    Loader {
                        objectName: "update_button_block"
                        active: root.win.update_available
                        visible: active
                        BoxLayout.ignored: !active
                        BoxLayout.minimum: item ? (item as Item).implicitWidth : 0
                        BoxLayout.maximum: item ? (item as Item).implicitWidth : 0
                        BoxLayout.fill_cross: false
                        BoxLayout.cross_alignment: Qt.AlignVCenter
                        sourceComponent: AboutButton {
                            objectName: "update_button"
                            text: "Atualizar agora"
                            primary: true
                            onClicked: root.win.update_now()
                        }
                    }
                    AboutButton {
                        objectName: "close_button"
                        BoxLayout.minimum: implicitWidth
                        BoxLayout.maximum: implicitWidth
                        BoxLayout.fill_cross: false
                        BoxLayout.cross_alignment: Qt.AlignVCenter
                        text: "Fechar"
                        primary: !root.win.update_available
                        onClicked: root.win.close_window()
                    }
                }
            }
        }

        Rectangle {
            objectName: "accent_stripe"
            x: -1
            y: -1
            width: 500
            height: 2
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 0.5; color: Theme.accent }
                GradientStop { position: 1; color: "transparent" }
            }
        }
    }
}
