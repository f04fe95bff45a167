#pragma once

#include "core/content/sha256.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halvenport::core::content {

// The fixed labels that open signed statements, and the context words that keep a signature made for
// one purpose from being accepted for another. Game manifests are signed with the second label, whose
// statement also binds the branch; launcher updates keep the first.
inline constexpr std::string_view kSignatureLabel = "halvenport-signed-v1";
inline constexpr std::string_view kSignatureLabelV2 = "halvenport-signed-v2";
inline constexpr std::string_view kGameManifestContext = "game-manifest";
inline constexpr std::string_view kLauncherUpdateContext = "launcher-update";

inline constexpr std::string_view kInvalidKeyError = "Chave pública de assinatura inválida";
inline constexpr std::string_view kBadSignatureFormatError = "Assinatura em formato inválido";
inline constexpr std::string_view kSignatureMismatchError =
    "Assinatura digital inválida: o arquivo não foi publicado pela Orvek Studios ou foi alterado";

using PublicKey = std::vector<std::uint8_t>;

// label NUL context NUL (part NUL)... digest: the exact bytes the publisher signs.
std::string signed_statement(std::string_view label, std::string_view context, std::span<const std::string> parts,
                             const Sha256Digest& digest);
// The same under the first label.
std::string signed_statement(std::string_view context, std::span<const std::string> parts, const Sha256Digest& digest);

// Standard Base64 (with padding); nothing else is accepted.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text);
std::string encode_base64(std::span<const std::uint8_t> bytes);

// The publisher key built into this program (empty when the build was given none).
const PublicKey& builtin_publisher_key();

// Checks a detached Ed25519 signature (Base64 text, surrounding whitespace ignored) over the
// signed statement with the given 32-byte public key.
std::expected<void, std::string> verify_ed25519_statement(std::span<const std::uint8_t> key, std::string_view label,
                                                          std::string_view context, std::span<const std::string> parts,
                                                          const Sha256Digest& digest, std::string_view signature_text);
// The same under the first label.
std::expected<void, std::string> verify_ed25519_statement(std::span<const std::uint8_t> key, std::string_view context,
                                                          std::span<const std::string> parts,
                                                          const Sha256Digest& digest, std::string_view signature_text);

// The same check against the built-in publisher key; shared by game manifests and launcher updates.
std::expected<void, std::string> verify_publisher_signature(std::string_view context,
                                                            std::span<const std::string> parts,
                                                            const Sha256Digest& digest,
                                                            std::string_view signature_text);

}  // namespace halvenport::core::content
