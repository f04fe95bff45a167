#pragma once

// The overlay protocol between a game and the launcher's overlay host, on the Unix socket the SDK's
// `overlay_ui` answer names. Every message is a 4-byte little-endian length N, one kind byte and
// N - 1 payload bytes: kind 1 is one compact JSON object (`GameMessage` from the game,
// `OverlayHostMessage` from the host), kind 2 a frame (a JSON `FrameHeader` behind its own 4-byte
// length, then premultiplied RGBA pixels of one rectangle of a window's image).
//
//     OverlayReader reader(fd);
//     auto message = reader.read_game_message();     // GameMessage, OverlayFrame or end of stream
//     write_overlay_message(fd, {WindowClosed{2}});  // "message too large" writes nothing

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace orvek {

inline constexpr std::uint32_t kOverlayProtocolVersion = 1;
// The largest N (kind and payload) either side writes or reads.
inline constexpr std::uint32_t kMaxOverlayMessageBytes = 64u * 1024u * 1024u;

// A key of a "key" message: `kind` is "text" (with the typed text in `value`), "backspace",
// "delete", "enter", "tab", "escape", "left", "right", "up", "down", "home", "end", "shift" or
// "control" (without `value`).
struct KeyInput {
    std::string kind;
    std::optional<std::string> value;
    friend bool operator==(const KeyInput&, const KeyInput&) = default;
};

// ---------------------------------------------------------------------------------------------------
// Game to host. Positions (`x`, `y`) are in logical pixels of the window, from its top-left corner,
// and sizes (`width`, `height`) in logical pixels; `button` is "left", "right" or "middle". The host
// drops a pointer or scroll message with a value that is not finite, and a key message whose text
// is over 2,000 characters (Unicode scalar values); the connection stays.

struct OverlayHello {
    std::uint32_t protocol = kOverlayProtocolVersion;
    std::string token;
    // Device pixels per logical pixel; the host takes 0.5 to 4 (1 when it is not finite).
    float scale = 1.0F;
    friend bool operator==(const OverlayHello&, const OverlayHello&) = default;
};
struct OpenFriends {
    friend bool operator==(const OpenFriends&, const OpenFriends&) = default;
};
struct CloseWindow {
    std::uint32_t window = 0;
    friend bool operator==(const CloseWindow&, const CloseWindow&) = default;
};
struct ResizeWindow {
    std::uint32_t window = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const ResizeWindow&, const ResizeWindow&) = default;
};
struct PointerMove {
    std::uint32_t window = 0;
    float x = 0;
    float y = 0;
    friend bool operator==(const PointerMove&, const PointerMove&) = default;
};
struct PointerDown {
    std::uint32_t window = 0;
    float x = 0;
    float y = 0;
    std::string button = "left";
    friend bool operator==(const PointerDown&, const PointerDown&) = default;
};
struct PointerUp {
    std::uint32_t window = 0;
    float x = 0;
    float y = 0;
    std::string button = "left";
    friend bool operator==(const PointerUp&, const PointerUp&) = default;
};
struct PointerExit {
    std::uint32_t window = 0;
    friend bool operator==(const PointerExit&, const PointerExit&) = default;
};
// Scrolls by (`dx`, `dy`) logical pixels with the pointer at (`x`, `y`), as a touchpad does;
// fractions of a pixel count (what is left over is added to the next scroll the same way).
// Positive values scroll toward the top and the left, as a wheel turned away from the user.
struct Scroll {
    std::uint32_t window = 0;
    float x = 0;
    float y = 0;
    float dx = 0;
    float dy = 0;
    friend bool operator==(const Scroll&, const Scroll&) = default;
};
struct Key {
    std::uint32_t window = 0;
    bool pressed = false;
    KeyInput key;
    friend bool operator==(const Key&, const Key&) = default;
};
struct Focus {
    std::uint32_t window = 0;
    bool focused = false;
    friend bool operator==(const Focus&, const Focus&) = default;
};

struct GameMessage {
    std::variant<OverlayHello, OpenFriends, CloseWindow, ResizeWindow, PointerMove, PointerDown, PointerUp, PointerExit,
                 Scroll, Key, Focus>
        value;
    friend bool operator==(const GameMessage&, const GameMessage&) = default;
};

// ---------------------------------------------------------------------------------------------------
// Host to game

struct OverlayWelcome {
    std::uint32_t protocol = kOverlayProtocolVersion;
    friend bool operator==(const OverlayWelcome&, const OverlayWelcome&) = default;
};
struct OverlayRejected {
    std::string reason;
    friend bool operator==(const OverlayRejected&, const OverlayRejected&) = default;
};
// A window exists: its logical size, smallest size, and the drag band along its top edge
// (`drag_height` high, ending `drag_right_inset` before the right edge).
struct WindowOpened {
    std::uint32_t window = 0;
    std::string title;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t min_width = 0;
    std::uint32_t min_height = 0;
    std::uint32_t drag_height = 0;
    std::uint32_t drag_right_inset = 0;
    friend bool operator==(const WindowOpened&, const WindowOpened&) = default;
};
struct WindowClosed {
    std::uint32_t window = 0;
    friend bool operator==(const WindowClosed&, const WindowClosed&) = default;
};
struct WindowMinimized {
    std::uint32_t window = 0;
    friend bool operator==(const WindowMinimized&, const WindowMinimized&) = default;
};
struct WindowRaise {
    std::uint32_t window = 0;
    friend bool operator==(const WindowRaise&, const WindowRaise&) = default;
};
struct OpenLauncher {
    friend bool operator==(const OpenLauncher&, const OpenLauncher&) = default;
};

struct OverlayHostMessage {
    std::variant<OverlayWelcome, OverlayRejected, WindowOpened, WindowClosed, WindowMinimized, WindowRaise,
                 OpenLauncher>
        value;
    friend bool operator==(const OverlayHostMessage&, const OverlayHostMessage&) = default;
};

// ---------------------------------------------------------------------------------------------------
// Frames

// `width` x `height` is the window's whole image in device pixels; the rectangle at (x, y) is what
// this frame replaces.
struct FrameHeader {
    std::uint32_t window = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t rect_width = 0;
    std::uint32_t rect_height = 0;
    friend bool operator==(const FrameHeader&, const FrameHeader&) = default;
};

struct OverlayFrame {
    FrameHeader header;
    // rect_height rows of rect_width pixels, premultiplied red, green, blue, alpha.
    std::vector<std::uint8_t> pixels;
    friend bool operator==(const OverlayFrame&, const OverlayFrame&) = default;
};

// The orderly end of the stream (also after a partial length).
struct EndOfStream {
    friend bool operator==(const EndOfStream&, const EndOfStream&) = default;
};

template <class Message>
using OverlayRead = std::variant<Message, OverlayFrame, EndOfStream>;

// Reads messages from a stream socket through its own buffer. An error text is one of "invalid
// message length", "short frame", "bad frame header length", "frame does not match its header",
// "unknown message kind", the JSON parser's message or the system's read error; after any error
// the connection is broken.
class OverlayReader {
public:
    explicit OverlayReader(int fd, std::size_t buffer_size = 64 * 1024);

    std::expected<OverlayRead<GameMessage>, std::string> read_game_message();
    std::expected<OverlayRead<OverlayHostMessage>, std::string> read_host_message();

private:
    struct Raw {
        bool end = false;
        std::vector<std::uint8_t> body;  // the kind byte and the payload
    };
    std::expected<Raw, std::string> read_raw();
    // Fills `out` whole; false at the end of the stream, the error for a failed read.
    std::expected<bool, std::string> read_exact(std::uint8_t* out, std::size_t count, std::size_t& got);

    int m_fd;
    std::vector<std::uint8_t> m_buffer;
    std::size_t m_start = 0;
    std::size_t m_end = 0;
};

// Parses the payload of a kind-1 or kind-2 message (what follows the kind byte). Exposed for the
// reader's tests and fuzzing.
std::expected<GameMessage, std::string> parse_game_message(std::string_view json);
std::expected<OverlayHostMessage, std::string> parse_host_message(std::string_view json);
std::expected<OverlayFrame, std::string> parse_overlay_frame(std::span<const std::uint8_t> payload);

// The compact JSON of a message, as written inside a kind-1 message.
std::string overlay_message_json(const OverlayHostMessage& message);
std::string overlay_message_json(const GameMessage& message);

// Each writes one whole message, retrying partial and interrupted writes, never raising SIGPIPE. A
// message over the limit fails with "message too large" before any byte is written; a game message
// holding a number that is not finite fails with "value is not finite", also before any byte.
std::expected<void, std::string> write_overlay_message(int fd, const OverlayHostMessage& message);
std::expected<void, std::string> write_game_message(int fd, const GameMessage& message);
// Copies the header's rectangle out of `image`, the window's whole image (`width` x `height` pixels,
// rows without padding); an image too small for the header fails with "pixel buffer size mismatch".
std::expected<void, std::string> write_overlay_frame(int fd, const FrameHeader& header,
                                                     std::span<const std::uint8_t> image);

}  // namespace orvek
