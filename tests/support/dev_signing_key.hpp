#pragma once

#include "core/content/sha256.hpp"
#include "core/content/signature.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halvenport::test {

// The development key pair. Its public half is the publisher key of the dev and ci builds; its private
// half exists only here, to sign fixtures and the fake backend's world. Never a release key.
inline constexpr std::string_view kDevPublicKeyBase64 = "xm7TStqsQEZt/NEDi7ysvk548XfOvZmGZuMbsIPG5k0=";
inline constexpr std::string_view kDevPrivateKeyBase64 = "olrfh2zLHNb2LTLZvQQ/bXzi6r1FtFZvqkNek+723Kc=";

core::content::PublicKey dev_public_key();

// A fresh key pair, for tests that need a key the launcher does not trust.
struct SigningKey {
    std::vector<std::uint8_t> private_seed;  // 32 bytes
    core::content::PublicKey public_key;     // 32 bytes
};
SigningKey dev_signing_key();
SigningKey generate_signing_key();

// Base64 of the Ed25519 signature over the signed statement (under the first label unless given).
std::string sign_statement(const SigningKey& key, std::string_view context, std::span<const std::string> parts,
                           const core::content::Sha256Digest& digest);
std::string sign_statement(const SigningKey& key, std::string_view label, std::string_view context,
                           std::span<const std::string> parts, const core::content::Sha256Digest& digest);

// The `.sig` text of a game manifest, "<sequence> <Base64>": the statement binds the game id, the platform
// "linux", the branch ("default" for the public version) and the publisher sequence number.
std::string sign_manifest(const SigningKey& key, std::string_view game_id, std::string_view manifest_bytes,
                          std::uint64_t sequence = 1, std::string_view branch = "default");

// The same over the first statement, which bound no branch: what installs made before kept beside them.
std::string sign_manifest_v1(const SigningKey& key, std::string_view game_id, std::string_view manifest_bytes,
                             std::uint64_t sequence = 1);

}  // namespace halvenport::test
