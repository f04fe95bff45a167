import QtQuick
import Halvenport
import Halvenport.Library

// "CONQUISTAS": progress of the selected game's achievements, one row per achievement (the first six
// until the list is expanded) and the toggle when there are more than six.
Rectangle {
    id: section
    objectName: "gameAchievementsSection"
    required property LibraryState library
    // Whether every row shows; the page keeps it across games.
    property bool expanded: false
    signal toggle_expanded()
    readonly property int total: library.achievements_total
    readonly property int unlocked: library.achievements_unlocked
    readonly property real share: unlocked / Math.max(total, 1)
    readonly property string progress_text: unlocked + " de " + total + " (" + Hp.percent(share) + ")"
    readonly property int item_count: rows.count

    height: column.height + 32
    color: Theme.surface
    border.width: 1
    border.color: Theme.border
    radius: Theme.radius_large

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
            PlainLabel {
                id: progress_label
                objectName: "progressText"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: section.progress_text
                font.pixelSize: Theme.font_body
                font.weight: Theme.weight_bold
                color: Theme.text
            }
        }
        Rectangle {
            objectName: "track"
            width: parent.width
            height: 6
            radius: Theme.radius_chip
            color: Theme.control
            Rectangle {
                objectName: "fill"
                height: 6
                radius: Theme.radius_chip
                color: Theme.warning
                width: parent.width * section.share
                Behavior on width { NumberAnimation { duration: 300; easing.type: Easing.Bezier; easing.bezierCurve: Motion.ease_out } }
            }
        }
        Repeater {
            id: rows
            objectName: "rows"
            model: section.library.achievement_rows
            delegate: GameAchievementRow {
                required property var row
                required property int index
                item: row
                row_index: index
                expanded: section.expanded
                width: column.width
            }
        }
        Loader {
            objectName: "toggleLoader"
            active: section.item_count > 6
            width: parent.width
            sourceComponent: GameAchievementsToggle {
                count: section.item_count
                expanded: section.expanded
                onToggled: section.toggle_expanded()
            }
        }
    }
}
