import QtQuick
import Halvenport

// Text that screen readers read as what it shows: a static text named by its own text. Every
// label of the windows is one; a label that should read otherwise sets its own Accessible.name.
Text {
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
