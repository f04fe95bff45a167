#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;

namespace halvenport::core::state::secrets {

// The Secret Service transfer algorithm this client speaks.
inline constexpr std::string_view kTransferAlgorithm = "dh-ietf1024-sha256-aes128-cbc-pkcs7";

// A secret as it travels over the bus: a fresh IV and the AES-128-CBC ciphertext.
struct SealedSecret {
    std::vector<std::uint8_t> iv;
    std::vector<std::uint8_t> ciphertext;
};

// One end of a "dh-ietf1024-sha256-aes128-cbc-pkcs7" session: a Diffie-Hellman key pair in the
// 1024-bit MODP group of RFC 2409, and once the peer's public key is known, the 16-byte AES key
// HKDF-SHA256 derives from the shared secret (no salt, no info). The key is wiped on destruction.
class TransferCipher {
public:
    static std::expected<TransferCipher, std::string> generate();

    TransferCipher(TransferCipher&&) noexcept;
    TransferCipher& operator=(TransferCipher&&) noexcept;
    ~TransferCipher();

    // Our public value, big-endian without leading zeros, as OpenSession expects it.
    const std::vector<std::uint8_t>& public_key() const { return m_public; }

    std::expected<void, std::string> agree(std::span<const std::uint8_t> peer_public);
    bool ready() const { return m_ready; }

    std::expected<SealedSecret, std::string> seal(std::string_view plain) const;
    std::expected<std::string, std::string> open(std::span<const std::uint8_t> iv,
                                                 std::span<const std::uint8_t> ciphertext) const;

private:
    struct KeyDeleter {
        void operator()(EVP_PKEY* key) const;
    };
    TransferCipher() = default;

    std::unique_ptr<EVP_PKEY, KeyDeleter> m_key;
    std::vector<std::uint8_t> m_public;
    std::array<std::uint8_t, 16> m_aes_key{};
    bool m_ready = false;
};

}  // namespace halvenport::core::state::secrets
