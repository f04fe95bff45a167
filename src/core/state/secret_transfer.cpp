/*
 * Encrypts secrets for their trip over the bus with a key agreed between two ends. generate makes
 * a key pair from the group parameters, and its public value goes to the peer. agree combines the
 * private key with the peer's public value and derives the AES key from the result. seal and open
 * then use that key, and refuse to run until agree has succeeded. OpenSSL failures come back as
 * error texts, and key material is wiped once it is no longer needed.
 */
#include "core/state/secret_transfer.hpp"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/dh.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>

#include <fmt/format.h>

#include <utility>

namespace halvenport::core::state::secrets {

namespace {

// 1024 bits / 8 = 128 bytes: the upper bound for a peer's public value and the exact length of the
// padded shared secret.
constexpr std::size_t kPrimeBytes = 128;
// The AES block size, which is also the CBC IV length and the most that padding can add.
constexpr std::size_t kBlock = 16;

// The free function is a template argument, so the deleter holds no state and each OpenSSL type
// gets its own owner type.
template <typename T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
using BnPtr = std::unique_ptr<BIGNUM, Freer<BIGNUM, BN_free>>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, Freer<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using ParamBldPtr = std::unique_ptr<OSSL_PARAM_BLD, Freer<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using ParamPtr = std::unique_ptr<OSSL_PARAM, Freer<OSSL_PARAM, OSSL_PARAM_free>>;
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, Freer<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>>;
using KdfPtr = std::unique_ptr<EVP_KDF, Freer<EVP_KDF, EVP_KDF_free>>;
using KdfCtxPtr = std::unique_ptr<EVP_KDF_CTX, Freer<EVP_KDF_CTX, EVP_KDF_CTX_free>>;

// OpenSSL's own reason for the latest failure, consumed from its error queue.
std::string openssl_failure(std::string_view what) {
    // ERR_get_error takes the oldest queued code. The rest are dropped so they cannot be reported
    // with a later, unrelated failure.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    // A check can fail without OpenSSL queuing an error, such as a wrong length; the caller's text
    // then stands alone.
    if (code == 0) return std::string(what);
    char reason[256];
    ERR_error_string_n(code, reason, sizeof reason);
    return fmt::format("{}: {}", what, reason);
}

// Builds a DH key object over the RFC 2409 group; with `public_value` set it is a peer's public key.
std::expected<PkeyPtr, std::string> group_key(const BIGNUM* public_value) {
    BnPtr p(BN_get_rfc2409_prime_1024(nullptr));
    BnPtr g(BN_new());
    if (!p || !g || BN_set_word(g.get(), 2) != 1) return std::unexpected(openssl_failure("DH group setup failed"));
    ParamBldPtr bld(OSSL_PARAM_BLD_new());
    // The builder refers to the pushed numbers without copying them, so p, g and public_value must
    // stay alive until OSSL_PARAM_BLD_to_param has run.
    if (!bld || OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_FFC_P, p.get()) != 1 ||
        OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_FFC_G, g.get()) != 1 ||
        (public_value && OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_PUB_KEY, public_value) != 1)) {
        return std::unexpected(openssl_failure("DH parameter setup failed"));
    }
    ParamPtr params(OSSL_PARAM_BLD_to_param(bld.get()));
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr));
    EVP_PKEY* raw = nullptr;
    // Without a public value the result holds group parameters only, which generate uses as its
    // template. With one it is a public key that agree can pass to the derivation.
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
        EVP_PKEY_fromdata(ctx.get(), &raw, public_value ? EVP_PKEY_PUBLIC_KEY : EVP_PKEY_KEY_PARAMETERS,
                          params.get()) != 1) {
        return std::unexpected(openssl_failure("DH key setup failed"));
    }
    return PkeyPtr(raw);
}

}  // namespace

void TransferCipher::KeyDeleter::operator()(EVP_PKEY* key) const {
    EVP_PKEY_free(key);
}

// Moving the array only copies it, so the source's key bytes are wiped here. Its m_ready turns
// false, which makes seal and open on the moved-from object return an error.
TransferCipher::TransferCipher(TransferCipher&& other) noexcept
    : m_key(std::move(other.m_key)),
      m_public(std::move(other.m_public)),
      m_aes_key(other.m_aes_key),
      m_ready(std::exchange(other.m_ready, false)) {
    OPENSSL_cleanse(other.m_aes_key.data(), other.m_aes_key.size());
}

TransferCipher& TransferCipher::operator=(TransferCipher&& other) noexcept {
    // Without this check a self-move would end by wiping the object's own key.
    if (this != &other) {
        m_key = std::move(other.m_key);
        m_public = std::move(other.m_public);
        m_aes_key = other.m_aes_key;
        m_ready = std::exchange(other.m_ready, false);
        OPENSSL_cleanse(other.m_aes_key.data(), other.m_aes_key.size());
    }
    return *this;
}

TransferCipher::~TransferCipher() {
    // OPENSSL_cleanse is used because a compiler may drop a plain memset on memory that is about
    // to die.
    OPENSSL_cleanse(m_aes_key.data(), m_aes_key.size());
}

// Returns a cipher with a key pair but no AES key; ready() stays false until agree succeeds.
std::expected<TransferCipher, std::string> TransferCipher::generate() {
    auto domain = group_key(nullptr);
    if (!domain) return std::unexpected(domain.error());
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, domain->get(), nullptr));
    EVP_PKEY* raw = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_generate(ctx.get(), &raw) != 1) {
        return std::unexpected(openssl_failure("DH key generation failed"));
    }
    TransferCipher cipher;
    // Ownership is taken at once, so the error return below still frees the key.
    cipher.m_key.reset(raw);
    BIGNUM* pub = nullptr;
    // With pub null, OpenSSL allocates the number and the caller must free it, which pub_owner
    // does.
    if (EVP_PKEY_get_bn_param(raw, OSSL_PKEY_PARAM_PUB_KEY, &pub) != 1) {
        return std::unexpected(openssl_failure("DH public key unavailable"));
    }
    BnPtr pub_owner(pub);
    // BN_num_bytes gives the minimal length: a value whose top byte is zero takes 127 bytes, not
    // 128.
    cipher.m_public.resize(static_cast<std::size_t>(BN_num_bytes(pub)));
    BN_bn2bin(pub, cipher.m_public.data());
    return cipher;
}

// m_ready is set as the last step, so a failed first agreement leaves the cipher unusable for seal
// and open.
std::expected<void, std::string> TransferCipher::agree(std::span<const std::uint8_t> peer_public) {
    // Shorter values are accepted because leading zeros may have been dropped: 127 bytes pass, 0
    // and 129 are rejected.
    if (peer_public.empty() || peer_public.size() > kPrimeBytes) {
        return std::unexpected(fmt::format("peer public key has {} bytes", peer_public.size()));
    }
    BnPtr peer_value(BN_bin2bn(peer_public.data(), static_cast<int>(peer_public.size()), nullptr));
    if (!peer_value) return std::unexpected(openssl_failure("peer public key unreadable"));
    auto peer = group_key(peer_value.get());
    if (!peer) return std::unexpected(peer.error());

    // The shared secret is padded to the prime's length, as the service computes it; an unpadded
    // secret would disagree whenever its top byte happens to be zero.
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, m_key.get(), nullptr));
    std::array<std::uint8_t, kPrimeBytes> shared{};
    // Holds the buffer's capacity going in and the number of bytes written coming out; with
    // padding on, that must be 128.
    std::size_t shared_len = shared.size();
    if (!ctx || EVP_PKEY_derive_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_dh_pad(ctx.get(), 1) != 1 ||
        EVP_PKEY_derive_set_peer(ctx.get(), peer->get()) != 1 ||
        EVP_PKEY_derive(ctx.get(), shared.data(), &shared_len) != 1 || shared_len != kPrimeBytes) {
        // The derivation may already have written the secret, for instance when only the length
        // check fails, so the buffer is wiped here too.
        OPENSSL_cleanse(shared.data(), shared.size());
        return std::unexpected(openssl_failure("DH key agreement failed"));
    }

    KdfPtr kdf(EVP_KDF_fetch(nullptr, "HKDF", nullptr));
    KdfCtxPtr kctx(kdf ? EVP_KDF_CTX_new(kdf.get()) : nullptr);
    char digest[] = "SHA256";
    // These parameters point into digest and shared, so shared must not be wiped before
    // EVP_KDF_derive has run.
    const OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, shared.data(), shared_len),
        OSSL_PARAM_construct_end(),
    };
    const bool derived = kctx && EVP_KDF_derive(kctx.get(), m_aes_key.data(), m_aes_key.size(), params) == 1;
    // Wiped before the result is checked, so success and failure both leave no shared secret on
    // the stack.
    OPENSSL_cleanse(shared.data(), shared.size());
    if (!derived) return std::unexpected(openssl_failure("HKDF failed"));
    m_ready = true;
    return {};
}

// Each call draws a new random IV, so sealing the same text twice gives different ciphertexts. The
// IV must travel with the ciphertext, since open needs it.
std::expected<SealedSecret, std::string> TransferCipher::seal(std::string_view plain) const {
    if (!m_ready) return std::unexpected("transfer key not agreed");
    SealedSecret sealed;
    sealed.iv.resize(kBlock);
    if (RAND_bytes(sealed.iv.data(), static_cast<int>(kBlock)) != 1) {
        return std::unexpected(openssl_failure("random IV unavailable"));
    }
    // PKCS#7 always adds 1 to 16 bytes, so one extra block is enough: 5 bytes become 16, and 16
    // become 32.
    sealed.ciphertext.resize(plain.size() + kBlock);
    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    int tail = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, m_aes_key.data(), sealed.iv.data()) != 1 ||
        EVP_EncryptUpdate(ctx.get(), sealed.ciphertext.data(), &len,
                          reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), sealed.ciphertext.data() + len, &tail) != 1) {
        return std::unexpected(openssl_failure("encryption failed"));
    }
    // Trims to the bytes written. For 20 bytes of text the buffer has 36, the update writes 16 and
    // the final step 16, leaving 32.
    sealed.ciphertext.resize(static_cast<std::size_t>(len + tail));
    return sealed;
}

std::expected<std::string, std::string> TransferCipher::open(std::span<const std::uint8_t> iv,
                                                             std::span<const std::uint8_t> ciphertext) const {
    if (!m_ready) return std::unexpected("transfer key not agreed");
    // OpenSSL reads 16 bytes through the IV pointer without knowing the span's size, so a shorter
    // IV would be read past its end.
    if (iv.size() != kBlock) return std::unexpected(fmt::format("secret IV has {} bytes", iv.size()));
    // Even an empty secret encrypts to one full padding block, so valid ciphertext is a non-zero
    // multiple of 16.
    if (ciphertext.empty() || ciphertext.size() % kBlock != 0) {
        return std::unexpected(fmt::format("secret ciphertext has {} bytes", ciphertext.size()));
    }
    std::string plain(ciphertext.size(), '\0');
    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    int tail = 0;
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    const bool ok =
        ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, m_aes_key.data(), iv.data()) == 1 &&
        EVP_DecryptUpdate(ctx.get(), out, &len, ciphertext.data(), static_cast<int>(ciphertext.size())) == 1 &&
        EVP_DecryptFinal_ex(ctx.get(), out + len, &tail) == 1;
    if (!ok) {
        // Earlier blocks may already be decrypted into the buffer when the final padding check
        // fails, so it is wiped before being released.
        OPENSSL_cleanse(plain.data(), plain.size());
        ERR_clear_error();
        // The padding check is the only integrity signal this algorithm has.
        return std::unexpected("secret could not be decrypted");
    }
    // Shrinking a string leaves the old bytes in its buffer, so the unused end is cleared first. A
    // 32-byte ciphertext holding 20 bytes gives len 16 and tail 4, and the last 12 bytes are
    // cleared.
    OPENSSL_cleanse(plain.data() + len + tail, plain.size() - static_cast<std::size_t>(len + tail));
    plain.resize(static_cast<std::size_t>(len + tail));
    return plain;
}

}  // namespace halvenport::core::state::secrets
