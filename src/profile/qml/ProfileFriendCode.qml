import QtQuick
import Halvenport

// The friend code after the user name: the account number in plain digits.
PlainLabel {
    id: line
    objectName: "ProfileFriendCode"

    property int code

    text: "•  Código: #" + code
    color: Theme.text_dim
    font.pixelSize: Theme.font_body
}
