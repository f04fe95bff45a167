// Fuzz target of the game manifest and its signed statement (driver: fuzz_driver.hpp; seeds:
// tests/data/fuzz/manifest).
//
// Each input is read two ways. As manifest bytes: parsed and validated, then accepted with a signature
// this target makes over them (so the parser runs behind a signature that verifies) and with one made
// for another game. As signature text: checked over a fixed manifest. Besides crashes: a signed
// manifest is accepted exactly when it parses; one signed for another game never is; an accepted
// manifest writes and parses back to the same value; Base64 has one form; a signature text verifies
// only when it decodes to the one true signature.

#include <openssl/evp.h>

#include <array>
#include <memory>
#include <string>

#include "core/content/manifest.hpp"
#include "core/content/signature.hpp"
#include "fuzz_driver.hpp"

namespace {

using namespace halvenport;
using fuzz::fail;

constexpr std::string_view kGameId = "emberfold";
constexpr std::string_view kLauncherVersion = "0.3.19";
constexpr std::uint64_t kSequence = 7;

// A fixed key, so that a saved failure replays.
struct Signer {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, &EVP_PKEY_free};
    core::content::PublicKey public_key;

    Signer() {
        std::array<unsigned char, 32> seed{};
        for (std::size_t i = 0; i < seed.size(); ++i) seed[i] = static_cast<unsigned char>(i * 7 + 1);
        key.reset(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seed.data(), seed.size()));
        std::size_t length = 32;
        public_key.resize(length);
        if (!key || EVP_PKEY_get_raw_public_key(key.get(), public_key.data(), &length) != 1) fail("no test key");
    }

    std::vector<std::uint8_t> raw_signature(std::string_view game_id, std::string_view bytes,
                                            std::uint64_t sequence) const {
        const auto parts = core::content::manifest_signature_parts(game_id, "", sequence);
        const std::string statement =
            core::content::signed_statement(core::content::kSignatureLabelV2, core::content::kGameManifestContext,
                                            parts, core::content::sha256_of(bytes));
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        std::vector<std::uint8_t> signature(64);
        std::size_t length = signature.size();
        if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
            EVP_DigestSign(ctx.get(), signature.data(), &length,
                           reinterpret_cast<const unsigned char*>(statement.data()), statement.size()) != 1)
            fail("signing failed");
        return signature;
    }

    // The signature object: the sequence number, one space, the Base64 signature.
    std::string sign(std::string_view game_id, std::string_view bytes) const {
        return std::to_string(kSequence) + " " + core::content::encode_base64(raw_signature(game_id, bytes, kSequence));
    }
};

const Signer& signer() {
    static const Signer instance;
    return instance;
}

constexpr std::string_view kFixedManifest =
    R"({"game_id":"emberfold","version":"1.0.0","exec_linux":"bin/game","chunking":)"
    R"({"scheme":"fastcdc-2020","min_size":262144,"avg_size":1048576,"max_size":4194304},"files":[]})";

void check_as_manifest(const std::string& input) {
    const auto parsed = core::content::parse_manifest(input, kGameId, kLauncherVersion);
    const auto accepted = core::content::accept_manifest(kGameId, "", input, signer().sign(kGameId, input),
                                                         signer().public_key, kLauncherVersion);
    if (accepted.has_value() != parsed.has_value()) fail("a signed manifest is accepted unlike it parses");
    if (!accepted && accepted.error().kind == core::content::ManifestRejection::Kind::BadSignature)
        fail("a true signature is refused: " + accepted.error().detail);
    const auto other = core::content::accept_manifest(kGameId, "", input, signer().sign("other-game", input),
                                                      signer().public_key, kLauncherVersion);
    if (other) fail("a manifest signed for another game is accepted");
    if (!parsed) return;
    if (!(accepted->manifest == *parsed)) fail("the accepted manifest differs from the parsed one");
    const std::string written = core::content::serialize_manifest(*parsed);
    const auto again = core::content::parse_manifest(written, kGameId, kLauncherVersion);
    if (!again) fail("the written manifest is refused: " + again.error().detail + "\n" + written);
    if (!(*again == *parsed)) fail("the written manifest parses differently: " + written);
}

void check_as_signature(const std::string& input) {
    // Base64 is read in its one canonical form.
    if (const auto decoded = core::content::decode_base64(input);
        decoded && core::content::encode_base64(*decoded) != input)
        fail("two Base64 texts decode to the same bytes");
    const auto verified = core::content::verify_manifest_signature(signer().public_key, kGameId, "", kFixedManifest,
                                                                   std::string_view(input));
    if (!verified) return;
    // A text verifies only as the signature over the sequence number it names.
    const auto split = core::content::split_manifest_signature(input);
    if (!split || split->sequence != *verified) fail("a signature verifies for a number it does not name");
    const auto decoded = core::content::decode_base64(split->base64);
    if (!decoded || *decoded != signer().raw_signature(kGameId, kFixedManifest, *verified))
        fail("a signature text that is not the signature verifies");
}

void run(const std::string& input) {
    check_as_manifest(input);
    check_as_signature(input);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string signature = signer().sign(kGameId, kFixedManifest);
    return fuzz::run_fuzzer(
        argc, argv,
        {.name = "manifest",
         .corpus_dir = HP_FUZZ_CORPUS_DIR,
         .tokens = fuzz::json_tokens({"\"none\"",
                                      "\"zstd\"",
                                      "\"fastcdc-2020\"",
                                      "\"..\"",
                                      "\"/\"",
                                      "/",
                                      "../",
                                      "./",
                                      "//",
                                      ".halvenport_installed.json",
                                      ".halvenport_manifest.json.sig",
                                      "\"v99.0.0\"",
                                      "\"chunks\":[]",
                                      "\"offset\":0",
                                      "\"size\":",
                                      "\"object_size\":",
                                      "\"pack_offset\":",
                                      "\"packs\":[{\"object\":\"p\",\"size\":",
                                      "\"sha256\":",
                                      "\"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\"",
                                      "=",
                                      "==",
                                      "+",
                                      "/",
                                      "A"}),
         .seeds = {std::string(kFixedManifest), signature, " " + signature + "\n",
                   signature.substr(0, signature.size() - 2) + "=="},
         .run = run});
}
