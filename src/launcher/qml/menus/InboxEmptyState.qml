import QtQuick
import Halvenport
import Halvenport.Launcher

// The line an inbox panel shows instead of its list: loading, that it could not be loaded, or that there
// is nothing.
PlainLabel {
    property bool loading: false
    property string error_text
    property string empty_text

    BoxLayout.minimum: 48
    BoxLayout.maximum: 48
    text: loading ? "Carregando..." : error_text !== "" ? error_text : empty_text
    font.pixelSize: Theme.font_small
    color: Theme.text_dim
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
