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
            radius: 6
            border.width: 1
            border.color: selected ? "#3b82f6" : "#262626"
            color: selected ? "#3b82f6" : area.containsMouse ? "#222222" : "#151515"
            Behavior on color { ColorAnimation { duration: Motion.hover_ms; easing.type: Easing.Linear } }

            MouseArea {
                id: area
                objectName: "tabArea"
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: tabs.select(tab.index)
            }
            Text {
                id: label
                objectName: "tabLabel"
                x: (tab.width - width) / 2
                y: (tab.height - height) / 2
                text: tab.modelData
                font.pixelSize: 13
                font.weight: 700
                color: tab.selected ? "#ffffff" : "#a3a3a3"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
