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
    color: "#1b1b1b"
    radius: 6
    border.width: 1
    border.color: unlocked ? "#383838" : "#262626"

    Rectangle {
        objectName: "pictureBox"
        x: 8
        y: 8
        width: 36
        height: 36
        radius: 4
        color: "#222222"
        clip: true
        Loader {
            objectName: "pictureLoader"
            active: achievement.item ? achievement.item.icon.width > 0 : false
            anchors.fill: parent
            sourceComponent: RoundedImage {
                objectName: "gameAchievementRowPart"
                radius: 4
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
                color: achievement.unlocked ? "#f59e0b" : "#6f6f6f"
                Accessible.role: Accessible.Graphic
            }
        }
    }
    Column {
        x: 54
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, achievement.width - 54 - 10 - status_column.width - 8)
        spacing: 2
        Text {
            objectName: "name"
            width: parent.width
            text: achievement.item ? achievement.item.display_name : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 12
            font.weight: 700
            color: achievement.unlocked ? "#ffffff" : "#a3a3a3"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "description"
            width: parent.width
            text: achievement.item ? achievement.item.description : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 11
            color: "#6f6f6f"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Column {
        id: status_column
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(status_text.implicitWidth, share_text.implicitWidth)
        spacing: 2
        Text {
            id: status_text
            objectName: "status"
            width: parent.width
            horizontalAlignment: Text.AlignRight
            text: achievement.unlocked ? achievement.item.unlocked_at_text : "Bloqueada"
            textFormat: Text.PlainText
            font.pixelSize: 11
            font.weight: 600
            color: achievement.unlocked ? "#22c55e" : "#6f6f6f"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            id: share_text
            objectName: "share"
            width: parent.width
            horizontalAlignment: Text.AlignRight
            text: achievement.item ? achievement.item.global_percent_text : ""
            font.pixelSize: 10
            color: "#6f6f6f"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
