import QtQuick
import Halvenport

// The friends and chat panel. Its content comes with its own feature; the frame creates it above the page
// while its flag is set.
Item {
    id: dialog
    objectName: "friendsChatPanel"
    required property FriendsState friends
}
