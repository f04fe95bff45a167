/*
 * Agrees on keys with X25519 and HKDF-SHA256, then seals and opens tunnel datagrams with
 * AES-256-GCM. derive_session_keys clamps the secret, runs the exchange, expands the result into
 * two keys and builds a SessionCipher whose directions are mirrored between joiner and host.
 * Sealing claims a counter and turns it into header, nonce and associated data; opening rebuilds
 * the nonce from the received header, checks the tag and only then consults the replay window.
 * Failures come back as short error strings or empty optionals, and intermediate secrets are wiped
 * on the way.
 */
#include "core/p2p/session_cipher.hpp"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace halvenport::core::p2p {

namespace {

// Lets unique_ptr release an OpenSSL key on every return path of the X25519 functions.
struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

struct PkeyCtxDeleter {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};

// Fixes the scalar bits as X25519 requires: the low three bits become 0, the top bit 0 and the
// next one 1. A last byte of 0xFF becomes 0x3F and then 0x7F. Clamping twice gives the same
// scalar. The result is a second copy of the secret, so the callers wipe it themselves.
Key32 clamped(const Key32& secret) {
    Key32 scalar = secret;
    scalar[0] &= 248;
    scalar[31] &= 63;
    scalar[31] |= 64;
    return scalar;
}

// Puts the eight header bytes behind four zero bytes. A counter of 258 has a header ending in 01
// 02, and so does its nonce. Both directions of traffic go through this function, so sender and
// receiver derive the same nonce from the same header.
std::array<std::uint8_t, 12> nonce_for(std::span<const std::uint8_t, kTunnelHeaderSize> header) {
    std::array<std::uint8_t, 12> nonce{};
    std::copy(header.begin(), header.end(), nonce.begin() + 4);
    return nonce;
}

// Returns 0 to 15, or -1 for a character that is not a hex digit; 'b' gives 1 + 10 = 11.
// parse_peer_pubkey relies on the negative result to refuse the text.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

void wipe(std::span<std::uint8_t> bytes) {
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
}

// Lets OpenSSL compute the public half while it loads the private key, so no separate derivation
// is needed. The caller's secret is left untouched.
std::expected<Key32, std::string> x25519_public_key(const Key32& secret) {
    Key32 scalar = clamped(secret);
    Pkey key(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, scalar.data(), scalar.size()));
    // Wiped before the result is checked, so the failure return leaves no clamped copy behind
    // either.
    wipe(scalar);
    if (!key) return std::unexpected(std::string("key"));
    Key32 out{};
    std::size_t length = out.size();
    if (EVP_PKEY_get_raw_public_key(key.get(), out.data(), &length) != 1 || length != out.size())
        return std::unexpected(std::string("key"));
    return out;
}

// Loads both raw keys and runs OpenSSL's derive. Every failure, including one on the own key, is
// reported as kInvalidPeerKey. On success the caller owns the shared secret and has to wipe it.
std::expected<Key32, std::string> x25519(const Key32& scalar, const Key32& peer) {
    Pkey own(EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, scalar.data(), scalar.size()));
    Pkey theirs(EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peer.data(), peer.size()));
    if (!own || !theirs) return std::unexpected(std::string(kInvalidPeerKey));
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxDeleter> ctx(EVP_PKEY_CTX_new(own.get(), nullptr));
    Key32 shared{};
    std::size_t length = shared.size();
    // OpenSSL refuses the derive when the result is all zeros (a low-order peer key).
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_derive_set_peer(ctx.get(), theirs.get()) != 1 ||
        EVP_PKEY_derive(ctx.get(), shared.data(), &length) != 1 || length != shared.size()) {
        wipe(shared);
        return std::unexpected(std::string(kInvalidPeerKey));
    }
    // Repeats the all-zero test on the result itself, so the refusal does not rest on the derive
    // call alone. An all-zero secret would not depend on the own key.
    if (std::ranges::all_of(shared, [](std::uint8_t b) { return b == 0; }))
        return std::unexpected(std::string(kInvalidPeerKey));
    return shared;
}

// Runs extract and expand in one OpenSSL call and returns exactly `length` bytes, or "hkdf" on any
// failure. The output is key material, so the caller wipes it after use.
std::expected<Bytes, std::string> hkdf_sha256(std::span<const std::uint8_t> salt, std::span<const std::uint8_t> ikm,
                                              std::span<const std::uint8_t> info, std::size_t length) {
    EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    if (kdf == nullptr) return std::unexpected(std::string("hkdf"));
    EVP_KDF_CTX* ctx = EVP_KDF_CTX_new(kdf);
    // The context holds its own reference to the algorithm, so this one can go now, which also
    // covers the return just below.
    EVP_KDF_free(kdf);
    if (ctx == nullptr) return std::unexpected(std::string("hkdf"));
    // A writable array because the parameter constructor takes a non-const char pointer. The size
    // 0 passed with it makes OpenSSL measure the string.
    char digest[] = "SHA256";
    // OpenSSL takes the buffers as non-const void pointers but only reads them.
    // RFC 5869 reads an absent salt as HashLen zero bytes; OpenSSL refuses an empty one.
    static constexpr std::array<std::uint8_t, 32> kZeroSalt{};
    // The array is static, so the span stays valid until the derive call has read it.
    if (salt.empty()) salt = kZeroSalt;
    auto* salt_ptr = const_cast<std::uint8_t*>(salt.data());
    auto* ikm_ptr = const_cast<std::uint8_t*>(ikm.data());
    auto* info_ptr = const_cast<std::uint8_t*>(info.data());
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, ikm_ptr, ikm.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, salt_ptr, salt.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, info_ptr, info.size()),
        OSSL_PARAM_construct_end(),
    };
    Bytes out(length);
    const bool ok = EVP_KDF_derive(ctx, out.data(), out.size(), params) == 1;
    EVP_KDF_CTX_free(ctx);
    if (!ok) {
        wipe(out);
        return std::unexpected(std::string("hkdf"));
    }
    return out;
}

// Refuses any key that is not 32 bytes before OpenSSL reads from the pointer. `encrypt` fixes the
// direction for the life of the context: seal needs one created with true, open one created with
// false.
std::expected<Aes256Gcm, std::string> Aes256Gcm::create(std::span<const std::uint8_t> key, bool encrypt) {
    if (key.size() != 32) return std::unexpected(std::string("key"));
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (ctx == nullptr) return std::unexpected(std::string("key"));
    // The key is set once; each datagram only sets its nonce.
    if (EVP_CipherInit_ex2(ctx, EVP_aes_256_gcm(), key.data(), nullptr, encrypt ? 1 : 0, nullptr) != 1) {
        EVP_CIPHER_CTX_free(ctx);
        return std::unexpected(std::string("key"));
    }
    return Aes256Gcm(ctx);
}

// The source is left with a null context. It can still be destroyed or assigned to, but must not
// seal or open.
Aes256Gcm::Aes256Gcm(Aes256Gcm&& other) noexcept : m_ctx(std::exchange(other.m_ctx, nullptr)) {}

Aes256Gcm& Aes256Gcm::operator=(Aes256Gcm&& other) noexcept {
    if (this != &other) {
        // The old context is released before the new one is taken; without the self-assignment
        // test this would free the context being kept.
        EVP_CIPHER_CTX_free(m_ctx);
        m_ctx = std::exchange(other.m_ctx, nullptr);
    }
    return *this;
}

Aes256Gcm::~Aes256Gcm() {
    EVP_CIPHER_CTX_free(m_ctx);
}

// `out` must have exactly the right size: 100 plaintext bytes need 116. The nonce must never
// repeat under the same key, which this method does not check; SessionCipher ensures it through
// its counter. On false the contents of `out` are not usable.
bool Aes256Gcm::seal(std::span<const std::uint8_t, 12> nonce, std::span<const std::uint8_t> aad,
                     std::span<const std::uint8_t> plain, std::span<std::uint8_t> out) {
    if (out.size() != plain.size() + kTunnelTagSize) return false;
    int length = 0;
    // Null cipher and key arguments keep those already set and start a new message with this
    // nonce.
    if (EVP_EncryptInit_ex2(m_ctx, nullptr, nullptr, nonce.data(), nullptr) != 1) return false;
    // A null output pointer tells OpenSSL that these bytes are associated data: authenticated, but
    // not encrypted. They have to go in before the plaintext.
    if (!aad.empty() && EVP_EncryptUpdate(m_ctx, nullptr, &length, aad.data(), static_cast<int>(aad.size())) != 1)
        return false;
    if (!plain.empty() &&
        EVP_EncryptUpdate(m_ctx, out.data(), &length, plain.data(), static_cast<int>(plain.size())) != 1)
        return false;
    // GCM emits no further bytes here, but this step completes the tag, so the tag can only be
    // fetched afterwards.
    if (EVP_EncryptFinal_ex(m_ctx, out.data() + plain.size(), &length) != 1) return false;
    return EVP_CIPHER_CTX_ctrl(m_ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTunnelTagSize),
                               out.data() + plain.size()) == 1;
}

// Decryption writes into `out` before the tag has been checked, so on false the caller must
// discard whatever is there. SessionCipher::open does this by dropping its buffer.
bool Aes256Gcm::open(std::span<const std::uint8_t, 12> nonce, std::span<const std::uint8_t> aad,
                     std::span<const std::uint8_t> sealed, std::span<std::uint8_t> out) {
    if (sealed.size() < kTunnelTagSize || out.size() != sealed.size() - kTunnelTagSize) return false;
    const std::size_t text_size = out.size();
    int length = 0;
    if (EVP_DecryptInit_ex2(m_ctx, nullptr, nullptr, nonce.data(), nullptr) != 1) return false;
    if (!aad.empty() && EVP_DecryptUpdate(m_ctx, nullptr, &length, aad.data(), static_cast<int>(aad.size())) != 1)
        return false;
    if (text_size > 0 && EVP_DecryptUpdate(m_ctx, out.data(), &length, sealed.data(), static_cast<int>(text_size)) != 1)
        return false;
    // A local copy, because the control call takes a non-const pointer while `sealed` is
    // read-only.
    std::array<std::uint8_t, kTunnelTagSize> tag{};
    std::copy_n(sealed.data() + text_size, kTunnelTagSize, tag.begin());
    if (EVP_CIPHER_CTX_ctrl(m_ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag.size()), tag.data()) != 1) return false;
    // This is where the tag is compared, so it must have been set beforehand; a mismatch makes the
    // call fail.
    return EVP_DecryptFinal_ex(m_ctx, out.data() + text_size, &length) == 1;
}

SessionCipher::SessionCipher(Aes256Gcm send, Aes256Gcm receive, std::uint64_t first_send_counter)
    : m_send(std::move(send)), m_send_counter(first_send_counter), m_receive(std::move(receive)) {}

// Atomics and mutexes cannot be moved, so the counter value is copied and the new object gets a
// fresh mutex. The source's window is read without its lock, so no other thread may be using the
// source during the move.
SessionCipher::SessionCipher(SessionCipher&& other) noexcept
    : m_send(std::move(other.m_send)),
      m_send_counter(other.m_send_counter.load()),
      m_receive(std::move(other.m_receive)),
      m_window(other.m_window) {}

// The key order decides the direction: the peer must pass the same two keys swapped. A key of the
// wrong size gives "key".
std::expected<SessionCipher, std::string> SessionCipher::from_keys(std::span<const std::uint8_t> send_key,
                                                                   std::span<const std::uint8_t> receive_key,
                                                                   std::uint64_t first_send_counter) {
    auto send = Aes256Gcm::create(send_key, true);
    if (!send) return std::unexpected(send.error());
    auto receive = Aes256Gcm::create(receive_key, false);
    if (!receive) return std::unexpected(receive.error());
    return SessionCipher(std::move(*send), std::move(*receive), first_send_counter);
}

// Claims a counter first and encrypts afterwards. If encryption fails, that counter stays spent;
// the gap is harmless to the receiver, whereas handing the number out again could repeat a nonce.
std::optional<Bytes> SessionCipher::seal(std::span<const std::uint8_t> payload) {
    // The last counter value is never handed out, so the counter cannot wrap to a value used before.
    std::uint64_t c = m_send_counter.load(std::memory_order_relaxed);
    do {
        // A failed exchange reloads `c` with the current value, so the limit has to be tested
        // again on each turn.
        if (c == UINT64_MAX) return std::nullopt;
    } while (!m_send_counter.compare_exchange_weak(c, c + 1, std::memory_order_relaxed));

    Bytes out(kTunnelHeaderSize + payload.size() + kTunnelTagSize);
    // Writes the most significant byte first: the shift runs from 56 at i = 0 down to 0 at i = 7,
    // so counter 258 ends in 01 02.
    for (std::size_t i = 0; i < kTunnelHeaderSize; ++i)
        out[i] = static_cast<std::uint8_t>(c >> (8 * (kTunnelHeaderSize - 1 - i)));
    const std::span<const std::uint8_t, kTunnelHeaderSize> header(out.data(), kTunnelHeaderSize);
    const auto nonce = nonce_for(header);
    if (!m_send.seal(nonce, header, payload, std::span(out).subspan(kTunnelHeaderSize))) return std::nullopt;
    return out;
}

std::optional<Bytes> SessionCipher::open(std::span<const std::uint8_t> datagram) {
    // With at least 24 bytes, the fixed-size header span and the subtraction below stay in range.
    // A datagram of exactly 24 bytes carries an empty payload and is still authenticated.
    if (datagram.size() < kTunnelOverhead) return std::nullopt;
    const std::span<const std::uint8_t, kTunnelHeaderSize> header(datagram.data(), kTunnelHeaderSize);
    const auto nonce = nonce_for(header);
    Bytes plain(datagram.size() - kTunnelOverhead);
    if (!m_receive.open(nonce, header, datagram.subspan(kTunnelHeaderSize), plain)) return std::nullopt;

    std::uint64_t c = 0;
    for (const std::uint8_t b : header) c = (c << 8) | b;
    // Testing and marking the counter must be one step, and window() may read the same state from
    // another thread.
    std::lock_guard lock(m_window_mutex);
    if (!accept_counter(m_window, c)) return std::nullopt;
    return plain;
}

// Bit n of the bitmap stands for counter highest - n, so bit 0 is the highest itself. With highest
// 10 and bitmap 1, counter 13 shifts by 3 and gives binary 1001. Counter 12 then has age 1, finds
// its bit clear and gives 1011; a second 10 has age 3, finds its bit set and is refused.
bool SessionCipher::accept_counter(Window& window, std::uint64_t c) {
    if (!window.initialised) {
        // The first counter may have any value, since a sender can start above zero. Smaller
        // counters up to 63 behind it are still accepted once.
        window = {.highest = c, .bitmap = 1, .initialised = true};
        return true;
    }
    if (c > window.highest) {
        const std::uint64_t d = c - window.highest;
        // Shifting a 64-bit value by 64 or more is undefined, and after such a jump no earlier
        // counter remains in the window, so the bitmap restarts with bit 0 alone.
        window.bitmap = d < 64 ? (window.bitmap << d) | 1 : 1;
        window.highest = c;
        return true;
    }
    const std::uint64_t age = window.highest - c;
    // Bits exist for ages 0 to 63 only. An older counter cannot be told from a replay and is
    // refused.
    if (age >= 64) return false;
    const std::uint64_t bit = std::uint64_t{1} << age;
    if ((window.bitmap & bit) != 0) return false;
    window.bitmap |= bit;
    return true;
}

SessionCipher::Window SessionCipher::window() {
    std::lock_guard lock(m_window_mutex);
    return m_window;
}

// Both sides must pass the same session id and the same joiner and host keys in the same order;
// otherwise their keys differ and no datagram opens. `own_secret` is unusable after the call, even
// when it fails.
std::expected<SharedCipher, std::string> derive_session_keys(Key32& own_secret, const Key32& peer_public,
                                                             const Key32& joiner_public, const Key32& host_public,
                                                             std::string_view session_id, bool is_joiner) {
    Key32 scalar = clamped(own_secret);
    wipe(own_secret);
    auto shared = x25519(scalar, peer_public);
    wipe(scalar);
    if (!shared) return std::unexpected(shared.error());

    // The info is 12 + 32 + 32 = 76 bytes: label, joiner key, host key. This ties the derived keys
    // to both identities and their roles.
    Bytes info;
    info.reserve(kSessionKeyLabel.size() + 64);
    info.insert(info.end(), kSessionKeyLabel.begin(), kSessionKeyLabel.end());
    info.insert(info.end(), joiner_public.begin(), joiner_public.end());
    info.insert(info.end(), host_public.begin(), host_public.end());
    const std::span salt(reinterpret_cast<const std::uint8_t*>(session_id.data()), session_id.size());
    auto keys = hkdf_sha256(salt, *shared, info, 64);
    wipe(*shared);
    if (!keys) return std::unexpected(keys.error());

    const std::span<const std::uint8_t> first(keys->data(), 32);
    const std::span<const std::uint8_t> second(keys->data() + 32, 32);
    // The first 32 bytes serve joiner to host and the last 32 host to joiner, so what one side
    // sends with, the other receives with.
    auto cipher = is_joiner ? SessionCipher::from_keys(first, second) : SessionCipher::from_keys(second, first);
    // Both cipher contexts have been set up from the raw keys by now, and the spans into this
    // buffer are not used again.
    wipe(*keys);
    if (!cipher) return std::unexpected(cipher.error());
    return std::make_shared<SessionCipher>(std::move(*cipher));
}

// Checks only the form, so 64 zeros parse; whether the key is usable shows in x25519. The length
// test comes first and keeps the indexing in range. "a5" becomes 10 * 16 + 5 = 165.
std::expected<Key32, std::string> parse_peer_pubkey(std::string_view text) {
    Key32 key{};
    if (text.size() != key.size() * 2) return std::unexpected(std::string(kMalformedPeerKey));
    for (std::size_t i = 0; i < key.size(); ++i) {
        const int high = hex_value(text[2 * i]);
        const int low = hex_value(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::unexpected(std::string(kMalformedPeerKey));
        key[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return key;
}

// Writes the high half of each byte first, the order parse_peer_pubkey reads, so a key survives
// the round trip.
std::string pubkey_to_hex(const Key32& key) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (const std::uint8_t b : key) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

// The secret is stored as drawn, unclamped; x25519_public_key and derive_session_keys each clamp
// their own copy in the same way, so the public key matches the later exchange.
std::expected<KeyPair, std::string> generate_key_pair() {
    KeyPair pair;
    if (RAND_priv_bytes(pair.secret.data(), static_cast<int>(pair.secret.size())) != 1)
        return std::unexpected(std::string("random source unavailable"));
    auto public_key = x25519_public_key(pair.secret);
    if (!public_key) {
        wipe(pair.secret);
        return std::unexpected(public_key.error());
    }
    pair.public_key = *public_key;
    return pair;
}

}  // namespace halvenport::core::p2p
