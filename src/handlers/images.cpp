/*
 * Delivers asynchronously loaded pictures into UI state and decides at the moment of delivery
 * whether the target still wants them. Store pictures are requested per row and slot, then matched
 * by game id again on arrival, so nothing depends on a row keeping its position. Avatars first
 * pass a URL check and then go to the account area or the profile page. The callbacks hold
 * QPointers, so a picture that arrives after its target was destroyed is dropped.
 */
#include "handlers/images.hpp"

#include "core/remote_image.hpp"
#include "ui/images.hpp"
#include "ui/main_window_state.hpp"
#include "ui/qt_text.hpp"

#include <QPointer>

namespace halvenport::handlers::images {

namespace remote = core::remote_image;

namespace {

// Avatars come only from the backend's own avatar route under an https API base.
bool avatar_allowed(const std::string& url) {
    // Without a base no avatar passes, so a base has to be available before an avatar is asked
    // for; a refused avatar is not requested later by this code.
    const auto base = remote::image_base_url();
    return base && remote::is_avatar_api_path(*base, url);
}

// Returns a pointer to member, so one routine can write any slot into the rows, the featured game
// and the open game alike. A new slot needs its case here and its request in apply_store_images.
ui::ImageRef ui::StoreGameItem::*slot_field(StoreSlot slot) {
    switch (slot) {
        case StoreSlot::Banner:
            return &ui::StoreGameItem::banner_image;
        case StoreSlot::Card:
            return &ui::StoreGameItem::card_image;
        case StoreSlot::Cover:
            return &ui::StoreGameItem::cover_image;
        case StoreSlot::Logo:
            return &ui::StoreGameItem::logo_image;
        case StoreSlot::Trailer:
            return &ui::StoreGameItem::trailer_image;
        case StoreSlot::Icon:
            return &ui::StoreGameItem::icon_image;
        case StoreSlot::Screenshot1:
            return &ui::StoreGameItem::screenshot_image_1;
        case StoreSlot::Screenshot2:
            return &ui::StoreGameItem::screenshot_image_2;
        case StoreSlot::Screenshot3:
            return &ui::StoreGameItem::screenshot_image_3;
        case StoreSlot::Screenshot4:
            return &ui::StoreGameItem::screenshot_image_4;
    }
    // Reached only by a value outside the enumerators, since each named slot returns above.
    return &ui::StoreGameItem::banner_image;
}

}  // namespace

// Runs when a picture arrives, possibly long after the request. An id that is in none of the three
// places changes nothing.
void apply_store_image(ui::MainWindowState& win, const QString& game_id, StoreSlot slot, const ui::ImageRef& image) {
    const auto field = slot_field(slot);
    auto& store = win.store();
    auto& games = store.store_games();
    for (int i = 0; i < games.size(); ++i) {
        // The scan goes on after a match, so duplicate rows of one game all get the picture.
        if (games.row(i).id != game_id) continue;
        // The current row is copied, changed in one field and handed back whole, which keeps
        // pictures that other slots have received meanwhile.
        ui::StoreGameItem row = games.row(i);
        row.*field = image;
        games.set_row(i, std::move(row));
    }
    // The featured game and the open game are values of their own, so updating the rows does not
    // reach them; they get the picture even when no row has that id.
    if (store.featured_game().id == game_id) {
        ui::StoreGameItem row = store.featured_game();
        row.*field = image;
        store.set_featured_game(row);
    }
    if (store.store_game_detail().id == game_id) {
        ui::StoreGameItem row = store.store_game_detail();
        row.*field = image;
        store.set_store_game_detail(row);
    }
}

void apply_store_images(ui::MainWindowState& win, const QList<ui::StoreGameItem>& rows) {
    ui::ImageLoader* loader = win.image_loader();
    if (loader == nullptr) return;
    const auto request_image = [loader](const QString& url, std::uint32_t bound, ui::ImageLoader::Waiter waiter) {
        loader->request(url, bound, std::move(waiter));
    };
    const QPointer<ui::MainWindowState> window(&win);
    // The outer lambda may refer to the local window pointer because it is only used during this
    // call; the waiter it returns outlives the call and therefore carries its own copies of
    // pointer, id and slot.
    auto into = [&window](const QString& id, StoreSlot slot) {
        return [window, id, slot](const ui::ImageRef& image) {
            if (!window.isNull()) apply_store_image(*window, id, slot, image);
        };
    };
    for (const ui::StoreGameItem& row : rows) {
        // Banner and card stand in for each other: with only thumbnail "t.png" both slots request
        // "t.png", with only banner "b.png" both request "b.png", and with neither both URLs are
        // empty.
        const QString banner = row.banner_url.isEmpty() ? row.thumbnail_url : row.banner_url;
        const QString card = row.thumbnail_url.isEmpty() ? banner : row.thumbnail_url;
        request_image(banner, ui::kBannerBound, into(row.id, StoreSlot::Banner));
        request_image(card, ui::kCardBound, into(row.id, StoreSlot::Card));
        request_image(row.cover_url, ui::kCoverBound, into(row.id, StoreSlot::Cover));
        request_image(row.logo_url, ui::kLogoBound, into(row.id, StoreSlot::Logo));
        // The id is tested rather than the URL, because the still's address is built from the id.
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

void load_user_avatar_image(ui::ImageLoader* loader, ui::AccountState& account, const std::string& avatar_url) {
    if (loader == nullptr || !avatar_allowed(avatar_url)) return;
    loader->request(ui::qtext(avatar_url), ui::kAvatarBound,
                    [area = QPointer<ui::AccountState>(&account)](const ui::ImageRef& image) {
                        if (!area.isNull()) area->set_avatar_image(image);
                    });
}

// The page's profile_user_id must already be `user_id` when this is called: a cached picture can
// be delivered at once, and the comparison in the waiter would drop it.
void load_profile_avatar_image(ui::ImageLoader* loader, ui::ProfileState& page, const std::string& avatar_url,
                               const std::string& user_id) {
    if (loader == nullptr || !avatar_allowed(avatar_url)) return;
    loader->request(ui::qtext(avatar_url), ui::kAvatarBound,
                    [shown = QPointer<ui::ProfileState>(&page), user = ui::qtext(user_id)](const ui::ImageRef& image) {
                        // Compares with the profile shown now: if the picture was asked for user
                        // "7" and the page has moved on to "9", it is discarded.
                        if (shown.isNull() || shown->profile_user_id() != user) return;
                        shown->set_profile_avatar_image(image);
                    });
}

void install_image_services(AvatarServices& avatar, ui::AccountState& account, ui::ProfileState& page,
                            std::function<ui::ImageLoader*()> loader) {
    // The loader is looked up on each call instead of being stored, so these members can be
    // installed before one exists; a null result just means no request.
    avatar.load_user_avatar_image = [area = QPointer<ui::AccountState>(&account),
                                     loader](const std::string& avatar_url) {
        if (!area.isNull()) load_user_avatar_image(loader(), *area, avatar_url);
    };
    avatar.load_profile_avatar_image = [shown = QPointer<ui::ProfileState>(&page), loader](
                                           const std::string& avatar_url, const std::string& user_id) {
        if (!shown.isNull()) load_profile_avatar_image(loader(), *shown, avatar_url, user_id);
    };
    avatar.prune_image_cache = [] { remote::prune_image_cache(); };
    avatar.set_image_base_url = [](const std::string& api_url) { remote::set_image_base_url(api_url); };
}

}  // namespace halvenport::handlers::images
