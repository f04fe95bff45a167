/*
 * Builds the byte string that gets signed, converts Base64 both ways and checks Ed25519 signatures
 * over that string. The verify functions all end in the overload that takes a label: it loads the
 * key, decodes the signature text, rebuilds the statement from the caller's values and has OpenSSL
 * check it. verify_publisher_signature supplies the built-in key, decoded once and then shared. A
 * bad key, a malformed signature and a mismatch come back as different texts.
 */
#include "core/content/signature.hpp"

#include "base/text.hpp"
#include "core/content/publisher_key.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>

namespace halvenport::core::content {

std::string signed_statement(std::string_view label, std::string_view context, std::span<const std::string> parts,
                             const Sha256Digest& digest) {
    std::string statement;
    statement.append(label);
    // The NUL marks where a field ends: parts "ab", "c" and "a", "bc" give different bytes, where
    // plain joining would make both "abc". This relies on the fields holding no NUL themselves.
    statement.push_back('\0');
    statement.append(context);
    statement.push_back('\0');
    for (const auto& part : parts) {
        statement.append(part);
        statement.push_back('\0');
    }
    // The raw 32 bytes, not hex; their length is fixed and nothing follows, so they need no
    // terminator.
    statement.append(reinterpret_cast<const char*>(digest.data()), digest.size());
    return statement;
}

std::string signed_statement(std::string_view context, std::span<const std::string> parts, const Sha256Digest& digest) {
    return signed_statement(kSignatureLabel, context, parts, digest);
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int pad = 0;
        // Padding counts at the end of the last group alone; an '=' elsewhere reaches value(),
        // which returns -1 and so rejects the text.
        if (last && text[i + 3] == '=') pad = text[i + 2] == '=' ? 2 : 1;
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            // Padded places add zero bits, keeping the group 24 bits wide: "TQ==" gives 19 << 18 |
            // 16 << 12 = 0x4D0000, whose top byte 0x4D is the output. "TR==" gives 0x4D1000 and is
            // refused for the bits left below that byte.
            int v = 0;
            if (k < 4 - static_cast<std::size_t>(pad)) {
                v = value(text[i + k]);
                if (v < 0) return std::nullopt;
            }
            group = group << 6 | static_cast<std::uint32_t>(v);
        }
        // Non-canonical padding bits would let two texts decode to one signature.
        if ((pad == 1 && (group & 0xff)) || (pad == 2 && (group & 0xffff))) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(group >> 16));
        if (pad < 2) out.push_back(static_cast<std::uint8_t>(group >> 8));
        if (pad < 1) out.push_back(static_cast<std::uint8_t>(group));
    }
    return out;
}

std::string encode_base64(std::span<const std::uint8_t> bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        // Absent bytes count as zero: a lone 0x4D gives the digits 19 and 16, then two '=', so
        // "TQ==", the form decode_base64 accepts.
        std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16;
        if (n > 1) group |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        if (n > 2) group |= bytes[i + 2];
        out.push_back(kAlphabet[group >> 18 & 63]);
        out.push_back(kAlphabet[group >> 12 & 63]);
        out.push_back(n > 1 ? kAlphabet[group >> 6 & 63] : '=');
        out.push_back(n > 2 ? kAlphabet[group & 63] : '=');
    }
    return out;
}

const PublicKey& builtin_publisher_key() {
    // Initialised once, even when threads race to the first call. A text that does not decode to
    // 32 bytes becomes an empty key, which verify_ed25519_statement refuses by its size, so the
    // check fails instead of being skipped.
    static const PublicKey key = [] {
        auto decoded = decode_base64(kPublisherKeyBase64);
        return decoded && decoded->size() == 32 ? *decoded : PublicKey{};
    }();
    return key;
}

std::expected<void, std::string> verify_ed25519_statement(std::span<const std::uint8_t> key, std::string_view label,
                                                          std::string_view context, std::span<const std::string> parts,
                                                          const Sha256Digest& digest, std::string_view signature_text) {
    if (key.size() != 32) return std::unexpected(std::string(kInvalidKeyError));
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), &EVP_PKEY_free);
    if (!pkey) {
        // OpenSSL queues errors per thread; one left here could be taken for the failure of a
        // later, unrelated call.
        ERR_clear_error();
        return std::unexpected(std::string(kInvalidKeyError));
    }

    auto signature = decode_base64(base::trim(signature_text));
    // 64 bytes is the fixed size of an Ed25519 signature: 88 Base64 characters, the last two '='.
    if (!signature || signature->size() != 64) return std::unexpected(std::string(kBadSignatureFormatError));

    std::string statement = signed_statement(label, context, parts, digest);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 does its own hashing, so the digest type stays null and the whole statement goes in
    // with one call. A return of 1 means a match; 0, negative values and a failed context
    // allocation all end as a mismatch.
    bool ok = ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) == 1 &&
              EVP_DigestVerify(ctx.get(), signature->data(), signature->size(),
                               reinterpret_cast<const unsigned char*>(statement.data()), statement.size()) == 1;
    ERR_clear_error();
    if (!ok) return std::unexpected(std::string(kSignatureMismatchError));
    return {};
}

std::expected<void, std::string> verify_ed25519_statement(std::span<const std::uint8_t> key, std::string_view context,
                                                          std::span<const std::string> parts,
                                                          const Sha256Digest& digest, std::string_view signature_text) {
    return verify_ed25519_statement(key, kSignatureLabel, context, parts, digest, signature_text);
}

std::expected<void, std::string> verify_publisher_signature(std::string_view context,
                                                            std::span<const std::string> parts,
                                                            const Sha256Digest& digest,
                                                            std::string_view signature_text) {
    return verify_ed25519_statement(builtin_publisher_key(), context, parts, digest, signature_text);
}

}  // namespace halvenport::core::content
