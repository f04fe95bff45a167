import QtQuick
import Halvenport

// The selected game's detail view in the library page's detail cell. Its content comes with
// the library page's detail feature; it reads the page's texts and raises the page's callbacks.
Item {
    id: detail
    objectName: "gameDetailPage"
    required property var page
}
