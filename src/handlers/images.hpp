#pragma once

// Remote pictures into the windows. A request names a URL, a width bound and a waiter; requests of
// one URL at one bound share one load; every decoded picture stays in ImageCache::shared() under
// "{bound}|{url}" for the life of the process, and a waiter runs on the UI thread with the cached
// reference (at once on a hit). A failed load reaches nobody: targets keep what they show, and the
// next request tries again. UI thread only, except use_image_loader.

#include "api/http_client.hpp"
#include "app/services.hpp"
#include "base/runtime.hpp"
#include "ui/gadget_list_model.hpp"
#include "ui/image_ref.hpp"
#include "ui/row_types.hpp"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>

namespace halvenport::ui {
class MainWindowState;
}

namespace halvenport::handlers::images {

// Width bounds of the pictures the windows show.
inline constexpr std::uint32_t kBannerBound = 1280;
inline constexpr std::uint32_t kLogoBound = 900;
inline constexpr std::uint32_t kCardBound = 640;
inline constexpr std::uint32_t kCoverBound = 600;
inline constexpr std::uint32_t kAvatarBound = 256;
inline constexpr std::uint32_t kIconBound = 128;
inline constexpr std::uint32_t kHeroBound = 1920;

// The runtime that loads run on and the image client (30 s limit, no token, no user agent of ours).
// Start-up sets them once; until then every load fails.
void use_image_loader(base::Runtime* runtime, api::HttpClient client);

// "{bound}|{url}": the key of a picture in ImageCache::shared().
QString image_key(std::uint32_t bound, const QString& url);

// The still picture of a trailer video, the id percent-encoded as one path segment.
QString trailer_still_url(const QString& youtube_id);

using Waiter = std::function<void(const ui::ImageRef&)>;

// Refused URLs (empty ones too) are ignored silently.
void request_image(const QString& url, std::uint32_t bound, Waiter waiter);

// Loads that are running now (for tests and benchmarks that wait for quiet).
int pending_image_loads();

// The image slots of a store row.
enum class StoreSlot { Banner, Card, Cover, Logo, Trailer, Icon, Screenshot1, Screenshot2, Screenshot3, Screenshot4 };

// Requests every picture of every row; with a warm cache it completes at once.
void apply_store_images(ui::MainWindowState& win, const QList<ui::StoreGameItem>& rows);
// Puts a picture into every store row of that id, the featured game and the open game, then lets the
// library borrow it.
void apply_store_image(ui::MainWindowState& win, const QString& game_id, StoreSlot slot, const ui::ImageRef& image);

// Loads one row's picture into `field` of row `index` of `model`; a row gone by then is skipped, and so
// is every row once `still_wanted` (when given) says the rows it was asked for are no longer shown.
template <class Row>
void load_row_image(const QString& url, std::uint32_t bound, ui::GadgetListModel<Row>& model, int index,
                    ui::ImageRef Row::*field, std::function<bool()> still_wanted = {}) {
    QPointer<QObject> target(&model);
    request_image(url, bound, [target, &model, index, field, still_wanted](const ui::ImageRef& image) {
        if (target.isNull() || index < 0 || index >= model.size()) return;
        if (still_wanted && !still_wanted()) return;
        Row row = model.row(index);
        row.*field = image;
        model.set_row(index, std::move(row));
    });
}

// The signed-in user's avatar into account().avatar_image; only under the https API base's avatar route.
void load_user_avatar_image(ui::MainWindowState& win, const std::string& avatar_url);
// A profile's avatar into profile().profile_avatar_image, dropped when another profile is on show by then.
void load_profile_avatar_image(ui::MainWindowState& win, const std::string& avatar_url, const std::string& user_id);

// Fills the avatar slice's picture members.
void install_image_services(AvatarServices& avatar);

}  // namespace halvenport::handlers::images
