// A game for the overlay's end-to-end tests, linked with orvek-sdk alone. It waits for the launcher's
// welcome, then runs the steps its arguments name, in order, and prints one line per event (the
// launcher's runner sends them to the game's log):
//
//   ask              asks for the overlay host twice; prints both answers
//   connect=S        connects to the host of the first answer at display scale S
//   open-friends     asks the host for the friends window
//   host=ADDRESS     tells the launcher that the game hosts a world at ADDRESS
//   click=W,X,Y      a left click at (X, Y) in window W
//   type=W,TEXT      focuses window W and types TEXT (ASCII), a key press and release per character
//   key=W,KIND       presses and releases a special key ("enter", "escape", ...) in window W
//   await=TYPE       waits for the next host message of that type, or "frame" for the next whole frame
//   await-drawn=W,X,Y,BX,BY  waits until something is drawn at (X, Y) of window W: its pixel differs
//                    from the background's at (BX, BY), as a player waits to see what they will click
//   leave            closes the overlay connection
//   stay             stays until it is killed
//
// Positions are the window's logical units. Every host message is printed as its JSON, every whole
// frame as "frame window=W image=WxH rect=X,Y,WxH". The script ends with "done" and status 0; a
// refusal ends it with status 2, a step that does not come about in time with "timed out: <step>"
// and status 3.

#include "orvek/client.hpp"
#include "orvek/overlay_client.hpp"

#include <unistd.h>

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Generous: the host is a sanitised build starting Qt on a loaded machine.
constexpr auto kStepLimit = 60s;
// The SDK client is read by polling, once per frame as a game's loop does; every loop that waits a
// frame ends as soon as what it waits for has come, or at kStepLimit.
constexpr auto kFrame = 16ms;

std::mutex g_print_mutex;

void print(const std::string& line) {
    const std::lock_guard lock(g_print_mutex);
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::string without_line_feed(std::string line) {
    while (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
}

// The part of "name=value" after the "=", when the argument starts with `name=`.
std::optional<std::string_view> value_of(std::string_view argument, std::string_view name) {
    if (argument.size() <= name.size() || !argument.starts_with(name) || argument[name.size()] != '=')
        return std::nullopt;
    return argument.substr(name.size() + 1);
}

// At most `parts` pieces: the last one keeps any further commas (typed text may hold them).
std::vector<std::string_view> split(std::string_view text, std::size_t parts) {
    std::vector<std::string_view> out;
    while (out.size() + 1 < parts) {
        const auto at = text.find(',');
        if (at == std::string_view::npos) break;
        out.push_back(text.substr(0, at));
        text.remove_prefix(at + 1);
    }
    out.push_back(text);
    return out;
}

template <class Number>
std::optional<Number> number(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A position in a window.
struct Point {
    std::uint32_t window = 0;
    float x = 0;
    float y = 0;
};

// "W,X1,Y1,X2,Y2,...": `count` positions in window W.
std::optional<std::vector<Point>> points(std::string_view text, std::size_t count) {
    const auto parts = split(text, 1 + 2 * count + 1);
    if (parts.size() != 1 + 2 * count) return std::nullopt;
    const auto window = number<std::uint32_t>(parts[0]);
    if (!window) return std::nullopt;
    std::vector<Point> out;
    for (std::size_t i = 0; i < count; ++i) {
        const auto x = number<float>(parts[1 + 2 * i]);
        const auto y = number<float>(parts[2 + 2 * i]);
        if (!x || !y) return std::nullopt;
        out.push_back({*window, *x, *y});
    }
    return out;
}

// The type tag of a host message, as it is written.
std::string type_of(const orvek::OverlayHostMessage& message) {
    const std::string json = orvek::overlay_message_json(message);
    const std::string_view prefix = R"({"type":")";
    const auto end = json.find('"', prefix.size());
    return json.starts_with(prefix) && end != std::string::npos ? json.substr(prefix.size(), end - prefix.size())
                                                                : std::string();
}

// A window's whole image as the frames so far have drawn it.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;

    void apply(const orvek::OverlayFrame& frame) {
        const auto& h = frame.header;
        if (h.width != width || h.height != height) {
            width = h.width;
            height = h.height;
            pixels.assign(std::size_t{width} * height * 4, 0);
        }
        for (std::uint32_t row = 0; row < h.rect_height; ++row) {
            std::memcpy(&pixels[(std::size_t{h.y + row} * width + h.x) * 4],
                        &frame.pixels[std::size_t{row} * h.rect_width * 4], std::size_t{h.rect_width} * 4);
        }
    }
    // The pixel under a physical position; none outside the image.
    std::optional<std::array<std::uint8_t, 4>> at(std::uint32_t x, std::uint32_t y) const {
        if (x >= width || y >= height) return std::nullopt;
        std::array<std::uint8_t, 4> out{};
        std::memcpy(out.data(), &pixels[(std::size_t{y} * width + x) * 4], 4);
        return out;
    }
};

// The overlay connection, and the thread that prints what the host sends and keeps it for the steps
// that wait for it.
class Overlay {
public:
    Overlay(orvek::OverlayClient client, float scale) : m_client(std::move(client)), m_scale(scale) {
        m_reader = std::thread([this] { read_all(); });
    }
    ~Overlay() {
        m_client.close();
        m_reader.join();
    }
    bool send(const orvek::GameMessage& message) { return m_client.send(message).has_value(); }

    // The next message of that type (or whole frame, "frame") after the last one found.
    bool await(const std::string& type) {
        return wait([&] {
            for (; m_next < m_received.size(); ++m_next) {
                if (m_received[m_next] == type) {
                    ++m_next;
                    return true;
                }
            }
            return false;
        });
    }

    // Until something is drawn at `where`: its pixel differs from the background pixel at `background`
    // of the same window (at once when it already does).
    bool await_drawn(const Point& where, const Point& background) {
        return wait([&] {
            const Image& image = m_images[where.window];
            const auto pixel = image.at(physical(where.x), physical(where.y));
            return pixel && pixel != image.at(physical(background.x), physical(background.y));
        });
    }

private:
    std::uint32_t physical(float logical) const { return static_cast<std::uint32_t>(std::floor(logical * m_scale)); }

    template <class Done>
    bool wait(Done done) {
        std::unique_lock lock(m_mutex);
        bool found = false;
        m_changed.wait_until(lock, Clock::now() + kStepLimit, [&] {
            found = done();
            return found || m_ended;
        });
        return found;
    }

    void read_all() {
        for (;;) {
            auto next = m_client.read();
            if (!next || std::holds_alternative<orvek::EndOfStream>(*next)) break;
            const std::lock_guard lock(m_mutex);
            if (const auto* message = std::get_if<orvek::OverlayHostMessage>(&*next)) {
                print(orvek::overlay_message_json(*message));
                m_received.push_back(type_of(*message));
            } else if (const auto* frame = std::get_if<orvek::OverlayFrame>(&*next)) {
                m_images[frame->header.window].apply(*frame);
                // Only whole images are events: a blinking caret sends small frames all the time.
                const auto& h = frame->header;
                if (h.x == 0 && h.y == 0 && h.rect_width == h.width && h.rect_height == h.height) {
                    print("frame window=" + std::to_string(h.window) + " image=" + std::to_string(h.width) + "x" +
                          std::to_string(h.height) + " rect=0,0," + std::to_string(h.rect_width) + "x" +
                          std::to_string(h.rect_height));
                    m_received.emplace_back("frame");
                }
            }
            m_changed.notify_all();
        }
        const std::lock_guard lock(m_mutex);
        m_ended = true;
        m_changed.notify_all();
    }

    orvek::OverlayClient m_client;
    float m_scale;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_received;  // message types, and "frame" for whole frames
    std::size_t m_next = 0;
    std::map<std::uint32_t, Image> m_images;
    bool m_ended = false;
    std::thread m_reader;
};

class Game {
public:
    explicit Game(orvek::SdkClient sdk) : m_sdk(std::move(sdk)) {}

    // The launcher's welcome; false after a refusal or when none comes.
    bool await_welcome() {
        const auto deadline = Clock::now() + kStepLimit;
        while (Clock::now() < deadline) {
            for (const auto& event : orvek::sdk_client_poll(m_sdk)) {
                if (const auto* connected = std::get_if<orvek::SdkEvent::Connected>(&event.value)) {
                    print("connected as " + connected->user.username);
                    return true;
                }
                if (const auto* rejected = std::get_if<orvek::SdkEvent::Rejected>(&event.value)) {
                    print("rejected: " + rejected->reason);
                    m_status = 2;
                    return false;
                }
            }
            std::this_thread::sleep_for(kFrame);
        }
        return timed_out("welcome");
    }

    // Runs one step; false when the script must end (the status says how).
    bool run(std::string_view step) {
        if (step == "ask") return ask_twice();
        if (const auto scale = value_of(step, "connect")) {
            const auto value = number<float>(*scale);
            return value ? connect(*value) : bad(step);
        }
        if (step == "open-friends") return sent(step, {orvek::OpenFriends{}});
        if (const auto address = value_of(step, "host")) {
            if (orvek::sdk_client_send(m_sdk, {orvek::Hosting{std::string(*address)}})) return true;
            print("not sent: " + std::string(step));
            m_status = 3;
            return false;
        }
        if (const auto click = value_of(step, "click")) {
            const auto at = points(*click, 1);
            if (!at) return bad(step);
            const auto [window, x, y] = at->front();
            return sent(step, {orvek::PointerMove{window, x, y}}) &&
                   sent(step, {orvek::PointerDown{window, x, y, "left"}}) &&
                   sent(step, {orvek::PointerUp{window, x, y, "left"}});
        }
        if (const auto typed = value_of(step, "type")) {
            const auto parts = split(*typed, 2);
            const auto window = number<std::uint32_t>(parts[0]);
            if (!window || parts.size() != 2) return bad(step);
            if (!sent(step, {orvek::Focus{*window, true}})) return false;
            for (const char c : parts[1]) {
                if (!press_and_release(step, *window, {"text", std::string(1, c)})) return false;
            }
            return true;
        }
        if (const auto special = value_of(step, "key")) {
            const auto parts = split(*special, 2);
            const auto window = number<std::uint32_t>(parts[0]);
            if (!window || parts.size() != 2) return bad(step);
            return press_and_release(step, *window, {std::string(parts[1]), std::nullopt});
        }
        if (const auto type = value_of(step, "await")) {
            return (m_overlay && m_overlay->await(std::string(*type))) || timed_out(step);
        }
        if (const auto drawn = value_of(step, "await-drawn")) {
            const auto at = points(*drawn, 2);
            if (!at) return bad(step);
            return (m_overlay && m_overlay->await_drawn((*at)[0], (*at)[1])) || timed_out(step);
        }
        if (step == "leave") {
            m_overlay.reset();
            print("overlay closed");
            return true;
        }
        if (step == "stay") {
            print("staying");
            for (;;) ::pause();
        }
        return bad(step);
    }

    int status() const { return m_status; }

private:
    bool ask_twice() {
        const std::uint64_t first = orvek::sdk_client_next_request_id(m_sdk);
        const std::uint64_t second = orvek::sdk_client_next_request_id(m_sdk);
        if (!orvek::sdk_client_send(m_sdk, {orvek::OpenOverlayUi{first}}) ||
            !orvek::sdk_client_send(m_sdk, {orvek::OpenOverlayUi{second}}))
            return timed_out("ask");
        const auto ours = [&](std::uint64_t id) { return id == first || id == second; };
        int answered = 0;
        const auto deadline = Clock::now() + kStepLimit;
        while (answered < 2 && Clock::now() < deadline) {
            for (const auto& event : orvek::sdk_client_poll(m_sdk)) {
                const auto* message = std::get_if<orvek::SdkEvent::Message>(&event.value);
                if (message == nullptr) continue;
                if (const auto* answer = std::get_if<orvek::OverlayUi>(&message->message.value);
                    answer && ours(answer->request_id)) {
                    print(without_line_feed(orvek::write_sdk_server_message(message->message)));
                    if (answer->request_id == first) m_host = *answer;
                    ++answered;
                } else if (const auto* error = std::get_if<orvek::Error>(&message->message.value);
                           error && error->request_id && ours(*error->request_id)) {
                    print(without_line_feed(orvek::write_sdk_server_message(message->message)));
                    m_status = 2;
                    return false;
                }
            }
            if (answered < 2) std::this_thread::sleep_for(kFrame);
        }
        return answered == 2 || timed_out("ask");
    }

    // The host binds its socket once it has started, so the first attempts may find nobody there.
    bool connect(float scale) {
        if (!m_host) return bad("connect before ask");
        const auto deadline = Clock::now() + kStepLimit;
        while (Clock::now() < deadline) {
            auto client = orvek::OverlayClient::connect(m_host->endpoint, m_host->token, scale);
            if (client) {
                m_overlay.emplace(std::move(*client), scale);
                print("overlay connected");
                return true;
            }
            if (client.error() == "invalid session") {
                print("overlay rejected: " + client.error());
                m_status = 2;
                return false;
            }
            std::this_thread::sleep_for(kFrame);
        }
        return timed_out("connect");
    }

    bool sent(std::string_view step, const orvek::GameMessage& message) {
        if (m_overlay && m_overlay->send(message)) return true;
        print("not sent: " + std::string(step));
        m_status = 3;
        return false;
    }

    bool press_and_release(std::string_view step, std::uint32_t window, const orvek::KeyInput& key) {
        return sent(step, {orvek::Key{window, true, key}}) && sent(step, {orvek::Key{window, false, key}});
    }

    bool timed_out(std::string_view step) {
        print("timed out: " + std::string(step));
        m_status = 3;
        return false;
    }

    bool bad(std::string_view step) {
        print("unknown step: " + std::string(step));
        m_status = 1;
        return false;
    }

    orvek::SdkClient m_sdk;
    std::optional<orvek::OverlayUi> m_host;
    std::optional<Overlay> m_overlay;
    int m_status = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const auto sdk = orvek::sdk_client_init();
    if (!sdk) {
        print("not started by the launcher");
        return 1;
    }
    Game game(*sdk);
    if (!game.await_welcome()) return game.status();
    for (int i = 1; i < argc; ++i) {
        if (!game.run(argv[i])) return game.status();
    }
    print("done");
    return 0;
}
