/*
 * Turns the bytes of a game manifest and its detached signature into an accepted manifest, and
 * reads back the copies kept in a game directory. accept_manifest is the main path: it verifies
 * the signature over the raw bytes, then parse_manifest decodes them and validate_manifest checks
 * the content, with validate_chunks and validate_packs covering byte ranges.
 * read_installed_manifest sends the stored copy down the same path, taking the branch from the
 * install marker. The sequence number that comes out of verification is compared separately: a
 * caller gets a floor from manifest_sequence_floor and passes it to check_manifest_sequence.
 * Nothing is shared between calls except the files on disk.
 */
#include "core/content/manifest.hpp"

#include "base/text.hpp"
#include "core/content/safe_paths.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace halvenport::core::content {
namespace {

// Cuts a pre-release suffix at the first '-' and allows one leading '+', which from_chars would
// refuse. The whole remainder must be digits that fit 32 bits, otherwise the piece is 0: "3-beta"
// gives 3, while "3x" and "4294967296" both give 0.
std::uint32_t parse_version_piece(std::string_view piece) {
    piece = piece.substr(0, piece.find('-'));
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty()) return 0;
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value, 10);
    if (error != std::errc() || end != piece.data() + piece.size()) return 0;
    return value;
}

// Fixes the kind and the message shown to the user, so callers supply just the detail that tells
// one failure from another.
ManifestRejection malformed(std::string detail) {
    return {ManifestRejection::Kind::Malformed, std::string(kInvalidManifestText), std::move(detail)};
}

// Compares the whole relative path, so a name is reserved just at the top of the game directory;
// the same name inside a subdirectory is allowed. A game file with one of these paths would
// collide with the launcher's own records there.
bool is_reserved_name(std::string_view path) {
    return path == kInstalledMarkerName || path == kManifestCopyName || path == kManifestSignatureCopyName ||
           path == kDamageRecordName;
}

std::expected<void, ManifestRejection> validate_chunks(const ManifestFile& file, const ChunkingParams& params) {
    // The offset where the next chunk must start. Requiring equality rules out gaps, overlaps and
    // reordering in one test: with chunks of 100 and 50 bytes, the offsets must be 0 and 100, and
    // the file size 150.
    std::uint64_t expected_offset = 0;
    for (const auto& chunk : file.chunks) {
        if (chunk.offset != expected_offset)
            return std::unexpected(
                malformed(fmt::format("chunks of {} do not tile the file at {}", file.path, expected_offset)));
        // A zero-size chunk would leave the expected offset unchanged, so it could be repeated
        // without end. The upper bound relies on chunking parameters that validate_manifest has
        // already checked.
        if (chunk.size == 0 || chunk.size > params.max_size)
            return std::unexpected(
                malformed(fmt::format("chunk of {} at {} has size {}", file.path, chunk.offset, chunk.size)));
        if (!parse_sha256_hex(chunk.sha256))
            return std::unexpected(
                malformed(fmt::format("chunk of {} at {} has a bad digest", file.path, chunk.offset)));
        if (!is_safe_relative_path(chunk.object))
            return std::unexpected(
                malformed(fmt::format("chunk of {} at {} has a bad object path", file.path, chunk.offset)));
        if (chunk.object_size == 0)
            return std::unexpected(
                malformed(fmt::format("chunk of {} at {} has an empty object", file.path, chunk.offset)));
        expected_offset += chunk.size;
    }
    // A file without chunks is valid, since chunks are an optional offer. Once there is one,
    // together they must reach exactly the end of the file.
    if (!file.chunks.empty() && expected_offset != file.size)
        return std::unexpected(
            malformed(fmt::format("chunks of {} cover {} of {} bytes", file.path, expected_offset, file.size)));
    return {};
}

// Packs are listed once each under safe object paths; a packed file names a listed pack and lies inside
// it, no two packed files share a byte, and a pack is never also a file's whole object.
std::expected<void, ManifestRejection> validate_packs(const GameManifest& manifest) {
    // Pack sizes by object path. The keys are views into the manifest, which stays unchanged for
    // the whole call.
    std::unordered_map<std::string_view, std::uint64_t> sizes;
    for (const auto& pack : manifest.packs) {
        if (!is_safe_relative_path(pack.object))
            return std::unexpected(malformed(fmt::format("bad pack object path {:?}", pack.object)));
        if (!sizes.emplace(pack.object, pack.size).second)
            return std::unexpected(malformed(fmt::format("pack {} listed twice", pack.object)));
    }
    // (pack, offset, end, path) of every packed file with bytes.
    std::vector<std::tuple<std::string_view, std::uint64_t, std::uint64_t, std::string_view>> ranges;
    for (const auto& file : manifest.files) {
        const auto pack = sizes.find(file.object);
        if (!file.packed()) {
            // A file without a pack offset is fetched as a whole object, so naming a pack here
            // would mix up the pack's bytes with the file's.
            if (pack != sizes.end())
                return std::unexpected(
                    malformed(fmt::format("{} names pack {} without a range", file.path, file.object)));
            continue;
        }
        if (pack == sizes.end())
            return std::unexpected(malformed(fmt::format("{} has a pack range but names no pack", file.path)));
        const std::uint64_t offset = *file.pack_offset;
        // Subtracting after the first test avoids the overflow that offset + object_size could
        // have with large values. In a pack of 100 bytes, offset 90 leaves 10, so an object of 20
        // is refused. It also means the sum stored below cannot wrap.
        if (offset > pack->second || file.object_size > pack->second - offset)
            return std::unexpected(malformed(fmt::format("range of {} lies outside pack {}", file.path, file.object)));
        // Empty objects occupy no bytes and are left out; otherwise one placed at offset 5 would
        // seem to overlap a range 0 to 10.
        if (file.object_size > 0) ranges.emplace_back(file.object, offset, offset + file.object_size, file.path);
    }
    // Tuples sort by pack, then by offset, which brings possible overlaps next to each other.
    // Comparing neighbours is then enough: as long as each range starts at or after the previous
    // end, the ends only grow.
    std::ranges::sort(ranges);
    for (std::size_t i = 1; i < ranges.size(); ++i) {
        const auto& [pack, offset, end, path] = ranges[i];
        const auto& previous = ranges[i - 1];
        // Ends are exclusive, so 0 to 40 followed by 40 to 70 is accepted, while a second range
        // starting at 39 is refused.
        if (std::get<0>(previous) == pack && std::get<2>(previous) > offset)
            return std::unexpected(
                malformed(fmt::format("ranges of {} and {} overlap in pack {}", std::get<3>(previous), path, pack)));
    }
    return {};
}

// Reads a small file beside the game's files, refusing links and anything above `limit` bytes.
std::optional<std::string> read_small_file(const std::filesystem::path& dir, std::string_view name,
                                           std::uint64_t limit) {
    // The opened descriptor is used for both the checks and the read, so the size and type tested
    // belong to the same file that is read, even if the name is replaced meanwhile.
    auto fd = open_below(dir, name, O_RDONLY);
    if (!fd) return std::nullopt;
    std::optional<std::string> result;
    struct stat st {};
    if (::fstat(*fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= limit) {
        std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
        std::size_t done = 0;
        // read may return fewer bytes than asked or be interrupted by a signal, so it is repeated
        // until the buffer is full. End of file or another error stops the loop early.
        while (done < bytes.size()) {
            ssize_t n = ::read(*fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        // A file that shrank after fstat leaves the buffer partly filled and counts as unreadable,
        // not as a shorter file. An empty regular file does succeed, with an empty string.
        if (done == bytes.size()) result = std::move(bytes);
    }
    ::close(*fd);
    return result;
}

}  // namespace

std::optional<InstalledMarker> read_installed_marker(const std::filesystem::path& game_dir) {
    auto bytes = read_small_file(game_dir, kInstalledMarkerName, kMaxMarkerBytes);
    if (!bytes) return std::nullopt;
    auto marker = json::read_json_record<InstalledMarker>(*bytes);
    if (!marker) return std::nullopt;
    return std::move(*marker);
}

std::string serialize_marker(const InstalledMarker& marker) {
    return json::write_json_pretty(marker);
}

// Decodes the copy without the signature and content checks that read_installed_manifest makes, so
// the paths come back as the file states them. The strings are moved out of the local manifest,
// which is dropped afterwards.
std::optional<std::vector<std::string>> read_installed_manifest_paths(const std::filesystem::path& game_dir) {
    auto bytes = read_small_file(game_dir, kManifestCopyName, kMaxManifestBytes);
    if (!bytes) return std::nullopt;
    auto manifest = json::read_json_record<GameManifest>(*bytes);
    if (!manifest) return std::nullopt;
    std::vector<std::string> paths;
    paths.reserve(manifest->files.size());
    for (auto& file : manifest->files) paths.push_back(std::move(file.path));
    return paths;
}

std::optional<std::string> read_installed_game_name(const std::filesystem::path& game_dir) {
    auto bytes = read_small_file(game_dir, kManifestCopyName, kMaxManifestBytes);
    if (!bytes) return std::nullopt;
    auto manifest = json::read_json_record<GameManifest>(*bytes);
    // An empty name is treated like an absent one, so callers never receive a blank title.
    if (!manifest || !manifest->name || manifest->name->empty()) return std::nullopt;
    return std::move(*manifest->name);
}

std::expected<AcceptedManifest, ManifestRejection> read_installed_manifest(const std::filesystem::path& game_dir,
                                                                           std::string_view game_id,
                                                                           std::span<const std::uint8_t> publisher_key,
                                                                           std::string_view launcher_version) {
    auto bytes = read_small_file(game_dir, kManifestCopyName, kMaxManifestBytes);
    // A missing manifest copy is rejected here as malformed, whereas a missing signature is passed
    // on and becomes a BadSignature rejection in accept_manifest.
    if (!bytes) return std::unexpected(malformed("no readable manifest copy"));
    // A signature is a short Base64 line; anything much larger is not one.
    auto signature = read_small_file(game_dir, kManifestSignatureCopyName, 64u << 10);
    const auto marker = read_installed_marker(game_dir);
    // Without a readable marker, or with one that names no branch, the empty string stands for the
    // public version. A copy of another branch signed over the current statement then fails
    // verification.
    const std::string branch = marker ? marker->branch.value_or("") : std::string();
    return accept_manifest(game_id, branch, std::move(*bytes), std::move(signature), publisher_key, launcher_version,
                           ManifestStatements::CurrentOrStoredV1);
}

std::string serialize_manifest(const GameManifest& manifest) {
    return json::write_json_pretty(manifest);
}

std::expected<GameManifest, ManifestRejection> parse_manifest(std::string_view bytes, std::string_view game_id,
                                                              std::string_view launcher_version) {
    // The limit is applied before decoding, and again for bytes from read_small_file, because
    // callers may pass bytes obtained in another way.
    if (bytes.size() > kMaxManifestBytes) return std::unexpected(malformed("manifest too large"));
    auto manifest = json::read_json_record<GameManifest>(bytes);
    if (!manifest) return std::unexpected(malformed(manifest.error().to_string()));
    if (auto valid = validate_manifest(*manifest, game_id, launcher_version); !valid)
        return std::unexpected(valid.error());
    return std::move(*manifest);
}

std::expected<AcceptedManifest, ManifestRejection> accept_manifest(
    std::string_view game_id, std::string_view branch, std::string bytes, std::optional<std::string> signature,
    std::span<const std::uint8_t> publisher_key, std::string_view launcher_version, ManifestStatements statements) {
    // The signature covers the raw bytes: nothing is parsed before it verifies.
    std::string signature_text = signature.value_or(std::string());
    auto verified = verify_manifest_signature(publisher_key, game_id, branch, bytes, signature_text, statements);
    if (!verified)
        return std::unexpected(ManifestRejection{ManifestRejection::Kind::BadSignature, verified.error(),
                                                 signature ? "signature rejected" : "signature missing"});
    auto manifest = parse_manifest(bytes, game_id, launcher_version);
    if (!manifest) return std::unexpected(manifest.error());
    // Keeps the exact bytes that were verified. Serializing the parsed manifest again could change
    // spacing or field order, and the signature would no longer match the stored copy.
    return AcceptedManifest{std::move(*manifest), std::move(bytes), std::move(signature_text), *verified};
}

std::optional<std::uint64_t> manifest_sequence_floor(const std::optional<InstalledMarker>& installed,
                                                     std::string_view branch) {
    if (!installed || !installed->sequence) return std::nullopt;
    // Both names are normalised first, so a marker without a branch matches "default" as well as
    // "".
    if (manifest_branch_name(installed->branch.value_or("")) != manifest_branch_name(branch)) return std::nullopt;
    return installed->sequence;
}

std::expected<void, ManifestRejection> check_manifest_sequence(const AcceptedManifest& accepted,
                                                               std::optional<std::uint64_t> floor) {
    // An equal number passes, which allows the installed manifest to be accepted again: with a
    // floor of 7, 7 is accepted and 6 is refused. Without a floor there is no limit.
    if (floor && accepted.sequence < *floor)
        return std::unexpected(
            ManifestRejection{ManifestRejection::Kind::Rollback, std::string(kInvalidManifestText),
                              fmt::format("sequence {} is older than the installed {}", accepted.sequence, *floor)});
    return {};
}

Version parse_version(std::string_view text) {
    text = base::trim(text);
    while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
    while (!text.empty() && text.front() == 'V') text.remove_prefix(1);
    std::uint32_t pieces[3] = {0, 0, 0};
    for (std::size_t i = 0; i < 3; ++i) {
        std::size_t dot = text.find('.');
        pieces[i] = parse_version_piece(text.substr(0, dot));
        if (dot == std::string_view::npos) break;
        text.remove_prefix(dot + 1);
    }
    return {pieces[0], pieces[1], pieces[2]};
}

std::string manifest_branch_name(std::string_view branch) {
    return branch.empty() ? std::string("default") : std::string(branch);
}

std::vector<std::string> manifest_signature_parts(std::string_view game_id, std::string_view branch,
                                                  std::uint64_t sequence) {
    // The order and spelling of these parts belong to what the publisher signs; changing them here
    // makes existing signatures fail.
    return {std::string(game_id), "linux", manifest_branch_name(branch), std::to_string(sequence)};
}

std::vector<std::string> manifest_signature_parts_v1(std::string_view game_id, std::uint64_t sequence) {
    return {std::string(game_id), "linux", std::to_string(sequence)};
}

std::optional<ManifestSignature> split_manifest_signature(std::string_view signature_text) {
    const std::string_view text = base::trim(signature_text);
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view number = text.substr(0, space);
    // Digits only, without leading zeros, so that one number has one spelling.
    if (number.empty() || (number.size() > 1 && number.front() == '0') ||
        number.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    ManifestSignature parsed;
    // The digits are already checked, so what can still fail here is a number too large for 64
    // bits.
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), parsed.sequence);
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    // This view points into the caller's signature text, which must outlive the result. Whether it
    // is valid Base64 is not decided here.
    parsed.base64 = base::trim(text.substr(space + 1));
    return parsed;
}

std::expected<std::uint64_t, std::string> verify_manifest_signature(std::span<const std::uint8_t> key,
                                                                    std::string_view game_id, std::string_view branch,
                                                                    std::string_view manifest_bytes,
                                                                    std::string_view signature_text,
                                                                    ManifestStatements statements) {
    const auto signature = split_manifest_signature(signature_text);
    if (!signature) return std::unexpected(std::string(kBadSignatureFormatError));
    const Sha256Digest digest = sha256_of(manifest_bytes);
    // The sequence comes from unverified text, but it is one of the signed parts, so altering the
    // number makes verification fail.
    auto verified = verify_ed25519_statement(key, kSignatureLabelV2, kGameManifestContext,
                                             manifest_signature_parts(game_id, branch, signature->sequence), digest,
                                             signature->base64);
    // The older statement is tried only after a plain mismatch; other errors are returned as they
    // are. If this attempt fails too, the error from the current statement is the one reported.
    if (!verified && statements == ManifestStatements::CurrentOrStoredV1 &&
        verified.error() == kSignatureMismatchError) {
        auto first = verify_ed25519_statement(key, kSignatureLabel, kGameManifestContext,
                                              manifest_signature_parts_v1(game_id, signature->sequence), digest,
                                              signature->base64);
        if (first) verified = first;
    }
    if (!verified) return std::unexpected(std::move(verified.error()));
    return signature->sequence;
}

std::expected<void, ManifestRejection> validate_manifest(const GameManifest& manifest, std::string_view game_id,
                                                         std::string_view launcher_version) {
    using Kind = ManifestRejection::Kind;
    if (manifest.game_id != game_id)
        return std::unexpected(ManifestRejection{Kind::WrongGame, std::string(kInvalidManifestText),
                                                 fmt::format("manifest is for game {:?}", manifest.game_id)});
    // Versions compare piece by piece as numbers, so 1.10.0 is above 1.9.3. Suffixes do not count:
    // a launcher at 1.2.3-beta satisfies a minimum of 1.2.3.
    if (manifest.min_launcher_version &&
        parse_version(*manifest.min_launcher_version) > parse_version(launcher_version))
        return std::unexpected(ManifestRejection{Kind::LauncherTooOld, std::string(kLauncherTooOldText),
                                                 fmt::format("needs launcher {}", *manifest.min_launcher_version)});
    if (manifest.chunking.scheme != kFastCdcScheme)
        return std::unexpected(ManifestRejection{Kind::UnsupportedChunking, std::string(kUnsupportedManifestText),
                                                 fmt::format("chunking scheme {:?}", manifest.chunking.scheme)});
    // An empty string means the parameters are usable. This has to come before the file loop,
    // where validate_chunks relies on max_size.
    if (auto problem = chunking_params_problem(manifest.chunking.params()); !problem.empty())
        return std::unexpected(
            ManifestRejection{Kind::UnsupportedChunking, std::string(kUnsupportedManifestText), problem});
    if (manifest.version.empty()) return std::unexpected(malformed("empty version"));
    if (!is_safe_relative_path(manifest.exec_linux) || is_reserved_name(manifest.exec_linux))
        return std::unexpected(malformed("unsafe exec_linux"));

    std::unordered_set<std::string_view> files;
    std::set<std::string_view> directories;
    for (const auto& file : manifest.files) {
        if (!is_safe_relative_path(file.path) || is_reserved_name(file.path))
            return std::unexpected(malformed(fmt::format("unsafe path {:?}", file.path)));
        if (!files.insert(file.path).second)
            return std::unexpected(malformed(fmt::format("duplicate path {}", file.path)));
        // Records every parent directory of the path: "a/b/c" adds "a" and "a/b".
        for (std::size_t slash = file.path.find('/'); slash != std::string::npos;
             slash = file.path.find('/', slash + 1))
            directories.insert(std::string_view(file.path).substr(0, slash));
        if (!parse_sha256_hex(file.sha256))
            return std::unexpected(malformed(fmt::format("bad digest for {}", file.path)));
        if (file.compression != "none" && file.compression != "zstd")
            return std::unexpected(ManifestRejection{Kind::UnsupportedChunking, std::string(kUnsupportedManifestText),
                                                     fmt::format("compression {:?}", file.compression)});
        if (!is_safe_relative_path(file.object))
            return std::unexpected(malformed(fmt::format("bad object path for {}", file.path)));
        // An uncompressed object is the file's own bytes, so the sizes must agree. For zstd they
        // may differ.
        if (!file.zstd() && file.object_size != file.size)
            return std::unexpected(malformed(fmt::format("object size of {} differs from its size", file.path)));
        if (file.frame_size && (!file.zstd() || *file.frame_size == 0))
            return std::unexpected(malformed(fmt::format("bad frame size for {}", file.path)));
        if (auto chunks = validate_chunks(file, manifest.chunking.params()); !chunks) return chunks;
    }
    // Runs after all files are collected because order does not matter: "a" may be listed before
    // or after "a/b", and either way it cannot be both.
    for (auto directory : directories) {
        if (files.contains(directory))
            return std::unexpected(malformed(fmt::format("{} is both a file and a directory", directory)));
    }
    return validate_packs(manifest);
}

}  // namespace halvenport::core::content
