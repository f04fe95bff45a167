import QtQuick
import Halvenport

// The profile page. Its content comes with the page's own feature; the frame creates it while its page
// is current and fades it in.
Item {
    id: page
    objectName: "profilePage"
    required property MainWindowState win
    required property ProfileState profile
    width: win.page_area_width
    height: win.page_area_height
}
