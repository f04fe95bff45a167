#pragma once

#include "ui/qml_macros.hpp"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace halvenport::store {

// The checkout dialog: the game being bought, its price, and how the purchase goes. Only the checkout
// controller writes it.
// The store page state holds one, as `win.store.checkout`. UI thread only.
class CheckoutState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by StoreState")

    HP_PROPERTY(bool, checkout_open, false)
    HP_PROPERTY(bool, checkout_busy, false)
    HP_PROPERTY(bool, checkout_done, false)
    HP_PROPERTY(QString, checkout_error)
    HP_PROPERTY(QString, checkout_game_id)
    HP_PROPERTY(QString, checkout_title)
    HP_PROPERTY(QString, checkout_tagline)
    HP_PROPERTY(QString, checkout_price_text)
    HP_PROPERTY(int, checkout_price_cents, 0)
    /// The open checkout's game record has arrived; until then the dialog offers no purchase.
    HP_PROPERTY(bool, checkout_loaded, false)

    // --- callbacks (the game page and the dialog raise them, the checkout controller serves them)
    HP_CALLBACK_1(open_store_game, QString, game_id)
    HP_CALLBACK(close_checkout)
    HP_CALLBACK_1(purchase_game, QString, game_id)
    HP_CALLBACK_1(open_checkout_in_browser, QString, game_id)

public:
    explicit CheckoutState(QObject* parent = nullptr) : QObject(parent) {}
};

}  // namespace halvenport::store
