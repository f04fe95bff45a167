// The overlay host's frames: the friends window at scale 1 and 2 while the caret of its search field
// blinks (frames per second and bytes per frame, rendered and written as the host does), and one whole
// 4096 x 4000 frame at scale 1 written to a socket.
#include "app/overlay_host/window.hpp"
#include "orvek/overlay.hpp"
#include "ui/friends_window_state.hpp"
#include "ui/style.hpp"

#include <QtQml/qqmlextensionplugin.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

Q_IMPORT_QML_PLUGIN(HalvenportPlugin)
Q_IMPORT_QML_PLUGIN(Halvenport_OverlayPlugin)

namespace halvenport::bench {
namespace {

// A socket whose far end a thread empties, counting the bytes.
struct DrainedSocket {
    DrainedSocket() {
        int fds[2];
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
        writer = fds[0];
        reader = fds[1];
        thread = std::thread([this] {
            std::vector<char> buffer(1 << 20);
            for (;;) {
                const ssize_t n = ::read(reader, buffer.data(), buffer.size());
                if (n <= 0) return;
                bytes += static_cast<std::uint64_t>(n);
            }
        });
    }
    ~DrainedSocket() {
        ::shutdown(writer, SHUT_RDWR);
        thread.join();
        ::close(writer);
        ::close(reader);
    }
    int writer = -1;
    int reader = -1;
    std::atomic<std::uint64_t> bytes{0};
    std::thread thread;
};

QQuickItem* find_editable(QQuickItem* item) {
    if (item->inherits("QQuickTextInput")) return item;
    for (auto* child : item->childItems())
        if (auto* found = find_editable(child)) return found;
    return nullptr;
}

void BM_FriendsWindowCaret(benchmark::State& state) {
    const float scale = static_cast<float>(state.range(0));
    QQmlEngine engine;
    ui::prepare_ui_engine(engine);
    auto window = overlay_host::OverlayHostWindow::create(
        engine, {overlay_host::OverlayWindowKind::Friends, 1, {}, 340, 600, 300},
        std::make_unique<ui::FriendsWindowState>());
    window->set_scale(scale);
    QFocusEvent focus(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(window->quick_window(), &focus);
    if (auto* field = find_editable(window->quick_window()->contentItem())) field->forceActiveFocus();
    DrainedSocket socket;
    (void)window->send_frame(socket.writer);  // the first, whole frame
    const std::uint64_t first = socket.bytes.load();
    std::uint64_t frames = 0;
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        // One caret phase: wait for the next change and send it.
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const auto rect = window->render_pending();
            if (rect) {
                (void)window->send_frame(socket.writer);
                ++frames;
                break;
            }
        }
    }
    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    state.counters["frames_per_second"] = static_cast<double>(frames) / seconds;
    state.counters["bytes_per_frame"] =
        frames ? static_cast<double>(socket.bytes.load() - first) / static_cast<double>(frames) : 0.0;
    state.counters["first_frame_bytes"] = static_cast<double>(first);
}
BENCHMARK(BM_FriendsWindowCaret)->Arg(1)->Arg(2)->Iterations(6)->Unit(benchmark::kMillisecond);

void BM_WholeFrame4096x4000(benchmark::State& state) {
    const std::uint32_t width = 4096;
    const std::uint32_t height = 4000;
    std::vector<std::uint8_t> image(std::size_t{width} * height * 4, 0x7f);
    DrainedSocket socket;
    for (auto _ : state) {
        if (!orvek::write_overlay_frame(socket.writer, {1, width, height, 0, 0, width, height}, image))
            state.SkipWithError("write failed");
    }
    state.counters["bytes_per_frame"] = static_cast<double>(image.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(image.size()));
}
BENCHMARK(BM_WholeFrame4096x4000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace halvenport::bench

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
