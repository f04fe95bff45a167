// The overlay host in this process: real sockets to a game and to a stand-in SDK server, its windows
// rendered off-screen, and what reaches each side.

#include "overlay/host.hpp"
#include "overlay/rows.hpp"
#include "overlay/window.hpp"
#include "overlay_fakes.hpp"

#include "orvek/line_io.hpp"
#include "orvek/overlay_client.hpp"
#include "orvek/protocol.hpp"
#include "overlay/overlay_window_state.hpp"
#include "poll.hpp"
#include "qt_wait.hpp"
#include "social/interface/chat_window_state.hpp"
#include "social/interface/friends_window_state.hpp"
#include "test_env.hpp"
#include "ui/style.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace halvenport::overlay {
namespace {

using app::overlay_host::FakeGame;
using app::overlay_host::FakeSdkServer;
using app::overlay_host::frames_over_passes;
using app::overlay_host::kToken;
using app::overlay_host::wait_for_idle_frames;
using test::wait_until;
using namespace std::chrono_literals;

// Every device pixel a rectangle of the scene touches.
PixelRect pixels_of(const QRectF& area, float scale) {
    // Left and top round down, right and bottom round up, so a pixel that is partly covered
    // counts. At scale 1.5 an area from x = 15 to x = 40 runs from 22.5 to 60: left becomes 22,
    // right 60 and the width 38. The area must not start at a negative coordinate, since the
    // results are unsigned.
    const auto left = static_cast<std::uint32_t>(std::floor(area.left() * scale));
    const auto top = static_cast<std::uint32_t>(std::floor(area.top() * scale));
    const auto right = static_cast<std::uint32_t>(std::ceil(area.right() * scale));
    const auto bottom = static_cast<std::uint32_t>(std::ceil(area.bottom() * scale));
    return {left, top, right - left, bottom - top};
}

// Whether a frame carries pixels of `area` only.
bool holds(const PixelRect& area, const orvek::FrameHeader& f) {
    // The far edges may touch: with an area at x = 22 and 38 wide, a frame at 22 that is 38 wide
    // ends at 60 and passes, one 39 wide does not.
    return f.x >= area.x && f.y >= area.y && f.x + f.rect_width <= area.x + area.width &&
           f.y + f.rect_height <= area.y + area.height;
}

std::string describe(const orvek::FrameHeader& f) {
    return std::to_string(f.rect_width) + " x " + std::to_string(f.rect_height) + " at " + std::to_string(f.x) + ", " +
           std::to_string(f.y);
}

// Runs a real host on the test's own thread, between a fake SDK server and fake games. Window
// states and items can be called directly from a test, while whatever passes through a socket
// arrives later, so tests wait for a condition instead of looking straight after a send.
class OverlayHostTest : public ::testing::Test {
protected:
    // The server is declared before the SDK client and so is already listening when the client is
    // initialised. The engine is prepared here, before start_host() hands it to a host that
    // creates windows with it.
    OverlayHostTest()
        : sdk_server((dir / "sdk.sock").string()),
          sdk(*orvek::sdk_client_init_with({.endpoint = (dir / "sdk.sock").string(), .token = "ipc", .game_id = "g"})) {
        ui::prepare_ui_engine(engine);
    }
    // The host goes first, because it uses both the SDK client and the engine. Shutting the client
    // down comes next, and the members follow in reverse order of declaration.
    ~OverlayHostTest() override {
        host.reset();
        orvek::sdk_client_shutdown(sdk);
    }

    // Builds and starts a host with limits that suit most tests: half a minute for a game to come
    // and no bound on a window's image. A test may call it again; the earlier host is destroyed by
    // the assignment, before start() opens the same endpoint path for the new one. It does not
    // clear `finished`.
    void start_host(std::chrono::milliseconds limit = 30s,
                    std::uint64_t image_byte_limit = std::numeric_limits<std::uint64_t>::max(),
                    const std::function<void(OverlayHostOptions&)>& adjust = nullptr) {
        OverlayHostOptions options{.endpoint = endpoint(),
                                   .token = kToken,
                                   .sdk = sdk,
                                   .never_connected_limit = limit,
                                   .image_byte_limit = image_byte_limit};
        // Runs after the defaults are filled in, so a test can override any option, such as the
        // hello limit or the catalogue.
        if (adjust) adjust(options);
        host = std::make_unique<OverlayHost>(engine, std::move(options));
        QObject::connect(host.get(), &OverlayHost::finished, [this] { finished = true; });
        ASSERT_TRUE(host->start());
    }
    std::string endpoint() const { return (dir / "ui.sock").string(); }
    // A refused or failed connection is recorded as a test failure and gives null; otherwise the
    // FakeGame owns the connection and is already collecting what the host sends.
    std::unique_ptr<FakeGame> connect_game(float scale = 1.0F) {
        auto client = orvek::OverlayClient::connect(endpoint(), kToken, scale);
        EXPECT_TRUE(client) << client.error();
        if (!client) return nullptr;
        return std::make_unique<FakeGame>(std::move(*client));
    }
    // Searches depth first, the root included, and returns the first match, so of several rows
    // with an item of the same name it finds one. It follows the visual children, which also
    // reaches items that delegates create.
    static QQuickItem* find_item(QQuickItem* root, const QString& name) {
        if (root->objectName() == name) return root;
        for (auto* child : root->childItems())
            if (auto* found = find_item(child, name)) return found;
        return nullptr;
    }
    // Null while the window is not open or has no such item, which lets tests poll for an item to
    // appear or to go. The pointer is good only as long as the window keeps the item, so it is
    // looked up again after a change that may rebuild it.
    QQuickItem* item(std::uint32_t window, const char* name) {
        auto* quick = host->quick_window(window);
        return quick ? find_item(quick->contentItem(), QString::fromLatin1(name)) : nullptr;
    }
    // Relies on the friends window being the first one opened, which gives it id 1; the cast is
    // unchecked. Null while that window does not exist, so it also serves as a condition to wait
    // for.
    social::FriendsWindowState* friends_window() {
        return static_cast<social::FriendsWindowState*>(host->window_state(1));
    }
    // Marks the end of a frame pass on the game's stream (see frames_over_passes).
    std::function<void()> minimize_friends() {
        // The friends window is looked up when the returned function runs, not when it is made, so
        // it must be open by then.
        return [this] { friends_window()->minimize_window(); };
    }
    // Returns the game through its parameter because the ASSERT macros need a function that
    // returns void. Callers wrap it in ASSERT_NO_FATAL_FAILURE, since a failed ASSERT leaves this
    // function and not the test.
    void open_windows_at_rest(std::unique_ptr<FakeGame>& game);
    // The window the first chat opened from the friends window gets.
    static constexpr std::uint32_t kChat = 2;

    // The order of these members matters. The directory is made first and removed last, as both
    // sockets live in it; the server precedes the client that connects to it; the engine precedes
    // the host whose windows use it.
    test::TempDir dir;
    FakeSdkServer sdk_server;
    orvek::SdkClient sdk;
    QQmlEngine engine;
    std::unique_ptr<OverlayHost> host;
    // Set by the host's finished signal and cleared by a test that starts a second host and waits
    // for it again.
    bool finished = false;
};

// Each case opens a raw connection, makes one mistake in its first message and must read the same
// refusal, whose text does not tell the mistakes apart. The right game connects at the end, which
// shows that none of the refused ones took its place or ended the host.
TEST_F(OverlayHostTest, RefusedHellosLeaveTheHostWaitingForTheRightGame) {
    start_host();
    struct Case {
        const char* name;
        std::function<void(int)> send;
    };
    // Right in length and in its first 63 bytes, so a check that compares a prefix, or stops
    // early, would let it in.
    const std::string last_wrong = kToken.substr(0, 63) + "b";
    const std::vector<Case> cases = {
        {"last byte wrong",
         [&](int fd) {
             (void)orvek::write_game_message(fd, {orvek::OverlayHello{1, last_wrong, 1}});
         }},
        {"one byte longer",
         [&](int fd) {
             (void)orvek::write_game_message(fd, {orvek::OverlayHello{1, kToken + "a", 1}});
         }},
        {"protocol 2",
         [&](int fd) {
             (void)orvek::write_game_message(fd, {orvek::OverlayHello{2, kToken, 1}});
         }},
        {"frame first",
         [](int fd) {
             // Four bytes are the one pixel of a 1 x 1 image, so the frame itself is well formed
             // and is refused for coming before the hello.
             const std::vector<std::uint8_t> image(4);
             (void)orvek::write_overlay_frame(fd, {1, 1, 1, 0, 0, 1, 1}, image);
         }},
        {"end of stream first", [](int fd) { ::shutdown(fd, SHUT_WR); }},
    };
    for (const auto& c : cases) {
        const int fd = orvek::connect_overlay_endpoint(endpoint());
        ASSERT_GE(fd, 0) << c.name;
        c.send(fd);
        orvek::OverlayReader reader(fd);
        // This read blocks the thread the host was started on, so the host has to answer a hello
        // without that thread running events. The end-of-stream case shuts down its sending side
        // alone, which leaves this direction open for the answer.
        auto answer = reader.read_host_message();
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(std::get<orvek::OverlayHostMessage>(*answer),
                  orvek::OverlayHostMessage{orvek::OverlayRejected{"invalid session"}})
            << c.name;
        ::close(fd);
    }
    auto game = connect_game();
    ASSERT_TRUE(game);
    EXPECT_FALSE(finished);
}

// A game that connects at another scale gets the windows drawn anew at it, icons included: they are
// rasterised by the items themselves, which must hear of the new pixel ratio.
TEST_F(OverlayHostTest, AWindowGivenANewScaleDrawsAsOneOpenedAtIt) {
    // Both windows are built from the same specification and without a host or a game, so the
    // scale's history is the one difference between them.
    const OverlayWindowSpec spec{OverlayWindowKind::Friends, 1, {}, 340, 600, 300};
    auto rescaled = OverlayHostWindow::create(engine, spec, std::make_unique<social::FriendsWindowState>());
    rescaled->set_scale(1.0F);
    // Drawn once at scale 1, so that its icons exist at the old pixel ratio before the scale
    // changes. Without this picture the window would be as fresh as the one it is compared with.
    ASSERT_TRUE(rescaled->render_pending());
    rescaled->set_scale(2.0F);
    ASSERT_TRUE(rescaled->render_pending());
    auto fresh = OverlayHostWindow::create(engine, spec, std::make_unique<social::FriendsWindowState>());
    fresh->set_scale(2.0F);
    ASSERT_TRUE(fresh->render_pending());
    // 340 x 600 logical units at scale 2. The size is checked first, so a wrong one is reported as
    // such and not as a difference in pixels.
    ASSERT_EQ(rescaled->image().size(), QSize(680, 1200));
    EXPECT_TRUE(rescaled->image() == fresh->image());
}

// Opens, raises and closes the friends window at a scale that is not whole, to show which values
// are in logical units and which in pixels.
TEST_F(OverlayHostTest, FriendsWindowIsAnnouncedAndSentWholeAtTheGamesScale) {
    start_host();
    auto game = connect_game(1.5F);
    game->send({orvek::OpenFriends{}});
    ASSERT_TRUE(wait_until([&] { return !game->frames().empty(); }));
    // The announcement is in logical units and does not change with the scale: 340 x 600, at least
    // 300 x 480, a drag area 36 high that stops 100 short of the right edge.
    EXPECT_EQ(game->messages_of<orvek::WindowOpened>(),
              (std::vector<orvek::WindowOpened>{{1, "Amigos", 340, 600, 300, 480, 36, 100}}));
    // The frame is in pixels: 340 x 1.5 = 510 and 600 x 1.5 = 900. Its rectangle starts at 0, 0
    // and covers the whole image, since the game has no earlier picture to patch.
    EXPECT_EQ(game->frames().front(), (orvek::FrameHeader{1, 510, 900, 0, 0, 510, 900}));

    // A second open only raises it.
    game->send({orvek::OpenFriends{}});
    // Both kinds of message come on one stream in the order they were sent, so an announcement
    // made before the raise would already be counted here.
    ASSERT_TRUE(wait_until([&] { return !game->messages_of<orvek::WindowRaise>().empty(); }));
    EXPECT_EQ(game->messages_of<orvek::WindowOpened>().size(), 1U);

    // The close button, at the right end of the title bar.
    game->click(340 - 14, 18, 1);
    ASSERT_TRUE(wait_until([&] { return !game->messages_of<orvek::WindowClosed>().empty(); }));
    EXPECT_EQ(game->messages_of<orvek::WindowClosed>().front().window, 1U);
}

// Asks for one chat and one profile more than the host allows, then closes a chat and opens
// another, following the window ids all the way.
TEST_F(OverlayHostTest, ChatAndProfileWindowsKeepTheirLimitsAndNeverReuseIds) {
    start_host();
    auto game = connect_game();
    game->send({orvek::OpenFriends{}});
    ASSERT_TRUE(wait_until([&] { return host->window_state(1) != nullptr; }));
    auto* friends = static_cast<social::FriendsWindowState*>(host->window_state(1));
    // Nine chats and five profiles are asked for, each for another user, so none of them merely
    // raises an open window. Eight and four open: with the friends window that makes 13
    // announcements, ids 1 to 13.
    for (int i = 0; i < 9; ++i) friends->open_chat(QStringLiteral("c%1").arg(i));
    for (int i = 0; i < 5; ++i) friends->open_profile(QStringLiteral("p%1").arg(i));
    ASSERT_TRUE(wait_until([&] { return game->messages_of<orvek::WindowOpened>().size() == 1 + 8 + 4; }));
    const auto opened = game->messages_of<orvek::WindowOpened>();
    // No friend list was sent, so the titles carry the general names "Amigo" and "Usuário" in
    // place of a friend's. The first chat has id 2, the first profile id 10, right after the eight
    // chats.
    EXPECT_EQ(opened[1], (orvek::WindowOpened{2, "Chat - Amigo", 440, 540, 380, 480, 60, 80}));
    EXPECT_EQ(opened[9], (orvek::WindowOpened{10, "Perfil - Usuário", 460, 580, 380, 480, 38, 90}));
    EXPECT_EQ(opened.back().window, 13U);

    // Resize clamps to the smallest size; the new image is sent whole.
    game->send({orvek::ResizeWindow{2, 100, 100}});
    ASSERT_TRUE(wait_until([&] {
        for (const auto& frame : game->frames())
            if (frame.window == 2 && frame.width == 380 && frame.height == 480 && frame.rect_height == 480) return true;
        return false;
    }));

    // The close comes over the socket, the new chat straight from the window: the close must be in first.
    game->send({orvek::CloseWindow{2}});
    ASSERT_TRUE(wait_until([&] { return !game->messages_of<orvek::WindowClosed>().empty(); }));
    // Seven chats are left, so there is room for this one. It gets id 14 although 2 is free again,
    // so a late message for the closed window cannot reach the new one.
    friends->open_chat(QStringLiteral("c-new"));
    ASSERT_TRUE(wait_until([&] { return game->messages_of<orvek::WindowOpened>().size() == 14; }));
    EXPECT_EQ(game->messages_of<orvek::WindowOpened>().back().window, 14U);
}

// Follows a comment from the game's keys through the window to the SDK server, with the profile
// answer in between.
TEST_F(OverlayHostTest, ACommentTypedInAProfileWindowReachesTheLauncher) {
    start_host();
    auto game = connect_game();
    game->send({orvek::OpenFriends{}});
    ASSERT_TRUE(wait_until([&] { return host->window_state(1) != nullptr; }));
    static_cast<social::FriendsWindowState*>(host->window_state(1))->open_profile(QStringLiteral("u2"));
    // The window asks the launcher for the profile by itself when it opens; the test answers in
    // the server's place.
    ASSERT_TRUE(wait_until([&] { return !sdk_server.received_of<orvek::GetProfile>().empty(); }));
    EXPECT_EQ(sdk_server.received_of<orvek::GetProfile>().front().target, "u2");

    orvek::SdkProfile profile;
    profile.user_id = "u2";
    profile.username = "amiga";
    profile.display_name = "Amiga";
    profile.comments = {{"c1", "u3", "bia", "Bia", "gg", "2020-01-01T00:00:00Z", false}};
    sdk_server.send({orvek::Profile{1, profile}});
    ASSERT_TRUE(wait_until([&] {
        // The profile is window 2 here, as no chat was opened: ids run on across the kinds of
        // window. Waiting for the name and the comment makes sure the field is looked up in a
        // window that is already filled.
        auto* state = static_cast<OverlayWindowState*>(host->window_state(2));
        return state && state->profile_display_name() == "Amiga" && state->profile_comment_count() == 1;
    }));

    auto* field = item(2, "commentField");
    ASSERT_NE(field, nullptr);
    // Input goes by position in the window, so the field's centre is mapped from its own
    // coordinates to the scene's.
    const QPointF centre = field->mapToScene(QPointF(field->width() / 2, field->height() / 2));
    game->click(static_cast<float>(centre.x()), static_cast<float>(centre.y()), 2);
    // The click puts the cursor in the field, and Focus tells the window that it holds the game's
    // keyboard; the keys that follow name the window, not the field.
    game->send({orvek::Focus{2, true}});
    game->send({orvek::Key{2, true, {"text", "o"}}});
    game->send({orvek::Key{2, false, {"text", "o"}}});
    game->send({orvek::Key{2, true, {"text", "i"}}});
    game->send({orvek::Key{2, false, {"text", "i"}}});
    // Enter carries no text. It submits what was typed, and the two letters must arrive as one
    // comment.
    game->send({orvek::Key{2, true, {"enter", std::nullopt}}});
    game->send({orvek::Key{2, false, {"enter", std::nullopt}}});
    ASSERT_TRUE(wait_until([&] { return !sdk_server.received_of<orvek::AddProfileComment>().empty(); }));
    const auto comment = sdk_server.received_of<orvek::AddProfileComment>().front();
    EXPECT_EQ(comment.target, "u2");
    EXPECT_EQ(comment.content, "oi");
}

// Typed right after a chat opens, or is raised again, the text lands in its message field.
TEST_F(OverlayHostTest, AChatOpenedOrRaisedTakesTheKeyboardInItsMessageField) {
    start_host();
    auto game = connect_game();
    game->send({orvek::OpenFriends{}});
    ASSERT_TRUE(wait_until([&] { return host->window_state(1) != nullptr; }));
    auto* friends = static_cast<social::FriendsWindowState*>(host->window_state(1));
    // Gives window 2 the keyboard and types, but clicks nothing, so the letter reaches the message
    // field only if the host has focused that field itself.
    const auto type_and_send = [&](const std::string& letter) {
        game->send({orvek::Focus{2, true}});
        game->send({orvek::Key{2, true, {"text", letter}}});
        game->send({orvek::Key{2, false, {"text", letter}}});
        game->send({orvek::Key{2, true, {"enter", std::nullopt}}});
        game->send({orvek::Key{2, false, {"enter", std::nullopt}}});
    };

    friends->open_chat(QStringLiteral("u2"));
    ASSERT_TRUE(wait_until([&] { return host->window_state(2) != nullptr; }));
    // Typed once the game has the window's first picture, as a player would.
    ASSERT_TRUE(wait_until(
        [&] { return std::ranges::any_of(game->frames(), [](const auto& frame) { return frame.window == 2; }); }));
    type_and_send("a");
    ASSERT_TRUE(wait_until([&] { return sdk_server.received_of<orvek::SendChat>().size() == 1; }));
    EXPECT_EQ(sdk_server.received_of<orvek::SendChat>().back().content, "a");

    // The keyboard moves away (the title bar takes no text), then the friends window raises the chat again.
    auto* field = item(2, "message_field");
    ASSERT_NE(field, nullptr);
    // Takes the focus from the field directly, so that the raise below has something to restore.
    field->setFocus(false);
    // The chat with this friend is already open, so the request raises window 2 and opens no new
    // one, which is why the wait is for a WindowRaise.
    friends->open_chat(QStringLiteral("u2"));
    ASSERT_TRUE(wait_until([&] { return !game->messages_of<orvek::WindowRaise>().empty(); }));
    type_and_send("b");
    ASSERT_TRUE(wait_until([&] { return sdk_server.received_of<orvek::SendChat>().size() == 2; }));
    // Exactly "b" and not "ab": the field was emptied when the first message went out.
    EXPECT_EQ(sdk_server.received_of<orvek::SendChat>().back().content, "b");
}

// A friend's game shows in the friends window, the chat and the profile by its title, as the launcher
// names it; a game no catalogue names shows its id.
TEST_F(OverlayHostTest, TheFriendsWindowAChatAndAProfileNameTheFriendsGameByItsTitle) {
    start_host(30s, std::numeric_limits<std::uint64_t>::max(), [](OverlayHostOptions& options) {
        // Names one of the two games used below, so the other has to fall back to its id.
        options.catalogue = std::make_shared<const core::state::Catalogue>(
            std::vector<api::GameEntry>{{.id = "lanterns", .name = "Lanterns"}});
    });
    auto game = connect_game();
    game->send({orvek::OpenFriends{}});
    ASSERT_TRUE(wait_until([&] { return friends_window() != nullptr; }));
    sdk_server.send({orvek::Friends{1,
                                    {{"u2", "amiga", "Amiga", "in_game", "lanterns", std::nullopt, "accepted"},
                                     {"u3", "bia", "Bia", "in_game", "cinder-road", std::nullopt, "accepted"}}}});
    ASSERT_TRUE(wait_until([&] { return friends_window()->friend_count() == 2; }));
    // The friends window's rows name it so too.
    const auto presence_lines = [&] {
        // Gathers the presence text of every row, wherever it sits in the item tree. With no
        // window yet the list is empty, so the caller can keep polling.
        QStringList lines;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
            if (at->objectName() == QLatin1String("presence_label")) lines << at->property("text").toString();
            for (QQuickItem* child : at->childItems()) walk(child);
        };
        if (QQuickWindow* quick = host->quick_window(1)) walk(quick->contentItem());
        // Sorted so that the order of the rows does not matter. The comparison goes by character
        // code, where capitals come first, so "Lanterns" stands before "cinder-road" in the
        // expected list.
        lines.sort();
        return lines;
    };
    EXPECT_TRUE(wait_until([&] {
        return presence_lines() ==
               QStringList{QStringLiteral("Jogando: Lanterns"), QStringLiteral("Jogando: cinder-road")};
    })) << presence_lines().join(QLatin1Char('|')).toStdString();
    friends_window()->open_chat(QStringLiteral("u2"));
    friends_window()->open_chat(QStringLiteral("u3"));
    const auto game_shown = [&](std::uint32_t id, const char* user_id) {
        auto* chat = static_cast<social::ChatWindowState*>(host->window_state(id));
        return chat != nullptr && chat->friend_user_id() == QLatin1String(user_id) ? chat->friend_game_name()
                                                                                   : QStringLiteral("<none>");
    };
    EXPECT_TRUE(wait_until([&] { return game_shown(kChat, "u2") == QStringLiteral("Lanterns"); }))
        << game_shown(kChat, "u2").toStdString();
    EXPECT_TRUE(wait_until([&] { return game_shown(kChat + 1, "u3") == QStringLiteral("cinder-road"); }))
        << game_shown(kChat + 1, "u3").toStdString();

    // The two chats took ids 2 and 3, so this profile is window 4, kChat + 2 below.
    friends_window()->open_profile(QStringLiteral("u2"));
    ASSERT_TRUE(wait_until([&] { return !sdk_server.received_of<orvek::GetProfile>().empty(); }));
    orvek::SdkProfile profile;
    profile.user_id = "u2";
    profile.username = "amiga";
    profile.display_name = "Amiga";
    profile.status = "in_game";
    profile.current_game_id = "lanterns";
    // The answer carries the id of the request it belongs to, taken from what the server recorded.
    sdk_server.send({orvek::Profile{sdk_server.received_of<orvek::GetProfile>().front().request_id, profile}});
    const auto profile_game = [&] {
        auto* state = static_cast<OverlayWindowState*>(host->window_state(kChat + 2));
        return state != nullptr && state->profile_display_name() == "Amiga" ? state->profile_game_id().toStdString()
                                                                            : std::string("<none>");
    };
    EXPECT_TRUE(wait_until([&] { return profile_game() == "Lanterns"; })) << profile_game();
}

// The launcher says the game's account signed out: its chats close with their drafts, the friends
// window empties and says why, and nothing opens for the account until it is welcomed again. A message
// the launcher could not deliver is said so in its window and given back to the message field.
TEST_F(OverlayHostTest, TheOverlayShowsNothingOfAnAccountWhoseSessionEndedAndWorksAgainOnItsReturn) {
    start_host();
    auto game = connect_game();
    game->send({orvek::OpenFriends{}});
    ASSERT_TRUE(wait_until([&] { return friends_window() != nullptr; }));
    sdk_server.send({orvek::Friends{1, {{"u2", "amiga", "Amiga", "online", std::nullopt, std::nullopt, "accepted"}}}});
    ASSERT_TRUE(wait_until([&] { return friends_window()->friend_count() == 1; }));
    // The name comes from the fake server's welcome. It is checked before the session ends, so
    // that the empty name expected afterwards is a real change.
    ASSERT_TRUE(wait_until([&] { return friends_window()->own_display_name() == "Jogador"; }));
    friends_window()->open_chat(QStringLiteral("u2"));
    ASSERT_TRUE(wait_until([&] { return item(kChat, "message_field") != nullptr; }));
    // Written straight into the field and never sent: the draft that must be gone when the chat
    // opens again.
    item(kChat, "message_field")->setProperty("text", QStringLiteral("rascunho"));

    sdk_server.send({orvek::SessionEnded{}});
    ASSERT_TRUE(wait_until([&] { return host->window_state(kChat) == nullptr; }));
    ASSERT_TRUE(wait_until([&] { return !game->messages_of<orvek::WindowClosed>().empty(); }));
    EXPECT_EQ(game->messages_of<orvek::WindowClosed>().front().window, kChat);
    // The friends window itself stays open through all of this, so this pointer remains good until
    // the end of the test.
    auto* friends = friends_window();
    EXPECT_EQ(friends->friend_count(), 0);
    EXPECT_EQ(friends->friends().rows().size(), 0);
    EXPECT_EQ(friends->own_display_name(), "");
    EXPECT_EQ(friends->own_username(), "");
    EXPECT_FALSE(friends->signed_in());
    EXPECT_TRUE(friends->action_message().startsWith("Sessão encerrada")) << friends->action_message().toStdString();

    // Asked for meanwhile, the account's chat and profile do not open; a world hosted is told after
    // these commands have run.
    friends->open_chat(QStringLiteral("u2"));
    friends->open_profile(QStringLiteral("u2"));
    sdk_server.send({orvek::HostingState{true}});
    ASSERT_TRUE(wait_until([&] { return friends->hosting_game(); }));
    EXPECT_EQ(host->window_state(kChat + 1), nullptr);
    // The single request is the one from the first chat; the refused one asked the launcher for
    // nothing.
    EXPECT_EQ(sdk_server.received_of<orvek::GetChatHistory>().size(), 1u);
    EXPECT_TRUE(sdk_server.received_of<orvek::GetProfile>().empty());

    // The host has already asked for friends before, so the count is taken first and the new
    // welcome must raise it.
    const std::size_t friend_requests = sdk_server.received_of<orvek::GetFriends>().size();
    sdk_server.send({orvek::Welcome{1, {"u1", "player", "Jogador"}}});
    ASSERT_TRUE(wait_until([&] { return sdk_server.received_of<orvek::GetFriends>().size() > friend_requests; }));
    ASSERT_TRUE(wait_until([&] { return friends->signed_in(); }));
    EXPECT_EQ(friends->action_message(), "");
    EXPECT_EQ(friends->own_display_name(), "Jogador");

    friends->open_chat(QStringLiteral("u2"));
    // The chat and the profile refused above used up no ids, so the next window after 2 is 3.
    constexpr std::uint32_t reopened = kChat + 1;
    ASSERT_TRUE(wait_until([&] { return item(reopened, "message_field") != nullptr; }));
    QQuickItem* field = item(reopened, "message_field");
    EXPECT_EQ(field->property("text").toString(), "") << "the draft went with the session";
    ASSERT_TRUE(wait_until([&] {
        return std::ranges::any_of(game->frames(), [](const auto& frame) { return frame.window == reopened; });
    }));
    game->send({orvek::Focus{reopened, true}});
    for (const char* letter : {"o", "i"}) {
        game->send({orvek::Key{reopened, true, {"text", letter}}});
        game->send({orvek::Key{reopened, false, {"text", letter}}});
    }
    game->send({orvek::Key{reopened, true, {"enter", std::nullopt}}});
    game->send({orvek::Key{reopened, false, {"enter", std::nullopt}}});
    ASSERT_TRUE(wait_until([&] { return sdk_server.received_of<orvek::SendChat>().size() == 1; }));
    // Kept for its request id, which the error below must carry to be matched to this message.
    const orvek::SendChat sent = sdk_server.received_of<orvek::SendChat>().front();
    EXPECT_EQ(sent.content, "oi");
    // The field has to be empty before the error is sent; otherwise finding "oi" in it later would
    // not show that the text was given back.
    EXPECT_TRUE(wait_until([&] { return field->property("text").toString().isEmpty(); }));

    sdk_server.send({orvek::Error{sent.request_id, "Erro ao enviar mensagem: Amigo não encontrado"}});
    auto* chat = static_cast<social::ChatWindowState*>(host->window_state(reopened));
    ASSERT_TRUE(wait_until([&] { return !chat->composer_notice().isEmpty(); }));
    EXPECT_TRUE(chat->composer_notice().contains("Amigo não encontrado")) << chat->composer_notice().toStdString();
    EXPECT_EQ(field->property("text").toString(), "oi");
    EXPECT_NE(item(reopened, "composer_notice"), nullptr);
}

// The invite button needs two things at once, a hosted world and a friend who is online. The test
// adds the first, then takes the second away.
TEST_F(OverlayHostTest, AWorldTheLauncherSaysIsHostedShowsInTheFriendsWindow) {
    start_host();
    auto game = connect_game();
    game->send({orvek::OpenFriends{}});
    ASSERT_TRUE(wait_until([&] { return friends_window() != nullptr; }));
    const auto amiga = [](std::string status) {
        return orvek::SdkFriend{"u2", "amiga", "Amiga", std::move(status), std::nullopt, std::nullopt, "accepted"};
    };
    sdk_server.send({orvek::Friends{1, {amiga("online")}}});
    ASSERT_TRUE(wait_until([&] { return friends_window()->friend_count() == 1; }));
    // The friend is already online here, so the missing button is due to the world alone.
    EXPECT_FALSE(friends_window()->hosting_game());
    EXPECT_EQ(item(1, "invite_button"), nullptr);

    sdk_server.send({orvek::HostingState{true}});
    ASSERT_TRUE(wait_until([&] { return item(1, "invite_button") != nullptr; }));
    EXPECT_TRUE(friends_window()->hosting_game());

    // The window filled again for a presence change keeps it; a friend gone offline cannot be invited.
    sdk_server.send({orvek::FriendPresence{"u2", "offline", std::nullopt, std::nullopt}});
    // A count of zero shows that the presence change has been taken in, so what is checked next is
    // the window as filled after it.
    ASSERT_TRUE(wait_until([&] { return friends_window()->online_count() == 0; }));
    EXPECT_TRUE(friends_window()->hosting_game());
    ASSERT_TRUE(wait_until([&] { return item(1, "invite_button") == nullptr; }));
}

// The SDK's friend list carries requests either way beside the friends; the window lists and counts
// the friends alone, as the main window does.
TEST_F(OverlayHostTest, TheFriendsWindowListsAndCountsOnlyAcceptedFriends) {
    start_host();
    auto game = connect_game();
    game->send({orvek::OpenFriends{}});
    ASSERT_TRUE(wait_until([&] { return friends_window() != nullptr; }));
    // Uses the id for the user id, the user name and the display name alike, since the cases
    // differ in status and friendship alone.
    const auto entry = [](std::string id, std::string status, std::string friendship) {
        return orvek::SdkFriend{id, id, id, std::move(status), std::nullopt, std::nullopt, std::move(friendship)};
    };
    sdk_server.send({orvek::Friends{1,
                                    {entry("ana", "online", "accepted"), entry("rafa", "online", "pending_outgoing"),
                                     entry("caio", "online", "pending_incoming"), entry("dora", "offline", "accepted"),
                                     entry("eli", "online", "blocked")}}});
    ASSERT_TRUE(wait_until([&] { return !friends_window()->friends().rows().empty(); }));
    // Five entries, of which ana and dora are accepted; of these two only ana is online. The other
    // three are online as well, so counting them by mistake would give 4.
    EXPECT_EQ(friends_window()->friend_count(), 2);
    EXPECT_EQ(friends_window()->online_count(), 1);
    std::vector<std::string> listed;
    for (const auto& row : friends_window()->friends().rows())
        listed.push_back(row.user_id.toStdString() + " " + row.friendship_status.toStdString());
    EXPECT_EQ(listed, (std::vector<std::string>{"ana accepted", "dora accepted"}));
    auto* header = item(1, "list_header_label");
    // The heading must show the same count as the model, 2, and not the length of the list the
    // server sent.
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->property("text").toString().toStdString(), "TODOS OS AMIGOS (2)");
}

// A friend's message with no chat window open counts in its row of the friends window, each time a
// change of that row alone, and opening the chat reads it.
TEST_F(OverlayHostTest, AnUnreadMessageChangesTheFriendsRowInPlaceUntilTheChatOpens) {
    start_host();
    auto game = connect_game();
    game->send({orvek::OpenFriends{}});
    ASSERT_TRUE(wait_until([&] { return friends_window() != nullptr; }));
    sdk_server.send({orvek::Friends{1,
                                    {{"u2", "amiga", "Amiga", "online", std::nullopt, std::nullopt, "accepted"},
                                     {"u3", "bia", "Bia", "online", std::nullopt, std::nullopt, "accepted"}}}});
    ASSERT_TRUE(wait_until([&] { return friends_window()->friend_count() == 2; }));
    ui::GadgetListModel<social::FriendItem>& rows = friends_window()->friends();
    const auto found = std::ranges::find(rows.rows(), QString("u2"), &social::FriendItem::user_id);
    ASSERT_NE(found, rows.rows().end());
    // The row's place is worked out once and used to the end. That holds because messages must
    // change the row where it stands; a reset or a move would make the index wrong.
    const int index = static_cast<int>(found - rows.rows().begin());
    // Both watchers are connected after the list has been filled, so they record what the messages
    // and the opened chat cause and nothing of the first filling.
    std::vector<int> changed;
    int resets = 0;
    QObject::connect(&rows, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& first) { changed.push_back(first.row()); });
    QObject::connect(&rows, &QAbstractItemModel::modelReset, [&] { ++resets; });

    const auto message = [](std::string id) {
        return orvek::ChatReceived{{std::move(id), "u2", "Amiga", "u1", "oi", false, "2026-03-14T20:50:00-03:00"}};
    };
    sdk_server.send({message("m1")});
    ASSERT_TRUE(wait_until([&] { return rows.row(index).unread_count == 1; }));
    sdk_server.send({message("m2")});
    ASSERT_TRUE(wait_until([&] { return rows.row(index).unread_count == 2; }));
    // One change for each message and both for this row. A list filled anew would show up as a
    // reset or as changes to the other friend's row.
    EXPECT_EQ(changed, (std::vector<int>{index, index}));

    friends_window()->open_chat(QStringLiteral("u2"));
    ASSERT_TRUE(wait_until([&] { return rows.row(index).unread_count == 0; }));
    // Opening the chat sets the count back to 0, which is the third and last change of the row.
    EXPECT_EQ(changed, (std::vector<int>{index, index, index}));
    EXPECT_EQ(resets, 0);

    // A message shown in the open chat is read: the conversation is read from the server again, which
    // counts it read there and in the launcher.
    const auto histories = [&] {
        // Counts the requests for this friend's conversation, which is how the host shows that it
        // has read a message.
        const auto asked = sdk_server.received_of<orvek::GetChatHistory>();
        return std::ranges::count_if(asked, [](const auto& request) { return request.user_id == "u2"; });
    };
    // Taken with the chat already open, so the increase of one belongs to the message sent next.
    const auto before = histories();
    sdk_server.send({message("m3")});
    ASSERT_TRUE(wait_until([&] { return histories() == before + 1; }));
    // The unread count stays at 0 because the chat that shows the message is open.
    EXPECT_EQ(rows.row(index).unread_count, 0);
}

// The friends window, a chat and a profile opened from it, and the game's keyboard moved off the
// chat, whose message field took it on opening: nothing changes any more, and every frame of the
// opening has been sent.
void OverlayHostTest::open_windows_at_rest(std::unique_ptr<FakeGame>& game) {
    start_host();
    game = connect_game();
    ASSERT_NE(game, nullptr);
    game->send({orvek::OpenFriends{}});
    ASSERT_TRUE(wait_until([&] { return friends_window() != nullptr; }));
    friends_window()->open_chat(QStringLiteral("u2"));
    friends_window()->open_profile(QStringLiteral("u3"));
    // Three windows, and each sends at least one frame when it opens. This is a lower bound; the
    // idle wait at the end takes in whatever else the opening causes.
    ASSERT_TRUE(wait_until([&] { return game->frames().size() >= 3; }));
    const QQuickItem* field = item(kChat, "message_field");
    ASSERT_NE(field, nullptr);
    // The profile opened later, yet the chat's field still has the focus: each window keeps its
    // own.
    ASSERT_TRUE(field->hasActiveFocus());
    // A field with the keyboard blinks its cursor, and each blink is a frame, so the windows could
    // not come to rest while it has the focus.
    game->send({orvek::Focus{kChat, false}});
    ASSERT_TRUE(wait_until([&] { return !field->hasActiveFocus(); }));
    ASSERT_TRUE(wait_for_idle_frames(*game, minimize_friends()));
}

TEST_F(OverlayHostTest, WindowsThatDoNotChangeSendNoFrames) {
    std::unique_ptr<FakeGame> game;
    ASSERT_NO_FATAL_FAILURE(open_windows_at_rest(game));
    // The result is optional, and an empty one is not equal to 0, so passes that could not be
    // counted fail the test as well.
    EXPECT_EQ(frames_over_passes(*game, 5, minimize_friends()), 0U);
}

// A field with the keyboard blinks its cursor: once the field has shown that it holds the keyboard,
// each blink costs a frame of the cursor's own pixels, and nothing else is sent.
TEST_F(OverlayHostTest, AFocusedFieldSendsOnlyItsCursor) {
    std::unique_ptr<FakeGame> game;
    ASSERT_NO_FATAL_FAILURE(open_windows_at_rest(game));
    // From a state of rest, giving the chat its keyboard back is the one change made here.
    game->send({orvek::Focus{kChat, true}});
    const QQuickItem* field = item(kChat, "message_field");
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(wait_until([&] { return field->hasActiveFocus(); }));
    // The pass that draws the focused look, border and all, ends before this returns.
    ASSERT_TRUE(frames_over_passes(*game, 1, minimize_friends()).has_value());
    // Frames up to this point belong to the opening and to the focused look; those from this index
    // on must be the cursor's.
    const std::size_t before = game->frames().size();
    // Hidden and shown again.
    ASSERT_TRUE(wait_until([&] { return game->frames().size() >= before + 2; }));
    // The cursor's rectangle is in the field's coordinates and is mapped to the scene. The scale
    // is 1 because open_windows_at_rest() connects its game without giving another.
    const PixelRect cursor = pixels_of(field->mapRectToScene(field->property("cursorRectangle").toRectF()), 1.0F);
    const auto frames = game->frames();
    for (std::size_t i = before; i < frames.size(); ++i) {
        // The window is checked too, so a frame from the friends or the profile window would fail
        // even if its rectangle happened to fit.
        EXPECT_EQ(frames[i].window, kChat) << "frame " << i;
        EXPECT_TRUE(holds(cursor, frames[i]))
            << "frame " << i << ": " << describe(frames[i]) << "; cursor " << cursor.width << " x " << cursor.height
            << " at " << cursor.x << ", " << cursor.y;
    }
}

// Moves the pointer onto the close button and checks that the frames this causes stay within the
// button. At scale 1.5 an edge can fall inside a pixel, which is why the area is rounded outwards.
TEST_F(OverlayHostTest, AHoveredButtonSendsOnlyItsOwnPixels) {
    for (const float scale : {1.0F, 1.5F, 2.0F}) {
        SCOPED_TRACE(scale);
        start_host();
        auto game = connect_game(scale);
        game->send({orvek::OpenFriends{}});
        ASSERT_TRUE(wait_until([&] { return friends_window() != nullptr; }));
        ASSERT_TRUE(wait_for_idle_frames(*game, minimize_friends()));
        const std::size_t before = game->frames_before<orvek::WindowMinimized>().back();

        const QQuickItem* button = item(1, "close_button");
        ASSERT_NE(button, nullptr);
        // The button's whole area in scene coordinates. Its centre serves as the pointer's target
        // below, in logical units at every scale.
        const QRectF area = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        game->send(
            {orvek::PointerMove{1, static_cast<float>(area.center().x()), static_cast<float>(area.center().y())}});
        ASSERT_TRUE(wait_until([&] { return game->frames().size() > before; }));
        // The hover may take several frames to draw; waiting for rest makes the loop below see
        // them all.
        ASSERT_TRUE(wait_for_idle_frames(*game, minimize_friends()));

        const PixelRect pixels = pixels_of(area, scale);
        const auto frames = game->frames();
        for (std::size_t i = before; i < frames.size(); ++i)
            EXPECT_TRUE(holds(pixels, frames[i]))
                << "frame " << i << ": " << describe(frames[i]) << "; button " << pixels.width << " x " << pixels.height
                << " at " << pixels.x << ", " << pixels.y;
        // Ended inside the loop, because the next scale starts a new host on the same endpoint and
        // connects a new game to it.
        host.reset();
        game.reset();
    }
}

// When an image would exceed the byte limit, the host logs a warning and ends that game's stream.
// Three cases pass the limit in different ways, on opening, on a new scale and on a resize; the
// fourth stays below it and keeps its stream.
TEST_F(OverlayHostTest, AWindowImageThatCannotBeMadeEndsTheGamesStream) {
    const test::LogCapture log;
    constexpr std::string_view kNoImage = "overlay ui-host: no memory for a";
    // Room for the friends window's 340 x 600 image at scale 1 (816,000 bytes), not at scale 2
    // (3,264,000 bytes) nor at 1000 x 1000.
    constexpr std::uint64_t kLimit = 2'000'000;
    using Games = std::vector<std::unique_ptr<FakeGame>>;
    struct Case {
        const char* name;
        float scale;
        // What follows the friends window's first frame, if anything; the last game is the one looked at.
        std::function<void(Games&)> then;
        // Tells whether the last game still gets pictures; if not, its stream has ended and
        // nothing sent later may reach it.
        bool image_made;
        // How many windows the last game is told of. An image that fails on opening or for a new
        // game leaves 0, as the window is not announced without one; the resized window was
        // announced before, hence 1.
        std::size_t announced;
    };
    const std::vector<Case> cases = {
        {"opened too large", 2.0F, nullptr, false, 0},
        {"rescaled by a new game", 1.0F, [this](Games& games) { games.push_back(connect_game(2.0F)); }, false, 0},
        {"resized too large", 1.0F,
         [](Games& games) {
             // 1000 x 1000 x 4 = 4,000,000 bytes, twice the limit.
             games.back()->send({orvek::ResizeWindow{1, 1000, 1000}});
         },
         false, 1},
        {"resized within the room", 1.0F,
         [](Games& games) {
             // 400 x 600 x 4 = 960,000 bytes, well within the limit.
             games.back()->send({orvek::ResizeWindow{1, 400, 600}});
         },
         true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_host(30s, kLimit);
        Games games;
        games.push_back(connect_game(c.scale));
        // The log runs on through all the cases, so a new warning is recognised by the count going
        // up.
        const std::size_t warned = log.count(kNoImage);
        games.back()->send({orvek::OpenFriends{}});
        ASSERT_TRUE(wait_until([&] { return friends_window() != nullptr; }));
        if (c.then) {
            // The first picture has to be there before the next step, so that the image that fails
            // is the one the step asks for.
            ASSERT_TRUE(wait_until([&] { return !games.back()->frames().empty(); }));
            c.then(games);
        }
        // Picked after the step, because the rescaling case adds a second game and that is the one
        // to look at.
        FakeGame& game = *games.back();
        ASSERT_TRUE(wait_until([&] {
            if (c.image_made) return game.frames().back().width == 400;
            return log.count(kNoImage) > warned;
        }));

        // A command that answers the game, then the game's end of the stream: all the host sent is read.
        const std::size_t shown = sdk_server.received_of<orvek::ShowLauncher>().size();
        friends_window()->open_launcher();
        ASSERT_TRUE(wait_until([&] { return sdk_server.received_of<orvek::ShowLauncher>().size() > shown; }));
        game.stop_sending();
        ASSERT_TRUE(wait_until([&] { return game.ended(); }));
        // The game hears of the launcher being opened only while its stream is alive, so this one
        // message tells the two outcomes apart.
        EXPECT_EQ(game.messages_of<orvek::OpenLauncher>().size(), c.image_made ? 1U : 0U);
        EXPECT_EQ(game.messages_of<orvek::WindowOpened>().size(), c.announced);
        host.reset();
        games.clear();
    }
}

// Two ways for a host to end by itself: its game disconnects, or no game connects within the
// limit. In both it must remove its socket file.
TEST_F(OverlayHostTest, TheHostEndsWhenItsGameLeavesOrNeverComes) {
    start_host();
    {
        // Destroyed at the end of this block, which closes the connection; that is the game
        // leaving.
        auto game = connect_game();
        ASSERT_TRUE(game);
    }
    ASSERT_TRUE(wait_until([&] { return finished; }));
    EXPECT_FALSE(std::filesystem::exists(endpoint()));

    // Cleared by hand, or the next wait would succeed at once on the first host's signal.
    finished = false;
    start_host(100ms);
    ASSERT_TRUE(wait_until([&] { return finished; }));
    EXPECT_FALSE(std::filesystem::exists(endpoint()));
}

// Records the input the host hands a window, one line per event.
class InputLog : public QObject {
public:
    // Lets every event through to the window by returning the base class's answer, so watching
    // does not change what the window does. Key releases are not logged; the text length is
    // counted in UTF-16 units, in which "é" is one.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonRelease) {
            const QPointF at = static_cast<QMouseEvent*>(event)->position();
            lines << QStringLiteral("mouse %1 at %2,%3").arg(int(event->type())).arg(at.x()).arg(at.y());
        } else if (event->type() == QEvent::Wheel) {
            const QPoint by = static_cast<QWheelEvent*>(event)->pixelDelta();
            lines << QStringLiteral("wheel %1,%2").arg(by.x()).arg(by.y());
        } else if (event->type() == QEvent::KeyPress) {
            lines << QStringLiteral("key of %1 characters").arg(static_cast<QKeyEvent*>(event)->text().size());
        }
        return QObject::eventFilter(watched, event);
    }
    QStringList lines;
};

// Sends bad and good input on one connection and compares the complete list of events the window
// got.
TEST_F(OverlayHostTest, InputWithAValueOutOfRangeIsDroppedAndTheConnectionStays) {
    start_host();
    auto game = connect_game();
    game->send({orvek::OpenFriends{}});
    ASSERT_TRUE(wait_until([&] { return host->quick_window(1) != nullptr; }));
    InputLog log;
    host->quick_window(1)->installEventFilter(&log);

    // Past the float range, so each arrives as an infinity.
    for (const char* json : {R"({"type":"pointer_move","window":1,"x":1e39,"y":5})",
                             R"({"type":"pointer_down","window":1,"x":5,"y":-1e39,"button":"left"})",
                             R"({"type":"pointer_up","window":1,"x":1e39,"y":1e39,"button":"left"})",
                             R"({"type":"scroll","window":1,"x":5,"y":5,"dx":0,"dy":1e39})",
                             R"({"type":"scroll","window":1,"x":-1e39,"y":5,"dx":0,"dy":3})"})
        game->send_json(json);
    // Key text is counted in characters, as chat text is: 2,000 two-byte letters pass, 2,001 do not.
    std::string letters;
    // 2,000 letters are 4,000 bytes in UTF-8, so a limit counted in bytes would give another
    // result than one counted in characters.
    for (int i = 0; i < 2000; ++i) letters += "é";
    // The text that is too long goes first. Input keeps its order, so had it been let through it
    // would stand ahead of the accepted one in the log.
    game->send({orvek::Key{1, true, {"text", letters + "é"}}});
    game->send({orvek::Key{1, true, {"text", letters}}});
    game->send({orvek::PointerMove{1, 5, 6}});
    game->send({orvek::Scroll{1, 5, 6, 0, 3}});
    ASSERT_TRUE(wait_until([&] { return log.lines.size() >= 3; }));
    // Three lines in the order sent: the accepted key, the move and the scroll. None of the five
    // infinities and no key of 2,001 characters is among them.
    EXPECT_EQ(log.lines, (QStringList{"key of 2000 characters",
                                      QStringLiteral("mouse %1 at 5,6").arg(int(QEvent::MouseMove)), "wheel 0,3"}));
    EXPECT_FALSE(finished);
    EXPECT_FALSE(game->ended());
}

// A number past even the double range is an infinity like any other: every input kind that carries
// one is dropped, and the friends window then opens on the same connection.
TEST_F(OverlayHostTest, InputWithANumberPastTheDoubleRangeIsDroppedAndTheConnectionStays) {
    start_host();
    auto game = connect_game();
    // N marks the one number to replace in each message; the letter occurs nowhere else in them,
    // so the first N found is the right one. Both signs are tried, which makes twelve messages.
    const char* kinds[] = {R"({"type":"pointer_move","window":1,"x":N,"y":5})",
                           R"({"type":"pointer_down","window":1,"x":5,"y":N,"button":"left"})",
                           R"({"type":"pointer_up","window":1,"x":N,"y":5,"button":"left"})",
                           R"({"type":"scroll","window":1,"x":N,"y":5,"dx":0,"dy":3})",
                           R"({"type":"scroll","window":1,"x":5,"y":5,"dx":N,"dy":0})",
                           R"({"type":"scroll","window":1,"x":5,"y":5,"dx":0,"dy":N})"};
    for (const char* kind : kinds) {
        for (const char* number : {"1e999", "-1e999"}) {
            std::string json = kind;
            json.replace(json.find('N'), 1, number);
            game->send_json(json);
        }
    }
    // The same connection must still be read after all twelve, and opening a window is the
    // plainest proof of it.
    game->send({orvek::OpenFriends{}});
    ASSERT_TRUE(wait_until([&] { return host->quick_window(1) != nullptr; }));
    EXPECT_FALSE(finished);
    EXPECT_FALSE(game->ended());
}

// A profile with more mutual friends than the window is wide scrolls sideways under the game's wheel
// (how far is the toolkit's wheel handling; a negative amount goes right).
TEST_F(OverlayHostTest, AProfileWithManyMutualFriendsScrollsSidewaysUnderTheGamesWheel) {
    start_host();
    auto game = connect_game();
    game->send({orvek::OpenFriends{}});
    ASSERT_TRUE(wait_until([&] { return friends_window() != nullptr; }));
    friends_window()->open_profile(QStringLiteral("u2"));
    orvek::SdkProfile profile;
    profile.user_id = "u2";
    profile.username = "amiga";
    // Thirty friends are more than fit side by side in the window, and the wait below makes sure
    // the content really is wider than the space for it before anything is scrolled.
    for (int i = 0; i < 30; ++i) {
        const std::string id = "m" + std::to_string(i);
        profile.mutual_friends.push_back({id, "amigo" + std::to_string(i), "", "online", {}, {}, "accepted"});
    }
    sdk_server.send({orvek::Profile{1, profile}});
    ASSERT_TRUE(wait_until([&] {
        auto* state = static_cast<OverlayWindowState*>(host->window_state(2));
        return state && state->mutual_friend_count() == 30;
    }));
    QQuickItem* area = nullptr;
    ASSERT_TRUE(wait_until([&] {
        area = item(2, "contentArea");
        return area && area->property("contentWidth").toDouble() > area->property("availableWidth").toDouble();
    }));
    // The scroll area's content item is the flickable, the item whose contentX and contentY tell
    // how far it has moved.
    auto* flickable = area->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(flickable, nullptr);
    // The pointer is placed over the middle of the area, since wheel input goes to what lies under
    // it.
    const QPointF at = area->mapToScene(QPointF(area->width() / 2, area->height() / 2));
    for (int i = 0; i < 4; ++i)
        game->send({orvek::Scroll{2, static_cast<float>(at.x()), static_cast<float>(at.y()), -40.5F, 0}});
    EXPECT_TRUE(wait_until([&] { return flickable->property("contentX").toDouble() > 0; }));
    // The vertical amount sent was 0, so the content must not have moved up or down.
    EXPECT_DOUBLE_EQ(flickable->property("contentY").toDouble(), 0);
}

// Scroll amounts arrive in logical pixels with fractions; the window's wheel events carry whole ones.
TEST(OverlayHostScroll, FractionsAddUpAndAReversalStartsAfresh) {
    struct Step {
        float dx;
        float dy;
        QPoint whole;
    };
    // One object takes all the steps, because each result depends on the fraction the step before
    // left. Horizontally 0.4 three times gives 1.2: 1 is handed out and 0.2 kept. An amount of 0
    // is no reversal, so the vertical -0.2 survives two steps and -0.8 completes it to -1. Each
    // axis counts for itself, and the last step shows the bound of 1,000,000 either way.
    ScrollRemainder remainder;
    const std::vector<Step> steps = {
        {0.4F, -0.4F, {0, 0}},
        {0.4F, -0.4F, {0, 0}},
        {0.4F, -0.4F, {1, -1}},     // 1.2 and -1.2
        {2.5F, 0, {2, 0}},          // 0.2 left over, 2.7
        {-0.75F, 0, {0, 0}},        // the other way: 0.7 dropped
        {-0.25F, -0.8F, {-1, -1}},  // -0.2 left over vertically
        {1e30F, -1e30F, {1'000'000, -1'000'000}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(remainder.add(steps[i].dx, steps[i].dy), steps[i].whole) << "step " << i;
}

// The renderer's own account of what it redrew is all the game gets after the first frame: at every
// scale, the game's copy must come out exactly as the host's image.
TEST_F(OverlayHostTest, FramesCarryEveryPixelTheRendererRedrew) {
    // Compared line by line over width x 4 bytes, so padding at the end of a line does not count.
    // The images must have four bytes to a pixel. A null image is never the same, which covers a
    // game that has no picture yet.
    const auto same = [](const QImage& a, const QImage& b) {
        if (a.isNull() || a.size() != b.size()) return false;
        for (int y = 0; y < a.height(); ++y)
            if (std::memcmp(a.constScanLine(y), b.constScanLine(y), static_cast<std::size_t>(a.width()) * 4) != 0)
                return false;
        return true;
    };
    for (const float scale : {1.0F, 1.5F, 2.0F}) {
        SCOPED_TRACE(scale);
        start_host();
        auto game = connect_game(scale);
        game->send({orvek::OpenFriends{}});
        ASSERT_TRUE(wait_until([&] { return friends_window() != nullptr; }));
        ASSERT_TRUE(wait_for_idle_frames(*game, minimize_friends()));
        // The frames so far built the game's first copy; the last check needs at least one that
        // came after them.
        const std::size_t whole = game->frames().size();
        // The pointer goes from button to button, so each step redraws two places: the button it
        // leaves and the one it reaches. Waiting for rest each time keeps the steps from being
        // merged into one picture.
        for (const char* name : {"launcher_button", "minimize_button", "close_button", "copy_code_button"}) {
            const QQuickItem* button = item(1, name);
            ASSERT_NE(button, nullptr) << name;
            const QPointF at = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
            game->send({orvek::PointerMove{1, static_cast<float>(at.x()), static_cast<float>(at.y())}});
            ASSERT_TRUE(wait_for_idle_frames(*game, minimize_friends())) << name;
        }
        // Takes the hover off the last button, so the copy must also be right where something was
        // drawn back to its plain look.
        game->send({orvek::PointerExit{1}});
        ASSERT_TRUE(wait_until([&] { return game->frames().size() > whole; }));
        // Polled because the host may have drawn a picture whose frame has not reached the game
        // yet.
        ASSERT_TRUE(wait_until([&] { return same(game->image(1), host->window_image(1)); }));
        host.reset();
        game.reset();
    }
}

// --- the socket before and after the hello

// Opens a connection to the host's socket and sends `bytes` on it, whatever the host does meanwhile.
int connect_and_send(const std::string& endpoint, const std::string& bytes) {
    // The caller owns the descriptor and closes it. With no bytes given it stays a silent
    // connection, one that has not said hello.
    const int fd = orvek::connect_overlay_endpoint(endpoint);
    EXPECT_GE(fd, 0);
    if (fd >= 0 && !bytes.empty()) (void)orvek::write_all(fd, bytes);
    return fd;
}

// Four bytes, lowest first: 100 becomes 64 00 00 00 in hex, and 65,537 becomes 01 00 01 00.
std::string length_bytes(std::uint32_t value) {
    std::string out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

// A hello whose message (kind byte and JSON) is `size` bytes long, padded with white space.
std::string hello_of_size(std::uint32_t size) {
    // `size` includes the kind byte, so the JSON gets size - 1 bytes and the four length bytes
    // come on top. A size too small for the JSON cuts it off instead of padding it.
    std::string json = orvek::overlay_message_json(orvek::GameMessage{orvek::OverlayHello{1, kToken, 1}});
    json.resize(size - 1, ' ');
    return length_bytes(size) + '\x01' + json;
}

// Waits for one message and leaves the descriptor open. A read error or anything but a message is
// turned into a refusal with a text of its own, so a comparison with the host's "invalid session"
// fails and prints what happened.
orvek::OverlayHostMessage answer_on(int fd) {
    orvek::OverlayReader reader(fd);
    auto answer = reader.read_host_message();
    if (!answer) return {orvek::OverlayRejected{"read error: " + answer.error()}};
    if (const auto* message = std::get_if<orvek::OverlayHostMessage>(&*answer)) return *message;
    return {orvek::OverlayRejected{"no message"}};
}

// Covers hellos that stop part of the way and hellos at the edge of the size limit; in every case
// the host has to answer.
TEST_F(OverlayHostTest, AHelloMustComeWholeInTimeAndWithinItsSize) {
    start_host(30s, std::numeric_limits<std::uint64_t>::max(),
               [](OverlayHostOptions& options) { options.hello_limit = 200ms; });
    const orvek::OverlayHostMessage rejected{orvek::OverlayRejected{"invalid session"}};
    const orvek::OverlayHostMessage welcome{orvek::OverlayWelcome{1}};
    const std::string hello = hello_of_size(100);
    struct Case {
        const char* name;
        std::string bytes;
        orvek::OverlayHostMessage answer;
    };
    // Two bytes are half of the length itself; fifty are the whole length and the first 46 bytes
    // of the message. The limit counts the kind byte and the JSON but not the length bytes, so the
    // largest hello accepted takes four bytes more than kMaxHelloBytes on the wire.
    const std::vector<Case> cases = {
        {"nothing sent", "", rejected},
        {"half a length", hello.substr(0, 2), rejected},
        {"half a hello", hello.substr(0, 50), rejected},
        {"64 KiB exactly", hello_of_size(kMaxHelloBytes), welcome},
        {"one byte over 64 KiB", hello_of_size(kMaxHelloBytes + 1), rejected},
    };
    for (const Case& c : cases) {
        const int fd = connect_and_send(endpoint(), c.bytes);
        EXPECT_EQ(answer_on(fd), c.answer) << c.name;
        ::close(fd);
    }
    auto game = connect_game();
    EXPECT_TRUE(game);
}

// Fills every waiting place with silent connections, tries one more, then frees a place and lets
// the real game in.
TEST_F(OverlayHostTest, AtMostEightConnectionsWaitForTheirHello) {
    start_host(30s, std::numeric_limits<std::uint64_t>::max(),
               [](OverlayHostOptions& options) { options.hello_limit = 10min; });
    std::vector<int> silent;
    for (int i = 0; i < kMaxWaitingHellos; ++i) silent.push_back(connect_and_send(endpoint(), ""));
    // One more is closed unanswered, whatever it sends.
    const int ninth = connect_and_send(endpoint(), hello_of_size(100));
    orvek::OverlayReader reader(ninth);
    const auto closed = reader.read_host_message();
    // Either result means the host closed it. Closing a socket with bytes still unread can reach
    // the peer as an error in place of a plain end of stream.
    EXPECT_TRUE(!closed || std::holds_alternative<orvek::EndOfStream>(*closed));
    ::close(ninth);

    // A waiting connection that ends frees its place before it is answered.
    ::shutdown(silent.front(), SHUT_WR);
    // Reading the refusal first makes sure the place is free, so the game that connects next takes
    // the eighth and is not turned away.
    EXPECT_EQ(answer_on(silent.front()), orvek::OverlayHostMessage{orvek::OverlayRejected{"invalid session"}});
    auto game = connect_game();
    EXPECT_TRUE(game);
    for (const int fd : silent) ::close(fd);
}

// Here the limit is on all windows together, and a window too large for it is made smaller, not
// refused. The image limit is left unbounded so that it plays no part.
TEST_F(OverlayHostTest, WindowImagesStayWithinTheFrameMemory) {
    constexpr std::uint64_t kLimit = 8'000'000;
    constexpr std::uint64_t kFriendsImage = 340 * 600 * 4;
    start_host(30s, std::numeric_limits<std::uint64_t>::max(),
               [](OverlayHostOptions& options) { options.frame_memory_limit = kLimit; });
    // The newest frame of one window, or none. Its header gives the size of the whole image, even
    // when the frame carries just a part of it.
    const auto last_frame = [](FakeGame& game, std::uint32_t window) {
        std::optional<orvek::FrameHeader> last;
        for (const auto& frame : game.frames())
            if (frame.window == window) last = frame;
        return last;
    };
    const auto bytes = [](const orvek::FrameHeader& frame) { return std::uint64_t{frame.width} * frame.height * 4; };
    auto game = connect_game();
    game->send({orvek::OpenFriends{}});
    ASSERT_TRUE(wait_until([&] { return friends_window() != nullptr; }));
    friends_window()->open_chat(QStringLiteral("u2"));
    ASSERT_TRUE(wait_until([&] { return last_frame(*game, 2).has_value(); }));

    // The chat may take what the friends window leaves: the largest square of it.
    game->send({orvek::ResizeWindow{2, 4096, 4096}});
    // The chat opens 440 wide, so a wider image is one made after the resize.
    ASSERT_TRUE(wait_until([&] { return last_frame(*game, 2)->width > 440; }));
    const orvek::FrameHeader resized = *last_frame(*game, 2);
    EXPECT_EQ(resized.width, resized.height);
    EXPECT_LE(bytes(resized), kLimit - kFriendsImage);
    // The friends window's 816,000 bytes leave 7,184,000. A square of 1340 takes 7,182,400 and one
    // of 1341 would take 7,193,124, so the chat must come within one percent of the room and not
    // stop far below it.
    EXPECT_GT(bytes(resized), (kLimit - kFriendsImage) * 99 / 100);

    // A game at twice the scale: both windows drawn anew, together within the limit, and announced
    // at the logical size they got.
    auto sharp = connect_game(2.0F);
    ASSERT_TRUE(wait_until([&] { return last_frame(*sharp, 1) && last_frame(*sharp, 2); }));
    const orvek::FrameHeader friends = *last_frame(*sharp, 1);
    const orvek::FrameHeader chat = *last_frame(*sharp, 2);
    EXPECT_EQ(friends.width, 680U);
    EXPECT_LE(bytes(friends) + bytes(chat), kLimit);
    // At scale 2 the friends window takes 680 x 1200 x 4 = 3,264,000 bytes and leaves 4,736,000. A
    // chat of 544 x 544 logical units, 1088 pixels square, takes 4,734,976 of that, so the two
    // together nearly fill the limit.
    EXPECT_GT(bytes(friends) + bytes(chat), kLimit * 99 / 100);
    const auto opened = sharp->messages_of<orvek::WindowOpened>();
    ASSERT_EQ(opened.size(), 2U);
    // The announced size is the reduced one: doubled, it has to give the pixels of the image
    // exactly.
    EXPECT_EQ(opened[1].width * 2, chat.width);
    EXPECT_EQ(opened[1].height * 2, chat.height);
}

// --- sizes and texts

TEST(OverlayHostSizes, ALogicalSizeIsFittedToTheRoomLeft) {
    // `room` is in bytes, at four to a pixel, and `fitted` is the logical width and height
    // expected with a minimum of 380 x 480.
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        float scale;
        std::uint64_t room;
        std::pair<std::uint32_t, std::uint32_t> fitted;
    };
    // The first case uses its room to the last byte and stays as it is. In the third the height of
    // 480 is kept and the width gets the rest: 4,000,000 / (480 x 4) = 2083.3, so 2083. At scale 2
    // the room of 1000 x 1000 pixels is 500 x 500 logical units. With no room at all the minimum
    // comes out.
    for (const Case& c :
         {Case{460, 580, 1.0F, 460 * 580 * 4, {460, 580}}, Case{4096, 4096, 1.0F, 7'184'000, {1340, 1340}},
          Case{4096, 480, 1.0F, 4'000'000, {2083, 480}}, Case{1000, 1000, 2.0F, 4'000'000, {500, 500}},
          Case{4096, 4096, 1.0F, 0, {380, 480}}}) {
        const auto fitted = fit_logical_size(c.width, c.height, 380, 480, c.scale, c.room);
        EXPECT_EQ(fitted, c.fitted) << c.width << " x " << c.height << " in " << c.room;
        // The minimum is exempt because it is returned even when it does not fit, as with a room
        // of 0; every other result must stay within its room.
        if (fitted != std::pair{380U, 480U}) {
            const auto [w, h] = image_size(fitted.first, fitted.second, c.scale);
            EXPECT_LE(std::uint64_t{w} * h * 4, c.room);
        }
    }
}

TEST(OverlayHostSizes, PhysicalSizesRoundAndStayPositive) {
    struct Case {
        std::uint32_t logical;
        float scale;
        std::uint32_t pixels;
    };
    // Halves round up: 3 x 0.5 = 1.5 gives 2 and 1 x 0.5 gives 1. A size of 0 becomes 1, so an
    // image has at least one pixel each way.
    for (const Case& c : {Case{340, 1.5F, 510}, Case{600, 1.5F, 900}, Case{1, 0.5F, 1}, Case{0, 1.0F, 1},
                          Case{3, 0.5F, 2}, Case{4096, 4.0F, 16384}}) {
        EXPECT_EQ(physical_size(c.logical, c.scale), c.pixels) << c.logical << " x " << c.scale;
    }
    // A whole frame always fits in one message.
    const auto [w, h] = image_size(4096, 4096, 4.0F);
    EXPECT_EQ(w, 16384U);
    // 16384 x 16384 x 4 is 1,073,741,824 bytes. The product is worked out in 64 bits, and 300
    // bytes more must still fit in a message.
    EXPECT_LE(std::uint64_t{w} * h * 4 + 300, orvek::kMaxOverlayMessageBytes);
    // Width and height differ here, so a swapped pair would be noticed.
    EXPECT_EQ(image_size(4096, 4000, 1.0F), std::make_pair(4096U, 4000U));
}

// Compares two images of 5 x 4 pixels, first equal, which gives no rectangle, then with two pixels
// changed.
TEST(OverlayHostSizes, ChangedRectIsTheBoundingBoxOfTheDifference) {
    std::vector<std::uint8_t> a(5 * 4 * 4, 0);
    std::vector<std::uint8_t> b = a;
    EXPECT_FALSE(changed_rect(a.data(), b.data(), 5, 4));
    a[(1 * 5 + 3) * 4] = 1;      // (3, 1)
    // Changes the last of the pixel's four bytes, so all four have to be compared and not just the
    // first.
    a[(2 * 5 + 1) * 4 + 3] = 9;  // (1, 2)
    // Columns 1 to 3 and rows 1 to 2 hold the changes, so the box starts at 1, 1 and is 3 x 2. It
    // also takes in pixels that are the same in both.
    EXPECT_EQ(changed_rect(a.data(), b.data(), 5, 4), (PixelRect{1, 1, 3, 2}));
}

TEST(OverlayHostTexts, RelativeTimeAndInitials) {
    // Noon UTC on 10 March 2025; the time is passed in, so the results do not depend on the clock.
    const auto now = std::chrono::sys_days{std::chrono::year{2025} / 3 / 10} + 12h;
    struct Case {
        std::string stamp;
        QString text;
    };
    // The steps change exactly at their limits: 59 seconds is still "agora", 60 is one minute, 60
    // minutes one hour and 24 hours one day. Days are the largest unit, hence 400 of them. A stamp
    // in the future counts as now, and a text that is no time is shown as it came.
    for (const Case& c :
         {Case{"2025-03-10T11:59:01Z", "agora"}, Case{"2025-03-10T11:59:00Z", "há 1 min"},
          Case{"2025-03-10T11:00:00Z", "há 1 h"}, Case{"2025-03-09T12:00:00Z", "há 1 d"},
          Case{"2024-02-04T12:00:00Z", "há 400 d"}, Case{"2025-03-10T12:01:00Z", "agora"}, Case{"ontem", "ontem"}}) {
        EXPECT_EQ(relative_time_text(c.stamp, now), c.text) << c.stamp;
    }
    EXPECT_EQ(uppercase_initial("bia"), "B");
    // The letter takes two bytes in UTF-8, so the initial has to be taken by character and not by
    // byte.
    EXPECT_EQ(uppercase_initial("édipo"), "É");
    EXPECT_EQ(uppercase_initial(""), "?");
    // The hour is shown as the stamp has it, 14:05, without converting it from its offset. A date
    // with no time gives an empty text.
    EXPECT_EQ(chat_time_text("2025-03-09T14:05:09-03:00"), "14:05");
    EXPECT_EQ(chat_time_text("2025-03-09"), "");
}

TEST(OverlayHostRows, FriendsSortByPresenceThenName) {
    const auto entry = [](const char* id, const char* name, const char* status, std::optional<std::string> rich) {
        return orvek::SdkFriend{id, id, name, status, std::nullopt, std::move(rich), "accepted"};
    };
    // Listed out of order on purpose. The game comes first, then online, away and offline; among
    // the two online friends the names decide, Ana before bia.
    const auto sorted =
        sorted_friends({entry("1", "zed", "away", {}), entry("2", "bia", "online", {}), entry("3", "Ana", "online", {}),
                        entry("4", "x", "offline", {}), entry("5", "y", "in_game", {})});
    std::vector<std::string> order;
    for (const auto& f : sorted) order.push_back(f.user_id);
    EXPECT_EQ(order, (std::vector<std::string>{"5", "3", "2", "1", "4"}));

    // A friend counts as hosting by the words of the presence text, in Portuguese or English and
    // whatever the case of the letters; with no such text the flag stays off.
    EXPECT_TRUE(overlay_friend_item(entry("1", "a", "online", "Hospedando um mundo"), 0, nullptr).is_hosting);
    EXPECT_TRUE(overlay_friend_item(entry("1", "a", "online", "HOSTING now"), 0, nullptr).is_hosting);
    EXPECT_FALSE(overlay_friend_item(entry("1", "a", "online", {}), 0, nullptr).is_hosting);
    // Without a display name the avatar letter comes from the user name, in upper case, while the
    // name itself stays empty. The 3 passed in is the unread count.
    const auto nameless = overlay_friend_item({"9", "lia", "", "online", {}, {}, "accepted"}, 3, nullptr);
    EXPECT_EQ(nameless.avatar_letter, "L");
    EXPECT_EQ(nameless.display_name, "");
    EXPECT_EQ(nameless.unread_count, 3);
    // This conversion differs from the one above in two ways: it keeps the letter's case, and it
    // reports "accepted" whatever the entry says. Entries that are not friends therefore have to
    // be sorted out before they get here.
    EXPECT_EQ(sdk_friend_to_item({"9", "édipo", "", "online", {}, {}, "pending"}).avatar_letter, "é");
    EXPECT_EQ(sdk_friend_to_item({"9", "édipo", "", "online", {}, {}, "pending"}).friendship_status, "accepted");
}

}  // namespace
}  // namespace halvenport::overlay
