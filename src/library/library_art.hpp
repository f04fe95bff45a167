#pragma once

// The library's pictures, borrowed from the store rows: each library row's icon (the store icon, else
// the card picture) and the selected game's logo, cover, developer and its hero loaded again at full
// width. Runs after every library rebuild and after every change of the store rows (their pictures
// arrive one by one). UI thread only.

#include "store/interface/store_game_item.hpp"
#include "ui/gadget_list_model.hpp"

#include <QMetaObject>
#include <QString>

#include <optional>

namespace halvenport::ui {
class ImageLoader;
}  // namespace halvenport::ui

namespace halvenport::library {

class LibraryState;

class LibraryArt {
public:
    // `images` may be null: no hero is loaded then.
    LibraryArt(LibraryState& library, const ui::GadgetListModel<store::StoreGameItem>& store_games,
               ui::ImageLoader* images);
    ~LibraryArt();
    LibraryArt(const LibraryArt&) = delete;
    LibraryArt& operator=(const LibraryArt&) = delete;

    // The first store row of that id, in catalogue order.
    std::optional<store::StoreGameItem> find_store_game(const QString& game_id) const;

    void apply();

private:
    LibraryState& m_library;
    const ui::GadgetListModel<store::StoreGameItem>& m_store_games;
    ui::ImageLoader* m_images;
    // The game whose hero was last asked for, so repeated calls leave a shown hero alone.
    QString m_hero_game;
    QMetaObject::Connection m_rows_changed;
    QMetaObject::Connection m_rows_reset;
};

}  // namespace halvenport::library
