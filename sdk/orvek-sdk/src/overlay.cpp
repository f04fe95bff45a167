/*
 * Turns overlay messages into length-prefixed binary records on a socket and back. A record is a
 * 4-byte little-endian length, one kind byte and a body, which is either JSON or a JSON header
 * followed by raw pixels. The json_fields and json_union tables drive both reading and writing,
 * and checks the tables cannot express run after parsing or before writing. On the way in,
 * OverlayReader::read_raw collects one record through read_exact, and interpret picks the parser
 * by the kind byte. The reader keeps buffered bytes between calls, so one descriptor needs one
 * OverlayReader.
 */
#include "orvek/overlay.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "decode.hpp"
#include "orvek/line_io.hpp"

// The overlay's f32 fields: any JSON number, integers too, read as a double and narrowed.
template <>
struct halvenport::json::Kind<float> {
    static bool read(Reader& r, float& out) {
        double wide = 0.0;
        // A number past the float range, the double range too, becomes an infinity: the host drops
        // such input and keeps the connection. Never an out-of-range conversion.
        if (!read_double(r, wide, Overflow::infinity)) return false;
        // The bounds are compared as doubles, before the cast: 1e39 gives infinity and -1e39 minus
        // infinity, while 0.1 is rounded to a nearby float.
        constexpr double kLargest = std::numeric_limits<float>::max();
        out = wide > kLargest    ? std::numeric_limits<float>::infinity()
              : wide < -kLargest ? -std::numeric_limits<float>::infinity()
                                 : static_cast<float>(wide);
        return true;
    }
    static void write(Writer& w, float value) { w.floating(static_cast<double>(value)); }
};

namespace orvek {

namespace json = halvenport::json;

// The value stays optional in the table because just a text key needs it; check_game_message
// demands it there. Keys such as enter go out without it.
constexpr auto json_fields(std::type_identity<KeyInput>) {
    return json::record<KeyInput>("KeyInput", json::required("kind", &KeyInput::kind),
                                  json::optional("value", &KeyInput::value).omit_when_none());
}

// The parameter has no name because only its type matters: it selects the table of one message
// type. Renaming a key string changes what goes over the wire, renaming a member does not.
constexpr auto json_fields(std::type_identity<OverlayHello>) {
    using R = OverlayHello;
    return json::record<R>("OverlayHello", json::required("protocol", &R::protocol), json::required("token", &R::token),
                           json::required("scale", &R::scale));
}
constexpr auto json_fields(std::type_identity<OpenFriends>) {
    return json::record<OpenFriends>("OpenFriends");
}
constexpr auto json_fields(std::type_identity<CloseWindow>) {
    return json::record<CloseWindow>("CloseWindow", json::required("window", &CloseWindow::window));
}
constexpr auto json_fields(std::type_identity<ResizeWindow>) {
    using R = ResizeWindow;
    return json::record<R>("ResizeWindow", json::required("window", &R::window), json::required("width", &R::width),
                           json::required("height", &R::height));
}
constexpr auto json_fields(std::type_identity<PointerMove>) {
    using R = PointerMove;
    return json::record<R>("PointerMove", json::required("window", &R::window), json::required("x", &R::x),
                           json::required("y", &R::y));
}
constexpr auto json_fields(std::type_identity<PointerDown>) {
    using R = PointerDown;
    return json::record<R>("PointerDown", json::required("window", &R::window), json::required("x", &R::x),
                           json::required("y", &R::y), json::required("button", &R::button));
}
constexpr auto json_fields(std::type_identity<PointerUp>) {
    using R = PointerUp;
    return json::record<R>("PointerUp", json::required("window", &R::window), json::required("x", &R::x),
                           json::required("y", &R::y), json::required("button", &R::button));
}
constexpr auto json_fields(std::type_identity<PointerExit>) {
    return json::record<PointerExit>("PointerExit", json::required("window", &PointerExit::window));
}
constexpr auto json_fields(std::type_identity<Scroll>) {
    using R = Scroll;
    return json::record<R>("Scroll", json::required("window", &R::window), json::required("x", &R::x),
                           json::required("y", &R::y), json::required("dx", &R::dx), json::required("dy", &R::dy));
}
constexpr auto json_fields(std::type_identity<Key>) {
    using R = Key;
    return json::record<R>("Key", json::required("window", &R::window), json::required("pressed", &R::pressed),
                           json::required("key", &R::key));
}
constexpr auto json_fields(std::type_identity<Focus>) {
    using R = Focus;
    return json::record<R>("Focus", json::required("window", &R::window), json::required("focused", &R::focused));
}

// The value of the JSON key "type" picks the alternative held in GameMessage::value. The tags are
// wire names and differ from the C++ ones in places: ResizeWindow travels as "resize",
// OverlayHello as "hello".
constexpr auto json_union(std::type_identity<GameMessage>) {
    return json::tagged_union("GameMessage", "type", &GameMessage::value, json::variant<OverlayHello>("hello"),
                              json::variant<OpenFriends>("open_friends"), json::variant<CloseWindow>("close_window"),
                              json::variant<ResizeWindow>("resize"), json::variant<PointerMove>("pointer_move"),
                              json::variant<PointerDown>("pointer_down"), json::variant<PointerUp>("pointer_up"),
                              json::variant<PointerExit>("pointer_exit"), json::variant<Scroll>("scroll"),
                              json::variant<Key>("key"), json::variant<Focus>("focus"));
}

constexpr auto json_fields(std::type_identity<OverlayWelcome>) {
    return json::record<OverlayWelcome>("OverlayWelcome", json::required("protocol", &OverlayWelcome::protocol));
}
constexpr auto json_fields(std::type_identity<OverlayRejected>) {
    return json::record<OverlayRejected>("OverlayRejected", json::required("reason", &OverlayRejected::reason));
}
constexpr auto json_fields(std::type_identity<WindowOpened>) {
    using R = WindowOpened;
    return json::record<R>("WindowOpened", json::required("window", &R::window), json::required("title", &R::title),
                           json::required("width", &R::width), json::required("height", &R::height),
                           json::required("min_width", &R::min_width), json::required("min_height", &R::min_height),
                           json::required("drag_height", &R::drag_height),
                           json::required("drag_right_inset", &R::drag_right_inset));
}
constexpr auto json_fields(std::type_identity<WindowClosed>) {
    return json::record<WindowClosed>("WindowClosed", json::required("window", &WindowClosed::window));
}
constexpr auto json_fields(std::type_identity<WindowMinimized>) {
    return json::record<WindowMinimized>("WindowMinimized", json::required("window", &WindowMinimized::window));
}
constexpr auto json_fields(std::type_identity<WindowRaise>) {
    return json::record<WindowRaise>("WindowRaise", json::required("window", &WindowRaise::window));
}
constexpr auto json_fields(std::type_identity<OpenLauncher>) {
    return json::record<OpenLauncher>("OpenLauncher");
}

constexpr auto json_union(std::type_identity<OverlayHostMessage>) {
    return json::tagged_union(
        "OverlayHostMessage", "type", &OverlayHostMessage::value, json::variant<OverlayWelcome>("welcome"),
        json::variant<OverlayRejected>("rejected"), json::variant<WindowOpened>("window_opened"),
        json::variant<WindowClosed>("window_closed"), json::variant<WindowMinimized>("window_minimized"),
        json::variant<WindowRaise>("window_raise"), json::variant<OpenLauncher>("open_launcher"));
}

// Written without a type tag, since the record's kind byte already tells what follows. The width
// and height are those of the full image; x, y and the rect sizes give the part whose pixels are
// sent.
constexpr auto json_fields(std::type_identity<FrameHeader>) {
    using R = FrameHeader;
    return json::record<R>("FrameHeader", json::required("window", &R::window), json::required("width", &R::width),
                           json::required("height", &R::height), json::required("x", &R::x), json::required("y", &R::y),
                           json::required("rect_width", &R::rect_width),
                           json::required("rect_height", &R::rect_height));
}

namespace {

constexpr std::uint8_t kJsonKind = 1;
constexpr std::uint8_t kFrameKind = 2;

// The array size is spelled out, so a name added here needs the 14 raised too, or the initializer
// does not compile. A name removed without lowering it would leave an empty entry, and an empty
// kind would then be accepted.
constexpr std::array<std::string_view, 14> kKeyKinds = {"text",   "backspace", "delete", "enter",  "tab",
                                                        "escape", "left",      "right",  "up",     "down",
                                                        "home",   "end",       "shift",  "control"};

bool valid_button(const std::string& button) {
    return button == "left" || button == "right" || button == "middle";
}

// What the field tables cannot say: the closed sets of buttons and keys, and a text key's value.
std::optional<std::string> check_game_message(const GameMessage& message) {
    if (const auto* down = std::get_if<PointerDown>(&message.value); down && !valid_button(down->button))
        return "unknown variant `" + down->button + "`, expected one of `left`, `right`, `middle`";
    if (const auto* up = std::get_if<PointerUp>(&message.value); up && !valid_button(up->button))
        return "unknown variant `" + up->button + "`, expected one of `left`, `right`, `middle`";
    if (const auto* key = std::get_if<Key>(&message.value)) {
        if (std::find(kKeyKinds.begin(), kKeyKinds.end(), key->key.kind) == kKeyKinds.end())
            return "unknown variant `" + key->key.kind + "` of KeyInput";
        if (key->key.kind == "text" && !key->key.value) return "missing field `value`";
    }
    return std::nullopt;
}

// JSON has no infinity or NaN: such a value would go out as null, which the host cannot read.
bool finite_numbers(const GameMessage& message) {
    return std::visit(
        [](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, OverlayHello>) {
                return std::isfinite(m.scale);
            } else if constexpr (std::is_same_v<M, Scroll>) {
                // Scroll needs its branch ahead of the generic one: it has an x too, and would
                // match there with dx and dy left unchecked.
                return std::isfinite(m.x) && std::isfinite(m.y) && std::isfinite(m.dx) && std::isfinite(m.dy);
            } else if constexpr (requires { m.x; }) {
                return std::isfinite(m.x) && std::isfinite(m.y);
            } else {
                return true;
            }
        },
        message.value);
}

void put_u32(std::string& out, std::uint32_t value) {
    // Least significant byte first, whatever the machine's own order: 300 is 0x12C and goes out as
    // 2C 01 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint32_t get_u32(const std::uint8_t* bytes) {
    // The inverse of put_u32; the caller must have four bytes there. The casts come before the
    // shifts, because a byte of 0x80 or more shifted by 24 as an int would reach the sign bit.
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

std::expected<void, std::string> write_json_message(int fd, std::string body) {
    // The length covers the kind byte as well as the body, hence the + 1: a 20-byte body is
    // announced as 21 and takes 25 bytes on the wire. The check comes before the first write, so a
    // refused message leaves the stream untouched.
    if (body.size() + 1 > kMaxOverlayMessageBytes) return std::unexpected(std::string("message too large"));
    std::string head;
    head.reserve(5);
    put_u32(head, static_cast<std::uint32_t>(body.size() + 1));
    head.push_back(static_cast<char>(kJsonKind));
    // Head and body are separate writes, so two threads writing to one descriptor could mix their
    // records; callers have to keep to one writer at a time. After a failure, part of the record
    // may already be out.
    if (!write_all(fd, head) || !write_all(fd, body))
        return std::unexpected(std::error_code(errno, std::system_category()).message());
    return {};
}

template <class U>
std::expected<U, std::string> parse_json(std::string_view json_text) {
    DecodeError error;
    auto message = decode::decode_line<U>(json_text, &error);
    if (!message) return std::unexpected(std::move(error.reason));
    return std::move(*message);
}

}  // namespace

std::expected<GameMessage, std::string> parse_game_message(std::string_view json_text) {
    auto message = parse_json<GameMessage>(json_text);
    if (!message) return message;
    if (auto problem = check_game_message(*message)) return std::unexpected(std::move(*problem));
    return message;
}

std::expected<OverlayHostMessage, std::string> parse_host_message(std::string_view json_text) {
    return parse_json<OverlayHostMessage>(json_text);
}

std::expected<OverlayFrame, std::string> parse_overlay_frame(std::span<const std::uint8_t> payload) {
    // The payload starts after the kind byte: four bytes of header length, the JSON header, then
    // the pixels.
    if (payload.size() < 4) return std::unexpected(std::string("short frame"));
    const std::uint64_t header_length = get_u32(payload.data());
    // The sum is 64 bits wide, so a header length near 4 GiB cannot wrap round to a small value
    // and pass.
    if (4 + header_length > payload.size()) return std::unexpected(std::string("bad frame header length"));
    const std::string_view header_text(reinterpret_cast<const char*>(payload.data() + 4), header_length);
    auto header = json::read_json_record<FrameHeader>(header_text, json::ReadOptions{.accept_array_form = true});
    if (!header) return std::unexpected(header.error().to_string());
    const std::uint64_t pixel_bytes = payload.size() - 4 - header_length;
    const FrameHeader& h = *header;
    // Four bytes per pixel and no padding between rows: a 4 by 2 rectangle must bring exactly 32
    // bytes. It also has to lie inside the image: with width 10 and rect_width 4, an x of 6 passes
    // and an x of 7 fails. The widening keeps x + rect_width from wrapping at 32 bits.
    if (pixel_bytes != std::uint64_t{h.rect_width} * h.rect_height * 4 || std::uint64_t{h.x} + h.rect_width > h.width ||
        std::uint64_t{h.y} + h.rect_height > h.height)
        return std::unexpected(std::string("frame does not match its header"));
    OverlayFrame frame{h, {}};
    // The pixels are copied, so the frame does not depend on the payload buffer after the return.
    // They are the rectangle's bytes, not those of the full image.
    frame.pixels.assign(payload.begin() + static_cast<std::ptrdiff_t>(4 + header_length), payload.end());
    return frame;
}

std::string overlay_message_json(const OverlayHostMessage& message) {
    return json::write_json(message);
}

std::string overlay_message_json(const GameMessage& message) {
    return json::write_json(message);
}

std::expected<void, std::string> write_overlay_message(int fd, const OverlayHostMessage& message) {
    return write_json_message(fd, overlay_message_json(message));
}

std::expected<void, std::string> write_game_message(int fd, const GameMessage& message) {
    // Tested before anything is written, so this error leaves no half-sent record behind.
    if (!finite_numbers(message)) return std::unexpected(std::string("value is not finite"));
    return write_json_message(fd, overlay_message_json(message));
}

std::expected<void, std::string> write_overlay_frame(int fd, const FrameHeader& header,
                                                     std::span<const std::uint8_t> image) {
    const std::uint64_t row_bytes = std::uint64_t{header.rect_width} * 4;
    const std::uint64_t pixel_bytes = row_bytes * header.rect_height;
    const std::uint64_t stride = std::uint64_t{header.width} * 4;
    // The copy loop below counts on these three conditions. An image with bytes to spare is
    // accepted.
    const bool fits = std::uint64_t{header.x} + header.rect_width <= header.width &&
                      std::uint64_t{header.y} + header.rect_height <= header.height &&
                      stride * header.height <= image.size();
    if (!fits) return std::unexpected(std::string("pixel buffer size mismatch"));
    const std::string header_json = json::write_json(header);
    // The 5 is the kind byte plus the four bytes of header length; the prefix itself is not
    // counted. A 100-byte header and 32 pixel bytes give a length of 137.
    if (5 + header_json.size() + pixel_bytes > kMaxOverlayMessageBytes)
        return std::unexpected(std::string("message too large"));

    std::string head;
    put_u32(head, static_cast<std::uint32_t>(5 + header_json.size() + pixel_bytes));
    head.push_back(static_cast<char>(kFrameKind));
    put_u32(head, static_cast<std::uint32_t>(header_json.size()));
    head += header_json;
    std::string pixels;
    pixels.resize(pixel_bytes);
    // Packs the rectangle's rows together. With width 10, x 2, y 3 and a 4 by 2 rectangle, the
    // stride is 40 and row_bytes 16: row 0 is read from byte 3 * 40 + 8 = 128 and row 1 from 168,
    // and they land at 0 and 16.
    for (std::uint32_t row = 0; row < header.rect_height; ++row) {
        const std::uint64_t from = (std::uint64_t{header.y} + row) * stride + std::uint64_t{header.x} * 4;
        std::memcpy(pixels.data() + row * row_bytes, image.data() + from, row_bytes);
    }
    if (!write_all(fd, head) || !write_all(fd, pixels))
        return std::unexpected(std::error_code(errno, std::system_category()).message());
    return {};
}

OverlayReader::OverlayReader(int fd, std::size_t buffer_size) : m_fd(fd), m_buffer(buffer_size) {}

std::expected<bool, std::string> OverlayReader::read_exact(std::uint8_t* out, std::size_t count, std::size_t& got) {
    // Gathers count bytes however the kernel splits them. True means that all arrived, false that
    // the stream ended first, and an error that read failed; got tells how many bytes were placed.
    got = 0;
    while (got < count) {
        // Bytes left in the buffer must go out before a new read, or the stream would come out of
        // order.
        if (m_start == m_end) {
            // Large bodies go straight into their place rather than through the buffer.
            const bool direct = count - got >= m_buffer.size();
            std::uint8_t* target = direct ? out + got : m_buffer.data();
            const std::size_t room = direct ? count - got : m_buffer.size();
            const ssize_t n = ::read(m_fd, target, room);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return std::unexpected(std::error_code(errno, std::system_category()).message());
            if (n == 0) return false;
            if (direct) {
                got += static_cast<std::size_t>(n);
                continue;
            }
            m_start = 0;
            m_end = static_cast<std::size_t>(n);
        }
        const std::size_t take = std::min(count - got, m_end - m_start);
        std::memcpy(out + got, m_buffer.data() + m_start, take);
        m_start += take;
        got += take;
    }
    return true;
}

std::expected<OverlayReader::Raw, std::string> OverlayReader::read_raw() {
    std::array<std::uint8_t, 4> length_bytes{};
    std::size_t got = 0;
    auto length_read = read_exact(length_bytes.data(), 4, got);
    if (!length_read) return std::unexpected(length_read.error());
    if (!*length_read) return Raw{true, {}};
    const std::uint32_t length = get_u32(length_bytes.data());
    // Checked before the resize, so a bad prefix cannot cause a huge allocation. Zero is refused
    // because interpret reads body[0] without a test of its own.
    if (length == 0 || length > kMaxOverlayMessageBytes) return std::unexpected(std::string("invalid message length"));
    Raw raw;
    raw.body.resize(length);
    auto body_read = read_exact(raw.body.data(), length, got);
    if (!body_read) return std::unexpected(body_read.error());
    // Once a length has been read the body is owed, so an end of stream here is an error and not
    // the normal end reported above.
    if (!*body_read) return std::unexpected(std::string("unexpected end of stream inside a message"));
    return raw;
}

namespace {

template <class Message>
std::expected<OverlayRead<Message>, std::string> interpret(
    const std::vector<std::uint8_t>& body, std::expected<Message, std::string> (*parse)(std::string_view)) {
    // Points into body, past the kind byte, so body has to outlive the parsing.
    const std::span<const std::uint8_t> payload(body.data() + 1, body.size() - 1);
    switch (body[0]) {
        case kJsonKind: {
            auto message = parse(std::string_view(reinterpret_cast<const char*>(payload.data()), payload.size()));
            if (!message) return std::unexpected(message.error());
            return OverlayRead<Message>{std::move(*message)};
        }
        case kFrameKind: {
            auto frame = parse_overlay_frame(payload);
            if (!frame) return std::unexpected(frame.error());
            return OverlayRead<Message>{std::move(*frame)};
        }
        default:
            return std::unexpected(std::string("unknown message kind"));
    }
}

}  // namespace

std::expected<OverlayRead<GameMessage>, std::string> OverlayReader::read_game_message() {
    auto raw = read_raw();
    if (!raw) return std::unexpected(raw.error());
    // An orderly end is a value and not an error, so a caller can tell a closed connection from a
    // broken one.
    if (raw->end) return OverlayRead<GameMessage>{EndOfStream{}};
    return interpret<GameMessage>(raw->body, &parse_game_message);
}

std::expected<OverlayRead<OverlayHostMessage>, std::string> OverlayReader::read_host_message() {
    auto raw = read_raw();
    if (!raw) return std::unexpected(raw.error());
    if (raw->end) return OverlayRead<OverlayHostMessage>{EndOfStream{}};
    return interpret<OverlayHostMessage>(raw->body, &parse_host_message);
}

}  // namespace orvek
