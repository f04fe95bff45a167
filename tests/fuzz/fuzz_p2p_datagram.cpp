// Fuzz target of the P2P tunnel datagrams (driver: fuzz_driver.hpp; seeds: tests/data/fuzz/p2p_datagram).
//
// Each input is a script of what reaches the receiving side of a friend session, one step after
// another; its first byte picks the step:
//   0, n, bytes       a datagram of n bytes as it arrives from anyone;
//   1, n, bytes       the friend seals a game datagram of n bytes and it arrives;
//   2, 8 bytes        the friend's send counter jumps to this big-endian value (reordering, resends,
//                     and the end of the counter);
//   3, i              the i-th sealed datagram arrives again (a replay);
//   4, i, at, bit     the i-th sealed datagram arrives with one bit flipped.
// Besides crashes: a datagram opens only when the friend sealed it, to the game datagram sealed, and
// exactly when a model of the 64-wide replay window accepts its counter; a refused datagram leaves the
// window as it was; the counter's last value is never used.

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "core/p2p/session_cipher.hpp"
#include "fuzz_driver.hpp"

namespace {

using namespace halvenport::core::p2p;
using halvenport::fuzz::fail;

const Key32 kFriendKey = [] {
    Key32 key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(0x40 + i);
    return key;
}();
const Key32 kOwnKey = [] {
    Key32 key{};
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(0x90 ^ i);
    return key;
}();

// The replay rule written out plainly: a counter is taken once, when it is above every counter taken so
// far or fewer than 64 below the highest.
struct WindowModel {
    std::set<std::uint64_t> taken;
    bool accept(std::uint64_t c) {
        if (taken.contains(c)) return false;
        if (!taken.empty() && c < *taken.rbegin() && *taken.rbegin() - c >= 64) return false;
        taken.insert(c);
        return true;
    }
};

struct Script {
    const std::string& bytes;
    std::size_t at = 0;
    bool done() const { return at >= bytes.size(); }
    std::uint8_t byte() { return done() ? 0 : static_cast<std::uint8_t>(bytes[at++]); }
    Bytes take(std::size_t n) {
        n = std::min(n, bytes.size() - std::min(at, bytes.size()));
        Bytes out(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
        return out;
    }
};

std::uint64_t counter_of(const Bytes& datagram) {
    std::uint64_t c = 0;
    for (std::size_t i = 0; i < kTunnelHeaderSize; ++i) c = (c << 8) | datagram[i];
    return c;
}

void run(const std::string& input) {
    auto own = SessionCipher::from_keys(kOwnKey, kFriendKey);
    auto friend_side = SessionCipher::from_keys(kFriendKey, kOwnKey);
    if (!own || !friend_side) fail("no cipher");
    std::optional<SessionCipher> sender(std::move(*friend_side));
    std::uint64_t next_counter = 0;
    WindowModel model;
    std::vector<Bytes> sealed;
    std::map<Bytes, Bytes> payload_of;  // sealed datagram -> game datagram

    const auto arrive = [&](const Bytes& datagram) {
        const auto before = own->window();
        const auto opened = own->open(datagram);
        const auto known = payload_of.find(datagram);
        const bool expected = known != payload_of.end() && model.accept(counter_of(datagram));
        if (opened.has_value() != expected)
            fail(opened ? "a datagram opens that should be dropped" : "a fresh sealed datagram is dropped");
        if (opened && *opened != known->second) fail("a datagram opens to other bytes than were sealed");
        if (!opened && !(own->window() == before)) fail("a dropped datagram moved the window");
    };

    Script script{input};
    while (!script.done()) {
        switch (script.byte() % 5) {
            case 0:
                arrive(script.take(script.byte()));
                break;
            case 1: {
                const Bytes payload = script.take(script.byte());
                auto datagram = sender->seal(payload);
                if (!datagram) {
                    if (next_counter != UINT64_MAX) fail("sealing failed before the counter's end");
                    break;
                }
                if (counter_of(*datagram) != next_counter++) fail("a datagram sealed with another counter");
                payload_of.emplace(*datagram, payload);
                sealed.push_back(*datagram);
                arrive(*datagram);
                break;
            }
            case 2: {
                std::uint64_t next = 0;
                for (int i = 0; i < 8; ++i) next = (next << 8) | script.byte();
                sender.reset();
                auto cipher = SessionCipher::from_keys(kFriendKey, kOwnKey, next);
                if (!cipher) fail("no cipher");
                sender.emplace(std::move(*cipher));
                next_counter = next;
                break;
            }
            case 3:
                if (!sealed.empty()) arrive(sealed[script.byte() % sealed.size()]);
                break;
            default:
                if (!sealed.empty()) {
                    Bytes datagram = sealed[script.byte() % sealed.size()];
                    const std::size_t at = script.byte() % datagram.size();
                    datagram[at] ^= static_cast<std::uint8_t>(1u << (script.byte() % 8));
                    arrive(datagram);
                }
                break;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Seals with the last counter values, reaches the end of the counter, then replays.
    using namespace std::string_literals;
    const std::string near_end = "\x02\xff\xff\xff\xff\xff\xff\xff\xfd"s + "\x01\x03" + "abc" + "\x01\x00"s +
                                 "\x02\xff\xff\xff\xff\xff\xff\xff\xff"s + "\x03\x00"s;
    return halvenport::fuzz::run_fuzzer(
        argc, argv,
        {.name = "p2p_datagram",
         .corpus_dir = HP_FUZZ_CORPUS_DIR,
         .tokens = {std::string("\x01\x05hello", 7), std::string("\x03\x00", 2), std::string("\x04\x00\x08\x01", 4),
                    std::string("\x02\x00\x00\x00\x00\x00\x00\x00\x40", 9), std::string(24, '\0')},
         .seeds = {near_end},
         .max_size = 4096,
         .run = run});
}
