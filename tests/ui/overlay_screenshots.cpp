// Renders the in-game overlay's friends, chat and profile windows the way a game sees them: an overlay
// host in this process with a scripted SDK peer, a game on the real overlay socket that opens the
// windows through the overlay protocol, and PNG files put together from the frames the game received.
// hp_overlay_screenshots <output dir>

#include "overlay/host.hpp"
#include "overlay_fakes.hpp"
#include "qt_wait.hpp"
#include "social/interface/friends_window_state.hpp"
#include "test_env.hpp"
#include "ui/style.hpp"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace halvenport;
using namespace halvenport::overlay;
using namespace halvenport::app::overlay_host;
using namespace std::chrono_literals;

// Every age on the profile is counted from here.
const auto kNow = std::chrono::sys_days{std::chrono::year{2026} / 3 / 14} + 21h;

// The values are passed by position, so their order must match the fields of SdkFriend. Game and
// rich presence are optional, and the last field is "accepted" for everyone.
orvek::SdkFriend friend_entry(const char* id, const char* username, const char* name, const char* status,
                              std::optional<std::string> game = {}, std::optional<std::string> rich = {}) {
    return {id, username, name, status, std::move(game), std::move(rich), "accepted"};
}

// shoot waits for exactly five rows, so a change in the number of entries needs a change there. It
// also finds its buttons through u-amiga and u-bia, and u-nico is the sender of the two messages
// without an open chat. One entry has an empty display name on purpose of coverage: just its
// username is set.
std::vector<orvek::SdkFriend> friends() {
    return {friend_entry("u-rafa", "rafa", "Rafa", "away"), friend_entry("u-nico", "nico", "Nico", "offline"),
            friend_entry("u-bia", "bia", "Bia", "in_game", "emberfold", "Hospedando um mundo"),
            friend_entry("u-lia", "lia", "", "offline"), friend_entry("u-amiga", "amiga", "Amiga", "online")};
}

// mine decides both ends at once: true makes u1 the sender and u-amiga the receiver, false swaps
// them, so the flag and the ids cannot disagree.
orvek::SdkChatMessage chat(const char* id, bool mine, const char* text, const char* at) {
    return {id, mine ? "u1" : "u-amiga", mine ? "Jogador" : "Amiga", mine ? "u-amiga" : "u1", text, mine, at};
}

std::vector<orvek::SdkChatMessage> conversation() {
    return {chat("m-1", false, "Oi! Viu que saiu a atualização do Emberfold?", "2026-03-14T20:41:07-03:00"),
            chat("m-2", true, "Vi sim, baixando agora. Bora jogar mais tarde?", "2026-03-14T20:42:30-03:00"),
            chat("m-3", false, "Bora! Vou hospedar um mundo, te mando o convite quando estiver pronto.",
                 "2026-03-14T20:43:12-03:00"),
            chat("m-4", true, "Fechado", "2026-03-14T20:44:01-03:00")};
}

orvek::SdkProfile profile() {
    orvek::SdkProfile p;
    p.user_id = "u-bia";
    p.account_id = 48213;
    p.username = "bia";
    p.display_name = "Bia";
    p.bio = "Pilota nas horas vagas. Procurando grupo para as corridas de sexta e para explorar o norte de Emberfold.";
    p.country = "Portugal";
    p.status = "in_game";
    p.current_game_id = "emberfold";
    // A value of its own, not derived from the list below, although the four entries there and the
    // eight added by the loop also come to 12.
    p.friends_count = 12;
    // More mutual friends than the window is wide, one with a name too long for its chip.
    p.mutual_friends = {friend_entry("u-amiga", "amiga", "Amiga", "online"),
                        friend_entry("u-rafa", "rafa", "Rafa", "away"),
                        friend_entry("u-max", "max", "Maximiliano Albuquerque de Souza", "online"),
                        friend_entry("u-lia", "lia", "", "offline")};
    for (const char* name : {"Caio", "Duda", "Enzo", "Fabi", "Gabi", "Heitor", "Iara", "Joca"}) {
        const std::string id = std::string("u-") + name;
        p.mutual_friends.push_back(friend_entry(id.c_str(), name, name, "offline"));
    }
    // Against the fixed clock of 21:00 UTC on 14 March the ages are 30 seconds, 25 minutes, 5
    // hours and a little over 3 days, so each comment falls in a different unit. The last value is
    // true for the comment written by u1.
    p.comments = {
        {"c-1", "u-amiga", "amiga", "Amiga", "Boa partida ontem! Vamos de novo hoje à noite?", "2026-03-14T20:59:30Z",
         false},
        {"c-2", "u1", "player", "Jogador", "Valeu pela ajuda no chefe final!", "2026-03-14T20:35:00Z", true},
        {"c-3", "u-lia", "lia", "", "gg", "2026-03-14T16:00:00Z", false},
        {"c-4", "u-rafa", "rafa", "Rafa",
         "Melhor piloto da liga de sexta. Ainda vou ganhar uma corrida contra você, pode esperar.",
         "2026-03-11T18:00:00Z", false},
    };
    return p;
}

// A button of a friend's row in the friends window, found by the row's user id.
QQuickItem* row_button(QQuickItem* item, const QString& user_id, const QString& name) {
    // Searches depth first. A button with the right name climbs to the nearest ancestor with a
    // friend object, and that row alone decides: looking for u-bia, the button in u-rafa's row
    // yields null and the search goes on in the next row.
    if (item->objectName() == name) {
        for (QQuickItem* up = item->parentItem(); up != nullptr; up = up->parentItem()) {
            // Ancestors without such a property give an invalid variant, which converts to null,
            // so the climb simply continues.
            const auto* row = up->property("friend").value<QObject*>();
            if (row != nullptr) return row->property("user_id").toString() == user_id ? item : nullptr;
        }
    }
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = row_button(child, user_id, name)) return found;
    return nullptr;
}

// Scene coordinates are relative to the window's content, which is what the game's clicks are
// given in.
QPointF centre(const QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

bool save(FakeGame& game, std::uint32_t window, const QString& path) {
    const QImage picture = game.image(window);
    if (picture.isNull()) {
        std::fprintf(stderr, "overlay screenshots: no frames of window %u\n", window);
        return false;
    }
    // The image format follows from the file name's suffix, so the path has to end in .png.
    if (!picture.save(path)) {
        std::fprintf(stderr, "overlay screenshots: could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("screenshots: %s\n", qPrintable(path));
    return true;
}

// The three windows of one game, in the order they were opened: overlay_<name><suffix>.png.
bool save_windows(FakeGame& game, const QDir& out, const char* suffix) {
    bool ok = true;
    // The numbers hold only while friends, chat and profile are opened in that order. The &= keeps
    // going after a failure, so one missing picture does not hold back the others, as in
    // overlay_chat_2x.png still being written when the friends window fails.
    for (const auto& [window, name] : {std::pair{1U, "friends"}, std::pair{2U, "chat"}, std::pair{3U, "profile"}})
        ok &= save(game, window,
                   out.filePath(QStringLiteral("overlay_%1%2.png").arg(QLatin1String(name), QLatin1String(suffix))));
    return ok;
}

// Always gives false, so a caller can report and leave in one return statement.
bool fail(const char* what) {
    std::fprintf(stderr, "overlay screenshots: %s\n", what);
    return false;
}

// Brings up the pieces in the order they depend on each other: the SDK server, the client that
// connects to it, the overlay host that uses the client, then the games. Pictures are taken after
// each game's windows have settled. The result is false if a step fails or a picture could not be
// saved.
bool shoot(const QDir& out) {
    QQmlEngine engine;
    ui::prepare_ui_engine(engine);
    const test::TempDir dir;
    FakeSdkServer sdk_server((dir / "sdk.sock").string());
    auto sdk = orvek::sdk_client_init_with({.endpoint = (dir / "sdk.sock").string(), .token = "ipc", .game_id = "g"});
    if (!sdk) return fail("no SDK client");
    const std::string endpoint = (dir / "ui.sock").string();
    bool ok = true;
    {
        // The fixed clock keeps the shown ages the same on every run. Endpoint and token must
        // match those the games connect with below.
        OverlayHost host(engine, {.endpoint = endpoint, .token = kToken, .sdk = *sdk, .clock = [] { return kNow; }});
        if (auto started = host.start(); !started) return fail(started.error().c_str());

        // What the launcher holds for the session: the friends, one conversation, one profile, and two
        // messages from a friend whose chat is not open.
        sdk_server.send({orvek::Friends{0, friends()}});
        sdk_server.send({orvek::ChatHistory{0, "u-amiga", conversation()}});
        sdk_server.send({orvek::Profile{0, profile()}});
        for (const char* id : {"n-1", "n-2"}) {
            sdk_server.send(
                {orvek::ChatReceived{{id, "u-nico", "Nico", "u1", "Tá on?", false, "2026-03-14T20:50:00-03:00"}}});
        }

        auto client = orvek::OverlayClient::connect(endpoint, kToken, 1.0F);
        if (!client) return fail(client.error().c_str());
        FakeGame game(std::move(*client));
        // Looked up anew on each call because the window does not exist until the game asks for
        // it. The cast is valid as long as window 1 is the friends window.
        const auto friends_state = [&] { return static_cast<social::FriendsWindowState*>(host.window_state(1)); };
        const auto minimize_friends = [&] { friends_state()->minimize_window(); };

        game.send({orvek::OpenFriends{}});
        // The null check comes first, since the row count is read through the same pointer. After
        // this wait minimize_friends may be called too, which does not check.
        if (!test::wait_until([&] { return friends_state() != nullptr && friends_state()->friends().rowCount() == 5; }))
            return fail("the friends window did not fill");
        if (!wait_for_idle_frames(game, minimize_friends)) return fail("the friends window did not settle");

        // The chat and the profile open from their buttons in the friend rows, clicked by the game.
        QQuickItem* list = host.quick_window(1)->contentItem();
        QQuickItem* chat_button = row_button(list, QStringLiteral("u-amiga"), QStringLiteral("chat_button"));
        QQuickItem* profile_button = row_button(list, QStringLiteral("u-bia"), QStringLiteral("profile_button"));
        if (chat_button == nullptr || profile_button == nullptr) return fail("no chat or profile button in the rows");
        // Both points are taken before the first click, while the rows are at rest.
        const QPointF chat_at = centre(chat_button);
        const QPointF profile_at = centre(profile_button);
        // The chat is clicked first so that it becomes window 2 and the profile window 3, the
        // numbers save_windows expects.
        game.click(static_cast<float>(chat_at.x()), static_cast<float>(chat_at.y()), 1);
        game.click(static_cast<float>(profile_at.x()), static_cast<float>(profile_at.y()), 1);
        // Takes the pointer off the friends window, which would otherwise still have it over a row
        // when the picture is made.
        game.send({orvek::PointerExit{1}});
        if (!test::wait_until([&] { return game.messages_of<orvek::WindowOpened>().size() == 3; }))
            return fail("the chat and profile windows did not open");
        if (!wait_for_idle_frames(game, minimize_friends)) return fail("the windows did not settle");
        ok &= save_windows(game, out, "");

        // A second game at scale 2 receives every window again, whole.
        auto sharp_client = orvek::OverlayClient::connect(endpoint, kToken, 2.0F);
        if (!sharp_client) return fail(sharp_client.error().c_str());
        FakeGame sharp(std::move(*sharp_client));
        // This game sends no open requests: the host already has the three windows and announces
        // them on connection.
        if (!test::wait_until([&] { return sharp.messages_of<orvek::WindowOpened>().size() == 3; }))
            return fail("the windows were not announced to the second game");
        if (!wait_for_idle_frames(sharp, minimize_friends)) return fail("the windows did not settle at scale 2");
        // The suffix keeps these files from overwriting the ones at scale 1.
        ok &= save_windows(sharp, out, "_2x");
    }
    // Stands after the inner block, so the host, which was given this client, is destroyed before
    // the client shuts down.
    orvek::sdk_client_shutdown(*sdk);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // The host draws in software into its own images: no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform must be set before the application object is made and the graphics API before
    // the first window, or neither takes effect.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: hp_overlay_screenshots <output dir>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // mkpath also succeeds when the directory already exists. Exit code 1 means a failed run, 2 a
    // missing argument.
    if (!QDir().mkpath(out.path())) return 1;
    halvenport::ui::apply_app_style();
    try {
        return shoot(out) ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "overlay screenshots: %s\n", e.what());
        return 1;
    }
}
