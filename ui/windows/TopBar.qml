import QtQuick
import Halvenport

// The main window's title and menu bar: a 32 px upper row and a 40 px tab row. This frame only
// holds its interface, the window drag area and the window buttons; the menus, account button
// and tabs belong to the top bar itself.
Rectangle {
    id: bar

    property int current_page: 1
    property int open_menu: 0
    property bool window_maximized: false
    property int unread_notice_count: 0
    property int unread_notification_count: 0
    property bool signed_in: false
    property imageRef avatar_image
    property string avatar_letter
    property string display_name
    property string user_name
    property string presence_status
    property int wallet_cents: 0
    property string wallet_text

    signal close_clicked()
    signal maximize_clicked()
    signal minimize_clicked()
    signal sign_in_clicked()
    signal tab_chosen(int page)
    signal title_pressed()
    signal open_menu_requested(int menu)

    implicitHeight: 72
    color: "#151515"

    WindowDragArea {
        objectName: "topBarDragArea"
        x: 0
        y: 0
        width: buttons.x
        height: 32
        onDrag_pressed: bar.title_pressed()
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: 6
        y: 4
        spacing: 2

        TitleButton {
            objectName: "minimizeButton"
            width: 28
            height: 24
            icon: "qrc:/Halvenport/icons/minus.svg"
            fade_ms: Motion.hover_ms
            onClicked: bar.minimize_clicked()
        }
        TitleButton {
            objectName: "maximizeButton"
            width: 28
            height: 24
            icon: "qrc:/Halvenport/icons/maximize.svg"
            fade_ms: Motion.hover_ms
            onClicked: bar.maximize_clicked()
        }
        TitleButton {
            objectName: "closeButton"
            width: 28
            height: 24
            icon: "qrc:/Halvenport/icons/x.svg"
            hover_color: "#ef4444"
            pressed_color: "#ef4444"
            fade_ms: Motion.hover_ms
            onClicked: bar.close_clicked()
        }
    }

    Rectangle {
        y: 32
        width: parent.width
        height: 40
        color: "#151515"

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: "#222222"
        }
    }
}
