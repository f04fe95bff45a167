#include "core/manifest.hpp"
#include "dev_signing_key.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace halvenport::core {
namespace {

namespace fs = std::filesystem;

GameManifest sample_manifest() {
    GameManifest m;
    m.game_id = "emberfold";
    m.name = "Emberfold";
    m.version = "1.2.0";
    m.exec_linux = "bin/emberfold";
    m.min_launcher_version = "0.3.0";
    m.chunking = {"fastcdc-2020", 64, 256, 1024};
    ManifestFile exe;
    exe.path = "bin/emberfold";
    exe.size = 1500;
    exe.sha256 = to_hex(sha256_of("exe"));
    exe.object = "emberfold/files/exe";
    exe.compression = "zstd";
    exe.object_size = 700;
    exe.frame_size = 1024;
    exe.chunks = {{0, 1000, to_hex(sha256_of("c0")), "emberfold/blocks/c0", 500},
                  {1000, 500, to_hex(sha256_of("c1")), "emberfold/blocks/c1", 260}};
    ManifestFile readme;
    readme.path = "README.txt";
    readme.size = 5;
    readme.sha256 = to_hex(sha256_of("hello"));
    readme.object = "emberfold/files/readme";
    readme.object_size = 5;
    m.files = {exe, readme};
    return m;
}

TEST(ManifestJson, RoundTripsAndAppliesDefaults) {
    auto manifest = sample_manifest();
    auto bytes = serialize_manifest(manifest);
    auto parsed = parse_manifest(bytes, "emberfold", "0.3.19");
    ASSERT_TRUE(parsed.has_value()) << parsed.error().detail;
    EXPECT_EQ(*parsed, manifest);

    std::string minimal = R"({"game_id":"g","version":"1","exec_linux":"run","future_key":[1,2],
        "chunking":{"scheme":"fastcdc-2020","min_size":64,"avg_size":256,"max_size":1024},
        "files":[{"path":"run","size":0,"object":"o","object_size":0,
                  "sha256":"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"}]})";
    auto small = parse_manifest(minimal, "g", "0.3.19");
    ASSERT_TRUE(small.has_value()) << small.error().detail;
    EXPECT_EQ(small->files[0].compression, "none");
    EXPECT_TRUE(small->files[0].chunks.empty());
    EXPECT_FALSE(small->name.has_value());
}

TEST(ManifestValidation, RejectsUnsafeOrInconsistentManifestsWhole) {
    using Kind = ManifestRejection::Kind;
    struct Case {
        const char* what;
        std::function<void(GameManifest&)> edit;
        Kind kind;
    };
    std::vector<Case> cases = {
        {"path escaping upwards", [](GameManifest& m) { m.files[1].path = "../../.bashrc"; }, Kind::Malformed},
        {"absolute path", [](GameManifest& m) { m.files[1].path = "/etc/passwd"; }, Kind::Malformed},
        {"dot component", [](GameManifest& m) { m.files[1].path = "a/./b"; }, Kind::Malformed},
        {"reserved marker name", [](GameManifest& m) { m.files[1].path = ".halvenport_installed.json"; },
         Kind::Malformed},
        {"reserved manifest copy", [](GameManifest& m) { m.files[1].path = ".halvenport_manifest.json"; },
         Kind::Malformed},
        {"duplicate path", [](GameManifest& m) { m.files[1].path = "bin/emberfold"; }, Kind::Malformed},
        {"file is also a directory", [](GameManifest& m) { m.files[1].path = "bin/emberfold/x"; }, Kind::Malformed},
        {"unsafe exec", [](GameManifest& m) { m.exec_linux = "../../bin/sh"; }, Kind::Malformed},
        {"upper-case digest", [](GameManifest& m) { m.files[1].sha256[0] = 'A'; }, Kind::Malformed},
        {"short digest", [](GameManifest& m) { m.files[1].sha256.pop_back(); }, Kind::Malformed},
        {"unknown compression", [](GameManifest& m) { m.files[1].compression = "xz"; }, Kind::UnsupportedChunking},
        {"plain object of another size", [](GameManifest& m) { m.files[1].object_size = 6; }, Kind::Malformed},
        {"frames of a plain object", [](GameManifest& m) { m.files[1].frame_size = 4096; }, Kind::Malformed},
        {"frames of no size", [](GameManifest& m) { m.files[0].frame_size = 0; }, Kind::Malformed},
        {"object path escaping", [](GameManifest& m) { m.files[1].object = "../secret"; }, Kind::Malformed},
        {"chunks with a gap", [](GameManifest& m) { m.files[0].chunks[1].offset = 1001; }, Kind::Malformed},
        {"chunks overlapping", [](GameManifest& m) { m.files[0].chunks[1].offset = 999; }, Kind::Malformed},
        {"chunks short of the end", [](GameManifest& m) { m.files[0].size = 1600; }, Kind::Malformed},
        {"chunk above max_size",
         [](GameManifest& m) {
             m.files[0].chunks = {{0, 1500, m.files[0].chunks[0].sha256, "b", 10}};
         },
         Kind::Malformed},
        {"empty chunk",
         [](GameManifest& m) {
             m.files[0].chunks.push_back({1500, 0, m.files[0].sha256, "b", 1});
         },
         Kind::Malformed},
        {"other scheme", [](GameManifest& m) { m.chunking.scheme = "rabin"; }, Kind::UnsupportedChunking},
        {"avg not a power of two", [](GameManifest& m) { m.chunking.avg_size = 300; }, Kind::UnsupportedChunking},
        {"too new", [](GameManifest& m) { m.min_launcher_version = "0.4.0"; }, Kind::LauncherTooOld},
        {"another game", [](GameManifest& m) { m.game_id = "the-gloam"; }, Kind::WrongGame},
        {"empty version", [](GameManifest& m) { m.version.clear(); }, Kind::Malformed},
    };
    ASSERT_TRUE(validate_manifest(sample_manifest(), "emberfold", "0.3.19").has_value());
    for (const auto& c : cases) {
        auto manifest = sample_manifest();
        c.edit(manifest);
        auto result = parse_manifest(serialize_manifest(manifest), "emberfold", "0.3.19");
        ASSERT_FALSE(result.has_value()) << c.what;
        EXPECT_EQ(result.error().kind, c.kind) << c.what;
    }
    auto old = sample_manifest();
    old.min_launcher_version = "v0.3.19-rc1";
    EXPECT_TRUE(validate_manifest(old, "emberfold", "0.3.19").has_value());
    EXPECT_EQ(parse_manifest("{not json", "emberfold", "0.3.19").error().kind, ManifestRejection::Kind::Malformed);
}

TEST(ManifestAcceptance, VerifiesRawBytesBeforeParsing) {
    auto key = test::dev_signing_key();
    auto bytes = serialize_manifest(sample_manifest());
    auto signature = test::sign_manifest(key, "emberfold", bytes);
    auto accepted = accept_manifest("emberfold", bytes, signature, key.public_key, "0.3.19");
    ASSERT_TRUE(accepted.has_value()) << accepted.error().message;
    EXPECT_EQ(accepted->bytes, bytes);
    EXPECT_EQ(accepted->manifest.version, "1.2.0");

    // A missing .sig is a rejection, never a skip.
    auto missing = accept_manifest("emberfold", bytes, std::nullopt, key.public_key, "0.3.19");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, ManifestRejection::Kind::BadSignature);
    EXPECT_EQ(missing.error().message, kBadSignatureFormatError);
    // Garbage that is validly signed is still rejected, by the parser.
    std::string garbage = "{\"game_id\":";
    auto garbage_result =
        accept_manifest("emberfold", garbage, test::sign_manifest(key, "emberfold", garbage), key.public_key, "0.3.19");
    EXPECT_EQ(garbage_result.error().kind, ManifestRejection::Kind::Malformed);
    // Tampered bytes, another game's signature, another key.
    EXPECT_EQ(accept_manifest("emberfold", bytes + " ", signature, key.public_key, "0.3.19").error().message,
              kSignatureMismatchError);
    EXPECT_EQ(accept_manifest("the-gloam", bytes, signature, key.public_key, "0.3.19").error().kind,
              ManifestRejection::Kind::BadSignature);
    EXPECT_EQ(accept_manifest("emberfold", bytes, signature, test::generate_signing_key().public_key, "0.3.19")
                  .error()
                  .message,
              kSignatureMismatchError);
    // No key at all (a build given none).
    EXPECT_EQ(accept_manifest("emberfold", bytes, signature, {}, "0.3.19").error().message, kInvalidKeyError);
}

TEST(ManifestAcceptance, TheSignatureBindsItsSequenceNumberSpeltOneWay) {
    auto key = test::dev_signing_key();
    auto bytes = serialize_manifest(sample_manifest());
    auto signature = test::sign_manifest(key, "emberfold", bytes, 42);
    const std::string base64 = signature.substr(signature.find(' ') + 1);
    auto accepted = accept_manifest("emberfold", bytes, "  " + signature + "\n", key.public_key, "0.3.19");
    ASSERT_TRUE(accepted.has_value()) << accepted.error().message;
    EXPECT_EQ(accepted->sequence, 42u);

    struct Case {
        std::string signature;
        std::string_view error;
    };
    const Case cases[] = {
        {"43 " + base64, kSignatureMismatchError},  // another number than the one signed
        {"042 " + base64, kBadSignatureFormatError},
        {"+42 " + base64, kBadSignatureFormatError},
        {"42", kBadSignatureFormatError},
        {base64, kBadSignatureFormatError},  // no number at all
        {"18446744073709551616 " + base64, kBadSignatureFormatError},
    };
    for (const auto& c : cases) {
        auto result = accept_manifest("emberfold", bytes, c.signature, key.public_key, "0.3.19");
        ASSERT_FALSE(result.has_value()) << c.signature;
        EXPECT_EQ(result.error().kind, ManifestRejection::Kind::BadSignature) << c.signature;
        EXPECT_EQ(result.error().message, c.error) << c.signature;
    }
}

TEST(ManifestAcceptance, AnOlderSequenceOfTheInstalledBranchIsRefused) {
    auto marker = [](std::optional<std::uint64_t> sequence, std::optional<std::string> branch) {
        return std::optional(InstalledMarker{"1.0.0", "emberfold.x86_64", std::move(branch), sequence});
    };
    struct Case {
        const char* what;
        std::optional<InstalledMarker> installed;
        std::string branch;
        std::uint64_t offered;
        bool accepted;
    };
    const Case cases[] = {
        {"older, same branch", marker(5, std::nullopt), "", 4, false},
        {"same number", marker(5, std::nullopt), "default", 5, true},
        {"newer", marker(5, std::nullopt), "", 6, true},
        {"older beta over a beta", marker(5, "beta"), "beta", 4, false},
        {"public after a beta starts from its own number", marker(5, "beta"), "", 1, true},
        {"beta after the public version", marker(5, std::nullopt), "beta", 1, true},
        {"an install that kept no number", marker(std::nullopt, std::nullopt), "", 1, true},
        {"nothing installed", std::nullopt, "", 1, true},
    };
    for (const auto& c : cases) {
        AcceptedManifest offered;
        offered.sequence = c.offered;
        auto checked = check_manifest_sequence(offered, manifest_sequence_floor(c.installed, c.branch));
        EXPECT_EQ(checked.has_value(), c.accepted) << c.what;
        if (!checked) {
            EXPECT_EQ(checked.error().kind, ManifestRejection::Kind::Rollback) << c.what;
            EXPECT_EQ(checked.error().message, "Manifesto inválido.") << c.what;
        }
    }
}

TEST(InstalledMarkerFile, ReadsWhatItWritesAndNothingElse) {
    auto dir = halvenport::test::process_temp_dir() / "hp_marker_test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    EXPECT_FALSE(read_installed_marker(dir).has_value());
    InstalledMarker marker{"1.2.0", "bin/emberfold", "beta"};
    std::ofstream(dir / ".halvenport_installed.json") << serialize_marker(marker);
    EXPECT_EQ(read_installed_marker(dir), marker);
    std::ofstream(dir / ".halvenport_installed.json") << R"({"version":"0.9","extra":true})";
    EXPECT_EQ(read_installed_marker(dir), (InstalledMarker{"0.9", std::nullopt, std::nullopt}));
    std::ofstream(dir / ".halvenport_installed.json") << R"({"exec_linux":"x"})";
    EXPECT_FALSE(read_installed_marker(dir).has_value());
    std::ofstream(dir / ".halvenport_installed.json") << R"({"version":")" << std::string(70000, 'x') << R"("})";
    EXPECT_FALSE(read_installed_marker(dir).has_value()) << "markers above 64 KiB are not read";
    fs::remove(dir / ".halvenport_installed.json");
    std::ofstream(dir / "elsewhere.json") << R"({"version":"6.6.6"})";
    fs::create_symlink(dir / "elsewhere.json", dir / ".halvenport_installed.json");
    EXPECT_FALSE(read_installed_marker(dir).has_value()) << "a planted link is not followed";
    fs::remove_all(dir);
}

}  // namespace
}  // namespace halvenport::core
