import QtQuick
import Halvenport

// One achievement: its picture (or a trophy), name and description, and the unlock date or
// "Bloqueada" above the share of players who have it. Rows from the seventh on are hidden (0 px)
// until the list is expanded.
Rectangle {
    id: achievement
    objectName: "gameAchievementRow"
    // The AchievementItem shown.
    property var item
    property int row_index: 0
    property bool expanded: false
    readonly property bool shown: expanded || row_index < 6
    readonly property bool unlocked: item ? item.unlocked : false

    visible: shown
    height: shown ? 52 : 0
    color: Theme.surface_raised
    radius: Theme.radius_medium
    border.width: 1
    border.color: unlocked ? Theme.border_strong : Theme.border

    Rectangle {
        objectName: "pictureBox"
        x: 8
        y: 8
        width: 36
        height: 36
        radius: Theme.radius_small
        color: Theme.control
        clip: true
        Loader {
            objectName: "pictureLoader"
            active: achievement.item ? achievement.item.icon.width > 0 : false
            anchors.fill: parent
            sourceComponent: RoundedImage {
                objectName: "gameAchievementRowPart"
                radius: Theme.radius_small
                fill_mode: RoundedImage.Cover
                source: achievement.item.icon.url
                opacity: achievement.unlocked ? 1.0 : 0.35
                Accessible.role: Accessible.Graphic
            }
        }
        Loader {
            objectName: "trophyLoader"
            active: !(achievement.item ? achievement.item.icon.width > 0 : false)
            x: 9
            y: 9
            sourceComponent: SvgIcon {
                objectName: "gameAchievementIcon"
                width: 18
                height: 18
                source: "qrc:/Halvenport/icons/achievement.svg"
                color: achievement.unlocked ? Theme.warning : Theme.text_dim
                Accessible.role: Accessible.Graphic
            }
        }
    }
    Column {
        x: 54
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, achievement.width - 54 - 10 - status_column.width - 8)
        spacing: 2
        PlainLabel {
            objectName: "name"
            width: parent.width
            text: achievement.item ? achievement.item.display_name : ""
            elide: Text.ElideRight
            font.pixelSize: Theme.font_body
            font.weight: Theme.weight_bold
            color: achievement.unlocked ? Theme.text_bright : Theme.text_muted
        }
        PlainLabel {
            objectName: "description"
            width: parent.width
            text: achievement.item ? achievement.item.description : ""
            elide: Text.ElideRight
            font.pixelSize: Theme.font_small
            color: Theme.text_dim
        }
    }
    Column {
        id: status_column
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(status_text.implicitWidth, share_text.implicitWidth)
        spacing: 2
        PlainLabel {
            id: status_text
            objectName: "status"
            width: parent.width
            horizontalAlignment: Text.AlignRight
            text: achievement.unlocked ? achievement.item.unlocked_at_text : "Bloqueada"
            font.pixelSize: Theme.font_small
            font.weight: Theme.weight_semibold
            color: achievement.unlocked ? Theme.success : Theme.text_dim
        }
        PlainLabel {
            id: share_text
            objectName: "share"
            width: parent.width
            horizontalAlignment: Text.AlignRight
            text: achievement.item ? achievement.item.global_percent_text : ""
            font.pixelSize: Theme.font_tiny
            color: Theme.text_dim
        }
    }
}
