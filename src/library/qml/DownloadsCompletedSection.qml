import QtQuick
import Halvenport
import Halvenport.Library

// "CONCLUÍDOS RECENTEMENTE": the games whose download finished, each with "JOGAR".
DownloadsListSection {
    id: section
    objectName: "downloadsCompletedSection"
    required property DownloadsState downloads

    signal play_game(string game_id)

    title: "CONCLUÍDOS RECENTEMENTE"
    count: downloads.completed_download_count
    model: downloads.completed_downloads
    delegate: DownloadsRowCard {
        objectName: "downloadsCompletedRow" + index
        required property int index
        required property string game_id
        required property string name
        title_text: name
        has_trailing: false
        icon: "qrc:/Halvenport/icons/check-pill.svg"
        icon_size: 18
        icon_color: Theme.success
        second_line: "Atualizado e pronto para jogar"
        second_line_color: Theme.success
        button_label: "JOGAR"
        button_font_size: 11
        button_padding: 12
        button_color: Theme.success_strong
        button_hover_color: Theme.success_strong
        onClicked: section.play_game(game_id)
    }
}
