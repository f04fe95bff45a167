// Fuzz target of the overlay protocol's reader, both directions (driver: fuzz_driver.hpp; seeds:
// tests/data/fuzz/overlay_messages).
//
// Each input is a byte stream as a game or the overlay host sends it, read through the real reader over
// a socket. Besides crashes: a frame's pixels match its header; a decoded message writes back as one
// kind-1 message that reads back to the same value.

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "fuzz_driver.hpp"
#include "orvek/overlay.hpp"

namespace {

using halvenport::fuzz::fail;

void check_frame(const orvek::OverlayFrame& frame) {
    const auto& h = frame.header;
    if (frame.pixels.size() != std::uint64_t{h.rect_width} * h.rect_height * 4) fail("frame pixels differ from header");
    if (std::uint64_t{h.x} + h.rect_width > h.width || std::uint64_t{h.y} + h.rect_height > h.height)
        fail("frame rectangle outside its image");
}

template <class Message, class Read>
void read_all(const std::string& input, Read read) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) fail("socketpair failed");
    std::thread writer([&] {
        std::size_t at = 0;
        while (at < input.size()) {
            const ssize_t n = ::write(fds[1], input.data() + at, input.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        ::close(fds[1]);
    });
    orvek::OverlayReader reader(fds[0], 4096);
    for (;;) {
        auto next = read(reader);
        if (!next || std::holds_alternative<orvek::EndOfStream>(*next)) break;
        if (const auto* frame = std::get_if<orvek::OverlayFrame>(&*next)) {
            check_frame(*frame);
            continue;
        }
        const auto& message = std::get<Message>(*next);
        const std::string json = orvek::overlay_message_json(message);
        std::expected<Message, std::string> again;
        if constexpr (std::is_same_v<Message, orvek::GameMessage>) {
            again = orvek::parse_game_message(json);
        } else {
            again = orvek::parse_host_message(json);
        }
        if (!again) fail("written message does not read back: " + json);
        if (!(*again == message)) fail("written message reads back differently: " + json);
    }
    ::close(fds[0]);
    writer.join();
}

void run(const std::string& input) {
    read_all<orvek::GameMessage>(input, [](orvek::OverlayReader& r) { return r.read_game_message(); });
    read_all<orvek::OverlayHostMessage>(input, [](orvek::OverlayReader& r) { return r.read_host_message(); });
}

}  // namespace

int main(int argc, char** argv) {
    return halvenport::fuzz::run_fuzzer(
        argc, argv,
        {.name = "overlay_messages",
         .corpus_dir = HP_FUZZ_CORPUS_DIR,
         .tokens = halvenport::fuzz::json_tokens({"\x01\x00\x00\x00", "\x02", "\"type\":", "\"hello\"", "\"key\"",
                                                  "\"kind\":\"text\"", "\"window_opened\"",
                                                  "\"rect_width\":", "\"scale\":1.5", "\"button\":\"middle\""}),
         .seeds = {},
         .max_size = 1 << 16,
         .run = run});
}
