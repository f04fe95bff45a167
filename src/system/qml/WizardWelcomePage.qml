import QtQuick
import Halvenport
import Halvenport.System

// Step 1: the greeting, the terms of use and their acceptance row, which alone enables "Próximo".
Item {
    id: page
    objectName: "wizardWelcomePage"

    required property SetupWizardWindowState win
    readonly property real content_width: width - 56
    // The terms box takes what the title, the introduction and the row leave; the spare height
    // inside it is shared by the heading's box and the terms' box.
    readonly property real box_height: Math.max(height - title.height - intro.height - 32 - 36,
                                                heading.implicitHeight + terms.implicitHeight + 36)
    readonly property real box_spare: box_height - heading.implicitHeight - terms.implicitHeight - 36

    PlainLabel {
        id: title
        objectName: "welcomeTitle"
        x: 28
        width: page.content_width
        text: "Bem-vindo ao Halvenport"
        color: Theme.text_bright
        font.pixelSize: 22
        font.weight: Theme.weight_heavy
    }
    PlainLabel {
        id: intro
        objectName: "welcomeIntro"
        x: 28
        y: title.height + 12
        width: page.content_width
        wrapMode: Text.WordWrap
        text: "Em poucos passos o Halvenport fica pronto para baixar, atualizar e jogar os jogos da Orvek Studios. Leia os termos abaixo para continuar."
        color: Theme.text_muted
        font.pixelSize: Theme.font_text
    }
    Rectangle {
        id: box
        objectName: "termsBox"
        x: 28
        y: intro.y + intro.height + 12
        width: page.content_width
        height: page.box_height
        color: Theme.surface
        border.width: 1
        border.color: Theme.border
        radius: Theme.radius_medium

        PlainLabel {
            id: heading
            objectName: "termsHeading"
            x: 14
            y: 14
            width: box.width - 28
            text: "TERMOS E REGRAS DE UTILIZAÇÃO"
            color: Theme.text
            font.pixelSize: Theme.font_body
            font.weight: Theme.weight_heavy
        }
        PlainLabel {
            id: terms
            objectName: "termsText"
            x: 14
            y: 14 + heading.implicitHeight + 8 + page.box_spare / 2
            width: box.width - 28
            wrapMode: Text.WordWrap
            color: Theme.text_muted
            font.pixelSize: Theme.font_body
            text: "1. LICENÇA DE USO: o Halvenport dá acesso oficial ao download, à verificação de integridade (SHA-256) e às atualizações dos jogos distribuídos na plataforma.\n\n"
                + "2. INTEGRIDADE DOS ARQUIVOS: é proibido modificar, descompilar ou adulterar os binários dos jogos para obter vantagens indevidas ou contornar mecanismos de segurança.\n\n"
                + "3. ATUALIZAÇÕES: o Halvenport verifica novas versões do cliente e dos jogos. Você escolhe na próxima etapa se as atualizações do launcher são instaladas automaticamente.\n\n"
                + "4. ARMAZENAMENTO LOCAL: os jogos são instalados na pasta que você escolher na próxima etapa."
        }
    }
    WizardOptionRow {
        objectName: "acceptRow"
        x: 28
        y: box.y + box.height + 12
        width: page.content_width
        label: "Li e concordo com os Termos e Regras de Utilização"
        checked: page.win.terms_accepted
        onToggled: page.win.terms_accepted = !page.win.terms_accepted
    }
}
