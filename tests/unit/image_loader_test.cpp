// Remote pictures into the window against the fake backend's TLS listener: shared loads, bounds,
// failures, stale targets, library art and achievement icons.
#include "account/account_state.hpp"
#include "launcher/main_window_pages.hpp"
#include "profile/interface/avatar_services.hpp"
#include "social/interface/social_services.hpp"
#include "ui/images.hpp"

#include "account/main_window_user.hpp"
#include "api/client_factory.hpp"
#include "app/remote_images.hpp"
#include "core/desktop/remote_image.hpp"
#include "fake_backend.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "library/library_art.hpp"
#include "library/library_rows.hpp"
#include "library/library_state.hpp"
#include "profile/avatar_pictures.hpp"
#include "profile/profile_state.hpp"
#include "qt_wait.hpp"
#include "store/interface/store_game_item.hpp"
#include "store/store_images.hpp"
#include "store/store_state.hpp"
#include "test_env.hpp"
#include "ui/image_cache.hpp"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace halvenport {
namespace {

namespace fs = std::filesystem;
using testing::FakeBackend;
using testing::ScriptedReply;

// Encodes a one-colour PNG in memory, so a test picks the exact pixel size it later expects to see
// reported. A fresh QImage has uninitialised pixels, hence the fill before saving, and the buffer
// must be open for writing before QImage::save can use it.
std::string png_of(int width, int height, QColor colour = Qt::darkCyan) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes.toStdString();
}

// A delay is given where a test needs the load still under way while it does something else, such
// as asking again or changing the selection.
ScriptedReply picture(std::string bytes, std::chrono::milliseconds delay = std::chrono::milliseconds(0)) {
    return ScriptedReply{.body = std::move(bytes), .content_type = "image/png", .delay = delay};
}

// Members are built in the order they are declared and destroyed in reverse. The cache directory
// is therefore redirected before any loader exists, and the window and the loader go before the
// runtime and backend they rely on.
class ImageLoader : public ::testing::Test {
protected:
    // The window gets the same loader the tests call directly, so quiet() also covers loads
    // started through win.image_loader().
    void SetUp() override { win.use_image_loader(loader); }
    // Waits for loads still in flight, so that none is left running while the fixture's members
    // are destroyed.
    void TearDown() override { ASSERT_TRUE(quiet()); }

    // True once the fixture's loader has nothing pending, false if the wait gives up first. A
    // failed load also counts as finished. Loaders a test builds for itself are not covered.
    bool quiet() const {
        return test::wait_until([this] { return loader->pending_loads() == 0; });
    }

    // Makes an absolute address on the TLS listener. The length is passed along because a
    // string_view need not end in a null character.
    QString url(std::string_view path) const {
        return QString::fromStdString(backend.tls_base_url()) + QString::fromUtf8(path.data(), path.size());
    }

    test::TempDir home;
    // Reads home's path in its initialiser, so it has to stay below home.
    test::ScopedEnv cache{"XDG_CACHE_HOME", home.path().c_str()};
    FakeBackend backend{FakeBackend::Options{.tls = true}};
    base::Runtime runtime;
    // The client is given the fake backend's own CA file so that the TLS handshake with it can
    // succeed. Both backend and runtime are used here and must be declared earlier.
    std::shared_ptr<ui::ImageLoader> loader = std::make_shared<ui::ImageLoader>(
        runtime,
        app::remote_image_source(
            api::make_http_client({.timeout = std::chrono::seconds(30), .ca_file = backend.ca_file()}), runtime));
    launcher::MainWindowState win{halvenport::launcher::make_main_window_pages()};
};

TEST_F(ImageLoader, TwoRequestsOfOneKeyShareOneFetchAndAnswerInOrder) {
    // The 100 ms delay keeps the first fetch open long enough for the second request to join it.
    backend.route("GET", "/media/a.png", picture(png_of(40, 20), std::chrono::milliseconds(100)));
    std::vector<int> order;
    // A 40 x 20 picture is already inside the 1280 bound and keeps its size: the bound shrinks, it
    // does not enlarge.
    loader->request(url("/media/a.png"), 1280, [&](const ui::ImageRef& image) {
        EXPECT_EQ(image.size(), QSize(40, 20));
        order.push_back(1);
    });
    loader->request(url("/media/a.png"), 1280, [&](const ui::ImageRef&) { order.push_back(2); });
    ASSERT_TRUE(test::wait_until([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(backend.requests_to("/media/a.png").size(), 1u);

    // A cached key answers at once, in the same turn, without a request.
    bool now = false;
    // No event loop runs between this call and the check below, so the flag can only be set if the
    // callback is called inside request() itself.
    loader->request(url("/media/a.png"), 1280, [&](const ui::ImageRef&) { now = true; });
    EXPECT_TRUE(now);
    EXPECT_EQ(backend.requests_to("/media/a.png").size(), 1u);
}

// The bound is part of what identifies a load, but the file on disk depends on the address alone.
// Two sizes of one picture therefore give two answers and one cache file.
TEST_F(ImageLoader, TwoBoundsAreTwoLoadsOfOneCacheFile) {
    backend.route("GET", "/media/wide.png", picture(png_of(2000, 100), std::chrono::milliseconds(50)));
    QSize banner;
    QSize card;
    loader->request(url("/media/wide.png"), ui::kBannerBound, [&](const ui::ImageRef& i) { banner = i.size(); });
    loader->request(url("/media/wide.png"), ui::kCardBound, [&](const ui::ImageRef& i) { card = i.size(); });
    // A default QSize is -1 x -1 and so invalid, which makes validity the sign that a callback has
    // run.
    ASSERT_TRUE(test::wait_until([&] { return banner.isValid() && card.isValid(); }));
    // The wider side is brought down to the bound and the other follows: 1280 / 2000 = 0.64, so
    // 100 becomes 64. For the card, 640 / 2000 = 0.32 gives 32.
    EXPECT_EQ(banner, QSize(1280, 64));
    EXPECT_EQ(card, QSize(640, 32));
    std::vector<fs::path> files;
    // The cache directory lies in this test's own temporary home, so whatever is listed was
    // written by the two requests above.
    for (const auto& entry : fs::directory_iterator(core::desktop::remote_image::image_cache_dir()))
        files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u) << "one whole file, no .part left";
    EXPECT_EQ(files[0], core::desktop::remote_image::image_cache_path(url("/media/wide.png").toStdString()));
}

TEST_F(ImageLoader, PicturesPastTheBudgetAreLetGoAndComeBackFromTheDiskCacheWithoutARequest) {
    // Room for two decoded 200 x 100 pictures (80,000 bytes each), not three.
    const auto cache = std::make_shared<ui::ImageCache>(170'000);
    // A separate loader is needed to pass in the small cache. It shares the runtime and the
    // backend with the fixture's loader, but its pending loads have to be waited for here.
    const auto budgeted = std::make_shared<ui::ImageLoader>(
        runtime,
        app::remote_image_source(
            api::make_http_client({.timeout = std::chrono::seconds(30), .ca_file = backend.ca_file()}), runtime),
        cache);
    // Sized up front so each callback writes its own slot, whichever order the replies arrive in.
    std::vector<ui::ImageRef> refs(3);
    for (int i = 0; i < 3; ++i) {
        const std::string path = "/media/budget" + std::to_string(i) + ".png";
        // Hues 0, 100 and 200 make the three pictures distinguishable, so the colour check further
        // down can tell which one came back.
        backend.route("GET", path, picture(png_of(200, 100, QColor::fromHsv(i * 100, 200, 200))));
        budgeted->request(url(path), ui::kCardBound, [&refs, i](const ui::ImageRef& image) { refs[i] = image; });
    }
    ASSERT_TRUE(test::wait_until([&] { return budgeted->pending_loads() == 0; }));
    EXPECT_EQ(cache->decodes(), 0) << "nothing is decoded before it is shown";
    // Loading in the order 0, 1, 2 decides the eviction: the third decode would bring the total to
    // 240,000 bytes, so picture 0, used longest ago, is dropped and 160,000 remain.
    for (const ui::ImageRef& ref : refs) {
        ASSERT_EQ(ref.size(), QSize(200, 100));
        EXPECT_FALSE(cache->load(ref.url).isNull());
    }
    EXPECT_LE(cache->decoded_bytes(), 170'000u);
    EXPECT_FALSE(cache->holds_decoded(refs[0].url, {200, 100})) << "the least recently used went";
    EXPECT_TRUE(cache->holds_decoded(refs[2].url, {200, 100}));

    // The reference stays usable after its pixels were dropped: the picture is decoded again from
    // the cached file, and the centre pixel shows it is picture 0.
    const QImage back = cache->load(refs[0].url);
    EXPECT_EQ(back.pixelColor(100, 50).rgb(), QColor::fromHsv(0, 200, 200).rgb());
    // Three first decodes plus the repeated one for picture 0.
    EXPECT_EQ(cache->decodes(), 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(backend.requests_to("/media/budget" + std::to_string(i) + ".png").size(), 1u) << i;
    // TearDown watches only the fixture's loader, so this one must be idle before it leaves scope.
    ASSERT_TRUE(test::wait_until([&] { return budgeted->pending_loads() == 0; }));
}

TEST_F(ImageLoader, AFailureKeepsTheOldImageAndTheNextRequestTriesAgain) {
    int calls = 0;
    // The counter is raised before the comparison, so the first request gets the 503 and later
    // ones the picture.
    backend.route("GET", "/media/flaky.png", [&calls](const testing::RecordedRequest&) {
        return ++calls == 1 ? testing::json_reply(503, "{}") : picture(png_of(30, 30));
    });
    // A recognisable starting value: if a failure called the callback with an empty picture, this
    // would be overwritten.
    ui::ImageRef shown{QStringLiteral("image://hp/old"), 1, 1};
    loader->request(url("/media/flaky.png"), 128, [&](const ui::ImageRef& image) { shown = image; });
    // The first load must be over before asking again, or the second request would join it instead
    // of starting a new fetch.
    ASSERT_TRUE(quiet());
    EXPECT_EQ(shown.url, "image://hp/old");
    loader->request(url("/media/flaky.png"), 128, [&](const ui::ImageRef& image) { shown = image; });
    ASSERT_TRUE(test::wait_until([&] { return shown.width == 30; }));
    EXPECT_EQ(backend.requests_to("/media/flaky.png").size(), 2u);
}

TEST_F(ImageLoader, AvatarsLoadOnlyFromTheHttpsAvatarRouteAndALateProfileAvatarIsDropped) {
    // The base has to be set before the avatar loads below, since it determines which addresses
    // are accepted as avatars.
    core::desktop::remote_image::set_image_base_url(backend.tls_base_url() + "/");
    backend.route("GET", "/api/avatars/me.png", picture(png_of(300, 300)));
    backend.route("GET", "/api/avatars/u1.png", picture(png_of(64, 64), std::chrono::milliseconds(150)));
    backend.route("GET", "/media/elsewhere.png", picture(png_of(64, 64)));

    const auto user = std::make_shared<account::MainWindowSignedInUser>(
        win.account(), std::weak_ptr<const halvenport::profile::AvatarServices>(),
        std::weak_ptr<const halvenport::social::SocialServices>());
    // Same host and a working route, but not under /api/avatars/, so it is turned down before a
    // request is made.
    profile::load_user_avatar_image(win.image_loader(), user, backend.tls_base_url() + "/media/elsewhere.png");
    profile::load_user_avatar_image(win.image_loader(), user, backend.tls_base_url() + "/api/avatars/me.png");
    ASSERT_TRUE(test::wait_until([&] { return win.account().avatar_image().width != 0; }));
    // The 300 x 300 source is brought down to the avatar bound of 256.
    EXPECT_EQ(win.account().avatar_image().size(), QSize(256, 256));
    EXPECT_TRUE(backend.requests_to("/media/elsewhere.png").empty());

    // The load is started for u1 and the profile moves to u2 during the 150 ms delay. The id
    // handed over with the load no longer matches when the picture arrives, so it is not set.
    win.profile().set_profile_user_id(QStringLiteral("u1"));
    profile::load_profile_avatar_image(win.image_loader(), win.profile(),
                                       backend.tls_base_url() + "/api/avatars/u1.png", "u1");
    win.profile().set_profile_user_id(QStringLiteral("u2"));
    ASSERT_TRUE(quiet());
    EXPECT_EQ(win.profile().profile_avatar_image().width, 0) << "another profile is on show";

    // The top bar's picture is the signed-in account's: the last account's, still on its way at a switch
    // or a sign-out, never lands there. (Here, as the avatar base is the process's first.)
    for (const bool signed_out : {false, true}) {
        SCOPED_TRACE(signed_out ? "signed out" : "switched");
        // A hold keeps the reply back until release(), which fixes the order of events exactly
        // where a delay would only make it likely.
        const testing::ReplyHold hold;
        ScriptedReply demo_picture = picture(png_of(64, 64));
        demo_picture.hold = hold;
        // Each pass needs its own path. A picture cached by the first pass would be answered at
        // once in the second and would not reach the hold.
        const std::string demo_path = signed_out ? "/api/avatars/demo-2.png" : "/api/avatars/demo-1.png";
        backend.route("GET", demo_path, demo_picture);
        backend.route("GET", "/api/avatars/amiga.png", picture(png_of(40, 40)));
        // Clears the picture left by the previous pass, so the width checks below speak only of
        // this one.
        win.account().set_avatar_image({});
        auto avatar = std::make_shared<profile::AvatarServices>();
        const auto signed_in = std::make_shared<account::MainWindowSignedInUser>(
            win.account(), avatar, std::weak_ptr<const halvenport::social::SocialServices>());
        profile::install_avatar_picture_services(*avatar, signed_in, win.profile(),
                                                 [this] { return win.image_loader(); });

        avatar->load_user_avatar_image(backend.tls_base_url() + demo_path);
        // Makes sure the old account's request has reached the backend before the account changes;
        // otherwise the late arrival would not be tested.
        ASSERT_TRUE(test::wait_until([&] { return hold.waiting() == 1; }));
        // The next account's picture, or none after a sign-out.
        avatar->load_user_avatar_image(signed_out ? "" : backend.tls_base_url() + "/api/avatars/amiga.png");
        if (!signed_out) {
            ASSERT_TRUE(test::wait_until([&] { return win.account().avatar_image().width == 40; }));
        }
        // Only now may the old picture arrive, after the new state is in place.
        hold.release();
        ASSERT_TRUE(quiet());
        QCoreApplication::processEvents();
        // The widths tell the sources apart: 64 would be the late picture, 40 the next account's,
        // and 0 no picture.
        EXPECT_EQ(win.account().avatar_image().width, signed_out ? 0 : 40) << "demo's picture in the top bar";
    }
}

// The developer name is derived from the id, so "a Studio" or "b Studio" shows which store row the
// library details came from.
store::StoreGameItem store_row(const QString& id, const QString& hero) {
    store::StoreGameItem row;
    row.id = id;
    row.title = id;
    row.hero_url = hero;
    row.developer = id + QStringLiteral(" Studio");
    return row;
}

TEST_F(ImageLoader, LibraryHeroOfAnEarlierSelectionNeverLandsOnTheNextGame) {
    // The first game's hero is the slower one, so it arrives after the second selection. The two
    // heroes differ in size to show which one was kept.
    backend.route("GET", "/media/a-hero.png", picture(png_of(1000, 300), std::chrono::milliseconds(300)));
    backend.route("GET", "/media/b-hero.png", picture(png_of(900, 200)));
    win.store().store_games().set_rows(
        {store_row("a", url("/media/a-hero.png")), store_row("b", url("/media/b-hero.png"))});
    library::LibraryGameItem a;
    a.id = QStringLiteral("a");
    library::LibraryGameItem b;
    b.id = QStringLiteral("b");
    win.library().library_games().set_rows({a, b});

    library::LibraryArt art(win.library(), win.store().store_games(), win.image_loader());
    win.library().set_selected_game_id(QStringLiteral("a"));
    // The developer text is copied from the store row during this call, while the hero follows
    // when its load finishes.
    art.apply();
    EXPECT_EQ(win.library().selected_game_developer(), "a Studio");
    win.library().set_selected_game_id(QStringLiteral("b"));
    art.apply();
    // Waits for both heroes, so the outdated one has had its chance to land before the check.
    ASSERT_TRUE(quiet());
    EXPECT_EQ(win.library().selected_game_hero().size(), QSize(900, 200));
    EXPECT_EQ(win.library().selected_game_developer(), "b Studio");

    // A game without a store row clears the detail art.
    win.library().set_selected_game_id(QStringLiteral("c"));
    art.apply();
    EXPECT_EQ(win.library().selected_game_hero().width, 0);
    EXPECT_EQ(win.library().selected_game_developer(), "");
}

TEST_F(ImageLoader, StorePicturesReachTheRowsAndTheLibraryBorrowsTheIcon) {
    backend.route("GET", "/media/icon.png", picture(png_of(128, 128)));
    backend.route("GET", "/media/thumb.png", picture(png_of(640, 360)));
    store::StoreGameItem with_icon = store_row("a", {});
    with_icon.icon_url = url("/media/icon.png");
    with_icon.thumbnail_url = url("/media/thumb.png");
    store::StoreGameItem card_only = store_row("b", {});
    card_only.thumbnail_url = url("/media/thumb.png");
    win.store().store_games().set_rows({with_icon, card_only});
    // The featured game is held apart from the rows, so its picture must be filled in separately
    // even though it has the same id as a row.
    win.store().set_featured_game(card_only);
    library::LibraryGameItem a;
    a.id = QStringLiteral("a");
    library::LibraryGameItem b;
    b.id = QStringLiteral("b");
    library::LibraryGameItem c;
    c.id = QStringLiteral("c");
    win.library().library_games().set_rows({a, b, c});

    // apply() is not called in this test. The object has to exist while the store pictures arrive
    // for the library rows to receive their icons.
    const library::LibraryArt art(win.library(), win.store().store_games(), win.image_loader());
    store::apply_store_images(win.store(), win.image_loader(), win.store().store_games().rows());
    ASSERT_TRUE(quiet());
    const auto& rows = win.store().store_games().rows();
    EXPECT_EQ(rows[0].icon_image.size(), QSize(128, 128));
    EXPECT_EQ(rows[0].banner_image.size(), QSize(640, 360)) << "the thumbnail stands in for a missing banner";
    EXPECT_EQ(rows[1].card_image.size(), QSize(640, 360));
    EXPECT_EQ(win.store().featured_game().card_image.size(), QSize(640, 360));
    const auto& library = win.library().library_games().rows();
    EXPECT_EQ(library[0].icon.size(), QSize(128, 128));
    EXPECT_EQ(library[1].icon.size(), QSize(640, 360)) << "no icon: the card picture";
    EXPECT_EQ(library[2].icon.width, 0) << "no store row: left alone";
}

TEST_F(ImageLoader, AchievementIconsLandOnTheirRowsAndAnIndexPastTheEndIsIgnored) {
    backend.route("GET", "/media/ach1.png", picture(png_of(64, 64, Qt::red)));
    backend.route("GET", "/media/ach2.png", picture(png_of(300, 300, Qt::blue), std::chrono::milliseconds(100)));
    // Two empty rows give both loads a valid index at the time they are started.
    win.library().achievement_rows().set_rows({library::AchievementItem{}, library::AchievementItem{}});
    auto& rows = win.library().achievement_rows();
    // A load names its target by model, index and field rather than by a reference to the row, so
    // the index can be checked again when the picture arrives.
    loader->load_row(url("/media/ach1.png"), ui::kIconBound, rows, 0, &library::AchievementItem::icon);
    loader->load_row(url("/media/ach2.png"), ui::kIconBound, rows, 1, &library::AchievementItem::icon);
    rows.set_rows({rows.row(0)});  // the list shrank before the second icon arrived
    ASSERT_TRUE(quiet());
    ASSERT_EQ(rows.size(), 1);
    // Row 0 keeps its index through the shrink, so its icon lands whether it arrives before or
    // after it. The second load's index 1 is then past the end and is dropped.
    EXPECT_EQ(rows.row(0).icon.size(), QSize(64, 64));
}

}  // namespace
}  // namespace halvenport
