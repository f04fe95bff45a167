// The overlay host as its own process: the launcher's executable started the way the launcher starts
// it, with a game on its socket and a stand-in SDK server.

#include "app/overlay_host/launch.hpp"

#include "build_paths.hpp"
#include "overlay_fakes.hpp"
#include "poll.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <filesystem>

namespace halvenport::app::overlay_host {
namespace {

using test::poll_until;

// The program is the built launcher executable, and `dir` is again captured by value because the
// lambda outlives the parameter.
OverlayHostLaunchOptions launcher_options(const std::filesystem::path& dir) {
    return {
        .program = test::build::halvenport_exe,
        .sdk_endpoint = (dir / "sdk.sock").string(),
        .endpoint_path = [dir](std::string_view id) { return (dir / ("ui-" + std::string(id) + ".sock")).string(); }};
}

// A successful start does not mean that the socket is listening yet, so connecting is retried. The
// result is null if that never works, and callers must check it. EXPECT is used because ASSERT
// returns without a value, which does not compile in a function that returns one.
std::unique_ptr<FakeGame> connect_when_listening(const halvenport::app::OverlayHostAddress& address, float scale) {
    std::unique_ptr<FakeGame> game;
    EXPECT_TRUE(poll_until([&] {
        auto client = orvek::OverlayClient::connect(address.endpoint, address.token, scale);
        if (client) game = std::make_unique<FakeGame>(std::move(*client));
        return game != nullptr;
    }));
    return game;
}

// Waits for a taken host and tells how it ended.
int wait_status(OverlayHostRecord& record) {
    // This blocks until the process ends and also reaps it, since WNOWAIT is not given. An exit
    // code comes back as it is and a signal as a negative number: exit 0 gives 0, SIGKILL gives
    // -9.
    siginfo_t info{};
    EXPECT_EQ(::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(record.pidfd), &info, WEXITED), 0);
    return info.si_code == CLD_EXITED ? info.si_status : -info.si_status;
}

TEST(OverlayHostProcess, ServesAGameAndEndsWhenItLeaves) {
    test::TempDir dir;
    // The server stands before the host is started, so the host finds its SDK endpoint in place.
    FakeSdkServer sdk((dir / "sdk.sock").string());
    OverlayHostSlot slot(launcher_options(dir.path()));
    auto address = slot.start("ipc", "lanterns");
    ASSERT_TRUE(address) << address.error();
    {
        // The game lives only inside this block. Its destruction at the closing brace is what
        // makes the host end, and without it wait_status below would block.
        auto game = connect_when_listening(*address, 1.5F);
        ASSERT_TRUE(game);
        game->send({orvek::OpenFriends{}});
        ASSERT_TRUE(poll_until([&] { return !game->frames().empty(); }));
        EXPECT_EQ(game->messages_of<orvek::WindowOpened>(),
                  (std::vector<orvek::WindowOpened>{{1, "Amigos", 340, 600, 300, 480, 36, 100}}));
        // The window is announced in unscaled units and the frame in pixels: at scale 1.5, 340 x
        // 600 becomes 510 x 900. The first frame covers the whole image.
        EXPECT_EQ(game->frames().front(), (orvek::FrameHeader{1, 510, 900, 0, 0, 510, 900}));
        // At x = 326 and y = 18 the click is inside the 36 units of drag height and inside the 100
        // units kept free at the right edge, where it closes the window.
        game->click(340 - 14, 18, 1);
        ASSERT_TRUE(poll_until([&] { return !game->messages_of<orvek::WindowClosed>().empty(); }));
        // The host is an SDK client of the game's session too.
        ASSERT_TRUE(poll_until([&] { return !sdk.received_of<orvek::GetFriends>().empty(); }));
    }
    auto record = slot.take();
    ASSERT_TRUE(record);
    EXPECT_EQ(wait_status(*record), 0);
    // A host that ends in order also removes its socket file.
    EXPECT_FALSE(std::filesystem::exists(address->endpoint));
}

TEST(OverlayHostProcess, GameExitKillsTheHostAndTheNextRequestGetsANewOne) {
    test::TempDir dir;
    FakeSdkServer sdk((dir / "sdk.sock").string());
    OverlayHostSlot slot(launcher_options(dir.path()));
    auto first = slot.start("ipc", "lanterns");
    ASSERT_TRUE(first);
    auto game = connect_when_listening(*first, 1.0F);
    ASSERT_TRUE(game);
    auto again = slot.start("ipc", "lanterns");
    EXPECT_EQ(again->endpoint, first->endpoint);
    EXPECT_EQ(again->token, first->token);

    auto record = slot.take();
    ASSERT_TRUE(record);
    kill_overlay_host(*record);
    // Signal 0 sends nothing and only looks the process up. A process that was killed but not yet
    // reaped would still be found, so a failure shows that both steps are done.
    EXPECT_NE(::kill(record->pid, 0), 0) << "killed and reaped";
    auto next = slot.start("ipc", "lanterns");
    ASSERT_TRUE(next);
    EXPECT_NE(next->endpoint, first->endpoint);
    slot.end_host();
}

TEST(OverlayHostProcess, ALauncherThatRefusesTheSessionEndsTheHost) {
    test::TempDir dir;
    FakeSdkServer sdk((dir / "sdk.sock").string(), /*reject=*/true);
    OverlayHostSlot slot(launcher_options(dir.path()));
    auto address = slot.start("ipc", "lanterns");
    ASSERT_TRUE(address);
    auto record = slot.take();
    ASSERT_TRUE(record);
    // No game connected and nobody killed the host, so it ended because of the refusal, and it did
    // so with exit code 0.
    EXPECT_EQ(wait_status(*record), 0);
}

}  // namespace
}  // namespace halvenport::app::overlay_host
