import QtQuick
import Halvenport

// "CONQUISTAS": progress of the selected game's achievements, one row per achievement (the first six
// until the list is expanded) and the toggle when there are more than six.
Rectangle {
    id: section
    objectName: "gameAchievementsSection"
    required property var page
    readonly property MainWindowState win: page ? page.win : null
    readonly property int total: win ? win.achievements_total : 0
    readonly property int unlocked: win ? win.achievements_unlocked : 0
    readonly property real share: unlocked / Math.max(total, 1)
    readonly property string progress_text: unlocked + " de " + total + " (" + section.round_away(share * 100) + "%)"
    readonly property int item_count: rows.count

    // Rounds halves away from zero.
    function round_away(value) { return Math.sign(value) * Math.round(Math.abs(value)) }

    height: column.height + 32
    color: "#151515"
    border.width: 1
    border.color: "#262626"
    radius: 8

    Column {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 10

        Item {
            width: parent.width
            height: Math.max(14, progress_label.implicitHeight)
            GameCardHeader {
                anchors.verticalCenter: parent.verticalCenter
                icon: "qrc:/Halvenport/icons/achievement.svg"
                title: "CONQUISTAS"
            }
            Text {
                id: progress_label
                objectName: "progressText"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: section.progress_text
                font.pixelSize: 12
                font.weight: 700
                color: "#d9d9d9"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Rectangle {
            objectName: "track"
            width: parent.width
            height: 6
            radius: 3
            color: "#222222"
            Rectangle {
                objectName: "fill"
                height: 6
                radius: 3
                color: "#f59e0b"
                width: parent.width * section.share
                Behavior on width { NumberAnimation { duration: 300; easing.type: Easing.Bezier; easing.bezierCurve: Motion.ease_out } }
            }
        }
        Repeater {
            id: rows
            objectName: "rows"
            model: section.win ? section.win.achievement_rows : null
            delegate: GameAchievementRow {
                required property var row
                required property int index
                item: row
                row_index: index
                expanded: section.page.achievements_expanded
                width: column.width
            }
        }
        Loader {
            objectName: "toggleLoader"
            active: section.item_count > 6
            width: parent.width
            sourceComponent: GameAchievementsToggle {
                count: section.item_count
                expanded: section.page.achievements_expanded
                onToggled: section.page.achievements_expanded = !section.page.achievements_expanded
            }
        }
    }
}
