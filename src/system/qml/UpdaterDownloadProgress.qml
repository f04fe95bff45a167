import QtQuick
import Halvenport

// The updater's bottom block while the update runs: the caption with the percentage, the bar and
// the restart notice. The bar is limited to 0..1; the percentage is not.
BoxLayout {
    id: block
    objectName: "updaterDownloadProgress"

    property real progress: 0
    property string restart_notice

    // Rounded half away from zero, as the status line rounds it.
    readonly property real fill_width: Math.max(0, Math.min(1, progress)) * 472
    readonly property string percent_text: (progress < 0 ? -Math.round(-progress * 100)
                                                          : Math.round(progress * 100)) + "%"

    orientation: BoxLayout.Vertical
    alignment: BoxLayout.Stretch
    spacing: 8

    BoxLayout {
        id: header
        objectName: "progress_header"
        BoxLayout.cross_minimum: 472
        BoxLayout.cross_maximum: 472
        BoxLayout.minimum: Math.max(caption.implicitHeight, percent.implicitHeight)
        BoxLayout.maximum: Math.max(caption.implicitHeight, percent.implicitHeight)
        orientation: BoxLayout.Horizontal
        alignment: BoxLayout.SpaceBetween

        PlainLabel {
            id: caption
            objectName: "progress_caption"
            BoxLayout.minimum: implicitWidth
            BoxLayout.maximum: implicitWidth
            text: "Progresso do download"
            font.pixelSize: Theme.font_small
            font.weight: Theme.weight_semibold
            color: Theme.text_dim
            verticalAlignment: Text.AlignVCenter
        }
        PlainLabel {
            id: percent
            objectName: "progress_percent"
            BoxLayout.minimum: implicitWidth
            BoxLayout.maximum: implicitWidth
            text: block.percent_text
            font.pixelSize: Theme.font_body
            font.weight: Theme.weight_bold
            color: Theme.accent_text
            verticalAlignment: Text.AlignVCenter
        }
    }

    Rectangle {
        objectName: "progress_track"
        BoxLayout.cross_minimum: 472
        BoxLayout.cross_maximum: 472
        BoxLayout.minimum: 8
        BoxLayout.maximum: 8
        implicitHeight: 8
        radius: Theme.radius_small
        color: Theme.surface_raised
        border.width: 1
        border.color: Theme.border_strong

        Item {
            objectName: "progress_track_clip"
            anchors.fill: parent
            clip: true

            Rectangle {
                objectName: "progress_fill"
                height: 8
                width: block.fill_width
                radius: Theme.radius_small
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Theme.accent_deep }
                    GradientStop { position: 1; color: Theme.accent }
                }
                Behavior on width { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }
            }
        }
    }

    PlainLabel {
        id: noticeLabel
        objectName: "restart_notice_label"
        BoxLayout.cross_minimum: 472
        BoxLayout.cross_maximum: 472
        BoxLayout.minimum: implicitHeight
        BoxLayout.maximum: implicitHeight
        text: block.restart_notice
        font.pixelSize: Theme.font_small
        color: Theme.text_dim
        horizontalAlignment: Text.AlignHCenter
    }
}
