/*
 * Checks SHA-256, its hex text, Base64 and Ed25519 publisher signatures, against fixed answers and
 * against each other. The digest and text encodings are tested first because the signature tests
 * rest on them: a payload is hashed, its digest is joined with a context word and a list of parts
 * into one statement, and a Base64 signature over that statement is verified. Two fixed signed
 * cases are shared by the signature tests. The rejection tests change one input at a time, so that
 * each failure can be put down to that input.
 */
#include "core/content/manifest.hpp"
#include "core/content/sha256.hpp"
#include "core/content/signature.hpp"
#include "dev_signing_key.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace halvenport::core::content {
namespace {

TEST(Sha256, KnownAnswers) {
    EXPECT_EQ(to_hex(sha256_of("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(to_hex(sha256_of("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Split updates give the same digest as one.
    Sha256 hash;
    hash.update("a");
    hash.update("bc");
    EXPECT_EQ(hash.finish(), sha256_of("abc"));
    EXPECT_EQ(hash.finish(), sha256_of(""));  // finish starts over
}

TEST(Sha256, FileDigestMatchesInMemoryDigest) {
    auto path = halvenport::test::process_temp_dir() / "sha256_file_test.bin";
    std::string data(3 << 20, '\0');
    // The pattern repeats every 251 bytes (i = 1 gives 131, i = 2 gives 262 % 251 = 11). As 251 is
    // odd, neighbouring blocks of a power-of-two size differ, and a reader that swapped or
    // repeated one would get another digest. With zeros alone, a swap would go unnoticed.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 % 251);
    // The temporary stream closes at the end of this statement, so all 3 MiB are in the file
    // before it is hashed.
    std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
    auto digest = sha256_file(path);
    ASSERT_TRUE(digest.has_value());
    EXPECT_EQ(*digest, sha256_of(data));
    // A callback that returns false ends the hashing, and the caller sees a cancellation, which it
    // can tell from a file that cannot be read.
    auto stopped = sha256_file(path, [](std::uint64_t) { return false; });
    EXPECT_EQ(stopped.error(), std::make_error_code(std::errc::operation_canceled));
    EXPECT_FALSE(sha256_file(path.string() + ".missing").has_value());
    std::filesystem::remove(path);
}

TEST(Sha256, HexParsingAcceptsOnlyLowerCaseDigests) {
    auto digest = sha256_of("abc");
    EXPECT_EQ(parse_sha256_hex(to_hex(digest)), digest);
    std::string upper = to_hex(digest);
    // The digest of "abc" begins with 'b', so this changes the case of one digit and not its
    // value: the text is refused for its case alone.
    upper[0] = 'B';
    // Besides the upper-case digit: a short text, an empty one, 63 digits, and 64 digits followed
    // by a character that is no digit.
    for (std::string_view bad : {std::string_view(upper), std::string_view("abc"), std::string_view(""),
                                 std::string_view("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015a"),
                                 std::string_view("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015adz")})
        EXPECT_FALSE(parse_sha256_hex(bad).has_value()) << bad;
}

TEST(Base64, RoundTripsAndRejectsNonCanonicalText) {
    // Lengths 0 to 6 meet each remainder of a division by three twice or more, and so each
    // padding: "f" ends in two signs, "fo" in one, "foo" in none.
    for (std::string_view text : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
        std::vector<std::uint8_t> bytes(text.begin(), text.end());
        auto encoded = encode_base64(bytes);
        EXPECT_EQ(decode_base64(encoded), bytes) << encoded;
    }
    EXPECT_EQ(encode_base64(std::vector<std::uint8_t>{'f', 'o', 'o', 'b'}), "Zm9vYg==");
    // In "Zm9vYh==" the 'h' differs from the right 'g' just in bits that belong to no byte, so a
    // lax decoder would read "foob" from both. Refusing it leaves one text for each byte string.
    // The others have padding missing or misplaced, a character outside the alphabet, or a space.
    for (std::string_view bad : {"Zm9vYg=", "Zm9vYh==", "Zm9v!g==", "Zg=a", "Z===", "Zm 9v"})
        EXPECT_FALSE(decode_base64(bad).has_value()) << bad;
}

// Statements and signatures below were produced with the openssl command-line tool from the
// development key, independently of this code.
struct StatementCase {
    std::string context;
    std::vector<std::string> parts;
    // Enters the signature through its SHA-256 digest alone; the tests hash it before they verify.
    std::string payload;
    // Base64 of the 64 signature bytes: 88 characters, the last two of them padding.
    std::string signature;
};

const StatementCase kManifestCase{
    "game-manifest",
    {"emberfold", "linux"},
    R"({"game_id":"emberfold"})",
    "/F4CzTGgq55iYdCl3OiNxIaFyDQYoekmBuXGMNqUY0GgZiTnc8jPgVghalNZwi7bzTVU538HVC6ryW7S8/IbCg=="};
const StatementCase kLauncherCase{
    "launcher-update",
    {"linux_x86_64", "0.4.0"},
    "package",
    "CLSYoGf9dNL4tBWgzGew4BHQUUQ4+kJGJqe8b1XnkLSyp//WHNoiO68BFLJlOmJK9+FZFgFywnSGwSkmR+x+BA=="};

TEST(PublisherSignature, StatementLayoutIsLabelContextPartsDigest) {
    auto digest = sha256_of("x");
    std::vector<std::string> parts{"a", "bc"};
    // The length is given because the literal contains NULs, at the first of which a plain
    // conversion would stop. It is 21 for the label, 14 for the context, 2 for "a" and 3 for "bc",
    // each with its NUL: 40. The digest follows as 32 raw bytes, not as hex.
    std::string expected = std::string("halvenport-signed-v1\0game-manifest\0a\0bc\0", 40) +
                           std::string(reinterpret_cast<const char*>(digest.data()), 32);
    EXPECT_EQ(signed_statement("game-manifest", parts, digest), expected);
    // "launcher-update" has 15 characters. A view that counted the terminating NUL would have 16
    // and would change the signed statement.
    EXPECT_EQ(kLauncherUpdateContext.size(), 15u);
}

TEST(PublisherSignature, KnownAnswersVerifyWithTheDevelopmentKey) {
    auto key = test::dev_public_key();
    for (const auto& c : {kManifestCase, kLauncherCase}) {
        EXPECT_TRUE(verify_ed25519_statement(key, c.context, c.parts, sha256_of(c.payload), c.signature).has_value())
            << c.context;
        // Surrounding whitespace of the .sig text is ignored.
        EXPECT_TRUE(verify_ed25519_statement(key, c.context, c.parts, sha256_of(c.payload), " \n" + c.signature + "\n")
                        .has_value());
    }
    // Our own signer agrees with the external tool (Ed25519 is deterministic).
    EXPECT_EQ(test::sign_statement(test::dev_signing_key(), kManifestCase.context, kManifestCase.parts,
                                   sha256_of(kManifestCase.payload)),
              kManifestCase.signature);
}

TEST(PublisherSignature, BuiltInKeyIsTheDevelopmentKeyInTestBuilds) {
    EXPECT_EQ(builtin_publisher_key(), test::dev_public_key());
    const auto& c = kManifestCase;
    // No key is passed: the call takes the built-in one, and this signature verifies just with the
    // development key.
    EXPECT_TRUE(verify_publisher_signature(c.context, c.parts, sha256_of(c.payload), c.signature).has_value());
}

TEST(PublisherSignature, TamperedInputIsRejected) {
    auto key = test::dev_public_key();
    const auto& c = kManifestCase;
    auto digest = sha256_of(c.payload);
    const std::string mismatch(kSignatureMismatchError);
    // Turns the result into text, so that one comparison tells success ("ok") from the exact
    // error. The cases below must fail as a mismatch, not as a malformed signature or key.
    auto check = [&](std::span<const std::uint8_t> k, std::string_view context, std::vector<std::string> parts,
                     const Sha256Digest& d, std::string_view signature) {
        auto result = verify_ed25519_statement(k, context, parts, d, signature);
        return result ? std::string("ok") : result.error();
    };
    // Another context word: a manifest signature is no launcher-update signature.
    EXPECT_EQ(check(key, kLauncherUpdateContext, c.parts, digest, c.signature), mismatch);
    // Another game: a manifest signed for emberfold is not the-gloam's.
    EXPECT_EQ(check(key, c.context, {"the-gloam", "linux"}, digest, c.signature), mismatch);
    // Parts are NUL-terminated, so moving a boundary changes the statement.
    EXPECT_EQ(check(key, c.context, {"emberfoldlinux"}, digest, c.signature), mismatch);
    // Changed payload.
    EXPECT_EQ(check(key, c.context, c.parts, sha256_of(c.payload + " "), c.signature), mismatch);
    // One flipped signature bit.
    auto raw = *decode_base64(c.signature);
    // The changed signature still has 64 bytes and is encoded anew, so it passes the format check
    // and fails in the verification itself.
    raw[10] ^= 0x01;
    EXPECT_EQ(check(key, c.context, c.parts, digest, encode_base64(raw)), mismatch);
    // Another key.
    auto other = test::generate_signing_key();
    EXPECT_EQ(check(other.public_key, c.context, c.parts, digest, c.signature), mismatch);
}

TEST(PublisherSignature, MalformedSignaturesAndKeysHaveTheirOwnErrors) {
    auto key = test::dev_public_key();
    const auto& c = kManifestCase;
    auto digest = sha256_of(c.payload);
    auto raw = *decode_base64(c.signature);
    std::vector<std::uint8_t> short_sig(raw.begin(), raw.end() - 1);
    // Empty, not Base64, and well-formed Base64 of 63 and 65 bytes, one off the 64 an Ed25519
    // signature has on either side.
    for (std::string bad : {std::string(""), std::string("not base64!"), encode_base64(short_sig),
                            encode_base64(std::vector<std::uint8_t>(65, 1))}) {
        auto result = verify_ed25519_statement(key, c.context, c.parts, digest, bad);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), kBadSignatureFormatError) << bad;
    }
    // The signature is a good one here, so the error can come from the key alone: none, and 31
    // bytes where Ed25519 needs 32.
    for (auto bad_key : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>(31, 7)}) {
        auto result = verify_ed25519_statement(bad_key, c.context, c.parts, digest, c.signature);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), kInvalidKeyError);
    }
}

TEST(ManifestSignature, BindsGameIdAndRawBytes) {
    auto signer = test::dev_signing_key();
    std::string bytes = R"({"game_id":"emberfold","version":"1.0"})";
    auto signature = test::sign_manifest(signer, "emberfold", bytes);
    EXPECT_TRUE(verify_manifest_signature(signer.public_key, "emberfold", "", bytes, signature).has_value());
    EXPECT_FALSE(verify_manifest_signature(signer.public_key, "the-gloam", "", bytes, signature).has_value());
    // A newline at the end leaves the JSON's meaning as it was and still breaks the signature. A
    // manifest must therefore be verified as the bytes that were received, not after parsing and
    // writing it again.
    EXPECT_FALSE(verify_manifest_signature(signer.public_key, "emberfold", "", bytes + "\n", signature).has_value());
    EXPECT_FALSE(verify_manifest_signature(signer.public_key, "emberfold", "", bytes, "").has_value());
}

}  // namespace
}  // namespace halvenport::core::content
