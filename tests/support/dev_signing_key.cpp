/*
 * Builds Ed25519 key pairs and signs statements and game manifests with them through OpenSSL. Keys
 * come from the embedded development seed or from fresh generation, and both routes end in one
 * helper that copies the raw bytes out. The manifest functions hash the manifest, assemble the
 * signed parts and hand them to the label-taking signer, which rebuilds an OpenSSL key from the
 * seed on each call. Nothing is shared between calls.
 */
#include "dev_signing_key.hpp"

#include "core/content/manifest.hpp"

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>

namespace halvenport::test {
namespace {

using PkeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

SigningKey key_from_pkey(EVP_PKEY* pkey) {
    SigningKey key;
    key.private_seed.resize(32);
    key.public_key.resize(32);
    std::size_t length = 32;
    EVP_PKEY_get_raw_private_key(pkey, key.private_seed.data(), &length);
    // The length is in-out: the buffer's capacity going in, the bytes written coming out. It is
    // set again so the second call starts from the full 32.
    length = 32;
    EVP_PKEY_get_raw_public_key(pkey, key.public_key.data(), &length);
    return key;
}

}  // namespace

core::content::PublicKey dev_public_key() {
    return *core::content::decode_base64(kDevPublicKeyBase64);
}

SigningKey dev_signing_key() {
    auto seed = *core::content::decode_base64(kDevPrivateKeyBase64);
    // OpenSSL derives the public half from the seed, so the public constant is not read here. The
    // two constants must stay a pair, or signatures made with this key will not verify under
    // dev_public_key().
    PkeyPtr pkey(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()), &EVP_PKEY_free);
    if (!pkey) throw std::runtime_error("bad development key");
    return key_from_pkey(pkey.get());
}

SigningKey generate_signing_key() {
    EVP_PKEY* raw = nullptr;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr),
                                                                    &EVP_PKEY_CTX_free);
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_keygen(ctx.get(), &raw) != 1)
        throw std::runtime_error("key generation failed");
    // Keygen allocates the key into the null raw pointer, and ownership passes to the wrapper
    // here.
    PkeyPtr pkey(raw, &EVP_PKEY_free);
    return key_from_pkey(pkey.get());
}

std::string sign_statement(const SigningKey& key, std::string_view context, std::span<const std::string> parts,
                           const core::content::Sha256Digest& digest) {
    return sign_statement(key, core::content::kSignatureLabel, context, parts, digest);
}

std::string sign_statement(const SigningKey& key, std::string_view label, std::string_view context,
                           std::span<const std::string> parts, const core::content::Sha256Digest& digest) {
    PkeyPtr pkey(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, key.private_seed.data(), key.private_seed.size()),
        &EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    std::string statement = core::content::signed_statement(label, context, parts, digest);
    std::vector<std::uint8_t> signature(64);
    std::size_t length = signature.size();
    // The digest type is null because Ed25519 does its own hashing, and it signs in one shot, with
    // no update calls. A seed that is not 32 bytes leaves pkey null and ends in the throw.
    if (!pkey || !ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1 ||
        EVP_DigestSign(ctx.get(), signature.data(), &length, reinterpret_cast<const unsigned char*>(statement.data()),
                       statement.size()) != 1)
        throw std::runtime_error("signing failed");
    return core::content::encode_base64(signature);
}

std::string sign_manifest(const SigningKey& key, std::string_view game_id, std::string_view manifest_bytes,
                          std::uint64_t sequence, std::string_view branch) {
    auto parts = core::content::manifest_signature_parts(game_id, branch, sequence);
    // The sequence appears both in the clear and inside the signed parts, so the two must agree:
    // sequence 7 gives "7 " and then 88 Base64 characters for the 64-byte signature.
    return std::to_string(sequence) + " " +
           sign_statement(key, core::content::kSignatureLabelV2, core::content::kGameManifestContext, parts,
                          core::content::sha256_of(manifest_bytes));
}

std::string sign_manifest_v1(const SigningKey& key, std::string_view game_id, std::string_view manifest_bytes,
                             std::uint64_t sequence) {
    auto parts = core::content::manifest_signature_parts_v1(game_id, sequence);
    // The older label goes with the older parts.
    return std::to_string(sequence) + " " +
           sign_statement(key, core::content::kSignatureLabel, core::content::kGameManifestContext, parts,
                          core::content::sha256_of(manifest_bytes));
}

}  // namespace halvenport::test
