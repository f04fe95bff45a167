/*
 * Checks the tunnel's cryptography from the bottom up: X25519, HKDF-SHA256 and AES-256-GCM against
 * published answers, then the session cipher that a joiner and a host derive from their key pairs.
 * In the session tests one end's sealed datagram is handed to the other end's open, with no
 * network between them. A sealed datagram starts with an 8-byte counter, which the receiving end
 * checks against a window of the last 64 counters to refuse replays. Both ends keep state: sealing
 * advances the counter and a successful open moves the window, so the order of calls within a test
 * matters.
 */
#include "core/p2p/session_cipher.hpp"

#include <gtest/gtest.h>

#include <string>

namespace halvenport::core::p2p {
namespace {

// Reads two digits at a time, so "cafe" gives 0xca, 0xfe. An empty text gives no bytes, which the
// HKDF case without salt and info relies on.
Bytes hex(std::string_view text) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    return out;
}

// The text must hold at most 64 digits, since the copy has no bound of its own; a shorter text
// leaves the rest of the key zero.
Key32 key32(std::string_view text) {
    Key32 key{};
    const Bytes bytes = hex(text);
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

// Writes the high half of each byte first and in lower case, so 0xcb becomes "cb". Expected
// strings must be lower case too.
std::string to_hex(std::span<const std::uint8_t> bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

Bytes text_bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

TEST(P2pCrypto, X25519KnownAnswers) {
    // RFC 7748, section 5.2: the scalar is clamped by the function.
    auto first = x25519(key32("a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4"),
                        key32("e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c"));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(to_hex(*first), "c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552");

    // Section 6.1: both public keys and the shared secret.
    const Key32 alice = key32("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    const Key32 bob = key32("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
    EXPECT_EQ(pubkey_to_hex(*x25519_public_key(alice)),
              "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    EXPECT_EQ(pubkey_to_hex(*x25519_public_key(bob)),
              "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
    const std::string shared = "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742";
    // Each side combines its own secret with the other's public key, and both must reach the same
    // value. The session keys rest on this agreement.
    EXPECT_EQ(to_hex(*x25519(alice, *x25519_public_key(bob))), shared);
    EXPECT_EQ(to_hex(*x25519(bob, *x25519_public_key(alice))), shared);
}

TEST(P2pCrypto, HkdfRfc5869KnownAnswers) {
    struct Case {
        const char* name;
        std::string salt;
        std::string info;
        std::string okm;
    };
    // Test cases 1 and 3 of RFC 5869 appendix A; case 3 has neither salt nor info.
    const Case cases[] = {
        {"salt and info", "000102030405060708090a0b0c", "f0f1f2f3f4f5f6f7f8f9",
         "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
        {"empty salt and info", "", "",
         "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
    };
    // Both cases use the same input key of 22 bytes. The 42 bytes asked for are more than one
    // SHA-256 output of 32, so the expansion has to chain a second block and cut it after 10
    // bytes.
    const Bytes ikm(22, 0x0b);
    for (const auto& c : cases) {
        auto okm = hkdf_sha256(hex(c.salt), ikm, hex(c.info), 42);
        ASSERT_TRUE(okm.has_value()) << c.name;
        EXPECT_EQ(to_hex(*okm), c.okm) << c.name;
    }
}

TEST(P2pCrypto, Aes256GcmKnownAnswerSealsAndOpens) {
    // Test case 16 of the original GCM paper (AES-256, 60-byte text, 20 bytes of associated data).
    const Bytes key = hex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308");
    const Bytes iv = hex("cafebabefacedbaddecaf888");
    const Bytes aad = hex("feedfacedeadbeeffeedfacedeadbeefabaddad2");
    const Bytes plain = hex(
        "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de"
        "657ba637b39");
    // The 60 bytes of ciphertext come first and the 16-byte tag follows, in one buffer.
    const std::string expected =
        "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7"
        "a0abcc9f662"
        "76fc6ece0f4e1768cddf8853bb2d551b";
    // This is a view into iv, so iv must outlive each use of it.
    const std::span<const std::uint8_t, 12> nonce(iv.data(), 12);

    // The flag fixes the direction: true for the object that seals, false for the one that opens.
    auto sealer = Aes256Gcm::create(key, true);
    ASSERT_TRUE(sealer.has_value());
    // The caller sizes the output: text plus 16 bytes of tag when sealing, 76 here, and the text
    // alone when opening.
    Bytes sealed(plain.size() + 16);
    ASSERT_TRUE(sealer->seal(nonce, aad, plain, sealed));
    EXPECT_EQ(to_hex(sealed), expected);

    auto opener = Aes256Gcm::create(key, false);
    ASSERT_TRUE(opener.has_value());
    Bytes opened(plain.size());
    ASSERT_TRUE(opener->open(nonce, aad, sealed, opened));
    EXPECT_EQ(opened, plain);
    // One changed ciphertext bit no longer matches the tag, so open must report failure.
    sealed[3] ^= 0x01;
    EXPECT_FALSE(opener->open(nonce, aad, sealed, opened));
}

struct CipherPair {
    SharedCipher joiner;
    SharedCipher host;
};

// Both calls name the public keys in the same order, joiner then host, and differ in whose secret
// and peer key they use and in the last flag, true for the joiner. That lets both ends derive the
// same two keys and assign them to opposite directions.
CipherPair session_pair(std::string_view session_id = "0123456789abcdef0123456789abcdef") {
    auto joiner = generate_key_pair();
    auto host = generate_key_pair();
    // EXPECT is used because the ASSERT macros return without a value, which a function with a
    // result cannot do.
    EXPECT_TRUE(joiner && host);
    auto joiner_cipher =
        derive_session_keys(joiner->secret, host->public_key, joiner->public_key, host->public_key, session_id, true);
    auto host_cipher =
        derive_session_keys(host->secret, joiner->public_key, joiner->public_key, host->public_key, session_id, false);
    EXPECT_TRUE(joiner_cipher && host_cipher);
    return {*joiner_cipher, *host_cipher};
}

TEST(P2pSessionCipher, JoinerAndHostOpenWhatTheOtherSeals) {
    auto [joiner, host] = session_pair();
    const Bytes hello = text_bytes("hello host");
    auto sealed = joiner->seal(hello);
    ASSERT_TRUE(sealed.has_value());
    // The overhead is the same for any payload: 8 bytes of counter in front and 16 bytes of tag
    // behind.
    EXPECT_EQ(sealed->size(), hello.size() + kTunnelOverhead);
    EXPECT_EQ(host->open(*sealed), hello);
    // A side cannot open its own datagrams: each direction has its own key.
    EXPECT_FALSE(joiner->open(*sealed).has_value());

    const Bytes back = text_bytes("hello joiner");
    auto reply = host->seal(back);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(joiner->open(*reply), back);
}

// Keys and roles match here as they would in a working session. Only the session id differs, so a
// failed open shows that the id takes part in the key derivation.
TEST(P2pSessionCipher, DifferentSessionIdsGiveDifferentKeys) {
    auto joiner = generate_key_pair();
    auto host = generate_key_pair();
    ASSERT_TRUE(joiner && host);
    auto a =
        derive_session_keys(joiner->secret, host->public_key, joiner->public_key, host->public_key, "session-a", true);
    auto b =
        derive_session_keys(host->secret, joiner->public_key, joiner->public_key, host->public_key, "session-b", false);
    ASSERT_TRUE(a && b);
    EXPECT_FALSE((*b)->open(*(*a)->seal(text_bytes("x"))).has_value());
}

TEST(P2pSessionCipher, CounterHeaderStartsAtZeroAndEmptyDatagramsRoundTrip) {
    auto [joiner, host] = session_pair();
    auto first = joiner->seal({});
    auto second = joiner->seal({});
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->size(), 24u);
    // The counter is written with its highest byte first, so the second datagram's header ends in
    // 01.
    EXPECT_EQ(to_hex(std::span(*first).first(8)), "0000000000000000");
    EXPECT_EQ(to_hex(std::span(*second).first(8)), "0000000000000001");
    auto opened = host->open(*first);
    // An empty payload is a success with no bytes, distinct from the missing value that means a
    // refused datagram.
    ASSERT_TRUE(opened.has_value());
    EXPECT_TRUE(opened->empty());
}

TEST(P2pSessionCipher, DamagedShortAndReplayedDatagramsAreDroppedWithoutMovingTheWindow) {
    auto [joiner, host] = session_pair();
    auto sealed = joiner->seal(text_bytes("payload"));
    ASSERT_TRUE(sealed.has_value());

    // 23 bytes is one less than the smallest possible datagram, counter and tag with no payload.
    const Bytes short_one(23, 0);
    EXPECT_FALSE(host->open(short_one).has_value());
    // The 7-byte payload makes a datagram of 31 bytes. A step of 7 bits is shorter than a byte, so
    // every byte of counter, ciphertext and tag is damaged once or more, at changing bit
    // positions.
    for (std::size_t bit = 0; bit < sealed->size() * 8; bit += 7) {
        Bytes flipped = *sealed;
        flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        EXPECT_FALSE(host->open(flipped).has_value()) << "bit " << bit;
    }
    // The window may move only after the tag has been verified. If a damaged header could move it,
    // a counter that looks very high would make the genuine datagrams after it seem too old.
    EXPECT_EQ(host->window(), SessionCipher::Window{});

    EXPECT_TRUE(host->open(*sealed).has_value());
    EXPECT_FALSE(host->open(*sealed).has_value());  // replay
    // Counter 0 leaves highest at 0, as in an untouched window, so the initialised flag and the
    // set bit tell the two states apart.
    EXPECT_EQ(host->window(), (SessionCipher::Window{.highest = 0, .bitmap = 1, .initialised = true}));
}

TEST(P2pSessionCipher, ReplayWindowTable) {
    using Window = SessionCipher::Window;
    // One counter offered to the window, the expected verdict and the whole window afterwards. A
    // refused counter must leave the window exactly as it was.
    struct Step {
        std::uint64_t counter;
        bool accepted;
        Window after;
    };
    // Only counter 100 has been seen. Bit n of the bitmap stands for the counter highest - n, so
    // bit 0 is 100 itself.
    const Window at100{.highest = 100, .bitmap = 1, .initialised = true};
    struct Case {
        const char* name;
        Window start;
        std::vector<Step> steps;
    };
    // From 100, counter 37 has age 63 and sets bit 63, while 36 has age 64 and no bit left.
    // Counter 101 shifts the bitmap by one and sets bit 0, giving 3. Counter 163 shifts the old
    // bit to position 63, its last place. Counter 200 is 100 ahead and needs a restart instead,
    // because shifting a 64-bit value by 64 or more is undefined in C++.
    const std::vector<Case> cases = {
        {"first datagram initialises with any counter",
         Window{},
         {{7'000'000'000ULL, true, {.highest = 7'000'000'000ULL, .bitmap = 1, .initialised = true}}}},
        {"age 64 is too old", at100, {{36, false, at100}}},
        {"age 63 is accepted once",
         at100,
         {{37, true, {.highest = 100, .bitmap = 1 | (1ULL << 63), .initialised = true}},
          {37, false, {.highest = 100, .bitmap = 1 | (1ULL << 63), .initialised = true}}}},
        {"the highest again is a replay", at100, {{100, false, at100}}},
        {"one ahead shifts the bitmap", at100, {{101, true, {.highest = 101, .bitmap = 3, .initialised = true}}}},
        {"a jump of 64 or more restarts the bitmap",
         at100,
         {{200, true, {.highest = 200, .bitmap = 1, .initialised = true}},
          {136, false, {.highest = 200, .bitmap = 1, .initialised = true}},
          {137, true, {.highest = 200, .bitmap = 1 | (1ULL << 63), .initialised = true}}}},
        {"a jump of exactly 63 keeps the old highest",
         at100,
         {{163, true, {.highest = 163, .bitmap = (1ULL << 63) | 1, .initialised = true}}}},
    };
    for (const Case& c : cases) {
        // The steps of a case share one copy of its start, so the second offer of 37 meets the bit
        // set by the first.
        Window window = c.start;
        for (const Step& step : c.steps) {
            EXPECT_EQ(SessionCipher::accept_counter(window, step.counter), step.accepted)
                << c.name << ", counter " << step.counter;
            EXPECT_EQ(window, step.after) << c.name << ", counter " << step.counter;
        }
    }
}

TEST(P2pSessionCipher, OutOfOrderDatagramsWithinTheWindowOpenOnce) {
    auto [joiner, host] = session_pair();
    std::vector<Bytes> sealed;
    // Every payload is the text of its own counter, 0 to 69, so an opened datagram shows which one
    // it was.
    for (int i = 0; i < 70; ++i) sealed.push_back(*joiner->seal(text_bytes(std::to_string(i))));
    EXPECT_TRUE(host->open(sealed[69]).has_value());
    EXPECT_FALSE(host->open(sealed[5]).has_value());  // age 64
    EXPECT_TRUE(host->open(sealed[6]).has_value());   // age 63
    EXPECT_EQ(host->open(sealed[40]), text_bytes("40"));
    EXPECT_FALSE(host->open(sealed[40]).has_value());
}

TEST(P2pSessionCipher, SealingStopsBeforeTheCounterWraps) {
    const Bytes send(32, 1);
    const Bytes receive(32, 2);
    // Starting two below the wrap leaves one usable counter, 0xfffffffffffffffe. The largest value
    // is never sent, and the refusal must persist on later calls. A wrapped counter would repeat
    // earlier headers, and the receiver would drop them as too old.
    auto cipher = SessionCipher::from_keys(send, receive, UINT64_MAX - 1);
    ASSERT_TRUE(cipher.has_value());
    auto last = cipher->seal(text_bytes("x"));
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(to_hex(std::span(*last).first(8)), "fffffffffffffffe");
    EXPECT_FALSE(cipher->seal(text_bytes("x")).has_value());
    EXPECT_FALSE(cipher->seal(text_bytes("x")).has_value());
}

TEST(P2pSessionCipher, LowOrderPeerKeyFailsAndTheSecretIsWipedOnEveryPath) {
    auto own = generate_key_pair();
    ASSERT_TRUE(own.has_value());
    const Key32 zero{};
    auto refused = derive_session_keys(own->secret, zero, own->public_key, zero, "s", true);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), kInvalidPeerKey);
    // The secret is cleared in the caller's own key pair, on refusal as well as on success below.
    // A key pair therefore serves one derivation, and whoever needs the secret again must generate
    // a new pair.
    EXPECT_EQ(own->secret, zero);

    auto again = generate_key_pair();
    auto friend_pair = generate_key_pair();
    ASSERT_TRUE(again && friend_pair);
    ASSERT_TRUE(derive_session_keys(again->secret, friend_pair->public_key, again->public_key, friend_pair->public_key,
                                    "s", true)
                    .has_value());
    EXPECT_EQ(again->secret, zero);
}

TEST(P2pSessionCipher, ParsePeerPubkey) {
    const std::string upper(64, 'A');
    auto key = parse_peer_pubkey(upper);
    ASSERT_TRUE(key.has_value());
    // Upper-case digits are accepted and come back in lower case, so keys should be compared after
    // parsing and not as typed.
    EXPECT_EQ(pubkey_to_hex(*key), std::string(64, 'a'));
    std::string with_g = std::string(64, '0');
    with_g[17] = 'g';
    // A key is exactly 64 digits. 62, 63 and 66 digits and the empty text fail by length; the text
    // with one 'g' and the 64 spaces have the right length and fail by content.
    for (const std::string& bad : {std::string(63, '0'), std::string(66, '0'), std::string(62, '0'), with_g,
                                   std::string(), std::string(64, ' ')}) {
        auto parsed = parse_peer_pubkey(bad);
        ASSERT_FALSE(parsed.has_value()) << bad;
        EXPECT_EQ(parsed.error(), kMalformedPeerKey);
    }
}

}  // namespace
}  // namespace halvenport::core::p2p
