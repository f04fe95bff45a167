/*
 * Fixes the JSON form of the signals friends exchange, in both directions, and the message that
 * carries them. A signal is encoded to a JSON value, which is decoded back or wrapped by
 * write_p2p_signal_message into the final text. Texts are compared whole, so a change in member
 * order or spacing fails. The codec checks only the kind and that the members it needs are
 * strings; it doesn't judge their contents.
 */
#include "core/p2p/signal.hpp"

#include <gtest/gtest.h>

namespace halvenport::core::p2p {
namespace {

std::string written(const Signal& signal) {
    auto value = encode_p2p_signal(signal);
    EXPECT_TRUE(value.has_value());
    // On a failed encode the empty string makes the caller's comparison fail too, instead of
    // reading a value that isn't there.
    return value ? value->dump() : std::string();
}

TEST(P2pSignalCodec, WritesMembersInAscendingNameOrder) {
    EXPECT_EQ(written({SignalBye{}}), R"({"kind":"bye"})");
    EXPECT_EQ(written({SignalOffer{"g", "u", "p", "k"}}),
              R"({"game_id":"g","kind":"offer","pubkey":"k","pwd":"p","ufrag":"u"})");
    EXPECT_EQ(written({SignalAnswer{"u", "p", "k"}}), R"({"kind":"answer","pubkey":"k","pwd":"p","ufrag":"u"})");
    EXPECT_EQ(written({SignalCandidate{"1 1 udp 5 10.0.0.1 9 typ relay"}}),
              R"({"candidate":"1 1 udp 5 10.0.0.1 9 typ relay","kind":"candidate"})");
    EXPECT_EQ(written({SignalReject{""}}), R"({"kind":"reject","reason":""})");
}

TEST(P2pSignalCodec, ReadsWhatItWrites) {
    // The candidate "c" and the upper-case key come back unchanged, as the codec neither validates
    // nor normalises them.
    for (const Signal& signal : {Signal{SignalOffer{"emberfold", "uf", "pw", std::string(64, 'a')}},
                                 Signal{SignalAnswer{"uf", "pw", std::string(64, 'B')}}, Signal{SignalCandidate{"c"}},
                                 Signal{SignalReject{"o mundo está cheio"}}, Signal{SignalBye{}}}) {
        auto value = encode_p2p_signal(signal);
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(decode_p2p_signal(*value), signal) << value->dump();
    }
}

TEST(P2pSignalCodec, AcceptsMembersInAnyOrderAndIgnoresExtraOnes) {
    auto offer = decode_p2p_signal(
        nlohmann::json::parse(R"({"pubkey":"k","x":1,"ufrag":"u","kind":"offer","pwd":"p","game_id":"g"})"));
    ASSERT_TRUE(offer.has_value()) << offer.error();
    EXPECT_EQ(*offer, (Signal{SignalOffer{"g", "u", "p", "k"}}));
    auto bye = decode_p2p_signal(nlohmann::json::parse(R"({"kind":"bye","reason":"x","nested":{"a":[1]}})"));
    ASSERT_TRUE(bye.has_value()) << bye.error();
    EXPECT_TRUE(bye->is<SignalBye>());
}

TEST(P2pSignalCodec, RejectsMissingOrNonStringMembersAndUnknownKinds) {
    // The kind is case-sensitive, so "Bye" is unknown. A null or a number doesn't pass for a
    // string, and a top level that isn't an object is refused with an error result.
    for (const char* text : {
             R"({"kind":"offer","game_id":"g","ufrag":"u","pwd":"p"})",
             R"({"kind":"answer","ufrag":"u","pwd":"p","pubkey":7})",
             R"({"kind":"candidate"})",
             R"({"kind":"reject","reason":null})",
             R"({"kind":"hello"})",
             R"({"kind":"Bye"})",
             R"({"reason":"x"})",
             R"({"kind":5})",
             R"(["kind","bye"])",
             R"("bye")",
         }) {
        EXPECT_FALSE(decode_p2p_signal(nlohmann::json::parse(text)).has_value()) << text;
    }
}

TEST(P2pSignalMessage, WholeFrameByteForByte) {
    // A payload built in the order kind, ufrag, pwd goes out with its members sorted, at every level.
    nlohmann::json payload = nlohmann::json::object();
    payload["kind"] = "answer";
    payload["ufrag"] = "u";
    payload["pwd"] = "p";
    // Nested lists of name and value pairs become objects; they are given as b before a and d
    // before c to show that sorting reaches the inner levels.
    payload["z"] = {{"b", 1}, {"a", {{"d", true}, {"c", nullptr}}}};
    // The outer members keep a fixed order, type first and payload last; only the payload is
    // sorted.
    EXPECT_EQ(write_p2p_signal_message("u-2", "0123456789abcdef0123456789abcdef", payload),
              R"({"type":"p2p_signal","target_user_id":"u-2","session_id":"0123456789abcdef0123456789abcdef",)"
              R"("payload":{"kind":"answer","pwd":"p","ufrag":"u","z":{"a":{"c":null,"d":true},"b":1}}})");

    // The quote in the game id must be escaped once in the finished text, which shows that the
    // payload is embedded as an object and not as a quoted string.
    auto offer = encode_p2p_signal({SignalOffer{"g\"1", "u", "p", "k"}});
    ASSERT_TRUE(offer.has_value());
    EXPECT_EQ(write_p2p_signal_message("friend", "s", *offer),
              R"({"type":"p2p_signal","target_user_id":"friend","session_id":"s","payload":)"
              R"({"game_id":"g\"1","kind":"offer","pubkey":"k","pwd":"p","ufrag":"u"}})");
}

}  // namespace
}  // namespace halvenport::core::p2p
