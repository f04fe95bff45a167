/*
 * Starts from one manifest that passes, changes a single thing in a fresh copy, and checks which
 * rejection comes back. Most edited manifests are serialized and parsed again, so the JSON code
 * and the validation rules run together. The acceptance tests go one layer up: a signature over
 * the raw bytes, the game, the branch and a sequence number is checked before those bytes are
 * parsed. The last tests cover what follows an install: the sequence floor taken from the
 * installed marker, and reading that marker from disk.
 */
#include "core/content/manifest.hpp"
#include "dev_signing_key.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace halvenport::core::content {
namespace {

namespace fs = std::filesystem;

// The edits in the validation tests reach into this by index: files[0] is the compressed, chunked
// executable and files[1] the plain readme. Reordering the files, or changing a size here, changes
// what those cases test.
GameManifest sample_manifest() {
    GameManifest m;
    m.game_id = "emberfold";
    m.name = "Emberfold";
    m.version = "1.2.0";
    m.exec_linux = "bin/emberfold";
    m.min_launcher_version = "0.3.0";
    // Scheme, then minimum, average and maximum chunk size. The chunks below must not exceed the
    // maximum of 1024.
    m.chunking = {"fastcdc-2020", 64, 256, 1024};
    ManifestFile exe;
    exe.path = "bin/emberfold";
    exe.size = 1500;
    exe.sha256 = to_hex(sha256_of("exe"));
    exe.object = "emberfold/files/exe";
    exe.compression = "zstd";
    exe.object_size = 700;
    exe.frame_size = 1024;
    // Offset, size, digest, object and stored size. The ranges join without a gap and end at the
    // file's size: 0 to 1000, then 1000 to 1500. The stored sizes add up to 760 while the whole
    // object has 700, and that is valid, because chunks are objects of their own.
    exe.chunks = {{0, 1000, to_hex(sha256_of("c0")), "emberfold/blocks/c0", 500},
                  {1000, 500, to_hex(sha256_of("c1")), "emberfold/blocks/c1", 260}};
    ManifestFile readme;
    readme.path = "README.txt";
    readme.size = 5;
    readme.sha256 = to_hex(sha256_of("hello"));
    readme.object = "emberfold/files/readme";
    // Compression keeps its default here, so the object must be exactly as long as the file, 5
    // bytes.
    readme.object_size = 5;
    m.files = {exe, readme};
    return m;
}

TEST(ManifestJson, RoundTripsAndAppliesDefaults) {
    auto manifest = sample_manifest();
    auto bytes = serialize_manifest(manifest);
    // The second and third arguments are the game the caller expects and the running launcher's
    // version; 0.3.19 satisfies the sample's minimum of 0.3.0.
    auto parsed = parse_manifest(bytes, "emberfold", "0.3.19");
    ASSERT_TRUE(parsed.has_value()) << parsed.error().detail;
    EXPECT_EQ(*parsed, manifest);

    // Carries an unknown key and leaves out the name, minimum launcher version, compression,
    // chunks and packs. Parsing must ignore the first and fill in the rest, so manifests with
    // extra keys stay readable.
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

// Any one fault rejects the whole manifest. The kind matters as well: an unknown scheme, average
// size or compression is UnsupportedChunking, while broken structure is Malformed.
TEST(ManifestValidation, RejectsUnsafeOrInconsistentManifestsWhole) {
    using Kind = ManifestRejection::Kind;
    struct Case {
        const char* what;
        // Applied to a fresh valid sample, so cases cannot influence each other.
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
        {"reserved damage record", [](GameManifest& m) { m.files[1].path = ".halvenport_damaged.json"; },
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
             // One chunk from 0 to 1500 still covers the file exactly, so the only rule broken is
             // the maximum of 1024.
             m.files[0].chunks = {{0, 1500, m.files[0].chunks[0].sha256, "b", 10}};
         },
         Kind::Malformed},
        {"empty chunk",
         [](GameManifest& m) {
             // The extra chunk starts at 1500, where the last one ends, and adds nothing to the
             // total. Offsets and coverage stay right, which leaves its zero length as the reason
             // for refusal.
             m.files[0].chunks.push_back({1500, 0, m.files[0].sha256, "b", 1});
         },
         Kind::Malformed},
        {"other scheme", [](GameManifest& m) { m.chunking.scheme = "rabin"; }, Kind::UnsupportedChunking},
        {"avg not a power of two", [](GameManifest& m) { m.chunking.avg_size = 300; }, Kind::UnsupportedChunking},
        {"too new", [](GameManifest& m) { m.min_launcher_version = "0.4.0"; }, Kind::LauncherTooOld},
        {"another game", [](GameManifest& m) { m.game_id = "the-gloam"; }, Kind::WrongGame},
        {"empty version", [](GameManifest& m) { m.version.clear(); }, Kind::Malformed},
    };
    // The unedited sample has to pass first; otherwise every case below could be refused for a
    // reason it does not name.
    ASSERT_TRUE(validate_manifest(sample_manifest(), "emberfold", "0.3.19").has_value());
    for (const auto& c : cases) {
        auto manifest = sample_manifest();
        c.edit(manifest);
        auto result = parse_manifest(serialize_manifest(manifest), "emberfold", "0.3.19");
        // Stops the test instead of going on, since error() must not be read from a result that
        // holds a value.
        ASSERT_FALSE(result.has_value()) << c.what;
        EXPECT_EQ(result.error().kind, c.kind) << c.what;
    }
    auto old = sample_manifest();
    // A leading "v" and a pre-release suffix do not make this minimum newer than 0.3.19, so the
    // launcher still qualifies.
    old.min_launcher_version = "v0.3.19-rc1";
    EXPECT_TRUE(validate_manifest(old, "emberfold", "0.3.19").has_value());
    // Text that is not JSON comes back as a rejection of the same kind as a broken manifest, not
    // as an exception.
    EXPECT_EQ(parse_manifest("{not json", "emberfold", "0.3.19").error().kind, ManifestRejection::Kind::Malformed);
}

// Three small files in two packs: a and b side by side in the first, c alone in the second.
GameManifest packed_manifest() {
    // The packed files are appended, so the sample's own two keep indexes 0 and 1 and still use
    // objects of their own beside the packs.
    GameManifest m = sample_manifest();
    // The size argument is the stored length inside the pack; the unpacked file is declared twice
    // as long, which is only valid because it is compressed.
    auto small = [](std::string path, std::string object, std::uint64_t offset, std::uint64_t size) {
        ManifestFile f;
        f.path = std::move(path);
        f.size = size * 2;
        // Reads f.path, because the parameter was moved from two lines above.
        f.sha256 = to_hex(sha256_of(f.path));
        f.object = std::move(object);
        f.compression = "zstd";
        f.object_size = size;
        // A set offset is what makes the object a range in a pack. Zero counts as set, as the
        // first file of each pack shows.
        f.pack_offset = offset;
        return f;
    };
    m.files.push_back(small("assets/a", "emberfold/packs/p1", 0, 100));
    m.files.push_back(small("assets/b", "emberfold/packs/p1", 100, 50));
    m.files.push_back(small("assets/c", "emberfold/packs/p2", 0, 70));
    // The first pack ends exactly with its last file, 100 + 50 = 150. The second has 10 bytes
    // after its only file, 70 of 80, and unused bytes at the end are allowed.
    m.packs = {{"emberfold/packs/p1", 150}, {"emberfold/packs/p2", 80}};
    return m;
}

// Ranges in a pack may leave gaps but may not share bytes or leave the pack, and a listed pack is
// used only through ranges. Cases marked accepted sit right at the edge of those rules.
TEST(ManifestValidation, RefusesHostilePackRanges) {
    const auto good = packed_manifest();
    auto parsed = parse_manifest(serialize_manifest(good), "emberfold", "0.3.19");
    ASSERT_TRUE(parsed.has_value()) << parsed.error().detail;
    EXPECT_EQ(*parsed, good);
    // a: files[2], b: files[3], c: files[4].
    struct Case {
        const char* what;
        std::function<void(GameManifest&)> edit;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"a gap between files",
         [](GameManifest& m) {
             // b now covers 120 to 170, so the pack grows to 200 to keep it inside; bytes 100 to
             // 120 belong to no file.
             m.files[3].pack_offset = 120;
             m.packs[0].size = 200;
         },
         true},
        {"a file ending at the pack's end", [](GameManifest& m) { m.files[4].object_size = 80; }, true},
        {"an empty file inside another's range",
         [](GameManifest& m) {
             // An empty file is stored plain with both sizes 0. Its offset of 50 lies within a's 0
             // to 100, but a range of no bytes overlaps nothing.
             m.files[3].object_size = 0;
             m.files[3].compression = "none";
             m.files[3].size = 0;
             m.files[3].pack_offset = 50;
         },
         true},
        {"ranges overlapping", [](GameManifest& m) { m.files[3].pack_offset = 99; }, false},
        {"one range inside another",
         [](GameManifest& m) {
             // b covers 10 to 30, wholly within a's 0 to 100, so neither its start nor its end
             // falls outside the other range.
             m.files[3].pack_offset = 10;
             m.files[3].object_size = 20;
         },
         false},
        {"two files at one offset", [](GameManifest& m) { m.files[3].pack_offset = 0; }, false},
        {"overlapping across the file list's order",
         [](GameManifest& m) {
             // c moves into the first pack at 140 to 210 and meets b, which ends at 150. The pack
             // is enlarged to 300 so that the overlap, not the pack's end, is the reason for
             // refusal.
             m.files[4].object = "emberfold/packs/p1";
             m.files[4].pack_offset = 140;
             m.packs[0].size = 300;
         },
         false},
        {"past the pack's end", [](GameManifest& m) { m.files[4].object_size = 81; }, false},
        {"starting past the pack's end",
         [](GameManifest& m) {
             // Even a range of no bytes must start within the pack: 81 is past the end at 80.
             m.files[4].pack_offset = 81;
             m.files[4].object_size = 0;
         },
         false},
        {"an end that wraps around",
         [](GameManifest& m) {
             // 10 plus 2^64 - 6 wraps around to 4, which looks well inside the 80-byte pack. A
             // bounds check that simply adds offset and size would let this through.
             m.files[4].pack_offset = 10;
             m.files[4].object_size = ~std::uint64_t(0) - 5;
         },
         false},
        {"a range in a pack not listed", [](GameManifest& m) { m.files[4].object = "emberfold/packs/p3"; }, false},
        {"a range on a file of its own", [](GameManifest& m) { m.files[1].pack_offset = 0; }, false},
        {"a pack fetched whole as a file", [](GameManifest& m) { m.files[1].object = "emberfold/packs/p2"; }, false},
        {"a pack listed twice", [](GameManifest& m) { m.packs.push_back(m.packs[0]); }, false},
        {"a pack outside the store",
         [](GameManifest& m) {
             // The pack and the file that uses it change together, so they still match and only
             // the escaping path is left to refuse.
             m.packs[1].object = "../p2";
             m.files[4].object = "../p2";
         },
         false},
        {"a stored file whose object is not its size", [](GameManifest& m) { m.files[4].compression = "none"; }, false},
    };
    for (const auto& c : cases) {
        auto manifest = packed_manifest();
        c.edit(manifest);
        auto result = parse_manifest(serialize_manifest(manifest), "emberfold", "0.3.19");
        ASSERT_EQ(result.has_value(), c.accepted) << c.what;
        if (!result) {
            EXPECT_EQ(result.error().kind, ManifestRejection::Kind::Malformed) << c.what;
            // The user sees one general text for all of these; the particular reason is not in the
            // message.
            EXPECT_EQ(result.error().message, kInvalidManifestText) << c.what;
        }
    }
}

// The checks run in a fixed order: key and signature first, then parsing. The kind of each
// rejection shows how far the bytes got.
TEST(ManifestAcceptance, VerifiesRawBytesBeforeParsing) {
    auto key = test::dev_signing_key();
    auto bytes = serialize_manifest(sample_manifest());
    auto signature = test::sign_manifest(key, "emberfold", bytes);
    auto accepted = accept_manifest("emberfold", "", bytes, signature, key.public_key, "0.3.19");
    ASSERT_TRUE(accepted.has_value()) << accepted.error().message;
    // The exact signed bytes are handed back beside the parsed manifest; serializing again could
    // give other bytes, which the signature would not cover.
    EXPECT_EQ(accepted->bytes, bytes);
    EXPECT_EQ(accepted->manifest.version, "1.2.0");

    // A missing .sig is a rejection, never a skip.
    auto missing = accept_manifest("emberfold", "", bytes, std::nullopt, key.public_key, "0.3.19");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, ManifestRejection::Kind::BadSignature);
    EXPECT_EQ(missing.error().message, kBadSignatureFormatError);
    // Garbage that is validly signed is still rejected, by the parser.
    std::string garbage = "{\"game_id\":";
    // The signature over this truncated JSON is valid, so Malformed can only come from the parser.
    auto garbage_result = accept_manifest("emberfold", "", garbage, test::sign_manifest(key, "emberfold", garbage),
                                          key.public_key, "0.3.19");
    EXPECT_EQ(garbage_result.error().kind, ManifestRejection::Kind::Malformed);
    // Tampered bytes, another game's signature, another key.
    EXPECT_EQ(accept_manifest("emberfold", "", bytes + " ", signature, key.public_key, "0.3.19").error().message,
              kSignatureMismatchError);
    // The bytes name emberfold, so parsing them first would have given WrongGame. BadSignature
    // shows that the signature, which includes the game, is checked earlier.
    EXPECT_EQ(accept_manifest("the-gloam", "", bytes, signature, key.public_key, "0.3.19").error().kind,
              ManifestRejection::Kind::BadSignature);
    EXPECT_EQ(accept_manifest("emberfold", "", bytes, signature, test::generate_signing_key().public_key, "0.3.19")
                  .error()
                  .message,
              kSignatureMismatchError);
    // No key at all (a build given none).
    EXPECT_EQ(accept_manifest("emberfold", "", bytes, signature, {}, "0.3.19").error().message, kInvalidKeyError);
}

// The signature text is a decimal number, a space and the base64 signature. The number is itself
// signed, and just one spelling of it is accepted.
TEST(ManifestAcceptance, TheSignatureBindsItsSequenceNumberSpeltOneWay) {
    auto key = test::dev_signing_key();
    auto bytes = serialize_manifest(sample_manifest());
    auto signature = test::sign_manifest(key, "emberfold", bytes, 42);
    const std::string base64 = signature.substr(signature.find(' ') + 1);
    // Spaces and line breaks around the text are ignored, as a signature read from a file may end
    // in a newline.
    auto accepted = accept_manifest("emberfold", "", bytes, "  " + signature + "\n", key.public_key, "0.3.19");
    ASSERT_TRUE(accepted.has_value()) << accepted.error().message;
    EXPECT_EQ(accepted->sequence, 42u);

    struct Case {
        std::string signature;
        std::string_view error;
    };
    // "43" is well formed and fails only at verification, hence the mismatch error. "042" and
    // "+42" have the value 42 but are refused as spellings. 18446744073709551616 is 2^64, one more
    // than a 64-bit number can hold.
    const Case cases[] = {
        {"43 " + base64, kSignatureMismatchError},  // another number than the one signed
        {"042 " + base64, kBadSignatureFormatError},
        {"+42 " + base64, kBadSignatureFormatError},
        {"42", kBadSignatureFormatError},
        {base64, kBadSignatureFormatError},  // no number at all
        {"18446744073709551616 " + base64, kBadSignatureFormatError},
    };
    for (const auto& c : cases) {
        auto result = accept_manifest("emberfold", "", bytes, c.signature, key.public_key, "0.3.19");
        ASSERT_FALSE(result.has_value()) << c.signature;
        EXPECT_EQ(result.error().kind, ManifestRejection::Kind::BadSignature) << c.signature;
        EXPECT_EQ(result.error().message, c.error) << c.signature;
    }
}

// The statement binds the branch, so a genuine build of one branch is no build of another; a signature
// over the first statement, which bound none, is accepted only where the stored copy is read.
TEST(ManifestAcceptance, TheSignatureBindsTheBranch) {
    auto key = test::dev_signing_key();
    auto bytes = serialize_manifest(sample_manifest());
    const auto digest = sha256_of(bytes);
    // Pins the signed bytes exactly, since any change to them invalidates existing signatures.
    // Each text part ends in a NUL, the empty branch is written "default", and the raw digest
    // follows. The length of 61 is explicit because the string contains NULs, and the literal is
    // split before the 7 because "\07" would be read as one octal character.
    EXPECT_EQ(
        signed_statement(kSignatureLabelV2, kGameManifestContext, manifest_signature_parts("emberfold", "", 7), digest),
        std::string("halvenport-signed-v2\0game-manifest\0emberfold\0linux\0default\0"
                    "7\0",
                    61) +
            std::string(reinterpret_cast<const char*>(digest.data()), digest.size()));

    // All three signatures cover the same bytes and the same number, so only the branch or the
    // form of the statement can decide a case.
    const auto public_build = test::sign_manifest(key, "emberfold", bytes, 3);
    const auto beta_build = test::sign_manifest(key, "emberfold", bytes, 3, "beta");
    const auto first_statement = test::sign_manifest_v1(key, "emberfold", bytes, 3);
    using enum ManifestStatements;
    struct Case {
        const char* what;
        const std::string& signature;
        std::string_view branch;
        ManifestStatements statements;
        bool accepted;
    };
    // CurrentOrStoredV1 additionally allows the first statement, which names no branch and
    // therefore passes for beta too. It does not relax the current statement: a beta signature is
    // still refused as public.
    const Case cases[] = {
        {"public as public", public_build, "", Current, true},
        {"public as \"default\"", public_build, "default", Current, true},
        {"public as beta", public_build, "beta", Current, false},
        {"beta as beta", beta_build, "beta", Current, true},
        {"beta as public", beta_build, "", Current, false},
        {"beta as \"default\"", beta_build, "default", Current, false},
        {"beta as playtest", beta_build, "playtest", Current, false},
        {"beta as the stored public copy", beta_build, "", CurrentOrStoredV1, false},
        {"first statement from the network", first_statement, "", Current, false},
        {"first statement, stored public copy", first_statement, "", CurrentOrStoredV1, true},
        {"first statement, stored beta copy", first_statement, "beta", CurrentOrStoredV1, true},
    };
    for (const auto& c : cases) {
        auto result =
            accept_manifest("emberfold", c.branch, bytes, c.signature, key.public_key, "0.3.19", c.statements);
        ASSERT_EQ(result.has_value(), c.accepted) << c.what;
        if (result) {
            EXPECT_EQ(result->sequence, 3u) << c.what;
        } else {
            EXPECT_EQ(result.error().kind, ManifestRejection::Kind::BadSignature) << c.what;
            EXPECT_EQ(result.error().message, kSignatureMismatchError) << c.what;
        }
    }
    // Accepting the first statement does not loosen the rest: another game's or tampered bytes stay refused.
    EXPECT_FALSE(accept_manifest("the-gloam", "", bytes, first_statement, key.public_key, "0.3.19", CurrentOrStoredV1));
    EXPECT_FALSE(
        accept_manifest("emberfold", "", bytes + " ", first_statement, key.public_key, "0.3.19", CurrentOrStoredV1));
}

TEST(ManifestAcceptance, AnOlderSequenceOfTheInstalledBranchIsRefused) {
    // A marker without a branch stands for the public one, and one without a sequence for an
    // install that recorded none.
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
    // The floor is the installed number, inclusive: with 5 installed, 4 is refused while 5 and 6
    // pass. Branches count separately, so changing branch, in either direction, sets no floor. ""
    // and "default" both name the public branch.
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
        // Only the number is filled in; the rest of the offered manifest plays no part in this
        // check.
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
    // Clears what an interrupted earlier run may have left, so the first read really finds no
    // marker.
    fs::remove_all(dir);
    fs::create_directories(dir);
    EXPECT_FALSE(read_installed_marker(dir).has_value());
    InstalledMarker marker{"1.2.0", "bin/emberfold", "beta"};
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read. Opening it again below truncates the previous content.
    std::ofstream(dir / ".halvenport_installed.json") << serialize_marker(marker);
    EXPECT_EQ(read_installed_marker(dir), marker);
    std::ofstream(dir / ".halvenport_installed.json") << R"({"version":"0.9","extra":true})";
    // The version alone is enough: the other fields read as absent and the unknown key is ignored.
    // The next case shows that the version itself is required.
    EXPECT_EQ(read_installed_marker(dir), (InstalledMarker{"0.9", std::nullopt, std::nullopt}));
    std::ofstream(dir / ".halvenport_installed.json") << R"({"exec_linux":"x"})";
    EXPECT_FALSE(read_installed_marker(dir).has_value());
    // Well-formed JSON with a version, so only its length, over 65536 bytes, can be the reason it
    // is not read.
    std::ofstream(dir / ".halvenport_installed.json") << R"({"version":")" << std::string(70000, 'x') << R"("})";
    EXPECT_FALSE(read_installed_marker(dir).has_value()) << "markers above 64 KiB are not read";
    // The name must be free, because create_symlink fails where a file already exists.
    fs::remove(dir / ".halvenport_installed.json");
    // The link's target is a valid marker, so an empty result can only mean that the link was not
    // followed.
    std::ofstream(dir / "elsewhere.json") << R"({"version":"6.6.6"})";
    fs::create_symlink(dir / "elsewhere.json", dir / ".halvenport_installed.json");
    EXPECT_FALSE(read_installed_marker(dir).has_value()) << "a planted link is not followed";
    fs::remove_all(dir);
}

}  // namespace
}  // namespace halvenport::core::content
