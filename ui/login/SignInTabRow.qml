import QtQuick
import Halvenport

// "ENTRAR" and "CRIAR CONTA": each tab is its label's width plus an equal share of what is left.
// The look follows `active_tab` alone, with no hover, press or fade.
BoxLayout {
    id: tabs

    property int active_tab: 0
    signal tab_clicked(int tab)

    spacing: 8

    Repeater {
        model: ["ENTRAR", "CRIAR CONTA"]
        delegate: Rectangle {
            id: tab
            required property int index
            required property string modelData
            readonly property bool selected: tabs.active_tab === index

            objectName: index === 0 ? "loginTab" : "registrationTab"
            BoxLayout.minimum: label.implicitWidth
            BoxLayout.preferred: label.implicitWidth
            BoxLayout.stretch: 1
            implicitWidth: label.implicitWidth
            radius: 6
            color: selected ? "#3b82f6" : "#1b1b1b"

            MouseArea {
                objectName: "tabArea"
                anchors.fill: parent
                onClicked: tabs.tab_clicked(tab.index)
            }
            Text {
                id: label
                objectName: "tabLabel"
                x: (tab.width - width) / 2
                y: (tab.height - height) / 2
                text: tab.modelData
                font.pixelSize: 11
                font.weight: 800
                color: tab.selected ? "#ffffff" : "#6f6f6f"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
