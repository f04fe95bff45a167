// halvenport-overlay-viewer: a stand-in game for trying the in-game overlay in `make run`. The demo world
// publishes it as "Lanterns". It shows a plain scene, asks the launcher that started it for an overlay
// host, shows the host's friends window over the scene and hands it the pointer, the wheel, the keys
// and the focus. F1 brings the friends window back. Closing the window ends the game.
//
// Built against Qt Gui and orvek-sdk only, as a game would be; never installed.
#include "overlay_scene.hpp"

#include "orvek/client.hpp"
#include "orvek/overlay_client.hpp"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>
#include <QWheelEvent>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

namespace {

using halvenport::testing::OverlayScene;

// The window's minimum and maximum size are both set to these, so painting and the scene can use
// the constants and need no resize handling.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// The launcher answers before its overlay host has bound its socket: keep trying for this long.
constexpr auto kConnectPatience = std::chrono::seconds(20);
// A pause between attempts. With connects that fail at once, 20 s of patience holds about 200
// attempts.
constexpr auto kConnectRetry = std::chrono::milliseconds(100);

void note(const std::string& line) {
    std::fprintf(stderr, "overlay viewer: %s\n", line.c_str());
}

// The named keys of the overlay protocol; everything else goes as typed text.
constexpr std::pair<int, const char*> kNamedKeys[] = {
    {Qt::Key_Backspace, "backspace"}, {Qt::Key_Delete, "delete"},   {Qt::Key_Return, "enter"},
    {Qt::Key_Enter, "enter"},         {Qt::Key_Tab, "tab"},         {Qt::Key_Escape, "escape"},
    {Qt::Key_Left, "left"},           {Qt::Key_Right, "right"},     {Qt::Key_Up, "up"},
    {Qt::Key_Down, "down"},           {Qt::Key_Home, "home"},       {Qt::Key_End, "end"},
    {Qt::Key_Shift, "shift"},         {Qt::Key_Control, "control"},
};

// Turns a Qt key event into the protocol's form, or nothing when the overlay has no use for it.
// The table is searched first because keys such as Return and Backspace also carry text, a control
// character that the check further down would drop.
std::optional<orvek::KeyInput> key_input(const QKeyEvent& event) {
    for (const auto& [key, kind] : kNamedKeys)
        if (event.key() == key) return orvek::KeyInput{kind, std::nullopt};
    const QString text = event.text();
    // Control characters (Ctrl+letter and the like) are no text for a field.
    if (text.isEmpty() || !text.at(0).isPrint()) return std::nullopt;
    // The whole string goes out as UTF-8, since one event may carry several characters; only the
    // first was checked.
    return orvek::KeyInput{"text", text.toStdString()};
}

// Every button other than right and middle counts as left, extra side buttons included.
std::string button_name(Qt::MouseButton button) {
    if (button == Qt::RightButton) return "right";
    if (button == Qt::MiddleButton) return "middle";
    return "left";
}

class ViewerWindow : public QRasterWindow {
public:
    // An empty `sdk` means the launcher did not start this program: the window still opens, but
    // only with a hint on it. The scene's scale of 1.0 holds until start_overlay() builds a new
    // scene with the real pixel ratio.
    explicit ViewerWindow(std::optional<orvek::SdkClient> sdk)
        : m_sdk(std::move(sdk)), m_scene({kWidth, kHeight}, 1.0) {
        setTitle(QStringLiteral("Lanterns"));
        resize(kWidth, kHeight);
        setMinimumSize(QSize(kWidth, kHeight));
        setMaximumSize(QSize(kWidth, kHeight));
        // Asks the member, not the parameter, which has been moved from by now.
        m_status = m_sdk ? QStringLiteral("Conectando ao Halvenport…")
                         : QStringLiteral("Abra Lanterns pelo Halvenport para usar a sobreposição.");
        // The SDK's events queue up until polled; drain them once a frame for the whole run.
        connect(&m_sdk_timer, &QTimer::timeout, this, [this] { poll_sdk(); });
        // 16 ms is about 60 polls a second. The timer also runs without an SDK client, where
        // poll_sdk() returns at once.
        m_sdk_timer.start(16);
    }

    ~ViewerWindow() override {
        // The stop request has to come before the look at the link. A reader that is just
        // connecting then either sees the request and publishes nothing, or has published its link
        // already and the next line finds it.
        m_reader.request_stop();
        // Once connected, the reader loop no longer looks at the stop token, so the join below
        // counts on close() to end a read() in progress.
        if (auto link = overlay()) link->close();
        // The thread uses this object's members and must be over before they go. Calls it had
        // queued for this object are dropped by Qt along with the object.
        if (m_reader.joinable()) m_reader.join();
        if (m_sdk) orvek::sdk_client_shutdown(*m_sdk);
    }

protected:
    // Paints from back to front: sky, lanterns, texts, and the overlay's windows last so that they
    // cover the game.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient sky(0, 0, 0, kHeight);
        sky.setColorAt(0, QColor(0x1b, 0x24, 0x3a));
        sky.setColorAt(1, QColor(0x0c, 0x11, 0x1c));
        painter.fillRect(QRect(0, 0, kWidth, kHeight), sky);
        // A few warm lanterns, so the overlay's transparency shows against something.
        painter.setPen(Qt::NoPen);
        const QPointF lanterns[] = {{860, 260}, {1010, 380}, {1150, 220}, {760, 470}, {1090, 560}};
        for (const QPointF& at : lanterns) {
            // Both stops have the same colour and only the alpha falls to 0, so the glow fades out
            // at the radius of 70 where the ellipse ends.
            QRadialGradient glow(at, 70);
            glow.setColorAt(0, QColor(0xf5, 0xc2, 0x5b, 200));
            glow.setColorAt(1, QColor(0xf5, 0xc2, 0x5b, 0));
            painter.setBrush(glow);
            painter.drawEllipse(at, 70, 70);
        }
        QFont font = painter.font();
        font.setPixelSize(28);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(QColor(0xd9, 0xd9, 0xd9));
        painter.drawText(QPointF(820, 80), QStringLiteral("Lanterns"));
        font.setPixelSize(15);
        font.setBold(false);
        painter.setFont(font);
        painter.setPen(QColor(0xa3, 0xa3, 0xa3));
        painter.drawText(QPointF(820, 108), QStringLiteral("F1 abre a lista de amigos do Halvenport."));
        // The status is empty while the overlay is connected, and the line is then left out.
        if (!m_status.isEmpty()) painter.drawText(QPointF(820, 132), m_status);
        m_scene.paint(painter);
    }

    void mousePressEvent(QMouseEvent* event) override {
        // The hit names the window under the pointer, the position inside it and whether that lies
        // in its drag area. The rest of the handler chooses between the game, moving the window
        // and passing the press on.
        const auto hit = m_scene.hit(event->position());
        if (!hit) {
            // A click on the scene is the game's: the overlay gives up the keys.
            set_focus(std::nullopt);
            return;
        }
        m_scene.raise(hit->window);
        set_focus(hit->window);
        // Moving a window is done here and the host hears nothing of it: neither this press nor
        // its release is sent.
        if (event->button() == Qt::LeftButton && hit->in_drag_area) {
            m_drag = {hit->window, event->position()};
        } else {
            m_grab = hit->window;
            send({orvek::PointerDown{hit->window, static_cast<float>(hit->local.x()),
                                     static_cast<float>(hit->local.y()), button_name(event->button())}});
        }
        update();
    }

    // A drag comes first, then the window that holds the pressed button, then whatever lies under
    // the pointer.
    void mouseMoveEvent(QMouseEvent* event) override {
        const QPointF at = event->position();
        if (m_drag) {
            // Moves by the step since the last event: from (100, 50) to (104, 53) the window
            // shifts by (4, 3). Storing the new position right after keeps the same step from
            // being counted twice.
            m_scene.move(m_drag->window, at - m_drag->last);
            m_drag->last = at;
            update();
            return;
        }
        // A held button keeps the window it went down in, as a desktop does.
        std::optional<std::uint32_t> target = m_grab;
        if (!target) {
            const auto hit = m_scene.hit(at);
            if (hit) target = hit->window;
        }
        // The old window hears of the exit before the new one gets its first move. Moving onto the
        // bare scene leaves no target and sends the exit as well. While a button is held the
        // target stays the same, so leaving the window's area sends none.
        if (m_hover && m_hover != target) send({orvek::PointerExit{*m_hover}});
        m_hover = target;
        if (target) {
            // With a held button the pointer may be outside the window, so these coordinates can
            // be negative or larger than its size.
            const QPointF local = local_point(*target, at);
            send({orvek::PointerMove{*target, static_cast<float>(local.x()), static_cast<float>(local.y())}});
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (m_drag) {
            // Releases of other buttons during a drag are swallowed, and the drag goes on until
            // the left one is up.
            if (event->button() == Qt::LeftButton) m_drag.reset();
            return;
        }
        // A press on the scene took no grab, so its release is not for the overlay.
        if (!m_grab) return;
        const QPointF local = local_point(*m_grab, event->position());
        send({orvek::PointerUp{*m_grab, static_cast<float>(local.x()), static_cast<float>(local.y()),
                               button_name(event->button())}});
        // Qt's buttons() no longer counts the one just released. With left and right both down,
        // the first release keeps the grab and the second ends it.
        if (event->buttons() == Qt::NoButton) m_grab.reset();
    }

    void wheelEvent(QWheelEvent* event) override {
        const auto hit = m_scene.hit(event->position());
        if (!hit) return;
        // Pixel steps are preferred where the device gives them, as touchpads often do. Otherwise
        // the angle is used, in eighths of a degree: a usual wheel notch is 120.
        const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() : event->pixelDelta();
        send({orvek::Scroll{hit->window, static_cast<float>(hit->local.x()), static_cast<float>(hit->local.y()),
                            static_cast<float>(delta.x()), static_cast<float>(delta.y())}});
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_F1) {
            reopen_friends();
            return;
        }
        forward_key(*event, true);
    }

    void keyReleaseEvent(QKeyEvent* event) override {
        // The press of F1 was kept from the overlay, so its release is too.
        if (event->key() != Qt::Key_F1) forward_key(*event, false);
    }

    void focusInEvent(QFocusEvent*) override {
        // The focused overlay window is remembered while the game is in the background, so coming
        // back gives the keys to the same one.
        if (m_focus) send({orvek::Focus{*m_focus, true}});
    }

    void focusOutEvent(QFocusEvent*) override {
        if (m_focus) send({orvek::Focus{*m_focus, false}});
    }

    // Leaving the game's window produces no further move event, so the exit is sent from here.
    // With a button held, the window that has the grab keeps the hover until a later event.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::Leave && m_hover && !m_grab) {
            send({orvek::PointerExit{*m_hover}});
            m_hover.reset();
        }
        return QRasterWindow::event(event);
    }

private:
    struct Drag {
        std::uint32_t window = 0;
        // The pointer's position at the last handled event, in the game window's coordinates.
        QPointF last;
    };

    // Returns a shared owner, so the link outlives the lock and stays valid for the caller even if
    // overlay_ended() lets go of the member meanwhile.
    std::shared_ptr<orvek::OverlayClient> overlay() {
        const std::lock_guard lock(m_overlay_mutex);
        return m_overlay;
    }

    // Without a link the message is dropped. A failed send is ignored here because the end of a
    // connection is handled in one place, where the reader's read() reports it.
    void send(const orvek::GameMessage& message) {
        if (auto link = overlay()) (void)link->send(message);
    }

    // Game window coordinates to the overlay window's own. For a window the scene does not know,
    // the point comes back unchanged.
    QPointF local_point(std::uint32_t window, QPointF at) const {
        const auto* found = m_scene.find(window);
        return found ? at - found->position : at;
    }

    // The old window loses the focus before the new one gets it, so the host is not told of two at
    // once. Setting the same window again sends nothing, and a window no longer in the scene is
    // not written to.
    void set_focus(std::optional<std::uint32_t> window) {
        if (m_focus == window) return;
        if (m_focus && m_scene.find(*m_focus)) send({orvek::Focus{*m_focus, false}});
        m_focus = window;
        if (window) send({orvek::Focus{*window, true}});
    }

    void forward_key(const QKeyEvent& event, bool pressed) {
        // With no overlay window focused the keys belong to the game.
        if (!m_focus) return;
        if (auto key = key_input(event)) send({orvek::Key{*m_focus, pressed, std::move(*key)}});
    }

    void set_status(QString status) {
        m_status = std::move(status);
        update();
    }

    // Shows what was minimised and asks for the friends window; without a host, asks for one first.
    void reopen_friends() {
        if (overlay()) {
            m_scene.restore_all();
            send({orvek::OpenFriends{}});
            // Asks only when no request is out and no reader thread exists, so pressing F1 again
            // while the connection is being made does not start a second one.
            update();
        } else if (m_sdk_connected && m_overlay_request == 0 && !m_reader.joinable()) {
            ask_for_overlay();
        }
    }

    void ask_for_overlay() {
        // 0 stands for no request under way, which relies on the SDK handing out ids other than 0.
        m_overlay_request = orvek::sdk_client_next_request_id(*m_sdk);
        // When sending fails the id is taken back, otherwise F1 and the next Connected event would
        // wait for an answer to a question never asked.
        if (!orvek::sdk_client_send(*m_sdk, {orvek::OpenOverlayUi{m_overlay_request}})) {
            m_overlay_request = 0;
            return;
        }
        set_status(QStringLiteral("Abrindo a sobreposição…"));
    }

    void poll_sdk() {
        if (!m_sdk) return;
        for (auto& event : orvek::sdk_client_poll(*m_sdk)) {
            if (std::holds_alternative<orvek::SdkEvent::Connected>(event.value)) {
                m_sdk_connected = true;
                // An overlay that is still running survives a reconnection of the SDK and is not
                // asked for again.
                if (!overlay() && m_overlay_request == 0 && !m_reader.joinable()) ask_for_overlay();
            } else if (std::holds_alternative<orvek::SdkEvent::ConnectionLost>(event.value)) {
                m_sdk_connected = false;
                // An answer on the lost connection never comes; ask again once reconnected.
                m_overlay_request = 0;
            } else if (const auto* rejected = std::get_if<orvek::SdkEvent::Rejected>(&event.value)) {
                m_sdk_connected = false;
                note("the launcher refused the session: " + rejected->reason);
                set_status(QStringLiteral("O Halvenport recusou a conexão."));
            } else if (auto* message = std::get_if<orvek::SdkEvent::Message>(&event.value)) {
                handle_sdk_message(message->message);
            }
        }
    }

    void handle_sdk_message(orvek::ServerMessage& message) {
        if (auto* answer = std::get_if<orvek::OverlayUi>(&message.value)) {
            // Answers to abandoned requests are ignored: after a lost connection the stored id is
            // 0, so a late answer to request 7 does not match.
            if (answer->request_id != m_overlay_request) return;
            m_overlay_request = 0;
            start_overlay(std::move(answer->endpoint), std::move(answer->token));
        } else if (const auto* error = std::get_if<orvek::Error>(&message.value)) {
            // The test for 0 comes first because an error tied to no request may carry id 0 and
            // would otherwise match the idle state.
            if (m_overlay_request == 0 || error->request_id != m_overlay_request) return;
            m_overlay_request = 0;
            note("no overlay host: " + error->message);
            set_status(QStringLiteral("A sobreposição não abriu. F1 tenta de novo."));
        }
    }

    // Connects on a thread of its own and reads there; what it reads is handled on this thread.
    void start_overlay(std::string endpoint, std::string token) {
        if (m_reader.joinable()) m_reader.join();  // the previous connection's thread has ended
        // Read here on the window's thread, then given to both the scene and the connection, so
        // both work with the same scale.
        const auto scale = static_cast<float>(devicePixelRatio());
        m_scene = OverlayScene({kWidth, kHeight}, scale);
        // The thread owns its copies of the endpoint and token, as this function returns long
        // before the thread is done with them.
        m_reader = std::jthread([this, endpoint = std::move(endpoint), token = std::move(token),
                                 scale](std::stop_token stop) { read_overlay(stop, endpoint, token, scale); });
    }

    void read_overlay(const std::stop_token& stop, const std::string& endpoint, const std::string& token, float scale) {
        // Starts as an error with empty text, so a stop before the first attempt leaves no client
        // and takes the quiet way out below.
        std::expected<orvek::OverlayClient, std::string> client = std::unexpected(std::string());
        std::mutex mutex;
        // The "any" variant can wait with a stop token: request_stop() cuts the pause short, where
        // a plain sleep would hold up the window's destruction.
        std::condition_variable_any wake;
        const auto give_up = std::chrono::steady_clock::now() + kConnectPatience;
        while (!stop.stop_requested()) {
            // The deadline is checked after the attempt, so at least one is made unless a stop
            // came first.
            client = orvek::OverlayClient::connect(endpoint, token, scale);
            // A refused hello will not change by asking again.
            if (client || client.error() == "invalid session" || std::chrono::steady_clock::now() >= give_up) break;
            std::unique_lock lock(mutex);
            wake.wait_for(lock, stop, kConnectRetry, [] { return false; });
        }
        if (!client) {
            // After a stop request the window is being destroyed and needs no report.
            if (!stop.stop_requested()) post_end("cannot reach the overlay host: " + client.error());
            return;
        }
        auto link = std::make_shared<orvek::OverlayClient>(std::move(*client));
        {
            const std::lock_guard lock(m_overlay_mutex);
            // Checked under the same mutex that the destructor takes to find the link, so a link
            // cannot be published after the destructor has looked and gone on to the join.
            if (stop.stop_requested()) return;
            m_overlay = link;
        }
        // Queued before the first read, so overlay_connected() runs ahead of every overlay_read():
        // Qt delivers calls queued from one thread to one object in order.
        QMetaObject::invokeMethod(
            this, [this] { overlay_connected(); }, Qt::QueuedConnection);
        while (true) {
            auto read = link->read();
            if (!read) {
                post_end("the overlay connection broke: " + read.error());
                return;
            }
            if (std::holds_alternative<orvek::EndOfStream>(*read)) {
                post_end("the overlay host ended the connection");
                return;
            }
            // Held by a shared pointer, so passing the lambda through the event queue does not
            // copy a frame's pixels.
            auto item = std::make_shared<orvek::OverlayRead<orvek::OverlayHostMessage>>(std::move(*read));
            QMetaObject::invokeMethod(
                this, [this, item] { overlay_read(*item); }, Qt::QueuedConnection);
        }
    }

    // The reader's last act on each path that reports an end. overlay_ended() then joins the
    // thread, which has nothing left to do but return.
    void post_end(std::string reason) {
        QMetaObject::invokeMethod(
            this, [this, reason = std::move(reason)] { overlay_ended(reason); }, Qt::QueuedConnection);
    }

    void overlay_connected() {
        set_status(QString());
        send({orvek::OpenFriends{}});
    }

    void overlay_read(orvek::OverlayRead<orvek::OverlayHostMessage>& item) {
        if (const auto* frame = std::get_if<orvek::OverlayFrame>(&item)) {
            // Repaints only when the scene reports that the frame changed something.
            if (m_scene.apply(*frame)) update();
            return;
        }
        const auto* message = std::get_if<orvek::OverlayHostMessage>(&item);
        if (message == nullptr) return;
        std::visit(
            [this](const auto& m) {
                using M = std::decay_t<decltype(m)>;
                if constexpr (std::is_same_v<M, orvek::WindowOpened>) {
                    // Looked up before open() adds the window, after which it would always be
                    // known. A repeated WindowOpened updates the scene but does not take the keys
                    // from another window.
                    const bool known = m_scene.find(m.window) != nullptr;
                    m_scene.open(m);
                    // A window that just appeared takes the keys, as on a desktop.
                    if (!known) set_focus(m.window);
                } else if constexpr (std::is_same_v<M, orvek::WindowClosed>) {
                    window_gone(m.window);
                } else if constexpr (std::is_same_v<M, orvek::WindowMinimized>) {
                    m_scene.minimize(m.window);
                    // A hidden window takes no keys.
                    if (m_focus == m.window) set_focus(std::nullopt);
                    // Forgotten without a message, so the next pointer move sends no exit to a
                    // hidden window.
                    if (m_hover == m.window) m_hover.reset();
                } else if constexpr (std::is_same_v<M, orvek::WindowRaise>) {
                    m_scene.raise(m.window);
                }
            },
            message->value);
        update();
    }

    // The host has closed the window already, so the focus is cleared directly and not through
    // set_focus(); there is nobody left to tell. Each piece of pointer state naming the window
    // goes too, or later events would be sent to its id.
    void window_gone(std::uint32_t window) {
        m_scene.close(window);
        if (m_focus == window) m_focus.reset();
        if (m_hover == window) m_hover.reset();
        if (m_grab == window) m_grab.reset();
        if (m_drag && m_drag->window == window) m_drag.reset();
    }

    void overlay_ended(const std::string& reason) {
        note(reason);
        {
            const std::lock_guard lock(m_overlay_mutex);
            // The link goes first, so nothing below or afterwards sends on the ended connection.
            m_overlay.reset();
        }
        m_scene.clear();
        m_focus.reset();
        m_hover.reset();
        m_grab.reset();
        m_drag.reset();
        // Joining also makes m_reader no longer joinable, which is the condition for asking for an
        // overlay again.
        if (m_reader.joinable()) m_reader.join();
        set_status(QStringLiteral("A sobreposição foi fechada. F1 abre de novo."));
    }

    std::optional<orvek::SdkClient> m_sdk;
    QTimer m_sdk_timer;
    bool m_sdk_connected = false;
    // The id of the unanswered request, 0 when there is none.
    std::uint64_t m_overlay_request = 0;
    QString m_status;

    OverlayScene m_scene;
    std::optional<std::uint32_t> m_focus;
    std::optional<std::uint32_t> m_hover;
    // The window a button went down in; it gets the moves and releases until all buttons are up.
    std::optional<std::uint32_t> m_grab;
    std::optional<Drag> m_drag;

    // Set by the reader thread once connected; sent on from this thread only.
    std::mutex m_overlay_mutex;
    std::shared_ptr<orvek::OverlayClient> m_overlay;
    // Joinable from start_overlay() until overlay_ended() joins it, and read in that sense as "an
    // overlay is starting or running". Only the window's thread touches this member.
    std::jthread m_reader;
};

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    auto sdk = orvek::sdk_client_init();
    if (!sdk) note("not started by the launcher: ORVEK_SDK_ENDPOINT and ORVEK_LAUNCHER_IPC_TOKEN are needed");
    // The window opens without an SDK client too, and its status line then says how to start the
    // game.
    ViewerWindow window(std::move(sdk));
    window.show();
    return app.exec();
}
