#pragma once

#include "store/checkout_state.hpp"
#include "store/interface/store_game_item.hpp"
#include "ui/qml_macros.hpp"
#include "ui/window_part.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace halvenport::store {

// The store page: the catalogue and its filtered views, the opened game and the featured carousel;
// the checkout dialog's state is a constant property of its own (`checkout`).
// The main window state holds one, as `win.store`. UI thread only.
class StoreState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by MainWindowState")

    // --- the page's large widgets
    HP_PART(halvenport::store::CheckoutState, checkout)

    /// The whole catalogue in catalogue order; the three views below filter it.
    HP_MODEL(store::StoreGameItem, store_games)
    HP_FILTER_VIEW(store::StoreGameItem, store_coming_soon_games)
    HP_FILTER_VIEW(store::StoreGameItem, store_released_games)
    HP_FILTER_VIEW(store::StoreGameItem, store_browse_games)
    HP_STRING_MODEL(store_genre_names)
    HP_PROPERTY(int, wishlist_count, 0)
    HP_PROPERTY(QString, store_selected_genre)
    HP_PROPERTY(QString, store_search_text)
    HP_PROPERTY(int, store_view, 0)
    HP_PROPERTY(int, store_page_index, 0)
    HP_PROPERTY(halvenport::store::StoreGameItem, store_game_detail)
    HP_PROPERTY(QString, store_game_id)
    HP_PROPERTY(bool, store_game_owned, false)
    HP_PROPERTY(int, store_game_price_cents, 0)
    HP_PROPERTY(QString, store_game_price_text, QStringLiteral("R$ 0,00"))
    HP_PROPERTY(halvenport::store::StoreGameItem, featured_game)
    HP_PROPERTY(int, featured_index, 0)
    HP_PROPERTY(int, featured_count, 0)
    /// Why the catalogue could not be loaded while none is installed; empty while it loads and once it is in.
    HP_PROPERTY(QString, store_error)
    /// The web store's address (https, no trailing slash); the game page's review link starts with it.
    HP_PROPERTY(QString, web_store_base)

    // --- callbacks (the page raises them, handler modules serve them)
    HP_CALLBACK_1(open_store_details, QString, game_id)
    HP_CALLBACK_1(open_store_game_details, QString, game_id)
    HP_CALLBACK(reset_store_view)
    HP_CALLBACK(refresh_store_filter)
    HP_CALLBACK_1(toggle_wishlist_entry, QString, game_id)
    HP_CALLBACK(next_featured_game)
    HP_CALLBACK(previous_featured_game)
    HP_CALLBACK_1(select_featured_game, int, index)

public:
    explicit StoreState(QObject* parent = nullptr);

    // Takes the browse filter's own copies of store_selected_genre and store_search_text
    // (trimmed, lower-cased) and filters store_browse_games again; changing the two properties
    // alone changes nothing.
    void refilter_store_browse();

private:
    QString m_browse_genre;
    QString m_browse_search;
};

}  // namespace halvenport::store
