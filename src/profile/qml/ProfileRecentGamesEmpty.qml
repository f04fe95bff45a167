import QtQuick
import Halvenport

// The recent-games card without games.
PlainLabel {
    objectName: "ProfileRecentGamesEmpty"
    text: "Nenhum jogo jogado ainda."
    color: Theme.text_dim
    font.pixelSize: Theme.font_small
}
