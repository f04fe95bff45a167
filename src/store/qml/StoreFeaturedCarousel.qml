import QtQuick
import Halvenport
import Halvenport.Store

// The featured game on show as a wide card: a 16:9 slide with its art and caption, an info panel
// (title, tagline, screenshots, genres, reviews, platforms, price, "Ver jogo"), arrows and dots to
// step between featured games. It keeps no state: it shows the store's featured_game.
Item {
    id: carousel
    objectName: "storeFeaturedCarousel"

    required property StoreState store
    required property StorePageContext context

    readonly property storeGameItem game: store.featured_game
    readonly property real slide_width: 0.62 * context.page_content_width
    readonly property real slide_height: slide_width * 9 / 16
    readonly property real panel_width: width - slide_width
    readonly property bool many: store.featured_count > 1
    // What the info panel leaves its screenshots: its height less the paddings, the bottom row with the
    // gap above it, and the column's other lines with their spacing.
    readonly property real screenshots_room: slide_height - 36 - bottom_row.height - 10 - game_title.height
        - tagline.height - genres.height - 30 - (review_line.visible ? review_line.height + 10 : 0)
    // Thumbnails smaller than this are not worth showing.
    readonly property real screenshots_minimum: 2 * 16 + 6

    implicitHeight: heading.height + 10 + slide_height + (many ? 10 + 6 : 0)

    function open_game() {
        carousel.context.open_game_page(carousel.store.featured_game)
    }

    StoreSectionLabel {
        id: heading
        objectName: "storeFeaturedHeading"
        width: carousel.width
        text: "DESTAQUES E RECOMENDADOS"
    }

    Rectangle {
        id: card
        objectName: "storeFeaturedCard"
        y: heading.height + 10
        width: carousel.width
        height: carousel.slide_height
        radius: Theme.radius_dialog
        color: Theme.surface_raised
        clip: true

        // The art and its shade take the card's rounded left corners; their right ones reach past the
        // slide's cut.
        Item {
            id: slide
            objectName: "storeFeaturedSlide"
            width: carousel.slide_width
            height: carousel.slide_height
            clip: true

            StoreCoverArt {
                objectName: "storeFeaturedArt"
                width: slide.width + Theme.radius_dialog
                height: slide.height
                corner_radius: Theme.radius_dialog
                image: carousel.game.banner_image.width > 0 ? carousel.game.banner_image : carousel.game.card_image
                title: carousel.game.title
                title_size: 28
            }
            Rectangle {
                objectName: "storeFeaturedShade"
                width: slide.width + Theme.radius_dialog
                height: slide.height
                radius: Theme.radius_dialog
                gradient: Gradient {
                    GradientStop { position: 0.45; color: Theme.transparent }
                    GradientStop { position: 1.0; color: Theme.art_shade }
                }
            }
            Loader {
                objectName: "storeFeaturedLogoLoader"
                active: carousel.game.logo_image.width > 0
                sourceComponent: StoreFeaturedLogo { game: carousel.game; content_width: carousel.context.page_content_width }
            }
            Loader {
                objectName: "storeFeaturedTitleLoader"
                active: carousel.game.logo_image.width === 0 && carousel.game.banner_image.width > 0
                sourceComponent: StoreFeaturedTitle { game: carousel.game; content_width: carousel.context.page_content_width }
            }
            MouseArea {
                objectName: "storeFeaturedSlideArea"
                width: slide.width
                height: slide.height
                cursorShape: Qt.PointingHandCursor
                onClicked: carousel.open_game()
            }
            Loader {
                objectName: "storeFeaturedPrevArrowLoader"
                active: carousel.many
                x: 10
                y: (carousel.slide_height - 36) / 2
                sourceComponent: StoreFeaturedArrow {
                    objectName: "storeFeaturedPrevArrow"
                    icon: "qrc:/Halvenport/icons/arrow-left.svg"
                    onClicked: carousel.store.previous_featured_game()
                }
            }
        }

        Rectangle {
            id: info
            objectName: "storeFeaturedInfo"
            x: carousel.slide_width
            width: carousel.panel_width
            height: carousel.slide_height
            // The card's own rounded fill shows through, so the panel's corners stay round.
            color: Theme.transparent

            Column {
                objectName: "storeFeaturedInfoColumn"
                x: 18
                y: 18
                width: info.width - 36
                spacing: 10

                PlainLabel {
                    id: game_title
                    objectName: "storeFeaturedGameTitle"
                    width: parent.width
                    text: carousel.game.title
                    font.pixelSize: 20
                    font.weight: Theme.weight_black
                    color: Theme.text_bright
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                PlainLabel {
                    id: tagline
                    objectName: "storeFeaturedTagline"
                    width: parent.width
                    height: Math.min(implicitHeight, 50)
                    text: carousel.game.tagline
                    font.pixelSize: Theme.font_body
                    color: Theme.text
                    wrapMode: Text.WordWrap
                    elide: Text.ElideRight
                }
                Loader {
                    objectName: "storeFeaturedScreenshotsLoader"
                    active: carousel.game.screenshot_image_1.width > 0
                            && carousel.screenshots_room >= carousel.screenshots_minimum
                    visible: active
                    width: parent.width
                    height: active && item ? (item as Item).implicitHeight : 0
                    sourceComponent: StoreFeaturedScreenshots {
                        game: carousel.game
                        content_width: carousel.context.page_content_width
                        max_height: carousel.screenshots_room
                        width: info.width - 36
                    }
                }
                PlainLabel {
                    id: genres
                    objectName: "storeFeaturedGenres"
                    width: parent.width
                    text: carousel.game.genres_text
                    font.pixelSize: Theme.font_small
                    color: Theme.accent_text
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                // Its height follows the line's own: a height set from the line's would lay the line
                // out again and loop.
                Loader {
                    id: review_line
                    objectName: "storeFeaturedReviewLineLoader"
                    active: carousel.game.review_summary !== ""
                    visible: active
                    width: parent.width
                    sourceComponent: PlainLabel {
                        objectName: "storeFeaturedReviewLine"
                        width: info.width - 36
                        text: "Avaliações: " + carousel.game.review_summary
                        font.pixelSize: Theme.font_small
                        color: Theme.text_muted
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
            }

            Item {
                id: bottom_row
                objectName: "storeFeaturedBottomRow"
                x: 18
                width: info.width - 36
                height: Math.max(32, icons.implicitHeight, price.implicitHeight)
                y: info.height - 18 - height

                PlatformIcons {
                    id: icons
                    objectName: "storeFeaturedPlatforms"
                    height: bottom_row.height
                    width: implicitWidth
                    show_linux: carousel.game.supports_linux
                    show_windows: carousel.game.supports_windows
                }
                PriceTag {
                    id: price
                    objectName: "storeFeaturedPrice"
                    x: icons.width + 10
                    height: bottom_row.height
                    game: carousel.game
                    large: true
                    alignment: "start"
                }
                Rectangle {
                    id: view_button
                    objectName: "storeFeaturedViewButton"
                    x: bottom_row.width - 96
                    width: 96
                    height: 32
                    radius: Theme.radius_item
                    color: view_area.containsMouse ? Theme.accent : Theme.accent_strong

                    MouseArea {
                        id: view_area
                        objectName: "storeFeaturedViewArea"
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: carousel.open_game()
                    }
                    PlainLabel {
                        x: (96 - width) / 2
                        y: (32 - height) / 2
                        text: "Ver jogo"
                        font.pixelSize: Theme.font_body
                        font.weight: Theme.weight_heavy
                        color: Theme.text_bright
                    }
                }
            }

            Loader {
                objectName: "storeFeaturedNextArrowLoader"
                active: carousel.many
                x: info.width - 46
                y: (carousel.slide_height - 36) / 2
                sourceComponent: StoreFeaturedArrow {
                    objectName: "storeFeaturedNextArrow"
                    icon: "qrc:/Halvenport/icons/arrow-right.svg"
                    onClicked: carousel.store.next_featured_game()
                }
            }
        }

        // The border above the art, so the picture never covers it.
        Rectangle {
            objectName: "storeFeaturedBorder"
            width: card.width
            height: card.height
            radius: Theme.radius_dialog
            color: Theme.transparent
            border.width: 1
            border.color: Theme.border
        }
    }

    Loader {
        objectName: "storeFeaturedDotsLoader"
        active: carousel.many
        y: card.y + card.height + 10
        width: carousel.width
        height: 6
        sourceComponent: StoreFeaturedDots { store: carousel.store; width: carousel.width }
    }
}
