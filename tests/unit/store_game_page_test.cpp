// A game's store page against the demo world's backend: the catalogue row at once, the fetched record
// after it (with the store extras), what a failed or late reply leaves, and the page's links opened
// through a recording xdg-open first on PATH.
#include "launcher/main_window_pages.hpp"
#include "record_edit.hpp"
#include "store/store_controller.hpp"

#include "api/client_factory.hpp"
#include "api/requests.hpp"
#include "build_paths.hpp"
#include "fake_backend.hpp"
#include "handler_context_fixture.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "launcher/window_callbacks.hpp"
#include "qml_harness.hpp"
#include "qt_wait.hpp"
#include "run_task.hpp"
#include "store/interface/store_game_item.hpp"
#include "store/store_state.hpp"
#include "store_links_fixture.hpp"
#include "test_env.hpp"
#include "ui/images.hpp"
#include "ui/web_links.hpp"

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace halvenport {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using store::StoreGameItem;

StoreGameItem catalogue_row(const char* id, const char* title) {
    StoreGameItem row;
    row.id = QString::fromUtf8(id);
    row.title = QString::fromUtf8(title);
    return row;
}

class StoreGamePageController : public ::testing::Test {
protected:
    void SetUp() override {
        demo = testing::install_demo_world(backend);
        context = testing::loopback_handler_context(win, runtime, backend.base_url());
        // The wishlist and reviews load through the store's client; the pictures load nowhere, so nothing
        // leaves the machine.
        context.clients.main = api::make_http_client();
        controller = std::make_shared<store::StoreController>(win.store(), testing::store_links(context, {}));
        controller->connect();
    }
    void TearDown() override {
        runtime.shutdown(2s);
        QCoreApplication::processEvents();
    }

    void sign_in() {
        halvenport::testing::change_record(context.config, [&](core::config::LauncherConfig& state) {
            state.auth_token = demo.token;
            state.auth_user = api::AuthUserInfo{};
            state.auth_user->id = "u-1";
            state.auth_user->owned_game_ids = std::vector<std::string>{"emberfold"};
        });
        halvenport::testing::follow_config_session(context);
    }
    std::size_t fetches(const std::string& id) { return backend.requests_to("/api/store/game/" + id).size(); }
    // Lets the posted closures of replies already sent run.
    void settle() {
        test::wait_until([] { return false; }, 200ms);
    }

    test::ScopedEnv test_env{"HALVENPORT_TEST_ENV", "1"};
    testing::FakeBackend backend;
    testing::DemoSession demo;
    base::Runtime runtime;
    launcher::MainWindowState win{halvenport::launcher::make_main_window_pages()};
    halvenport::testing::LoopbackHandles context;
    std::shared_ptr<store::StoreController> controller;
};

TEST_F(StoreGamePageController, OwnedFollowsTheSignedInUser) {
    for (bool signed_in : {false, true}) {
        if (signed_in) sign_in();
        for (const char* id : {"emberfold", "lanterns"}) {
            win.store().open_store_details(QString::fromUtf8(id));
            EXPECT_EQ(win.store().store_game_owned(), signed_in && std::string(id) == "emberfold") << id;
        }
    }
    ASSERT_TRUE(test::wait_until([&] { return win.store().store_game_detail().id == "lanterns"; }));
    EXPECT_FALSE(win.store().store_game_detail().owned);
}

TEST_F(StoreGamePageController, CatalogueRowAtOnceThenTheFetchedRecordWithItsExtras) {
    sign_in();
    StoreGameItem ember = catalogue_row("emberfold", "Emberfold (catálogo)");
    controller->install_catalog({ember, catalogue_row("lanterns", "Lanterns")});
    // The install loads the reviews; the catalogue rows carry them once it is done.
    ASSERT_TRUE(test::wait_until([&] { return !win.store().store_games().row(0).review_summary.isEmpty(); }));
    const QString summary = win.store().store_games().row(0).review_summary;

    auto& s = win.store();
    s.set_store_page_index(3);
    s.open_store_game_details(QStringLiteral("emberfold"));
    EXPECT_EQ(s.store_game_id(), "emberfold");
    EXPECT_EQ(s.store_view(), 1);
    EXPECT_EQ(s.store_page_index(), 0);
    EXPECT_EQ(s.store_game_detail().title, "Emberfold (catálogo)") << "the catalogue row at once";
    EXPECT_EQ(s.store_game_detail().review_summary, summary);

    ASSERT_TRUE(test::wait_until([&] { return s.store_game_detail().title == "Emberfold"; }));
    const StoreGameItem& fresh = s.store_game_detail();
    EXPECT_EQ(fresh.trailer_youtube_id, "Kq3vEmbr7Ld");
    EXPECT_FALSE(fresh.windows_min_requirements.isEmpty());
    EXPECT_FALSE(fresh.linux_min_requirements.isEmpty());
    EXPECT_EQ(fresh.links.size(), 3);
    EXPECT_TRUE(fresh.owned);
    EXPECT_EQ(fresh.review_summary, summary) << "the extras come with the fetched row";
    EXPECT_EQ(s.store_game_price_cents(), 4990);
    EXPECT_EQ(s.store_game_price_text(), fresh.price_text);
}

TEST_F(StoreGamePageController, UnknownIdKeepsThePreviousRowAndStillFetches) {
    controller->install_catalog({catalogue_row("lanterns", "Lanterns")});
    win.store().open_store_game_details(QStringLiteral("lanterns"));
    ASSERT_TRUE(test::wait_until([&] { return !win.store().store_game_detail().requirements_min.isEmpty(); }));
    win.store().open_store_game_details(QStringLiteral("emberfold"));
    EXPECT_EQ(win.store().store_game_id(), "emberfold");
    EXPECT_EQ(win.store().store_game_detail().id, "lanterns") << "not in the catalogue: the previous row stays";
    ASSERT_TRUE(test::wait_until([&] { return win.store().store_game_detail().id == "emberfold"; }));
    EXPECT_EQ(fetches("emberfold"), 1u);
}

TEST_F(StoreGamePageController, FailedFetchKeepsTheCatalogueRow) {
    struct Case {
        const char* name;
        testing::ScriptedReply reply;
    };
    const Case cases[] = {{"404", testing::json_reply(404, R"({"error":"Jogo não encontrado"})")},
                          {"500", testing::json_reply(500, "{}")},
                          {"not a record", testing::json_reply(200, "[1, 2]")}};
    controller->install_catalog({catalogue_row("emberfold", "Emberfold (catálogo)")});
    for (const Case& c : cases) {
        backend.route("GET", "/api/store/game/emberfold", c.reply);
        const std::size_t before = fetches("emberfold");
        win.store().open_store_game_details(QStringLiteral("emberfold"));
        ASSERT_TRUE(test::wait_until([&] { return fetches("emberfold") > before; })) << c.name;
        settle();
        EXPECT_EQ(win.store().store_game_detail().title, "Emberfold (catálogo)") << c.name;
        EXPECT_EQ(win.store().store_game_price_text(), "R$ 0,00") << c.name;
    }
}

TEST_F(StoreGamePageController, AReplyForAGameNoLongerShownIsDropped) {
    testing::ScriptedReply late =
        testing::json_reply(200, R"({"id":"emberfold","title":"Emberfold tardio","price_cents":4990})");
    late.delay = 300ms;
    backend.route("GET", "/api/store/game/emberfold", late);
    controller->install_catalog({catalogue_row("emberfold", "Emberfold"), catalogue_row("lanterns", "Lanterns")});
    win.store().open_store_game_details(QStringLiteral("emberfold"));
    win.store().open_store_game_details(QStringLiteral("lanterns"));
    ASSERT_TRUE(test::wait_until([&] { return !win.store().store_game_detail().requirements_min.isEmpty(); }));
    // Give Emberfold's late reply its chance to land; it may not show on Lanterns' page.
    test::wait_until([&] { return win.store().store_game_detail().title == "Emberfold tardio"; }, 1500ms);
    EXPECT_EQ(win.store().store_game_detail().id, "lanterns");
    EXPECT_EQ(win.store().store_game_price_cents(), 0);

    // The same record is applied while its game is the one shown.
    api::StoreGame record;
    record.id = "lanterns";
    record.title = "Lanterns";
    record.price_cents = 990;
    controller->apply_fetched_store_game(QStringLiteral("emberfold"), record, {});
    EXPECT_EQ(win.store().store_game_price_cents(), 0);
    controller->apply_fetched_store_game(QStringLiteral("lanterns"), record, {});
    EXPECT_EQ(win.store().store_game_price_cents(), 990);
}

TEST_F(StoreGamePageController, ACatalogueReloadKeepsTheFetchedRecordAndRefreshesWhatItCarries) {
    sign_in();
    const api::ApiClient api = api::api_client_for(backend.base_url(), api::make_http_client());
    auto catalog = testing::run_task(runtime, api::fetch_store_catalog(api));
    ASSERT_TRUE(catalog.has_value());
    controller->install_fetched_catalog(*catalog, {"emberfold"});
    auto& s = win.store();
    s.open_store_game_details(QStringLiteral("lanterns"));
    ASSERT_TRUE(test::wait_until([&] { return !s.store_game_detail().requirements_min.isEmpty(); }));
    const StoreGameItem fetched = s.store_game_detail();
    ASSERT_EQ(fetched.links.size(), 1);

    // Bought meanwhile, and the catalogue now asks a price for it.
    for (api::StoreGame& game : *catalog)
        if (game.id == "lanterns") game.price_cents = 990;
    controller->install_fetched_catalog(*catalog, {"emberfold", "lanterns"});
    const StoreGameItem& page = s.store_game_detail();
    EXPECT_EQ(page.requirements_min, fetched.requirements_min);
    EXPECT_EQ(page.requirements_recommended, fetched.requirements_recommended);
    EXPECT_EQ(page.links, fetched.links);
    EXPECT_TRUE(page.owned);
    EXPECT_EQ(page.price_cents, 990);
    EXPECT_EQ(page.price_text, "R$ 9,90");

    // Opened again, the page starts from the catalogue row until its record comes back.
    s.open_store_game_details(QStringLiteral("lanterns"));
    EXPECT_TRUE(s.store_game_detail().requirements_min.isEmpty());
    ASSERT_TRUE(test::wait_until([&] { return !s.store_game_detail().requirements_min.isEmpty(); }));
}

// The page's links end at the desktop's opener; the addresses are built at the click, from the game
// shown then, with the ids encoded.
class StoreGamePageLinks : public StoreGamePageController {
protected:
    void SetUp() override {
        StoreGamePageController::SetUp();
        fs::create_directories(dir / "bin");
        std::ofstream(dir / "bin" / "xdg-open")
            << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened_file().string() << "'\n";
        fs::permissions(dir / "bin" / "xdg-open", fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        path_env.emplace("PATH", ((dir / "bin").string() + ":" + (path ? path : "")).c_str());
        launcher::WindowFrameLinks deps;
        deps.ui_thread = context.ui_thread;
        deps.open_url = [](const std::string& address) {
            ui::open_on_desktop(nullptr, nullptr, {ui::DesktopItem::web_page, address});
        };
        launcher::register_window_callbacks(win, std::move(deps));
        win.set_current_page(0);
        window = harness.load_window(QStringLiteral("MainWindow.qml"), &win, {1280, 1400});
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        StoreGamePageController::TearDown();
        fs::remove_all(dir);
    }

    fs::path opened_file() const { return dir / "opened.txt"; }
    std::vector<std::string> opened(std::size_t count) {
        EXPECT_TRUE(test::wait_until([&] {
            std::ifstream in(opened_file());
            std::size_t n = 0;
            for (std::string line; std::getline(in, line);) ++n;
            return n >= count;
        })) << count;
        std::vector<std::string> lines;
        std::ifstream in(opened_file());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    void show(const StoreGameItem& row) {
        win.store().set_store_game_detail(row);
        win.store().set_store_view(1);
        harness.settle();
    }
    QQuickItem* item(const char* name) { return ui::testing::find(window->contentItem(), QString::fromUtf8(name)); }

    fs::path dir = fs::temp_directory_path() / ("hp-game-page-" + std::to_string(::getpid()));
    std::optional<test::ScopedEnv> path_env;
    ui::testing::QmlHarness harness;
    QQuickWindow* window = nullptr;
};

TEST_F(StoreGamePageLinks, ReviewsAndTrailerAddressesAreEncodedAtTheClick) {
    StoreGameItem row = catalogue_row("../conta", "Conta");
    row.trailer_youtube_id = QStringLiteral("x&y=z");
    // Each click hands its address to its own opener, and openers started together may finish in any
    // order; a user's next click comes after the page opened, so each click waits for its address.
    show(row);
    harness.click_item(item("storeGameReviewsButton"));
    opened(1);
    harness.click_item(item("StoreGameTrailerLink"));
    opened(2);
    row.id = QStringLiteral("a b");
    row.trailer_youtube_id = QStringLiteral("dQw4w9WgXcQ");
    show(row);
    harness.click_item(item("storeGameReviewsButton"));
    opened(3);
    harness.click_item(item("StoreGameTrailerLink"));
    EXPECT_EQ(opened(4),
              (std::vector<std::string>{
                  "https://store.orvekstudios.com/jogo/..%2Fconta", "https://www.youtube.com/watch?v=x%26y%3Dz",
                  "https://store.orvekstudios.com/jogo/a%20b", "https://www.youtube.com/watch?v=dQw4w9WgXcQ"}));
}

TEST_F(StoreGamePageLinks, ALinkWithWhiteSpaceOpensNothing) {
    StoreGameItem row = catalogue_row("emberfold", "Emberfold");
    row.links = {{QStringLiteral("Site oficial"), QStringLiteral("https://exemplo.com/a b")},
                 {QStringLiteral("Discord"), QStringLiteral("https://discord.gg/emberfold")}};
    show(row);
    QList<QQuickItem*> rows;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
        if (at->objectName() == QStringLiteral("StoreGameLinkRow")) rows << at;
        for (QQuickItem* child : at->childItems()) walk(child);
    };
    walk(window->contentItem());
    ASSERT_EQ(rows.size(), 2);
    std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
    harness.click_item(rows[0]);
    harness.click_item(rows[1]);
    EXPECT_EQ(opened(1), (std::vector<std::string>{"https://discord.gg/emberfold"}));
}

// The demo `make run` starts shows only pictures its own backend serves: every picture address of its
// store, and the still of each trailer, lies under the backend's https base and is stored there.
TEST(StoreDemoWorld, ServesEveryPictureItsStoreShows) {
    testing::FakeBackend backend(testing::FakeBackend::Options{.tls = true});
    const std::string base = backend.tls_base_url();
    testing::install_demo_world(backend, {.art_base = base});
    testing::serve_demo_art(backend, test::build::demo_art_dir);
    test::ScopedEnv stills{"HALVENPORT_DEV_TRAILER_STILL_BASE", base.c_str()};
    base::Runtime runtime;
    const api::ApiClient api = api::api_client_for(backend.base_url(), api::make_http_client());
    const auto catalog = testing::run_task(runtime, api::fetch_store_catalog(api));
    ASSERT_TRUE(catalog.has_value());
    std::size_t pictures = 0;
    std::size_t trailers = 0;
    for (const auto& listed : *catalog) {
        SCOPED_TRACE(listed.id);
        // The page blocks come with the game's own record.
        const auto game = testing::run_task(runtime, api::fetch_store_game(api, listed.id));
        ASSERT_TRUE(game.has_value());
        std::vector<std::string> addresses = game->screenshots;
        for (const std::string* one : {&game->banner_url, &game->thumbnail_url, &game->page.library_cover_url,
                                       &game->page.library_hero_url, &game->page.logo_url, &game->page.icon_url})
            if (!one->empty()) addresses.push_back(*one);
        if (!game->page.trailer_youtube_id.empty()) {
            addresses.push_back(
                ui::trailer_still_url(QString::fromStdString(game->page.trailer_youtube_id)).toStdString());
            ++trailers;
        }
        for (const std::string& address : addresses) {
            ASSERT_TRUE(address.starts_with(base + "/")) << address;
            const auto stored = backend.object(address.substr(base.size()));
            EXPECT_TRUE(stored && !stored->empty()) << address;
            ++pictures;
        }
    }
    EXPECT_GT(pictures, 20u);
    EXPECT_EQ(trailers, 2u);
}

}  // namespace
}  // namespace halvenport
