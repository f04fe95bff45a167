import QtQuick
import Halvenport
import Halvenport.Store

// "IDIOMAS": one row per language with a green check under "Interface", "Áudio" and "Legendas" where
// the game supports it; the three columns are 62 px each against the right edge.
Rectangle {
    id: section
    objectName: "StoreGameLanguages"

    required property StoreState store

    height: column.implicitHeight + 28
    radius: Theme.radius_large
    color: Theme.surface_raised
    border.width: 1
    border.color: Theme.border

    component CheckCell: PlainLabel {
        required property bool supported
        width: 62
        horizontalAlignment: Text.AlignHCenter
        text: supported ? "✔" : ""
        color: Theme.success
        font.pixelSize: Theme.font_small
    }

    Column {
        id: column
        x: 14
        y: 14
        width: Math.max(section.width - 28, 0)
        spacing: 6

        StoreSectionLabel {
            width: column.width
            text: "IDIOMAS"
        }
        Row {
            objectName: "StoreGameLanguagesHeaderRow"
            x: column.width - 186
            Repeater {
                model: ["Interface", "Áudio", "Legendas"]
                delegate: PlainLabel {
                    required property string modelData
                    objectName: "StoreGameLanguagesHeader"
                    width: 62
                    horizontalAlignment: Text.AlignHCenter
                    text: modelData
                    color: Theme.text_dim
                    font.pixelSize: Theme.font_tiny
                }
            }
        }
        Repeater {
            model: section.store.store_game_detail.languages
            delegate: Row {
                id: row
                required property var modelData
                objectName: "StoreGameLanguageRow"
                width: column.width

                PlainLabel {
                    objectName: "StoreGameLanguageName"
                    width: Math.max(column.width - 186, 0)
                    text: row.modelData.name
                    elide: Text.ElideRight
                    color: Theme.text
                    font.pixelSize: Theme.font_small
                }
                CheckCell { objectName: "StoreGameLanguageInterface"; supported: row.modelData.interface }
                CheckCell { objectName: "StoreGameLanguageAudio"; supported: row.modelData.audio }
                CheckCell { objectName: "StoreGameLanguageSubtitles"; supported: row.modelData.subtitles }
            }
        }
    }
}
