import QtQuick
import Halvenport
import Halvenport.Library

// "AGUARDANDO NA FILA": the queued games, each with "BAIXAR AGORA".
DownloadsListSection {
    id: section
    objectName: "downloadsQueueSection"
    required property DownloadsState downloads

    title: "AGUARDANDO NA FILA"
    count: downloads.download_queue_count
    model: downloads.download_queue
    delegate: DownloadsRowCard {
        objectName: "downloadsQueueRow" + index
        required property int index
        required property string game_id
        required property string detail
        required property string name
        required property string trailing_text
        title_text: name
        trailing: trailing_text
        icon: "qrc:/Halvenport/icons/gamepad.svg"
        icon_size: 20
        icon_color: Theme.text_dim
        second_line: detail === "" ? "Na fila de download" : detail
        button_label: "BAIXAR AGORA"
        onClicked: section.downloads.start_queued_download(game_id)
    }
}
