import QtQuick

// The launcher's main window; its contents arrive page by page.
Window {
    id: root
    objectName: "mainWindow"
    width: 1280
    height: 800
    minimumWidth: 960
    minimumHeight: 600
    color: "#0e0e0e"
    title: "Halvenport"
}
