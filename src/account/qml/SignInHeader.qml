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
        sourceSize.width: 44
        sourceSize.height: 44
        smooth: true
        Accessible.role: Accessible.Graphic
    }
    PlainLabel {
        objectName: "headerTitle"
        BoxLayout.minimum: implicitHeight
        BoxLayout.maximum: implicitHeight
        text: header.active_tab === 0 ? "Entrar na Orvek Studios" : "Criar Conta Orvek"
        font.pixelSize: Theme.font_heading
        font.weight: Theme.weight_heavy
        color: Theme.text_bright
        horizontalAlignment: Text.AlignHCenter
    }
    PlainLabel {
        objectName: "headerTagline"
        BoxLayout.minimum: implicitHeight
        BoxLayout.maximum: implicitHeight
        text: header.active_tab === 0 ? "Acesse sua biblioteca de jogos e inventário"
                                      : "Junte-se à plataforma e ganhe o Starter Pack"
        font.pixelSize: Theme.font_small
        color: Theme.text_muted
        horizontalAlignment: Text.AlignHCenter
    }
}
