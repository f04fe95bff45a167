import QtQuick
import Halvenport
import Halvenport.Store

// A game's store page: breadcrumb and title; the media box with its tile strip beside the capsule,
// summary and facts; the purchase line; then the description, requirements and reviews beside the
// features, languages, age rating, platforms and links. Every block follows the open game's row;
// conditional blocks exist only while their data does and take no room otherwise.
HpScrollView {
    id: game_page
    objectName: "storeGamePage"

    required property StoreState store
    // The store page's context: column widths, the medium shown and the requirements platform.
    required property StorePageContext context

    readonly property storeGameItem game: store.store_game_detail
    readonly property real side_margin: context.side_padding
    readonly property real content_width: context.page_content_width
    readonly property real main_width: context.main_column_width
    readonly property real side_width: context.side_column_width

    readonly property string buy_text: game.coming_soon ? game.title + " ainda não foi lançado"
        : store.store_game_owned ? game.title + " está na sua biblioteca"
        : game.price_cents !== 0 ? "Comprar " + game.title
        : "Jogar " + game.title
    readonly property string platforms_text: game.supports_windows && game.supports_linux ? "Windows · Linux"
        : game.supports_windows ? "Windows" : "Linux"

    width: Math.max(context.page_width, 50)
    contentWidth: content.width
    contentHeight: content.height
    clip: true

    Item {
        id: content
        objectName: "storeGamePageContent"
        width: Math.max(game_page.availableWidth, 50)
        height: Math.max(game_page.availableHeight, column.height + 18 + 40)

        Column {
            id: column
            objectName: "storeGamePageColumn"
            x: game_page.side_margin
            y: 18
            width: game_page.content_width
            spacing: 18

            // --- header: breadcrumb and title
            Column {
                objectName: "storeGameHeader"
                width: column.width
                spacing: 4

                Row {
                    objectName: "storeGameBreadcrumb"
                    width: column.width
                    spacing: 8

                    StoreBackBarWidget {
                        id: crumb_link
                        objectName: "storeGameBreadcrumbLink"
                        label: "Todos os jogos"
                        active: false
                        // The view first, so the callback's handler already sees the store front.
                        onClicked: {
                            game_page.store.store_view = 0
                            game_page.store.reset_store_view()
                        }
                    }
                    PlainLabel {
                        id: crumb_mark
                        text: "›"
                        color: Theme.text_dim
                        font.pixelSize: Theme.font_body
                    }
                    PlainLabel {
                        objectName: "storeGameBreadcrumbTitle"
                        width: Math.max(column.width - crumb_link.width - crumb_mark.width - 16, 0)
                        text: game_page.game.title
                        elide: Text.ElideRight
                        color: Theme.text_muted
                        font.pixelSize: Theme.font_body
                    }
                }
                PlainLabel {
                    objectName: "storeGameTitle"
                    width: column.width
                    text: game_page.game.title
                    elide: Text.ElideRight
                    color: Theme.text_bright
                    font.pixelSize: 28
                    font.weight: Theme.weight_black
                }
            }

            // --- media and summary
            Row {
                objectName: "storeGameMediaRow"
                spacing: 20

                Column {
                    objectName: "storeGameMediaColumn"
                    width: game_page.main_width
                    spacing: 8

                    Rectangle {
                        objectName: "storeGameViewer"
                        width: game_page.main_width
                        height: game_page.main_width * 9 / 16
                        radius: Theme.radius_large
                        color: Theme.surface_deep
                        clip: true

                        StoreCoverArt {
                            objectName: "storeGameViewerArt"
                            anchors.fill: parent
                            corner_radius: Theme.radius_large
                            image: game_page.context.media_image
                            title: game_page.game.title
                            title_size: 26
                        }
                        Loader {
                            objectName: "StoreGameTrailerLinkLoader"
                            active: game_page.context.trailer_selected
                            visible: active
                            sourceComponent: StoreGameTrailerLink {
                                store: game_page.store
                                context: game_page.context
                                media_width: game_page.main_width
                            }
                        }
                    }
                    Row {
                        objectName: "storeGameMediaStrip"
                        width: game_page.main_width
                        height: 64
                        spacing: 8

                        Loader {
                            objectName: "StoreGameTrailerLoader"
                            active: game_page.game.trailer_youtube_id !== ""
                            visible: active
                            sourceComponent: StoreGameTrailer { store: game_page.store }
                        }
                        Repeater {
                            objectName: "StoreGameScreenshotRepeater"
                            model: Math.max(game_page.game.screenshot_count, 0)
                            delegate: StoreGameScreenshotTile {
                                required property int index
                                store: game_page.store
                                screenshot_index: index
                            }
                        }
                    }
                }
                Column {
                    objectName: "storeGameInfoColumn"
                    width: game_page.side_width
                    spacing: 10

                    StoreCoverArt {
                        objectName: "storeGameCapsule"
                        width: game_page.side_width
                        height: game_page.side_width * 353 / 616
                        corner_radius: Theme.radius_large
                        image: game_page.game.card_image
                        title: game_page.game.title
                    }
                    PlainLabel {
                        objectName: "storeGameTagline"
                        width: game_page.side_width
                        text: game_page.game.tagline
                        wrapMode: Text.WordWrap
                        color: Theme.text
                        font.pixelSize: Theme.font_body
                    }
                    Column {
                        objectName: "storeGameFacts"
                        width: game_page.side_width
                        spacing: 5

                        StoreFactRow {
                            objectName: "storeGameReviewsFact"
                            width: game_page.side_width
                            label: "AVALIAÇÕES"
                            accent: true
                            value: game_page.game.review_summary === "" ? "Sem avaliações ainda"
                                                                        : game_page.game.review_summary
                        }
                        Loader {
                            objectName: "StoreGameReleaseRowLoader"
                            active: game_page.game.release_date !== ""
                            visible: active
                            sourceComponent: StoreFactRow {
                                objectName: "StoreGameReleaseRow"
                                width: game_page.side_width
                                label: "LANÇAMENTO"
                                value: game_page.game.release_date + (game_page.game.coming_soon ? " (em breve)" : "")
                            }
                        }
                        Loader {
                            objectName: "StoreGameDeveloperRowLoader"
                            active: game_page.game.developer !== ""
                            visible: active
                            sourceComponent: StoreFactRow {
                                objectName: "StoreGameDeveloperRow"
                                width: game_page.side_width
                                label: "DESENVOLVEDOR"
                                value: game_page.game.developer
                                accent: true
                            }
                        }
                        Loader {
                            objectName: "StoreGamePublisherRowLoader"
                            active: game_page.game.publisher !== ""
                            visible: active
                            sourceComponent: StoreFactRow {
                                objectName: "StoreGamePublisherRow"
                                width: game_page.side_width
                                label: "DISTRIBUIDORA"
                                value: game_page.game.publisher
                                accent: true
                            }
                        }
                    }
                    Loader {
                        objectName: "StoreGamePartCLoader"
                        active: game_page.game.genres_text !== ""
                        visible: active
                        sourceComponent: PlainLabel {
                            objectName: "StoreGamePartC"
                            width: game_page.side_width
                            text: game_page.game.genres_text
                            wrapMode: Text.WordWrap
                            color: Theme.accent_text
                            font.pixelSize: Theme.font_small
                        }
                    }
                    Loader {
                        objectName: "StoreGamePartDLoader"
                        active: game_page.game.tags !== ""
                        visible: active
                        sourceComponent: PlainLabel {
                            objectName: "StoreGamePartD"
                            width: game_page.side_width
                            text: game_page.game.tags
                            wrapMode: Text.WordWrap
                            color: Theme.text_muted
                            font.pixelSize: Theme.font_small
                        }
                    }
                }
            }

            // --- purchase line
            Rectangle {
                id: buy_line
                objectName: "storeGameBuyLine"
                width: column.width
                height: 76
                radius: Theme.radius_large
                color: Theme.surface_raised
                border.width: 1
                border.color: game_page.game.coming_soon ? Theme.warning_edge : Theme.border

                Column {
                    objectName: "storeGameBuyTexts"
                    x: 20
                    y: (76 - height) / 2
                    width: Math.max(toggle.x - 12 - x, 0)
                    spacing: 4

                    PlainLabel {
                        objectName: "storeGameBuyTitle"
                        width: parent.width
                        text: game_page.buy_text
                        elide: Text.ElideRight
                        color: Theme.text_bright
                        font.pixelSize: 17
                        font.weight: Theme.weight_black
                    }
                    Row {
                        spacing: 8
                        PlainLabel {
                            id: availability
                            objectName: "storeGameAvailability"
                            height: Math.max(implicitHeight, platforms_loader.height)
                            verticalAlignment: Text.AlignVCenter
                            text: game_page.game.coming_soon
                                  ? "Adicione à lista de desejos para ser avisado quando lançar."
                                  : "Disponível para:"
                            color: Theme.text_muted
                            font.pixelSize: Theme.font_small
                        }
                        Loader {
                            id: platforms_loader
                            objectName: "StoreGamePartELoader"
                            active: !game_page.game.coming_soon
                            visible: active
                            anchors.verticalCenter: availability.verticalCenter
                            sourceComponent: PlatformIcons {
                                objectName: "StoreGamePartE"
                                width: implicitWidth
                                height: implicitHeight
                                show_windows: game_page.game.supports_windows
                                show_linux: game_page.game.supports_linux
                            }
                        }
                    }
                }
                Item {
                    id: toggle
                    objectName: "storeGameWishlistToggle"
                    x: buy_box_loader.x - (buy_box_loader.width > 0 ? 12 : 0) - width
                    width: toggle_label.implicitWidth + 28
                    height: 76

                    Rectangle {
                        objectName: "storeGameWishlistButton"
                        y: 21
                        width: toggle.width
                        height: 34
                        radius: Theme.radius_item
                        border.width: 1
                        border.color: game_page.game.wishlisted ? Theme.danger_text : Theme.border_strong
                        color: toggle_area.containsMouse ? Theme.control_hover : Theme.control

                        MouseArea {
                            id: toggle_area
                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: game_page.store.toggle_wishlist_entry(game_page.store.store_game_id)
                        }
                        PlainLabel {
                            id: toggle_label
                            objectName: "storeGameWishlistLabel"
                            x: (parent.width - width) / 2
                            y: (34 - height) / 2
                            text: game_page.game.wishlisted ? "♥ Na lista de desejos" : "♡ Lista de desejos"
                            color: Theme.text
                            font.pixelSize: Theme.font_small
                            font.weight: Theme.weight_bold
                        }
                    }
                }
                Loader {
                    id: buy_box_loader
                    objectName: "StoreGameBuyBoxLoader"
                    active: !game_page.game.coming_soon
                    visible: active
                    x: buy_line.width - 14 - width
                    width: active && item ? (item as Item).implicitWidth : 0
                    height: 76
                    sourceComponent: StoreGameBuyBox { store: game_page.store; context: game_page.context }
                }
            }

            // --- description, requirements and reviews beside the side sections
            Row {
                objectName: "storeGameBody"
                spacing: 20

                Column {
                    objectName: "storeGameMainColumn"
                    width: game_page.main_width
                    spacing: 28

                    Column {
                        objectName: "storeGameAbout"
                        width: game_page.main_width
                        spacing: 8

                        StoreSectionLabel {
                            width: game_page.main_width
                            text: "SOBRE O JOGO"
                        }
                        Rectangle {
                            width: game_page.main_width
                            height: 1
                            color: Theme.border
                        }
                        Repeater {
                            objectName: "StoreGameDescriptionRepeater"
                            model: game_page.game.description_blocks
                            delegate: StoreGameDescription {
                                required property var modelData
                                objectName: "StoreGameDescription"
                                width: game_page.main_width
                                block: modelData
                            }
                        }
                    }
                    Loader {
                        objectName: "StoreGameRequirementsLoader"
                        active: game_page.game.windows_min_requirements.length > 0
                                || game_page.game.linux_min_requirements.length > 0
                                || game_page.game.requirements_min !== ""
                        visible: active
                        sourceComponent: StoreGameRequirements {
                            width: game_page.main_width
                            store: game_page.store
                            context: game_page.context
                        }
                    }
                    Column {
                        objectName: "storeGameReviews"
                        width: game_page.main_width
                        spacing: 8

                        StoreSectionLabel {
                            width: game_page.main_width
                            text: "AVALIAÇÕES DE JOGADORES"
                        }
                        Rectangle {
                            width: game_page.main_width
                            height: 1
                            color: Theme.border
                        }
                        Item {
                            objectName: "storeGameReviewsRow"
                            width: game_page.main_width
                            height: Math.max(30, reviews_text.implicitHeight)

                            PlainLabel {
                                id: reviews_text
                                objectName: "storeGameReviewsText"
                                width: Math.max(reviews_button.x - 12, 0)
                                height: parent.height
                                verticalAlignment: Text.AlignVCenter
                                text: game_page.game.review_summary !== "" ? game_page.game.review_summary
                                    : "Ainda não há avaliações. Quem tem o jogo e jogou pelo menos 15 minutos pode avaliar."
                                wrapMode: Text.WordWrap
                                color: game_page.game.review_summary !== "" ? Theme.accent_text : Theme.text_muted
                                font.pixelSize: Theme.font_body
                            }
                            Rectangle {
                                id: reviews_button
                                objectName: "storeGameReviewsButton"
                                x: parent.width - width
                                width: reviews_label.implicitWidth + 24
                                height: 30
                                radius: Theme.radius_item
                                border.width: 1
                                border.color: Theme.border_strong
                                color: reviews_area.containsMouse ? Theme.control_hover : Theme.control

                                MouseArea {
                                    id: reviews_area
                                    anchors.fill: parent
                                    hoverEnabled: true
                                    cursorShape: Qt.PointingHandCursor
                                    // Built at the click from the game shown; the id is one path segment.
                                    onClicked: game_page.context.open_link(game_page.store.web_store_base + "/jogo/"
                                                                           + encodeURIComponent(game_page.game.id))
                                }
                                PlainLabel {
                                    id: reviews_label
                                    x: (parent.width - width) / 2
                                    y: (30 - height) / 2
                                    text: "Ler e escrever avaliações"
                                    color: Theme.text
                                    font.pixelSize: Theme.font_small
                                    font.weight: Theme.weight_bold
                                }
                            }
                        }
                    }
                }
                Column {
                    objectName: "storeGameSideColumn"
                    width: game_page.side_width
                    spacing: 14

                    Loader {
                        objectName: "StoreGameFeaturesLoader"
                        active: game_page.game.features.length > 0
                        visible: active
                        sourceComponent: StoreGameFeatures { width: game_page.side_width; store: game_page.store }
                    }
                    Loader {
                        objectName: "StoreGameLanguagesLoader"
                        active: game_page.game.languages.length > 0
                        visible: active
                        sourceComponent: StoreGameLanguages { width: game_page.side_width; store: game_page.store }
                    }
                    Loader {
                        objectName: "StoreGameAgeRatingLoader"
                        active: game_page.game.age_rating !== ""
                        visible: active
                        sourceComponent: StoreGameAgeRating { width: game_page.side_width; store: game_page.store }
                    }
                    Rectangle {
                        objectName: "storeGamePlatformsBox"
                        width: game_page.side_width
                        height: platforms_column.implicitHeight + 28
                        radius: Theme.radius_large
                        color: Theme.surface_raised
                        border.width: 1
                        border.color: Theme.border

                        Column {
                            id: platforms_column
                            x: 14
                            y: 14
                            width: Math.max(game_page.side_width - 28, 0)
                            spacing: 8

                            StoreSectionLabel {
                                width: platforms_column.width
                                text: "PLATAFORMAS"
                            }
                            Row {
                                spacing: 10
                                PlatformIcons {
                                    objectName: "storeGamePlatformIcons"
                                    width: implicitWidth
                                    height: implicitHeight
                                    icon_size: 15
                                    show_windows: game_page.game.supports_windows
                                    show_linux: game_page.game.supports_linux
                                }
                                PlainLabel {
                                    objectName: "storeGamePlatformsText"
                                    text: game_page.platforms_text
                                    color: Theme.text
                                    font.pixelSize: Theme.font_body
                                }
                            }
                        }
                    }
                    Loader {
                        objectName: "StoreGameLinksLoader"
                        active: game_page.game.links.length > 0
                        visible: active
                        sourceComponent: StoreGameLinks {
                            width: game_page.side_width
                            store: game_page.store
                            context: game_page.context
                        }
                    }
                }
            }
        }
    }
}
