import QtQuick
import Halvenport

// "Iniciar Sessão" and "Criar Conta" above the account popup's forms. An unselected tab lights up
// under the pointer; the selected one is blue.
BoxLayout {
    id: tabs
    objectName: "accountSwitcherTabs"

    property int mode: 0
    signal select(int tab)

    spacing: 8

    Repeater {
        model: ["Iniciar Sessão", "Criar Conta"]
        delegate: Rectangle {
            id: tab
            required property int index
            required property string modelData
            readonly property bool selected: tabs.mode === index

            objectName: index === 0 ? "signInTab" : "createAccountTab"
            BoxLayout.minimum: label.implicitWidth
            BoxLayout.preferred: label.implicitWidth
            BoxLayout.stretch: 1
            implicitWidth: label.implicitWidth
            radius: Theme.radius_medium
            border.width: 1
            border.color: selected ? Theme.accent : Theme.border
            color: selected ? Theme.accent : area.containsMouse ? Theme.control : Theme.surface
            Behavior on color { ColorAnimation { duration: Motion.hover_ms; easing.type: Easing.Linear } }

            MouseArea {
                id: area
                objectName: "tabArea"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: tabs.select(tab.index)
            }
            PlainLabel {
                id: label
                objectName: "tabLabel"
                x: (tab.width - width) / 2
                y: (tab.height - height) / 2
                text: tab.modelData
                font.pixelSize: Theme.font_text
                font.weight: Theme.weight_bold
                color: tab.selected ? Theme.text_bright : Theme.text_muted
            }
        }
    }
}
