import QtQuick
import Halvenport

// The sign-in panel's heading: the logo at the left edge, then a title and a tagline centred over
// the full width, both following the selected tab.
BoxLayout {
    id: header

    property int active_tab: 0

    orientation: BoxLayout.Vertical
    alignment: BoxLayout.Center
    spacing: 3

    Image {
        objectName: "headerLogo"
        BoxLayout.minimum: 44
        BoxLayout.maximum: 44
        BoxLayout.fill_cross: false
        BoxLayout.cross_alignment: Qt.AlignLeft
        source: "qrc:/Halvenport/icons/halvenport.svg"
        sourceSize: Qt.size(44, 44)
        smooth: true
        Accessible.role: Accessible.Graphic
    }
    Text {
        objectName: "headerTitle"
        BoxLayout.minimum: implicitHeight
        BoxLayout.maximum: implicitHeight
        text: header.active_tab === 0 ? "Entrar na Orvek Studios" : "Criar Conta Orvek"
        font.pixelSize: 18
        font.weight: 800
        color: "#ffffff"
        horizontalAlignment: Text.AlignHCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        objectName: "headerTagline"
        BoxLayout.minimum: implicitHeight
        BoxLayout.maximum: implicitHeight
        text: header.active_tab === 0 ? "Acesse sua biblioteca de jogos e inventário"
                                      : "Junte-se à plataforma e ganhe o Starter Pack"
        font.pixelSize: 11
        color: "#a3a3a3"
        horizontalAlignment: Text.AlignHCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
