import QtQuick
import Halvenport
import Halvenport.Store

// "REQUISITOS DE SISTEMA": with minimum lines for both platforms, the platform tabs over the minimum
// and recommended columns of the chosen platform; with them for one platform, the columns alone;
// without any, the two free texts side by side.
Column {
    id: section
    objectName: "StoreGameRequirements"

    required property StoreState store
    // The store page's context: its requirements_platform is the platform shown and the tabs' to set.
    required property StorePageContext context

    readonly property storeGameItem game: store.store_game_detail
    readonly property bool has_windows: game.windows_min_requirements.length > 0
    readonly property bool has_linux: game.linux_min_requirements.length > 0

    spacing: 8

    component PlatformTab: Rectangle {
        id: tab
        required property string platform_key
        readonly property bool selected: section.context.requirements_platform === platform_key

        objectName: "StoreGamePlatformTab_" + platform_key
        width: 70
        height: 24
        radius: Theme.radius_small
        color: selected ? Theme.accent_strong : Theme.control_hover

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: section.context.requirements_platform = tab.platform_key
        }
        PlainLabel {
            x: (70 - width) / 2
            y: (24 - height) / 2
            text: tab.platform_key === "windows" ? "Windows" : "Linux"
            color: Theme.text_bright
            font.pixelSize: Theme.font_small
            font.weight: Theme.weight_bold
        }
    }

    // One requirement: its label with a colon, and the value wrapping beside it.
    component RequirementLine: Item {
        id: line
        required property requirementRow requirement

        objectName: "StoreGameRequirementLine"
        implicitHeight: Math.max(line_label.implicitHeight, line_value.implicitHeight)

        PlainLabel {
            id: line_label
            text: line.requirement.label + ":"
            color: Theme.text_dim
            font.pixelSize: Theme.font_small
        }
        PlainLabel {
            id: line_value
            x: line_label.implicitWidth + 6
            width: Math.max(line.width - x, 0)
            text: line.requirement.value
            wrapMode: Text.WordWrap
            color: Theme.text
            font.pixelSize: Theme.font_small
        }
    }

    // One tier's column of the chosen platform: its title, then its lines from the top.
    component RequirementLines: Column {
        id: lines_column
        required property string tier
        readonly property var lines: {
            const game = section.game
            const windows = section.context.requirements_platform === "windows"
            if (tier === "min") return windows ? game.windows_min_requirements : game.linux_min_requirements
            return windows ? game.windows_rec_requirements : game.linux_rec_requirements
        }
        readonly property real natural_width: {
            let widest = column_title.implicitWidth
            for (let i = 0; i < repeater.count; ++i) {
                const item = repeater.itemAt(i)
                if (item) widest = Math.max(widest, item.natural_width)
            }
            return widest
        }

        objectName: "StoreGameRequirementLines_" + tier
        spacing: 4

        PlainLabel {
            id: column_title
            text: lines_column.tier === "min" ? "MÍNIMOS" : "RECOMENDADOS"
            color: Theme.text
            font.pixelSize: Theme.font_small
            font.weight: Theme.weight_heavy
        }
        Repeater {
            id: repeater
            model: lines_column.lines
            delegate: RequirementLine {
                id: requirement_line
                required property var modelData
                readonly property real natural_width: natural.implicitWidth
                requirement: modelData
                width: lines_column.width

                // The unwrapped width of the line, which sizes its column.
                PlainLabel {
                    id: natural
                    visible: false
                    text: requirement_line.modelData.label + ": " + requirement_line.modelData.value
                    font.pixelSize: Theme.font_small
                }
            }
        }
    }

    StoreSectionLabel {
        width: section.width
        text: "REQUISITOS DE SISTEMA"
    }
    Rectangle {
        width: section.width
        height: 1
        color: Theme.border
    }
    Loader {
        objectName: "StoreGamePlatformTabsLoader"
        active: section.has_windows && section.has_linux
        visible: active
        height: active ? 24 : 0
        sourceComponent: Row {
            objectName: "StoreGamePlatformTabs"
            spacing: 6
            PlatformTab { platform_key: "windows" }
            PlatformTab { platform_key: "linux" }
        }
    }
    Loader {
        objectName: "StoreGameRequirementGroupsLoader"
        active: section.has_windows || section.has_linux
        visible: active
        sourceComponent: Item {
            id: groups
            objectName: "StoreGameRequirementGroups"
            // Each column starts at its natural width and takes half of what is left or missing.
            readonly property real spare: section.width - 20 - min_lines.natural_width - rec_lines.natural_width
            width: section.width
            height: Math.max(min_lines.height, rec_lines.height)

            RequirementLines {
                id: min_lines
                tier: "min"
                width: Math.max(natural_width + groups.spare / 2, 0)
            }
            RequirementLines {
                id: rec_lines
                tier: "rec"
                x: min_lines.width + 20
                width: Math.max(section.width - x, 0)
            }
        }
    }
    Loader {
        objectName: "StoreGameRequirementColumnsLoader"
        active: !section.has_windows && !section.has_linux
        visible: active
        sourceComponent: Item {
            id: columns
            objectName: "StoreGameRequirementColumns"
            readonly property real spare: section.width - 20 - min_natural.implicitWidth - rec_natural.implicitWidth
            width: section.width
            height: Math.max(min_column.implicitHeight, rec_column.implicitHeight)

            PlainLabel {
                id: min_natural
                visible: false
                text: section.game.requirements_min
                font.pixelSize: Theme.font_small
            }
            PlainLabel {
                id: rec_natural
                visible: false
                text: section.game.requirements_recommended
                font.pixelSize: Theme.font_small
            }
            Column {
                id: min_column
                width: Math.max(Math.max(min_natural.implicitWidth, min_title.implicitWidth) + columns.spare / 2, 0)
                spacing: 4
                PlainLabel {
                    id: min_title
                    text: "MÍNIMOS"
                    color: Theme.text
                    font.pixelSize: Theme.font_small
                    font.weight: Theme.weight_heavy
                }
                PlainLabel {
                    objectName: "StoreGameRequirementsMinText"
                    width: min_column.width
                    text: section.game.requirements_min
                    wrapMode: Text.WordWrap
                    color: Theme.text
                    font.pixelSize: Theme.font_small
                }
            }
            Column {
                id: rec_column
                x: min_column.width + 20
                width: Math.max(section.width - x, 0)
                spacing: 4
                PlainLabel {
                    text: "RECOMENDADOS"
                    color: Theme.text
                    font.pixelSize: Theme.font_small
                    font.weight: Theme.weight_heavy
                }
                PlainLabel {
                    objectName: "StoreGameRequirementsRecommendedText"
                    width: rec_column.width
                    text: section.game.requirements_recommended
                    wrapMode: Text.WordWrap
                    color: Theme.text
                    font.pixelSize: Theme.font_small
                }
            }
        }
    }
}
