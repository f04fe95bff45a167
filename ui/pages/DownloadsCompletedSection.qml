import QtQuick
import Halvenport

// "CONCLUÍDOS RECENTEMENTE": the games whose download finished, each with "JOGAR".
DownloadsListSection {
    id: section
    objectName: "downloadsCompletedSection"
    required property var page

    title: "CONCLUÍDOS RECENTEMENTE"
    count: page.win.completed_download_count
    model: page.win.completed_downloads
    delegate: DownloadsRowCard {
        objectName: "downloadsCompletedRow" + index
        required property int index
        required property string game_id
        required property string name
        title_text: name
        has_trailing: false
        icon: "qrc:/Halvenport/icons/check-pill.svg"
        icon_size: 18
        icon_color: "#22c55e"
        second_line: "Atualizado e pronto para jogar"
        second_line_color: "#22c55e"
        button_label: "JOGAR"
        button_font_size: 11
        button_padding: 12
        button_color: "#16a34a"
        button_hover_color: "#16a34a"
        onClicked: section.page.play_game(game_id)
    }
}
