import QtQuick
import Halvenport
import Halvenport.Launcher

// The line between groups of a drop-down's entries; it has no action.
Rectangle {
    width: parent ? parent.width : 0
    height: 1
    color: Theme.control
}
