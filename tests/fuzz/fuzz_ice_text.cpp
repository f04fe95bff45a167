// Fuzz target of the ICE texts (driver: fuzz_driver.hpp; seeds: tests/data/fuzz/ice_text).
//
// Each input is read as each text a session takes from outside: a friend's candidate, a friend's public
// key, and an ICE server URL from the backend (alone and as the agent's URL list is built). Besides
// crashes: a candidate writes and parses back to the same candidate, and a key writes back to its
// text.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "api/records/content.hpp"
#include "base/logging.hpp"
#include "core/p2p/ice_agent.hpp"
#include "core/p2p/session_cipher.hpp"
#include "fuzz_driver.hpp"

namespace {

using namespace halvenport;
using namespace halvenport::core::p2p;
using fuzz::fail;

void check_candidate(const std::string& input) {
    const auto candidate = parse_candidate(input);
    if (!candidate) return;
    // The written form carries the related address only as a pair.
    Candidate expected = *candidate;
    if (!expected.related_address || !expected.related_port) {
        expected.related_address.reset();
        expected.related_port.reset();
    }
    const std::string written = write_candidate(*candidate);
    const auto again = parse_candidate(written);
    if (!again) fail("a written candidate does not parse: " + written);
    if (!(*again == expected)) fail("a written candidate parses differently: " + written);
    (void)describe_candidate(*candidate);
}

void check_pubkey(const std::string& input) {
    const auto key = parse_peer_pubkey(input);
    if (!key) return;
    std::string lower = input;
    for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    if (pubkey_to_hex(*key) != lower) fail("a key does not write back to its text");
}

void run(const std::string& input) {
    check_candidate(input);
    check_pubkey(input);
    (void)parse_ice_url(input);
    api::IceServer server;
    server.urls = {input};
    (void)build_ice_urls({server});
    server.username = "user";
    server.credential = "secret";
    (void)build_ice_urls({server});
}

}  // namespace

int main(int argc, char** argv) {
    // Unreadable server URLs are logged; the records go nowhere here.
    const auto logs = std::filesystem::temp_directory_path() / ("fuzz-ice-text-" + std::to_string(::getpid()));
    auto guard = base::init_logging_at(logs, *base::LogFilter::parse("off"), false);
    const int result = fuzz::run_fuzzer(argc, argv,
                                        {.name = "ice_text",
                                         .corpus_dir = HP_FUZZ_CORPUS_DIR,
                                         .tokens = {" ",
                                                    "  ",
                                                    "typ",
                                                    "host",
                                                    "srflx",
                                                    "prflx",
                                                    "relay",
                                                    "raddr",
                                                    "rport",
                                                    "generation 0",
                                                    "UDP",
                                                    "65535",
                                                    "65536",
                                                    "::1",
                                                    "fe80::1%eth0",
                                                    "::ffff:10.0.0.1",
                                                    "255.255.255.255",
                                                    "stun:",
                                                    "stuns:",
                                                    "turn:",
                                                    "turns:",
                                                    "//",
                                                    "@",
                                                    ":",
                                                    "[",
                                                    "]",
                                                    "?transport=udp",
                                                    "?transport=tcp",
                                                    "deadbeef"},
                                         .max_size = 1024,
                                         .run = run});
    guard = {};
    std::filesystem::remove_all(logs);
    return result;
}
