// Remote pictures from a warm disk cache: 100 cached 1920x1080 JPEG and WebP files read and decoded at
// width 1280 and at the 460 x 259 of a store card (milliseconds per picture, off the UI thread), and the
// same loads through the image loader with the UI thread's share per applied picture, then each shown
// in a card: the decode at the card's size, the decoded bytes the cache keeps within its budget, and
// the resident memory after.
#include "ui/images.hpp"

#include "api/client_factory.hpp"
#include "app/remote_images.hpp"
#include "base/runtime.hpp"
#include "core/desktop/remote_image.hpp"
#include "run_task.hpp"
#include "test_env.hpp"
#include "ui/image_cache.hpp"
#include "ui/image_decode.hpp"
#include "ui/qt_ui_poster.hpp"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace halvenport::bench {
namespace {

constexpr int kPictures = 100;

std::string encoded_picture(int index, const char* format) {
    QImage image(1920, 1080, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 1920, 1080);
    gradient.setColorAt(0, QColor::fromHsv((index * 37) % 360, 200, 220));
    gradient.setColorAt(1, Qt::black);
    painter.fillRect(image.rect(), gradient);
    painter.setPen(QPen(Qt::white, 6));
    for (int x = 0; x < 1920; x += 60) painter.drawLine(x, 0, 1920 - x, 1080);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 85);
    return bytes.toStdString();
}

// The cache home with 100 fresh files, half JPEG, half WebP; their URLs.
struct WarmCache {
    test::TempDir home;
    test::ScopedEnv env{"XDG_CACHE_HOME", home.path().c_str()};
    std::vector<std::string> urls;

    explicit WarmCache(const std::string& tag) {
        std::filesystem::create_directories(core::desktop::remote_image::image_cache_dir());
        const std::string jpeg = encoded_picture(1, "jpeg");
        const std::string webp = encoded_picture(2, "webp");
        for (int i = 0; i < kPictures; ++i) {
            const bool as_webp = i % 2 == 1;
            urls.push_back("https://bench.invalid/" + tag + "/" + std::to_string(i) + (as_webp ? ".webp" : ".jpg"));
            std::ofstream(core::desktop::remote_image::image_cache_path(urls.back()), std::ios::binary)
                << (as_webp ? webp : jpeg);
        }
    }
};

constexpr QSize kCard{460, 259};

double resident_mib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:")) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void BM_CachedFetchAndDecode(benchmark::State& state) {
    base::Runtime runtime;
    const api::HttpClient client;  // never reached: every file is fresh
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        WarmCache cache("fetch" + std::to_string(round++));
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& url : cache.urls) {
            auto bytes =
                testing::run_task(runtime, core::desktop::remote_image::fetch_remote_image(client, runtime, url));
            if (!bytes) {
                state.SkipWithError("a cached picture was not read");
                return;
            }
            auto decoded =
                state.range(0) == 0 ? ui::decode_image_bytes(*bytes, 1280) : ui::decode_image_bytes_at(*bytes, kCard);
            if (!decoded || decoded->width() != (state.range(0) == 0 ? 1280 : kCard.width())) {
                state.SkipWithError("a picture did not decode");
                return;
            }
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.counters["ms_per_picture"] = ms / kPictures;
    }
}

void BM_RequestImageFromWarmCache(benchmark::State& state) {
    base::Runtime runtime;
    const auto cache = std::make_shared<ui::ImageCache>();
    const auto loader = std::make_shared<ui::ImageLoader>(
        runtime, app::remote_image_source(api::make_http_client({.timeout = std::chrono::seconds(30)}), runtime),
        cache);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        WarmCache files("request" + std::to_string(round++));
        state.ResumeTiming();
        int applied = 0;
        std::vector<ui::ImageRef> refs;
        const auto start = std::chrono::steady_clock::now();
        for (const std::string& url : files.urls)
            loader->request(QString::fromStdString(url), 1280, [&](const ui::ImageRef& ref) {
                ++applied;
                refs.push_back(ref);
            });
        // The UI thread's busy time: the event-loop turns that applied at least one picture.
        double ui_ms = 0;
        while (applied < kPictures) {
            const int before = applied;
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (applied != before) ui_ms += static_cast<double>(turn.nsecsElapsed()) / 1e6;
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.counters["wall_ms_per_picture"] = ms / kPictures;
        state.counters["ui_thread_ms_per_picture"] = ui_ms / kPictures;
        // Each picture shown in a store card, decoded at the card's size.
        const auto shown = std::chrono::steady_clock::now();
        for (const ui::ImageRef& ref : refs) {
            if (cache->load(ref.url, kCard).isNull()) {
                state.SkipWithError("a picture did not decode");
                return;
            }
        }
        state.counters["show_ms_per_picture"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - shown).count() / kPictures;
        state.counters["decoded_MiB"] = static_cast<double>(cache->decoded_bytes()) / 1048576.0;
        state.counters["resident_MiB"] = resident_mib();
    }
}

// 0: at width 1280; 1: at a store card's size.
BENCHMARK(BM_CachedFetchAndDecode)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RequestImageFromWarmCache)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace halvenport::bench

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    halvenport::ui::install_qt_ui_poster();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
