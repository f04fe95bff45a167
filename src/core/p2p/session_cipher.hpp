#pragma once

// The key agreement of a friend session and the sealing and opening of its tunnel datagrams.
//
// Tunnel datagram: 8-byte big-endian counter, AES-256-GCM ciphertext, 16-byte tag. The nonce is four
// zero bytes then the counter bytes, and the counter bytes are also the associated data. Each direction
// has its own key, so the two counters never meet the same key.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct evp_cipher_ctx_st;

namespace halvenport::core::p2p {

using Key32 = std::array<std::uint8_t, 32>;
using Bytes = std::vector<std::uint8_t>;

inline constexpr std::size_t kTunnelHeaderSize = 8;
inline constexpr std::size_t kTunnelTagSize = 16;
inline constexpr std::size_t kTunnelOverhead = kTunnelHeaderSize + kTunnelTagSize;

// The fixed text at the start of the key-derivation info; every launcher that is to talk to another
// must use the same 12 bytes.
inline constexpr std::string_view kSessionKeyLabel = "halvenport/1";
static_assert(kSessionKeyLabel.size() == 12);

inline constexpr std::string_view kInvalidPeerKey = "chave pública do par inválida";
inline constexpr std::string_view kMalformedPeerKey = "chave pública do par malformada";

// --- primitives (OpenSSL 3)

// X25519 of `scalar` (clamped by the function) and the standard base point.
std::expected<Key32, std::string> x25519_public_key(const Key32& secret);
// X25519 of `scalar` and `peer`; OpenSSL refuses a low-order peer key (all-zero result).
std::expected<Key32, std::string> x25519(const Key32& scalar, const Key32& peer);
// HKDF-SHA256 extract and expand.
std::expected<Bytes, std::string> hkdf_sha256(std::span<const std::uint8_t> salt, std::span<const std::uint8_t> ikm,
                                              std::span<const std::uint8_t> info, std::size_t length);

// One AES-256-GCM context with a fixed key; each call sets a new 96-bit nonce. Not for use by two
// threads at once.
class Aes256Gcm {
public:
    static std::expected<Aes256Gcm, std::string> create(std::span<const std::uint8_t> key, bool encrypt);
    Aes256Gcm(Aes256Gcm&& other) noexcept;
    Aes256Gcm& operator=(Aes256Gcm&& other) noexcept;
    Aes256Gcm(const Aes256Gcm&) = delete;
    Aes256Gcm& operator=(const Aes256Gcm&) = delete;
    ~Aes256Gcm();

    // Writes ciphertext then tag into `out` (plain.size() + 16 bytes).
    bool seal(std::span<const std::uint8_t, 12> nonce, std::span<const std::uint8_t> aad,
              std::span<const std::uint8_t> plain, std::span<std::uint8_t> out);
    // Checks the tag at the end of `sealed` and writes the plaintext (sealed.size() - 16 bytes) into `out`.
    bool open(std::span<const std::uint8_t, 12> nonce, std::span<const std::uint8_t> aad,
              std::span<const std::uint8_t> sealed, std::span<std::uint8_t> out);

private:
    explicit Aes256Gcm(evp_cipher_ctx_st* ctx) : m_ctx(ctx) {}
    evp_cipher_ctx_st* m_ctx = nullptr;
};

// Overwrites bytes so the compiler cannot leave the write out.
void wipe(std::span<std::uint8_t> bytes);

// --- the session cipher

// The keys, send counter and replay window of one friend session. Sealing is done by one task (the
// local-to-friend pump) and opening by another (the friend-to-local pump); each direction has its own
// cipher context.
class SessionCipher {
public:
    // Builds the two directions from raw keys; the first datagram sealed carries `first_send_counter`.
    static std::expected<SessionCipher, std::string> from_keys(std::span<const std::uint8_t> send_key,
                                                               std::span<const std::uint8_t> receive_key,
                                                               std::uint64_t first_send_counter = 0);

    SessionCipher(SessionCipher&& other) noexcept;
    SessionCipher(const SessionCipher&) = delete;
    SessionCipher& operator=(const SessionCipher&) = delete;
    SessionCipher& operator=(SessionCipher&&) = delete;

    // The tunnel datagram of one game datagram. None once the counter is used up: no nonce is ever used
    // twice, so the session has to end.
    std::optional<Bytes> seal(std::span<const std::uint8_t> payload);
    // The game datagram, or none when the datagram is to be dropped (too short, forged or damaged,
    // replayed, or older than the window). Only an authentic datagram moves the window.
    std::optional<Bytes> open(std::span<const std::uint8_t> datagram);

    struct Window {
        std::uint64_t highest = 0;
        std::uint64_t bitmap = 0;
        bool initialised = false;
        bool operator==(const Window&) const = default;
    };
    Window window();

    // The replay decision for an authentic datagram with counter `c`; updates `window` when accepted.
    static bool accept_counter(Window& window, std::uint64_t c);

private:
    SessionCipher(Aes256Gcm send, Aes256Gcm receive, std::uint64_t first_send_counter);

    Aes256Gcm m_send;
    std::atomic<std::uint64_t> m_send_counter;
    Aes256Gcm m_receive;
    std::mutex m_window_mutex;
    Window m_window;
};

using SharedCipher = std::shared_ptr<SessionCipher>;

// The session keys from the own secret (wiped before anything can fail), the friend's public key, both
// public keys in role order and the session id. Errors: kInvalidPeerKey, "hkdf", "key".
std::expected<SharedCipher, std::string> derive_session_keys(Key32& own_secret, const Key32& peer_public,
                                                             const Key32& joiner_public, const Key32& host_public,
                                                             std::string_view session_id, bool is_joiner);

// Reads a public key of 64 hex digits (either case); anything else fails with kMalformedPeerKey.
std::expected<Key32, std::string> parse_peer_pubkey(std::string_view text);
// 64 lower-case hex digits.
std::string pubkey_to_hex(const Key32& key);

// A fresh key pair: 32 random bytes from the system, and their public key.
struct KeyPair {
    Key32 secret{};
    Key32 public_key{};
};
std::expected<KeyPair, std::string> generate_key_pair();

// Free functions in the form the data path uses.
inline std::optional<Bytes> seal_datagram(SessionCipher& cipher, std::span<const std::uint8_t> payload) {
    return cipher.seal(payload);
}
inline std::optional<Bytes> open_datagram(SessionCipher& cipher, std::span<const std::uint8_t> datagram) {
    return cipher.open(datagram);
}

}  // namespace halvenport::core::p2p
