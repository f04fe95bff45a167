import QtQuick
import Halvenport

// The tick inside the console check box.
SvgIcon {
    objectName: "gameSettingsGeneralPartB"
    x: 4
    y: 4
    width: 12
    height: 12
    source: "qrc:/Halvenport/icons/tick.svg"
    color: Theme.text_bright
    Accessible.name: ""
}
