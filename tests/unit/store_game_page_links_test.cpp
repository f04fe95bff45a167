// A game's store page in the main window: its links end at the desktop's opener, a recording xdg-open
// first on PATH.
#include "launcher/frame/main_window_state.hpp"
#include "launcher/main_window_pages.hpp"
#include "launcher/window_callbacks.hpp"
#include "store_game_page_fixture.hpp"

#include "qml_harness.hpp"
#include "qt_wait.hpp"
#include "store/interface/store_game_item.hpp"
#include "store/store_state.hpp"
#include "test_env.hpp"
#include "ui/web_links.hpp"

#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <algorithm>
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

namespace fs = std::filesystem;
using store::StoreGameItem;
using testing::catalogue_row;

// The page's links end at the desktop's opener; the addresses are built at the click, from the game
// shown then, with the ids encoded.
class StoreGamePageLinks : public testing::StoreGamePageFixture {
protected:
    // The base SetUp builds the controller on this state, which is the one MainWindow.qml shows,
    // so clicks and controller share one page.
    store::StoreState& store_page() override { return win.store(); }
    QObject& page_owner() override { return win; }

    // The base runs first because it fills the context whose ui_thread is handed to the window
    // callbacks below.
    void SetUp() override {
        StoreGamePageFixture::SetUp();
        fs::create_directories(dir / "bin");
        // The script appends its first argument as one line per call. The temporary stream closes
        // at the end of the statement, so the file is complete before anything runs it.
        std::ofstream(dir / "bin" / "xdg-open")
            << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened_file().string() << "'\n";
        // Without the execute bit the PATH search would pass over this file and find a real
        // opener.
        fs::permissions(dir / "bin" / "xdg-open", fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        // The test's directory goes first so its xdg-open wins. An unset PATH gives null, which
        // must not reach std::string, hence the empty text.
        path_env.emplace("PATH", ((dir / "bin").string() + ":" + (path ? path : "")).c_str());
        launcher::WindowFrameLinks deps;
        deps.ui_thread = context.ui_thread;
        deps.open_url = [](const std::string& address) {
            ui::open_on_desktop(nullptr, nullptr, {ui::DesktopItem::web_page, address});
        };
        launcher::register_window_callbacks(win, std::move(deps));
        win.set_current_page(0);
        window = harness.load_window(QStringLiteral("MainWindow.qml"), &win, {1280, 1400});
        // A fatal failure in SetUp makes gtest skip the test body, so item() is not reached with a
        // null window.
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        StoreGamePageFixture::TearDown();
        fs::remove_all(dir);
    }

    fs::path opened_file() const { return dir / "opened.txt"; }
    // Waits for at least this many lines, then returns the whole file, so an address too many
    // shows up in the comparison. A file not yet created counts as zero lines.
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
    // Writes the row straight into the state instead of opening it by id, so the page shows
    // exactly the ids the test chose.
    void show(const StoreGameItem& row) {
        win.store().set_store_game_detail(row);
        win.store().set_store_view(1);
        harness.settle();
    }
    QQuickItem* item(const char* name) { return ui::testing::find(window->contentItem(), QString::fromUtf8(name)); }

    // The process id keeps parallel test processes apart. Tests in one process share the path, so
    // TearDown must remove it or old lines would be counted.
    fs::path dir = fs::temp_directory_path() / ("hp-game-page-" + std::to_string(::getpid()));
    std::optional<test::ScopedEnv> path_env;
    // Declared before the harness and so destroyed after it: the QML goes before the state it was
    // loaded with.
    launcher::MainWindowState win{launcher::make_main_window_pages()};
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
    // The same window now shows another game; its clicks must give the new ids, with the space as
    // %20.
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
    // Both rows carry the same object name, so the whole item tree is walked to collect them.
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
        if (at->objectName() == QStringLiteral("StoreGameLinkRow")) rows << at;
        for (QQuickItem* child : at->childItems()) walk(child);
    };
    walk(window->contentItem());
    ASSERT_EQ(rows.size(), 2);
    // Sorting by y puts the first link at index 0. y() is relative to the parent, so this relies
    // on the rows being siblings.
    std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
    harness.click_item(rows[0]);
    harness.click_item(rows[1]);
    EXPECT_EQ(opened(1), (std::vector<std::string>{"https://discord.gg/emberfold"}));
}

}  // namespace
}  // namespace halvenport
