#include "handlers/images.hpp"

#include "api/api_client.hpp"
#include "base/module_logger.hpp"
#include "base/ui_post.hpp"
#include "core/remote_image.hpp"
#include "handlers/library_art.hpp"
#include "ui/image_cache.hpp"
#include "ui/image_decode.hpp"
#include "ui/main_window_state.hpp"
#include "ui/qt_text.hpp"

#include <QHash>
#include <QUrl>

#include <mutex>
#include <optional>
#include <vector>

namespace halvenport::handlers::images {

namespace asio = boost::asio;
namespace remote = core::remote_image;

namespace {

constexpr auto log = base::module_logger<"halvenport::handlers::images">;

struct Loader {
    std::mutex mutex;
    base::Runtime* runtime = nullptr;
    api::HttpClient client;
};

Loader& loader() {
    static Loader instance;
    return instance;
}

// Waiters of the loads that run now, by image key. UI thread only.
QHash<QString, std::vector<Waiter>>& pending() {
    static QHash<QString, std::vector<Waiter>> map;
    return map;
}

// The URL as logs show it: without its query, which may carry a signature.
std::string without_query(const QString& url) {
    const auto question = url.indexOf(u'?');
    return (question < 0 ? url : url.left(question)).toStdString();
}

void finish_image_load(const QString& key, std::optional<QImage> image) {
    auto node = pending().find(key);
    if (node == pending().end()) return;
    std::vector<Waiter> waiters = std::move(node.value());
    pending().erase(node);
    if (!image) return;  // nothing remembers a failure: the next request loads again
    const ui::ImageRef ref = ui::ImageCache::shared()->insert(key, std::move(*image));
    for (const Waiter& waiter : waiters) waiter(ref);
}

asio::awaitable<void> load_image_task(base::Runtime& runtime, api::HttpClient client, QString url, std::uint32_t bound,
                                      QString key) {
    std::optional<QImage> image;
    try {
        std::string address = url.toStdString();
        auto bytes = co_await remote::fetch_remote_image(client, runtime, std::move(address));
        std::expected<QImage, api::RequestError> decoded = std::unexpected(api::RequestError(""));
        if (bytes) {
            // A named job: a lambda made inside a co_await expression is destroyed twice by GCC 12.
            auto decode_job = [data = std::move(*bytes), bound] { return ui::decode_image_bytes(data, bound); };
            decoded = co_await runtime.run_blocking(std::move(decode_job));
        }
        const api::RequestError* error = !bytes ? &bytes.error() : (!decoded ? &decoded.error() : nullptr);
        if (error != nullptr) {
            log().debug({{"url", without_query(url)}}, "Image not loaded: {}", error->detailed());
        } else {
            image = std::move(*decoded);
        }
    } catch (const std::exception& error) {
        log().debug({{"url", without_query(url)}}, "Image not loaded: {}", error.what());
    }
    base::post_to_ui(
        [key = std::move(key), image = std::move(image)]() mutable { finish_image_load(key, std::move(image)); });
}

// Avatars come only from the backend's own avatar route under an https API base.
bool avatar_allowed(const std::string& url) {
    const auto base = remote::image_base_url();
    return base && remote::is_avatar_api_path(*base, url);
}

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
    return &ui::StoreGameItem::banner_image;
}

}  // namespace

void use_image_loader(base::Runtime* runtime, api::HttpClient client) {
    auto& shared = loader();
    std::lock_guard lock(shared.mutex);
    shared.runtime = runtime;
    shared.client = std::move(client);
}

QString image_key(std::uint32_t bound, const QString& url) {
    return QString::number(bound) + u'|' + url;
}

QString trailer_still_url(const QString& youtube_id) {
    return QString::fromStdString(api::trailer_still_base()) + QStringLiteral("/vi/") +
           QString::fromUtf8(QUrl::toPercentEncoding(youtube_id)) + QStringLiteral("/hqdefault.jpg");
}

void request_image(const QString& url, std::uint32_t bound, Waiter waiter) {
    if (!remote::is_allowed_image_url(url.toStdString())) return;
    const QString key = image_key(bound, url);
    if (const ui::ImageRef cached = ui::ImageCache::shared()->find(key); !cached.is_empty()) {
        waiter(cached);
        return;
    }
    auto& waiters = pending()[key];
    waiters.push_back(std::move(waiter));
    if (waiters.size() > 1) return;  // the running load serves this one too

    base::Runtime* runtime = nullptr;
    api::HttpClient client;
    {
        auto& shared = loader();
        std::lock_guard lock(shared.mutex);
        runtime = shared.runtime;
        client = shared.client;
    }
    if (runtime == nullptr) {
        log().debug({{"url", without_query(url)}}, "Image not loaded: no image loader");
        pending().remove(key);
        return;
    }
    runtime->spawn(load_image_task(*runtime, std::move(client), url, bound, key));
}

int pending_image_loads() {
    return static_cast<int>(pending().size());
}

void apply_store_image(ui::MainWindowState& win, const QString& game_id, StoreSlot slot, const ui::ImageRef& image) {
    const auto field = slot_field(slot);
    auto& store = win.store();
    auto& games = store.store_games();
    for (int i = 0; i < games.size(); ++i) {
        if (games.row(i).id != game_id) continue;
        ui::StoreGameItem row = games.row(i);
        row.*field = image;
        games.set_row(i, std::move(row));
    }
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
    library_art::apply_library_art(win);
}

void apply_store_images(ui::MainWindowState& win, const QList<ui::StoreGameItem>& rows) {
    const QPointer<ui::MainWindowState> window(&win);
    auto into = [&window](const QString& id, StoreSlot slot) {
        return [window, id, slot](const ui::ImageRef& image) {
            if (!window.isNull()) apply_store_image(*window, id, slot, image);
        };
    };
    for (const ui::StoreGameItem& row : rows) {
        const QString banner = row.banner_url.isEmpty() ? row.thumbnail_url : row.banner_url;
        const QString card = row.thumbnail_url.isEmpty() ? banner : row.thumbnail_url;
        request_image(banner, kBannerBound, into(row.id, StoreSlot::Banner));
        request_image(card, kCardBound, into(row.id, StoreSlot::Card));
        request_image(row.cover_url, kCoverBound, into(row.id, StoreSlot::Cover));
        request_image(row.logo_url, kLogoBound, into(row.id, StoreSlot::Logo));
        if (!row.trailer_youtube_id.isEmpty())
            request_image(trailer_still_url(row.trailer_youtube_id), kBannerBound, into(row.id, StoreSlot::Trailer));
        request_image(row.icon_url, kIconBound, into(row.id, StoreSlot::Icon));
        request_image(row.screenshot_1, kBannerBound, into(row.id, StoreSlot::Screenshot1));
        request_image(row.screenshot_2, kBannerBound, into(row.id, StoreSlot::Screenshot2));
        request_image(row.screenshot_3, kBannerBound, into(row.id, StoreSlot::Screenshot3));
        request_image(row.screenshot_4, kBannerBound, into(row.id, StoreSlot::Screenshot4));
    }
}

void load_user_avatar_image(ui::MainWindowState& win, const std::string& avatar_url) {
    if (!avatar_allowed(avatar_url)) return;
    const QPointer<ui::MainWindowState> window(&win);
    request_image(ui::qtext(avatar_url), kAvatarBound, [window](const ui::ImageRef& image) {
        if (!window.isNull()) window->account().set_avatar_image(image);
    });
}

void load_profile_avatar_image(ui::MainWindowState& win, const std::string& avatar_url, const std::string& user_id) {
    if (!avatar_allowed(avatar_url)) return;
    const QPointer<ui::MainWindowState> window(&win);
    request_image(ui::qtext(avatar_url), kAvatarBound, [window, user = ui::qtext(user_id)](const ui::ImageRef& image) {
        if (window.isNull() || window->profile().profile_user_id() != user) return;
        window->profile().set_profile_avatar_image(image);
    });
}

void install_image_services(AvatarServices& avatar) {
    avatar.load_user_avatar_image = &load_user_avatar_image;
    avatar.load_profile_avatar_image = &load_profile_avatar_image;
    avatar.prune_image_cache = [] { remote::prune_image_cache(); };
    avatar.set_image_base_url = [](const std::string& api_url) { remote::set_image_base_url(api_url); };
}

}  // namespace halvenport::handlers::images
