#pragma once

// The store's pictures: every picture of the store rows into the rows, the featured game and the open
// game (the library then borrows them). They come through the window's image loader (ui/images.hpp).
// UI thread only.

#include "store/interface/store_game_item.hpp"
#include "ui/image_ref.hpp"

#include <QList>
#include <QString>

namespace halvenport::ui {
class ImageLoader;
}  // namespace halvenport::ui

namespace halvenport::store {

class StoreState;

// The image slots of a store row.
enum class StoreSlot { Banner, Card, Cover, Logo, Trailer, Icon, Screenshot1, Screenshot2, Screenshot3, Screenshot4 };

// Requests every picture of every row through `loader`; with a warm cache it completes at once. No
// loader, no pictures.
void apply_store_images(StoreState& store, ui::ImageLoader* loader, const QList<store::StoreGameItem>& rows);
// Puts a picture into every store row of that id, the featured game and the open game; the library
// borrows it from the rows.
void apply_store_image(StoreState& store, const QString& game_id, StoreSlot slot, const ui::ImageRef& image);

}  // namespace halvenport::store
