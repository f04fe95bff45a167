import QtQuick

// Text that screen readers read as what it shows: a static text named by its own text. Every
// label of the windows is one; a label that should read otherwise sets its own Accessible.name.
// Plain by default: names, bios, messages and descriptions come from other people and servers,
// and markup in them must show as typed, never fetch an image or change the layout.
Text {
    textFormat: Text.PlainText
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
