import QtQuick
import Halvenport

// Small grey marks of the systems a store game runs on: Windows first, then Linux, packed
// against the left edge; each exists only while its flag is set.
BoxLayout {
    id: icons

    property bool show_windows: false
    property bool show_linux: false
    property real icon_size: 13

    spacing: 6
    alignment: BoxLayout.Start

    Loader {
        objectName: "PlatformIconsWindowsLoader"
        active: icons.show_windows
        BoxLayout.minimum: icons.icon_size
        BoxLayout.maximum: icons.icon_size
        BoxLayout.fill_cross: false
        sourceComponent: SvgIcon {
            objectName: "PlatformIconsWindows"
            implicitWidth: icons.icon_size
            implicitHeight: icons.icon_size
            source: "qrc:/Halvenport/icons/windows.svg"
            color: Theme.text_muted
        }
    }
    Loader {
        objectName: "PlatformIconsLinuxLoader"
        active: icons.show_linux
        BoxLayout.minimum: icons.icon_size
        BoxLayout.maximum: icons.icon_size
        BoxLayout.fill_cross: false
        sourceComponent: SvgIcon {
            objectName: "PlatformIconsLinux"
            implicitWidth: icons.icon_size
            implicitHeight: icons.icon_size
            source: "qrc:/Halvenport/icons/linux.svg"
            color: Theme.text_muted
        }
    }
}
