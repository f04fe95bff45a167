import QtQuick
import Halvenport

// The account dialogs (sign-in, create account, account switcher). Its content comes with its own feature; the frame creates it above the page
// while its flag is set.
Item {
    id: dialog
    objectName: "accountSwitcher"
    required property MainWindowState win
}
