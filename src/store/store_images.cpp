/*
 * Carries pictures from the image loader into the store state. apply_store_images requests the
 * addresses of each row, and every answer goes through apply_store_image, which writes it wherever
 * that game is held. Answers are matched by game id and slot, never by row position, so a
 * catalogue reordered in the meantime still gets the right picture. slot_field turns the slot into
 * a member pointer, which lets one write path serve all slots.
 */
#include "store/store_images.hpp"

#include "store/interface/store_game_item.hpp"
#include "store/store_state.hpp"
#include "ui/images.hpp"

#include <QPointer>

namespace halvenport::store {

namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators can point out a
// new slot.
ui::ImageRef store::StoreGameItem::*slot_field(StoreSlot slot) {
    switch (slot) {
        case StoreSlot::Banner:
            return &store::StoreGameItem::banner_image;
        case StoreSlot::Card:
            return &store::StoreGameItem::card_image;
        case StoreSlot::Cover:
            return &store::StoreGameItem::cover_image;
        case StoreSlot::Logo:
            return &store::StoreGameItem::logo_image;
        case StoreSlot::Trailer:
            return &store::StoreGameItem::trailer_image;
        case StoreSlot::Icon:
            return &store::StoreGameItem::icon_image;
        case StoreSlot::Screenshot1:
            return &store::StoreGameItem::screenshot_image_1;
        case StoreSlot::Screenshot2:
            return &store::StoreGameItem::screenshot_image_2;
        case StoreSlot::Screenshot3:
            return &store::StoreGameItem::screenshot_image_3;
        case StoreSlot::Screenshot4:
            return &store::StoreGameItem::screenshot_image_4;
    }
    // Reached only by a value outside the enumerators.
    return &store::StoreGameItem::banner_image;
}

}  // namespace

void apply_store_image(StoreState& store, const QString& game_id, StoreSlot slot, const ui::ImageRef& image) {
    const auto field = slot_field(slot);
    auto& games = store.store_games();
    for (int i = 0; i < games.size(); ++i) {
        // The loop does not stop at the first match, since more than one row may carry the id.
        if (games.row(i).id != game_id) continue;
        store::StoreGameItem row = games.row(i);
        row.*field = image;
        games.set_row(i, std::move(row));
    }
    // The featured and the open game are tested on their own, so a game missing from the catalogue
    // rows still gets its picture.
    if (store.featured_game().id == game_id) {
        store::StoreGameItem row = store.featured_game();
        row.*field = image;
        store.set_featured_game(row);
    }
    if (store.store_game_detail().id == game_id) {
        store::StoreGameItem row = store.store_game_detail();
        row.*field = image;
        store.set_store_game_detail(row);
    }
}

void apply_store_images(StoreState& store, ui::ImageLoader* loader, const QList<store::StoreGameItem>& rows) {
    if (loader == nullptr) return;
    const auto request_image = [loader](const QString& url, std::uint32_t bound, ui::ImageLoader::Waiter waiter) {
        loader->request(url, bound, std::move(waiter));
    };
    // A QPointer turns null once the state is destroyed, so an answer that arrives later is
    // dropped.
    const QPointer<StoreState> page(&store);
    // `into` refers to the local `page` and lives only for this call; the waiter it returns holds
    // its own copy and may outlast it.
    auto into = [&page](const QString& id, StoreSlot slot) {
        return [page, id, slot](const ui::ImageRef& image) {
            if (!page.isNull()) apply_store_image(*page, id, slot, image);
        };
    };
    for (const store::StoreGameItem& row : rows) {
        // Banner and card stand in for each other. A row with only a thumbnail uses it for both
        // slots, each with its own size bound; a row with only a banner does the same.
        const QString banner = row.banner_url.isEmpty() ? row.thumbnail_url : row.banner_url;
        const QString card = row.thumbnail_url.isEmpty() ? banner : row.thumbnail_url;
        request_image(banner, ui::kBannerBound, into(row.id, StoreSlot::Banner));
        request_image(card, ui::kCardBound, into(row.id, StoreSlot::Card));
        request_image(row.cover_url, ui::kCoverBound, into(row.id, StoreSlot::Cover));
        request_image(row.logo_url, ui::kLogoBound, into(row.id, StoreSlot::Logo));
        // The still's address is built from the trailer id, so without an id there is nothing to
        // request.
        if (!row.trailer_youtube_id.isEmpty())
            request_image(ui::trailer_still_url(row.trailer_youtube_id), ui::kBannerBound,
                          into(row.id, StoreSlot::Trailer));
        request_image(row.icon_url, ui::kIconBound, into(row.id, StoreSlot::Icon));
        request_image(row.screenshot_1, ui::kBannerBound, into(row.id, StoreSlot::Screenshot1));
        request_image(row.screenshot_2, ui::kBannerBound, into(row.id, StoreSlot::Screenshot2));
        request_image(row.screenshot_3, ui::kBannerBound, into(row.id, StoreSlot::Screenshot3));
        request_image(row.screenshot_4, ui::kBannerBound, into(row.id, StoreSlot::Screenshot4));
    }
}

}  // namespace halvenport::store
