// Fuzz target of the realtime message reader (driver: fuzz_driver.hpp; seeds:
// tests/data/fuzz/realtime_messages).
//
// Each input is one text frame from the realtime server. It is decoded as the connection does, and the
// payload of a P2P signal goes on as the network bridge reads it: the signal, then its candidate text
// or public key. Besides crashes: a decoded message and a decoded signal write and read back to the
// same value.

#include <string>

#include "core/p2p/ice_agent.hpp"
#include "core/p2p/session_cipher.hpp"
#include "core/p2p/signal.hpp"
#include "core/realtime/realtime_messages.hpp"
#include "fuzz_driver.hpp"

namespace {

using namespace halvenport;
using fuzz::fail;

void check_signal(const nlohmann::json& payload) {
    const auto signal = core::p2p::decode_p2p_signal(payload);
    if (!signal) return;
    const auto encoded = core::p2p::encode_p2p_signal(*signal);
    if (!encoded) fail("a decoded signal does not encode: " + encoded.error());
    const auto again = core::p2p::decode_p2p_signal(*encoded);
    if (!again || !(*again == *signal)) fail("an encoded signal decodes differently");
    if (const auto* candidate = std::get_if<core::p2p::SignalCandidate>(&signal->value))
        (void)core::p2p::parse_candidate(candidate->candidate);
    if (const auto* offer = std::get_if<core::p2p::SignalOffer>(&signal->value))
        (void)core::p2p::parse_peer_pubkey(offer->pubkey);
    if (const auto* answer = std::get_if<core::p2p::SignalAnswer>(&signal->value))
        (void)core::p2p::parse_peer_pubkey(answer->pubkey);
}

void run(const std::string& input) {
    const auto message = core::realtime::decode_server_message(input);
    if (!message) return;
    const std::string written = json::write_json(*message);
    const auto again = core::realtime::decode_server_message(written);
    if (!again) fail("a written message does not decode: " + again.error().to_string() + "\n" + written);
    if (!(*again == *message)) fail("a written message decodes differently: " + written);
    if (const auto* signal = message->get_if<core::realtime::ws::P2pSignal>()) check_signal(signal->payload);
}

}  // namespace

int main(int argc, char** argv) {
    return fuzz::run_fuzzer(
        argc, argv,
        {.name = "realtime_messages",
         .corpus_dir = HP_FUZZ_CORPUS_DIR,
         .tokens = fuzz::json_tokens({"-0.0", "1e400", "\\ud800\\udc00", "\\u0000", "\"type\":", "\"p2p_signal\"",
                                      "\"payload\":", "\"kind\":\"candidate\"", "\"kind\":\"offer\"",
                                      "\"candidate\":\"1 1 udp 5 10.0.0.1 9 typ relay\"", "\"pubkey\":\"",
                                      "0123456789abcdef0123456789ABCDEF0123456789abcdef0123456789abcdef",
                                      "\"created_at\":\"2024-05-01T21:07:33Z\""}),
         .run = run});
}
