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
            radius: Theme.radius_medium
            color: selected ? Theme.accent : Theme.surface_raised

            MouseArea {
                objectName: "tabArea"
                anchors.fill: parent
                onClicked: tabs.tab_clicked(tab.index)
            }
            PlainLabel {
                id: label
                objectName: "tabLabel"
                x: (tab.width - width) / 2
                y: (tab.height - height) / 2
                text: tab.modelData
                font.pixelSize: Theme.font_small
                font.weight: Theme.weight_heavy
                color: tab.selected ? Theme.text_bright : Theme.text_dim
            }
        }
    }
}
