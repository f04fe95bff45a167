#pragma once

// What the store asks of the library: the owned games listed again after a purchase, and the pictures
// of store rows (the image loader lives with the library's art).

#include "store/interface/store_game_item.hpp"

#include <QList>

namespace halvenport::library {

class LibraryStoreServices {
public:
    virtual ~LibraryStoreServices() = default;

    // The account's games changed: the library lists them again from the configuration. UI thread.
    virtual void rebuild_library() = 0;
    // Loads every picture of `rows` into the store's rows, the featured and the open game. UI thread.
    virtual void load_store_pictures(const QList<store::StoreGameItem>& rows) = 0;
};

}  // namespace halvenport::library
