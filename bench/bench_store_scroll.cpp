// Scrolling the store front (carousel, both shelves, the genre chips and 300 catalogue rows) and the
// wishlist with 300 rows, off-screen with the software renderer at 1280 x 860: the time of one frame
// after each scroll step, with its median and 95th percentile.
#include "launcher/frame/main_window.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "launcher/main_window_pages.hpp"
#include "store/interface/store_game_item.hpp"
#include "store/store_state.hpp"
#include "ui/image_cache.hpp"
#include "ui/style.hpp"
#include "ui/windows.hpp"

#include <QtQml/qqmlextensionplugin.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

// Registers the statically linked QML modules. Loading MainWindow.qml fails if it, or a component
// it uses, imports a module that isn't registered.
Q_IMPORT_QML_PLUGIN(HalvenportPlugin)
Q_IMPORT_QML_PLUGIN(Halvenport_LibraryPlugin)
Q_IMPORT_QML_PLUGIN(Halvenport_AccountPlugin)
Q_IMPORT_QML_PLUGIN(Halvenport_OverlayPlugin)
Q_IMPORT_QML_PLUGIN(Halvenport_LauncherPlugin)
Q_IMPORT_QML_PLUGIN(Halvenport_StorePlugin)

namespace halvenport::bench {
namespace {

// Puts a plain image straight into the shared cache, so no download or decoding gets into the
// frame times. The key must be unique to the image; the callers build it from the row's id and the
// image's kind.
ui::ImageRef art(const QString& key, int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return ui::ImageCache::shared()->insert(key, image);
}

QList<store::StoreGameItem> catalogue(int count) {
    const QStringList genres = {QStringLiteral("Ação"),    QStringLiteral("RPG"),    QStringLiteral("Puzzle"),
                                QStringLiteral("Corrida"), QStringLiteral("Terror"), QStringLiteral("Indie")};
    QList<store::StoreGameItem> rows;
    for (int i = 0; i < count; ++i) {
        store::StoreGameItem row;
        row.id = QStringLiteral("game-%1").arg(i);
        row.title = QStringLiteral("Jogo de teste número %1").arg(i);
        row.tagline = QStringLiteral("Uma frase curta que descreve o jogo.");
        // Two different genres per row, two places apart in a list of six: row 5 gets "Indie" and
        // "RPG".
        row.genres = {genres[i % genres.size()], genres[(i + 2) % genres.size()]};
        row.genres_text = row.genres.join(QStringLiteral(" · "));
        row.price_cents = 1990 + i;
        row.price_text = QStringLiteral("R$ %1,90").arg(19 + i);
        row.discount_percent = i % 7 == 0 ? 20 : 0;
        row.original_price_text = QStringLiteral("R$ 99,90");
        row.coming_soon = i % 25 == 0;
        row.release_date = QStringLiteral("5 de maio de 2025");
        row.supports_linux = true;
        row.supports_windows = i % 2 == 0;
        // The first three rows, in step with set_featured_count(3) in scroll_frames.
        row.featured = i < 3;
        row.wishlisted = true;
        row.review_summary = QStringLiteral("Positivas (80% de 12 avaliações)");
        // The hue moves 37 degrees per row and wraps at 360, so row 10 has hue 10. As 37 and 360
        // share no factor, no two of the 300 rows have the same hue.
        const QColor colour = QColor::fromHsv((i * 37) % 360, 160, 180);
        row.banner_image = art(row.id + "/banner", 640, 360, colour);
        row.card_image = art(row.id + "/card", 616, 353, colour);
        row.cover_image = art(row.id + "/cover", 300, 450, colour);
        rows << row;
    }
    return rows;
}

// The first scroll view below `item` whose object name is `name`.
QQuickItem* find(QQuickItem* item, const QString& name) {
    // Only the object name is compared, not the type, and `item` itself is tested before its
    // children. The caller has to check that the result really scrolls.
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = find(child, name)) return found;
    return nullptr;
}

// Handling events can post new ones, such as layout after a model change, which a single pass may
// leave pending. Five passes give that work several rounds, and the fixed number keeps the steps
// alike.
void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// One frame per step down the page and back up again; the counters are the frame times.
void scroll_frames(benchmark::State& state, int store_view, const char* view_name) {
    QQmlEngine engine;
    ui::prepare_ui_engine(engine);
    launcher::MainWindowState win{halvenport::launcher::make_main_window_pages()};
    win.set_current_page(0);
    auto created =
        ui::create_window(engine, launcher::window_url(QStringLiteral("MainWindow.qml")), &win, win.page_properties());
    if (!created) {
        state.SkipWithError(created.error().c_str());
        return;
    }
    // Declared after the engine and `win`, so it is destroyed before them, while the objects its
    // bindings refer to still exist.
    std::unique_ptr<QQuickWindow> window = std::move(*created);
    // The fixed size decides how much of the page is visible and drawn per frame, so times compare
    // only at the same size.
    window->resize(1280, 860);
    window->show();
    const QList<store::StoreGameItem> rows = catalogue(300);
    win.store().store_games().set_rows(rows);
    win.store().store_genre_names().setStringList({QStringLiteral("Ação"), QStringLiteral("Corrida"),
                                                   QStringLiteral("Indie"), QStringLiteral("Puzzle"),
                                                   QStringLiteral("RPG"), QStringLiteral("Terror")});
    win.store().refilter_store_browse();
    win.store().set_featured_count(3);
    win.store().set_featured_game(rows.first());
    win.store().set_wishlist_count(300);
    win.store().set_store_view(store_view);
    // The new rows and the view change need their events handled before the page is looked up and
    // its height read.
    settle();
    QQuickItem* view = find(window->contentItem(), QString::fromLatin1(view_name));
    // A ScrollView's contentItem is the Flickable that holds contentY and contentHeight. A missing
    // view, or one whose property isn't an object, gives null here and skips the benchmark.
    QObject* flickable = view ? view->property("contentItem").value<QObject*>() : nullptr;
    if (flickable == nullptr) {
        state.SkipWithError("no scroll view");
        return;
    }
    // The largest contentY that still fills the view: content 10000 high in a view of 800 gives
    // 9200. If everything fits, it is 0 and the steps all stay at the top.
    const double bottom = std::max(0.0, flickable->property("contentHeight").toDouble() - view->height());
    std::vector<double> frames;
    QElapsedTimer timer;
    for (auto _ : state) {
        for (int step = 0; step <= 60; ++step) {
            // Step 0 is the top, 15 halfway, 30 the bottom, 45 halfway again and 60 the top, so
            // each iteration begins where the last one ended.
            const double at = step <= 30 ? bottom * step / 30 : bottom * (60 - step) / 30;
            flickable->setProperty("contentY", at);
            // The clock starts after the move, so a sample covers the events that follow it and
            // the drawing, not the property write itself.
            timer.start();
            settle();
            // grabWindow renders the scene and returns it as an image before it comes back, so
            // each step draws a frame without waiting for a display's refresh.
            benchmark::DoNotOptimize(window->grabWindow());
            frames.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
    }
    std::ranges::sort(frames);
    // Picks from the sorted times by rounding the index down. Three iterations give 3 x 61 = 183
    // frames, so the median is at index 91 and the 95th percentile at 172 (0.95 x 182 = 172.9). It
    // needs at least one frame, as size() - 1 is unsigned.
    const auto at = [&](double fraction) { return frames[static_cast<std::size_t>(fraction * (frames.size() - 1))]; };
    state.counters["frame_median_ms"] = at(0.5);
    state.counters["frame_p95_ms"] = at(0.95);
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["content_height"] = flickable->property("contentHeight").toDouble();
}

// The view number and the object name go together: the number selects the page and the name finds
// its scroll view. If one changes, the other has to follow.
void BM_ScrollStoreFront300(benchmark::State& state) {
    scroll_frames(state, 0, "storeFront");
}

void BM_ScrollWishlist300(benchmark::State& state) {
    scroll_frames(state, 2, "wishlistPage");
}

BENCHMARK(BM_ScrollStoreFront300)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ScrollWishlist300)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
}  // namespace halvenport::bench

int main(int argc, char** argv) {
    // Both variables are set before any Qt object exists: the first is read by QGuiApplication,
    // the second when Qt Quick sets up its scene graph.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
