import QtQuick
import Halvenport

// What the files tab says instead of the file information when the game is not installed.
PlainLabel {
    objectName: "gameNotInstalledNotice"
    text: "Este jogo não está instalado. Instale-o pela Biblioteca para ver e gerenciar os arquivos."
    color: Theme.text_muted
    font.pixelSize: Theme.font_body
    wrapMode: Text.Wrap
}
