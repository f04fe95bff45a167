// The overlay host's frames: the friends window at scale 1 and 2 while the caret of its search field
// blinks (frames per second and bytes per frame, rendered and written as the host does), one whole
// 4096 x 4000 frame at scale 1 written to a socket, and what a host with three open, idle windows
// costs in CPU while nothing changes.
#include "orvek/overlay.hpp"
#include "overlay/host.hpp"
#include "overlay/window.hpp"
#include "overlay_fakes.hpp"
#include "social/interface/friends_window_state.hpp"
#include "test_env.hpp"
#include "ui/style.hpp"

#include <QtQml/qqmlextensionplugin.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

// Both QML modules are linked in as static plugins. The macros reference and register them, so the
// engine can resolve their imports when it loads the window's QML.
Q_IMPORT_QML_PLUGIN(HalvenportPlugin)
Q_IMPORT_QML_PLUGIN(Halvenport_OverlayPlugin)

namespace halvenport::bench {
namespace {

// A socket whose far end a thread empties, counting the bytes.
struct DrainedSocket {
    // The thread starts in the body, once both descriptors are set, because its lambda reads
    // `reader` and `bytes` through `this`. The captured pointer also ties the thread to this
    // object's address.
    DrainedSocket() {
        int fds[2];
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
        writer = fds[0];
        reader = fds[1];
        thread = std::thread([this] {
            std::vector<char> buffer(1 << 20);
            for (;;) {
                const ssize_t n = ::read(reader, buffer.data(), buffer.size());
                // Zero means the stream has ended, which the destructor's shutdown brings about; a
                // negative value is an error. Either one ends the thread, so the join can return.
                if (n <= 0) return;
                bytes += static_cast<std::uint64_t>(n);
            }
        });
    }
    // The shutdown comes first because the thread may be blocked in read, and a join before it
    // would wait for ever. The descriptors are closed only once the thread is gone, so it can't
    // read from a closed or reused number.
    ~DrainedSocket() {
        ::shutdown(writer, SHUT_RDWR);
        thread.join();
        ::close(writer);
        ::close(reader);
    }
    int writer = -1;
    int reader = -1;
    // Atomic, since the drain thread adds to it while the benchmark's thread loads it. It counts
    // bytes as they arrive at the far end.
    std::atomic<std::uint64_t> bytes{0};
    std::thread thread;
};

// Searches depth first, testing a parent before its children, and gives null when nothing matches.
// The class is compared by name because QQuickTextInput is private to Qt Quick; inherits() accepts
// types derived from it too.
QQuickItem* find_editable(QQuickItem* item) {
    if (item->inherits("QQuickTextInput")) return item;
    for (auto* child : item->childItems())
        if (auto* found = find_editable(child)) return found;
    return nullptr;
}

// An iteration includes the wait for the caret's next phase, so its time and frames_per_second
// follow the blink as well as the cost of rendering.
void BM_FriendsWindowCaret(benchmark::State& state) {
    const float scale = static_cast<float>(state.range(0));
    QQmlEngine engine;
    ui::prepare_ui_engine(engine);
    auto window =
        overlay::OverlayHostWindow::create(engine, {overlay::OverlayWindowKind::Friends, 1, {}, 340, 600, 300},
                                           std::make_unique<social::FriendsWindowState>());
    window->set_scale(scale);
    // A text field shows its caret only with active focus, which takes both the window's focus and
    // the item's. No window system activates this window, so the event is sent by hand before the
    // field is focused.
    QFocusEvent focus(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(window->quick_window(), &focus);
    if (auto* field = find_editable(window->quick_window()->contentItem())) field->forceActiveFocus();
    DrainedSocket socket;
    (void)window->send_frame(socket.writer);  // the first, whole frame
    // Kept apart from the caret's frames: it is subtracted below, so bytes_per_frame isn't raised
    // by the whole first frame.
    const std::uint64_t first = socket.bytes.load();
    std::uint64_t frames = 0;
    QElapsedTimer clock;
    clock.start();
    for (auto _ : state) {
        // One caret phase: wait for the next change and send it.
        for (;;) {
            // Runs pending events for at most 5 ms so that the caret's timer can fire. It doesn't
            // sleep when there are none; the loop simply asks again.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            // An empty result leaves nothing to send and the loop returns to the events. An
            // iteration therefore ends only with a frame, and 6 iterations count 6 frames.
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
// The argument is the window's scale. The iterations are fixed because each one waits for a blink,
// and a count chosen by the library could make the run long.
BENCHMARK(BM_FriendsWindowCaret)->Arg(1)->Arg(2)->Iterations(6)->Unit(benchmark::kMillisecond);

void BM_WholeFrame4096x4000(benchmark::State& state) {
    const std::uint32_t width = 4096;
    const std::uint32_t height = 4000;
    // Four bytes per pixel: 4096 x 4000 x 4 = 65,536,000 bytes. Widening `width` first makes the
    // whole product a size_t one.
    std::vector<std::uint8_t> image(std::size_t{width} * height * 4, 0x7f);
    // The far end has to be read while the frame is written: a socket's buffer holds far less than
    // 65 MB, and a blocking write would otherwise stop halfway.
    DrainedSocket socket;
    for (auto _ : state) {
        if (!orvek::write_overlay_frame(socket.writer, {1, width, height, 0, 0, width, height}, image))
            state.SkipWithError("write failed");
    }
    state.counters["bytes_per_frame"] = static_cast<double>(image.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(image.size()));
}
BENCHMARK(BM_WholeFrame4096x4000)->Unit(benchmark::kMillisecond);

// This clock adds up the CPU time of all the process's threads, so a difference between two
// readings can exceed the wall time between them.
double process_cpu_seconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A host in this process with a game and a stand-in SDK server on real sockets; the friends, chat and
// profile windows open with their data, so none waits with a spinner. Then the event loop runs as
// in the host process while nothing changes, and the CPU the whole process uses meanwhile is the
// host's (the peers' threads only wait on their sockets).
void BM_IdleHostCpu(benchmark::State& state) {
    using app::overlay_host::FakeGame;
    using app::overlay_host::FakeSdkServer;
    const float scale = static_cast<float>(state.range(0));
    QQmlEngine engine;
    ui::prepare_ui_engine(engine);
    const test::TempDir dir;
    // The server comes before the client because the client is pointed at the server's socket.
    FakeSdkServer sdk_server((dir / "sdk.sock").string());
    auto sdk = orvek::sdk_client_init_with({.endpoint = (dir / "sdk.sock").string(), .token = "ipc", .game_id = "g"});
    if (!sdk) {
        state.SkipWithError("no SDK client");
        return;
    }
    const std::string endpoint = (dir / "ui.sock").string();
    {
        // The inner block ends the host before sdk_client_shutdown: the host was handed `*sdk` and
        // must not outlive it.
        overlay::OverlayHost host(engine, {.endpoint = endpoint, .token = app::overlay_host::kToken, .sdk = *sdk});
        if (!host.start()) {
            state.SkipWithError("the host did not start");
            return;
        }
        // The ids match the windows opened below: u2 has the (empty) chat history and u3 the
        // profile.
        sdk_server.send({orvek::Friends{0,
                                        {{"u2", "amiga", "Amiga", "online", {}, {}, "accepted"},
                                         {"u3", "bia", "Bia", "in_game", "emberfold", {}, "accepted"}}}});
        sdk_server.send({orvek::ChatHistory{0, "u2", {}}});
        orvek::SdkProfile profile;
        profile.user_id = "u3";
        profile.username = "bia";
        profile.display_name = "Bia";
        sdk_server.send({orvek::Profile{0, profile}});
        auto client = orvek::OverlayClient::connect(endpoint, app::overlay_host::kToken, scale);
        if (!client) {
            state.SkipWithError("the game could not connect");
            return;
        }
        FakeGame game(std::move(*client));
        // Looked up afresh at each call, since the state is null until the host has made window 1.
        // The cast is unchecked, so window 1 must be the friends window.
        const auto friends = [&] { return static_cast<social::FriendsWindowState*>(host.window_state(1)); };
        const auto minimize = [&] { friends()->minimize_window(); };
        game.send({orvek::OpenFriends{}});
        if (!test::wait_until([&] { return friends() != nullptr; })) {
            state.SkipWithError("no friends window");
            return;
        }
        friends()->open_chat(QStringLiteral("u2"));
        friends()->open_profile(QStringLiteral("u3"));
        // Three WindowOpened messages stand for friends, chat and profile. Only then are the
        // frames left to settle, which keeps the cost of opening out of the measurement.
        if (!test::wait_until([&] { return game.messages_of<orvek::WindowOpened>().size() == 3; }) ||
            !app::overlay_host::wait_for_idle_frames(game, minimize)) {
            state.SkipWithError("the windows did not open and settle");
            return;
        }
        const std::size_t frames_before = game.frames().size();
        double cpu = 0;
        double wall = 0;
        for (auto _ : state) {
            QElapsedTimer clock;
            const double start = process_cpu_seconds();
            clock.start();
            // exec() sleeps between events until the timer quits it after 3 seconds. Polling with
            // processEvents would burn CPU of its own and be counted as the host's.
            QEventLoop loop;
            QTimer::singleShot(3000, &loop, &QEventLoop::quit);
            loop.exec();
            cpu += process_cpu_seconds() - start;
            wall += static_cast<double>(clock.nsecsElapsed()) / 1e9;
        }
        // Sums over all iterations are divided, not single percentages averaged: 0.03 s of CPU in
        // two waits of 3 s gives 0.5.
        state.counters["cpu_percent_of_a_core"] = 100.0 * cpu / wall;
        state.counters["frames_while_idle"] = static_cast<double>(game.frames().size() - frames_before);
    }
    orvek::sdk_client_shutdown(*sdk);
}
BENCHMARK(BM_IdleHostCpu)->Arg(1)->Arg(2)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace halvenport::bench

int main(int argc, char** argv) {
    // The platform is read when QGuiApplication is constructed, and the graphics API must be
    // chosen before the first window sets up its scene graph, so both come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
