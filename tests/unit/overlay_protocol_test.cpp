// The overlay protocol's framing and messages: exact bytes written, every edge of the reader, and the
// game-side forms of each message.

#include "orvek/overlay.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace orvek {
namespace {

// A connected pair: what is written on `writer` is read from `reader`.
struct SocketPair {
    SocketPair() {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        reader = fds[0];
        writer = fds[1];
    }
    ~SocketPair() {
        ::close(reader);
        close_writer();
    }
    // Setting the descriptor to -1 makes a second call harmless. Tests, drain and the destructor
    // all come here, and closing the old number again could hit a descriptor opened since.
    void close_writer() {
        if (writer >= 0) ::close(writer);
        writer = -1;
    }
    // The bytes go out in one blocking write. A message larger than the socket's buffer only gets
    // through while another thread reads, as in the test of the length limit.
    void write_bytes(const std::string& bytes) const {
        ASSERT_EQ(::write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Everything the writer sent, after it was closed.
    std::string drain() {
        // Without closing the writer first, the loop would wait forever for more bytes once the
        // stream is empty.
        close_writer();
        std::string out;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(reader, buffer, sizeof buffer);
            if (n <= 0) break;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        return out;
    }
    int reader = -1;
    int writer = -1;
};

// The lowest byte comes first: 300 is 0x12C and becomes 2C 01 00 00.
std::string u32le(std::uint32_t value) {
    std::string out;
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

// The length counts the kind byte but not its own four bytes. For `{}` the message is 03 00 00 00,
// then 01, then the two braces.
std::string json_message(const std::string& json) {
    return u32le(static_cast<std::uint32_t>(json.size() + 1)) + '\x01' + json;
}

// The payload is the header's length in four bytes, the header and the pixels. A 10-byte header
// with 16 pixel bytes makes a payload of 30 and an outer length of 31. The pixel count is
// independent of the header, so tests can make the two disagree.
std::string frame_message(const std::string& header, std::size_t pixel_bytes) {
    const std::string payload =
        u32le(static_cast<std::uint32_t>(header.size())) + header + std::string(pixel_bytes, 'p');
    return u32le(static_cast<std::uint32_t>(payload.size() + 1)) + '\x02' + payload;
}

TEST(OverlayProtocolWrite, WindowOpenedIsWrittenByteForByte) {
    SocketPair pair;
    ASSERT_TRUE(write_overlay_message(pair.writer, {WindowOpened{1, "Amigos", 340, 600, 300, 480, 36, 100}}));
    // The comparison is on bytes, so the order of the fields and the absence of spaces are fixed
    // here as well, although JSON itself gives them no meaning.
    const std::string json =
        R"({"type":"window_opened","window":1,"title":"Amigos","width":340,"height":600,"min_width":300,)"
        R"("min_height":480,"drag_height":36,"drag_right_inset":100})";
    EXPECT_EQ(pair.drain(), json_message(json));
}

TEST(OverlayProtocolWrite, FrameCarriesTheRectangleRowsOfTheWholeImage) {
    // A 3 x 2 image whose pixel (x, y) is {x, y, 7, 255}.
    std::vector<std::uint8_t> image;
    for (std::uint8_t y = 0; y < 2; ++y)
        for (std::uint8_t x = 0; x < 3; ++x) image.insert(image.end(), {x, y, 7, 255});
    SocketPair pair;
    // The writer is given all 24 bytes of the image and picks the rectangle out itself: x = 1, y =
    // 0, 2 wide and 2 high.
    ASSERT_TRUE(write_overlay_frame(pair.writer, {4, 3, 2, 1, 0, 2, 2}, image));
    const std::string header = R"({"window":4,"width":3,"height":2,"x":1,"y":0,"rect_width":2,"rect_height":2})";
    // The 5 is the kind byte plus the four bytes of header length, and the 16 is 2 x 2 pixels of 4
    // bytes.
    std::string expected = u32le(static_cast<std::uint32_t>(5 + header.size() + 16)) + '\x02' +
                           u32le(static_cast<std::uint32_t>(header.size())) + header;
    // The rows follow each other without gaps: pixels (1,0), (2,0), (1,1), (2,1). Column 0 is not
    // sent.
    for (char y = 0; y < 2; ++y)
        for (char x = 1; x < 3; ++x) expected += std::string{x, y, 7, static_cast<char>(255)};
    EXPECT_EQ(pair.drain(), expected);
}

TEST(OverlayProtocolWrite, TooLargeWritesNothing) {
    SocketPair pair;
    // The title alone is as long as the limit, so the JSON around it pushes the message over.
    EXPECT_EQ(write_overlay_message(pair.writer, {WindowOpened{1, std::string(kMaxOverlayMessageBytes, 'a')}}).error(),
              "message too large");
    const std::uint32_t side = 4096;
    std::vector<std::uint8_t> image(std::size_t{side} * side * 4);
    // The pixels alone take 4096 x 4096 x 4 = 67108864 bytes, and the buffer has the right size,
    // so only the length of the message can be refused.
    EXPECT_EQ(write_overlay_frame(pair.writer, {1, side, side, 0, 0, side, side}, image).error(), "message too large");
    // 4096 x 4000 still fits.
    EXPECT_EQ(write_overlay_frame(pair.writer, {1, side, side, 0, 0, 1, 1}, std::vector<std::uint8_t>(4)).error(),
              "pixel buffer size mismatch");
    // A refusal must come before the first byte goes out, because a half-written message would
    // leave the reader out of step. Nobody reads during the calls above, so a large write would
    // also block.
    EXPECT_EQ(pair.drain(), "");
}

TEST(OverlayProtocolWrite, GameMessagesRoundTrip) {
    const std::vector<GameMessage> messages = {
        {OverlayHello{1, "t", 1.5F}},
        {OpenFriends{}},
        {CloseWindow{3}},
        {ResizeWindow{2, 500, 600}},
        {PointerMove{1, 1.5F, 2}},
        {PointerDown{1, 10.5F, 20, "middle"}},
        {PointerUp{1, 3, 4, "right"}},
        {PointerExit{1}},
        {Scroll{1, 1, 2, 0, -3}},
        {Key{1, true, {"text", "é"}}},
        {Key{1, false, {"enter", std::nullopt}}},
        {Focus{2, true}},
    };
    for (const auto& message : messages) {
        SocketPair pair;
        ASSERT_TRUE(write_game_message(pair.writer, message));
        pair.close_writer();
        OverlayReader reader(pair.reader);
        auto read = reader.read_game_message();
        ASSERT_TRUE(read) << read.error();
        // The end of the stream is a successful read too, so the kind of result has to be checked
        // before the message is taken out.
        ASSERT_TRUE(std::holds_alternative<GameMessage>(*read)) << overlay_message_json(message);
        EXPECT_EQ(std::get<GameMessage>(*read), message) << overlay_message_json(message);
    }
    // A key without a value is written with the field left out, not as null. The reader takes both
    // forms, as the framing cases show.
    EXPECT_EQ(overlay_message_json(GameMessage{Key{1, false, {"enter", std::nullopt}}}),
              R"({"type":"key","window":1,"pressed":false,"key":{"kind":"enter"}})");
}

// JSON has no infinity: the game's writer refuses such a value before writing, and a number past the
// float range arrives as an infinity (for the host to drop) rather than as an out-of-range conversion.
TEST(OverlayProtocolWrite, NumbersThatAreNotFiniteNeverGoOutAndOverlargeOnesReadAsInfinity) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each message has one bad number, and between them they cover NaN and both infinities in
    // different fields.
    for (const GameMessage& message : std::vector<GameMessage>{{OverlayHello{1, "t", nan}},
                                                               {PointerMove{1, kInf, 2}},
                                                               {PointerDown{1, 1, -kInf, "left"}},
                                                               {PointerUp{1, nan, 0, "left"}},
                                                               {Scroll{1, 1, 2, 0, nan}},
                                                               {Scroll{1, 1, 2, kInf, 0}}}) {
        SocketPair pair;
        EXPECT_EQ(write_game_message(pair.writer, message).error(), "value is not finite")
            << overlay_message_json(message);
        EXPECT_EQ(pair.drain(), "");
    }
    // The largest float is about 3.4e38, so 1e39 and -1e300 fit a double but not a float and
    // become infinities with their sign. 0.25 is exact in a float and must arrive unchanged.
    const auto scroll = parse_game_message(R"({"type":"scroll","window":1,"x":1e39,"y":-1e39,"dx":0.25,"dy":-1e300})");
    ASSERT_TRUE(scroll) << scroll.error();
    const auto& read = std::get<Scroll>(scroll->value);
    EXPECT_EQ(read.x, kInf);
    EXPECT_EQ(read.y, -kInf);
    EXPECT_EQ(read.dx, 0.25F);
    EXPECT_EQ(read.dy, -kInf);
    // Past the double range as well, in any f32 field and in the array form too.
    const auto pointer = parse_game_message(R"(["pointer_down",1,1e999,-1e999,"left"])");
    ASSERT_TRUE(pointer) << pointer.error();
    EXPECT_EQ(std::get<PointerDown>(pointer->value).x, kInf);
    EXPECT_EQ(std::get<PointerDown>(pointer->value).y, -kInf);
    // This scale is a 1 followed by 400 zeros, an integer literal with neither point nor exponent,
    // and it has to end as infinity as well.
    const auto hello =
        parse_game_message(R"({"type":"hello","protocol":1,"token":"t","scale":1)" + std::string(400, '0') + "}");
    ASSERT_TRUE(hello) << hello.error();
    EXPECT_EQ(std::get<OverlayHello>(hello->value).scale, kInf);
    // A u32 field stays an integer.
    EXPECT_FALSE(parse_game_message(R"({"type":"pointer_exit","window":1e999})"));
}

// `bytes` is the entire stream, since the writer is closed after it, and `error` is compared as a
// whole text, positions included.
struct ReadCase {
    std::string name;
    std::string bytes;
    std::string error;  // empty: read succeeds
};

TEST(OverlayProtocolRead, EdgesOfTheFraming) {
    // All four headers describe a 4 x 4 image. A 2 x 2 rectangle needs 16 pixel bytes. At x = 2 it
    // ends at 4, exactly the width, and is accepted; at x = 3 it would end at 5 and is refused. A
    // rectangle 0 wide needs no pixels and is valid.
    const std::string header22 = R"({"window":1,"width":4,"height":4,"x":0,"y":0,"rect_width":2,"rect_height":2})";
    const std::string edge = R"({"window":1,"width":4,"height":4,"x":2,"y":2,"rect_width":2,"rect_height":2})";
    const std::string past = R"({"window":1,"width":4,"height":4,"x":3,"y":0,"rect_width":2,"rect_height":2})";
    const std::string empty_rect = R"({"window":1,"width":4,"height":4,"x":0,"y":0,"rect_width":0,"rect_height":2})";
    // A length counts the kind byte, so 1 is the smallest valid one. A frame of length 4 has only
    // 3 bytes where the header length needs 4. With length 8, 3 bytes are left after it, fewer
    // than the 5 it announces. Columns count from 1: `1.5` ends at column 35, and the stray x is
    // the 24th character.
    const std::vector<ReadCase> cases = {
        {"length 0", u32le(0) + '\x01', "invalid message length"},
        {"length over the limit", u32le(kMaxOverlayMessageBytes + 1), "invalid message length"},
        {"unknown kind", u32le(3) + "\x03{}", "unknown message kind"},
        {"frame N = 4", u32le(4) + "\x02" + "abc", "short frame"},
        {"frame N = 5, H = 0", u32le(5) + "\x02" + u32le(0), "EOF while parsing a value at line 1 column 0"},
        {"header longer than the payload", u32le(8) + "\x02" + u32le(5) + "{}{", "bad frame header length"},
        {"12 bytes for 2 x 2", frame_message(header22, 12), "frame does not match its header"},
        {"rectangle past the right edge", frame_message(past, 16), "frame does not match its header"},
        {"rectangle touching the edges", frame_message(edge, 16), ""},
        {"empty rectangle", frame_message(empty_rect, 0), ""},
        {"array header", frame_message("[1,4,4,0,0,2,2]", 16), ""},
        {"text key", json_message(R"({"type":"key","window":1,"pressed":true,"key":{"kind":"text","value":"a"}})"), ""},
        {"enter key with a null value",
         json_message(R"({"type":"key","window":1,"pressed":false,"key":{"kind":"enter","value":null}})"), ""},
        {"text key without value", json_message(R"({"type":"key","window":1,"pressed":true,"key":{"kind":"text"}})"),
         "missing field `value`"},
        {"integer for an f32", json_message(R"({"type":"pointer_move","window":1,"x":12,"y":3})"), ""},
        {"fraction for a u32", json_message(R"({"type":"pointer_move","window":1.5,"x":12,"y":3})"),
         "invalid type: floating point `1.5`, expected u32 at line 1 column 35"},
        {"unknown button", json_message(R"({"type":"pointer_down","window":1,"x":1,"y":1,"button":"side"})"),
         "unknown variant `side`, expected one of `left`, `right`, `middle`"},
        {"array form", json_message(R"(["resize",2,100,100])"), ""},
        {"trailing white space", json_message("{\"type\":\"open_friends\"} \r\n\t"), ""},
        {"trailing text", json_message(R"({"type":"open_friends"}x)"), "trailing characters at line 1 column 24"},
        {"end inside a payload", u32le(10) + "\x01{", "unexpected end of stream inside a message"},
    };
    for (const auto& c : cases) {
        SocketPair pair;
        // These inputs are small enough for the socket's buffer, so they can be written in full
        // before anything reads. The case over the limit sends only its length, which must be
        // refused without waiting for a body.
        pair.write_bytes(c.bytes);
        pair.close_writer();
        OverlayReader reader(pair.reader);
        auto read = reader.read_game_message();
        if (c.error.empty()) {
            EXPECT_TRUE(read) << c.name << ": " << read.error();
            // Success covers frames as well as JSON messages here, so the check only rules out
            // that the reader mistook the input for the end of the stream.
            if (read) {
                EXPECT_FALSE(std::holds_alternative<EndOfStream>(*read)) << c.name;
            }
        } else {
            ASSERT_FALSE(read) << c.name;
            EXPECT_EQ(read.error(), c.error) << c.name;
        }
    }
}

TEST(OverlayProtocolRead, LengthOfExactlyTheLimitIsReadWhole) {
    SocketPair pair;
    // The message is too large for the socket's buffer, so writing and reading must run at the
    // same time; on one thread the write would block for good.
    std::thread feeder([&] {
        const std::string header =
            R"({"window":1,"width":4096,"height":4096,"x":0,"y":0,"rect_width":1,"rect_height":1})";
        // N = the limit: kind, H, the header, then 4 pixel bytes and padding that makes the frame wrong.
        std::string bytes =
            u32le(kMaxOverlayMessageBytes) + '\x02' + u32le(static_cast<std::uint32_t>(header.size())) + header;
        // The four length bytes are not part of N, hence 4 more than the limit. The 1 x 1
        // rectangle calls for 4 pixel bytes, and the zeros that fill the rest are far more than
        // that.
        bytes.resize(4 + kMaxOverlayMessageBytes, '\0');
        pair.write_bytes(bytes);
        pair.close_writer();
    });
    OverlayReader reader(pair.reader);
    auto read = reader.read_game_message();
    // The join comes before the assertions, because a failing ASSERT returns at once and
    // destroying a thread that was not joined terminates the program.
    feeder.join();
    // The length was accepted: the whole body was read and judged by its header.
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "frame does not match its header");
}

TEST(OverlayProtocolRead, EndOfStreamAfterAPartialLengthIsOrderly) {
    SocketPair pair;
    // The size of 2 is given explicitly, as the zero byte would otherwise end the string after one
    // character. The stream then stops two bytes into a four-byte length.
    pair.write_bytes(json_message(R"({"type":"open_friends"})") + std::string("\x05\x00", 2));
    pair.close_writer();
    OverlayReader reader(pair.reader);
    auto first = reader.read_game_message();
    ASSERT_TRUE(first);
    EXPECT_EQ(std::get<GameMessage>(*first), GameMessage{OpenFriends{}});
    auto second = reader.read_game_message();
    ASSERT_TRUE(second);
    // No message had begun, so this counts as a normal end. A stream that stops after a complete
    // length is an error instead.
    EXPECT_TRUE(std::holds_alternative<EndOfStream>(*second));
}

TEST(OverlayProtocolRead, FramePixelsArriveInOrder) {
    std::vector<std::uint8_t> image(4 * 4 * 4);
    // The 64 bytes are numbered 0 to 63, so each value tells its own position and a shifted or
    // reordered copy cannot pass.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i);
    SocketPair pair;
    ASSERT_TRUE(write_overlay_frame(pair.writer, {9, 4, 4, 1, 2, 2, 1}, image));
    pair.close_writer();
    OverlayReader reader(pair.reader);
    auto read = reader.read_host_message();
    ASSERT_TRUE(read);
    const auto& frame = std::get<OverlayFrame>(*read);
    EXPECT_EQ(frame.header, (FrameHeader{9, 4, 4, 1, 2, 2, 1}));
    // The rectangle starts at x = 1, y = 2: two rows of 4 pixels and one more pixel, times 4
    // bytes, is offset 36. It is 2 x 1 pixels, so the bytes 36 to 43 must arrive.
    const std::size_t from = (2 * 4 + 1) * 4;
    EXPECT_EQ(frame.pixels, std::vector<std::uint8_t>(image.begin() + from, image.begin() + from + 8));
}

}  // namespace
}  // namespace orvek
