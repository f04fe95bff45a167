// Fuzz target of the SDK line protocol, both directions (driver: fuzz_driver.hpp; seeds:
// tests/data/fuzz/sdk_lines).
//
// Each input is a byte stream as a game or the launcher sends it. It is framed by the real line reader
// (over a memory file), and every line it passes on is trimmed and decoded as the launcher reads a
// game's line and as a game reads the launcher's. Besides crashes: the lines are the stream's bytes in
// order, none above the limit, all UTF-8; a decoded message writes as one line that decodes back to the
// same value.

#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "fuzz_driver.hpp"
#include "json/utf8.hpp"
#include "orvek/line_io.hpp"
#include "orvek/protocol.hpp"

namespace {

using halvenport::fuzz::fail;

template <class Message, class Decode, class Encode>
void check_decode(std::string_view text, Decode decode, Encode encode) {
    const std::optional<Message> message = decode(text, nullptr);
    if (!message) return;
    const std::string written = encode(*message);
    if (written.find('\n') != written.size() - 1) fail("written message is not one line: " + written);
    const std::optional<Message> again = decode(orvek::trim_whitespace(written), nullptr);
    if (!again) fail("written line does not decode: " + written);
    if (!(*again == *message)) fail("written line decodes differently: " + written);
}

void check_line(const std::string& line) {
    const std::string_view text = orvek::trim_whitespace(line);
    check_decode<orvek::ClientMessage>(
        text, [](std::string_view t, orvek::DecodeError* e) { return orvek::decode_client_message(t, e); },
        orvek::encode_client_message);
    check_decode<orvek::ServerMessage>(
        text, [](std::string_view t, orvek::DecodeError* e) { return orvek::decode_server_message(t, e); },
        orvek::write_sdk_server_message);
}

void run(const std::string& input) {
    const int fd = ::memfd_create("fuzz-sdk-lines", MFD_CLOEXEC);
    if (fd < 0) fail("memfd_create failed");
    if (::write(fd, input.data(), input.size()) != static_cast<ssize_t>(input.size()) || ::lseek(fd, 0, SEEK_SET) != 0)
        fail("memory file write failed");
    orvek::LineReader reader(fd);
    std::string line;
    std::size_t consumed = 0;
    while (reader.read_line(line)) {
        if (line.size() > orvek::kMaxLineBytes) fail("line above the limit");
        if (!halvenport::json::is_utf8(line)) fail("line is not UTF-8");
        if (input.compare(consumed, line.size(), line) != 0) fail("line is not the next bytes of the stream");
        consumed += line.size();
        if (line.back() != '\n' && consumed != input.size()) fail("line without a line feed before the end");
        check_line(line);
    }
    ::close(fd);
}

// A valid chat line grown to `size` bytes with its line feed.
std::string chat_line_of_size(std::size_t size) {
    const std::string head = R"({"type":"send_chat","request_id":1,"user_id":"u","content":")";
    const std::string tail = "\"}\n";
    return head + std::string(size - head.size() - tail.size(), 'a') + tail;
}

}  // namespace

int main(int argc, char** argv) {
    return halvenport::fuzz::run_fuzzer(
        argc, argv,
        {.name = "sdk_lines",
         .corpus_dir = HP_FUZZ_CORPUS_DIR,
         .tokens = halvenport::fuzz::json_tokens({"\\u0000", "\\ud83d\\ude00", "\\ud800", "1.5e308", "\xc2\x85",
                                                  "\xe3\x80\x80", "\"type\":", "\"hello\"", "\"welcome\"", "\"stats\"",
                                                  "\"store_stats\"", "\"request_id\":", "\"stats\":{\"a\":1}",
                                                  "\"achievements\":[]", "[[[[[[[[[[[[[[[[", "]]]]]]]]]]]]]]]]"}),
         // A line at the limit, and a line that crosses the reader's first buffer.
         .seeds = {chat_line_of_size(orvek::kMaxLineBytes), chat_line_of_size(8190) + chat_line_of_size(100)},
         .max_size = orvek::kMaxLineBytes + 1024,
         .run = run});
}
