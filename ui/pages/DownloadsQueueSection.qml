import QtQuick
import Halvenport

// "AGUARDANDO NA FILA": the queued games, each with "BAIXAR AGORA".
DownloadsListSection {
    id: section
    objectName: "downloadsQueueSection"
    required property var page

    title: "AGUARDANDO NA FILA"
    count: page.win.download_queue_count
    model: page.win.download_queue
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
        icon_color: "#6f6f6f"
        second_line: detail === "" ? "Na fila de download" : detail
        button_label: "BAIXAR AGORA"
        onClicked: section.page.start_download(game_id)
    }
}
