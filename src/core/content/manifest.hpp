#pragma once

#include "core/content/fastcdc.hpp"
#include "core/content/signature.hpp"
#include "json/json.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace halvenport::core::content {

// One content-defined block of a file, offered for delta updates; its object is zstd-compressed.
struct FileChunk {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
    std::string sha256;
    std::string object;
    std::uint64_t object_size = 0;
    bool operator==(const FileChunk&) const = default;

    static constexpr auto json_fields() {
        using R = FileChunk;
        return json::record<R>("FileChunk", json::required("offset", &R::offset), json::required("size", &R::size),
                               json::required("sha256", &R::sha256), json::required("object", &R::object),
                               json::required("object_size", &R::object_size));
    }
};

struct ManifestFile {
    std::string path;
    std::uint64_t size = 0;
    std::string sha256;
    std::string object;
    std::string compression = "none";  // "none" or "zstd"
    std::uint64_t object_size = 0;
    // zstd objects published as independent frames: the file bytes each frame holds (the last one the
    // rest). None: one frame, or frames the launcher does not resume between.
    std::optional<std::uint64_t> frame_size;
    std::vector<FileChunk> chunks;
    // A file packed with others: `object` names the pack, and its object (zstd frames of its own, or
    // the file stored) is the pack's `object_size` bytes from here.
    std::optional<std::uint64_t> pack_offset;
    bool operator==(const ManifestFile&) const = default;

    bool zstd() const { return compression == "zstd"; }
    bool packed() const { return pack_offset.has_value(); }

    static constexpr auto json_fields() {
        using R = ManifestFile;
        return json::record<R>(
            "ManifestFile", json::required("path", &R::path), json::required("size", &R::size),
            json::required("sha256", &R::sha256), json::required("object", &R::object),
            json::defaulted("compression", &R::compression), json::required("object_size", &R::object_size),
            json::defaulted("frame_size", &R::frame_size).omit_when_none(), json::defaulted("chunks", &R::chunks),
            json::defaulted("pack_offset", &R::pack_offset).omit_when_none());
    }
};

// A pack object: the objects of many small files one after another, so that one request fetches many
// of them and a Range request any one.
struct PackObject {
    std::string object;
    std::uint64_t size = 0;
    bool operator==(const PackObject&) const = default;

    static constexpr auto json_fields() {
        using R = PackObject;
        return json::record<R>("PackObject", json::required("object", &R::object), json::required("size", &R::size));
    }
};

struct ChunkingInfo {
    std::string scheme;
    std::uint32_t min_size = 0;
    std::uint32_t avg_size = 0;
    std::uint32_t max_size = 0;
    bool operator==(const ChunkingInfo&) const = default;

    static constexpr auto json_fields() {
        using R = ChunkingInfo;
        return json::record<R>("ChunkingInfo", json::required("scheme", &R::scheme),
                               json::required("min_size", &R::min_size), json::required("avg_size", &R::avg_size),
                               json::required("max_size", &R::max_size));
    }

    ChunkingParams params() const { return {min_size, avg_size, max_size}; }
};

// A signed game manifest.
struct GameManifest {
    std::string game_id;
    std::optional<std::string> name;
    std::string version;
    std::string exec_linux;
    std::optional<std::string> min_launcher_version;
    ChunkingInfo chunking;
    std::vector<ManifestFile> files;
    std::vector<PackObject> packs;
    bool operator==(const GameManifest&) const = default;

    static constexpr auto json_fields() {
        using R = GameManifest;
        return json::record<R>("GameManifest", json::required("game_id", &R::game_id), json::optional("name", &R::name),
                               json::required("version", &R::version), json::required("exec_linux", &R::exec_linux),
                               json::optional("min_launcher_version", &R::min_launcher_version),
                               json::required("chunking", &R::chunking), json::required("files", &R::files),
                               json::defaulted("packs", &R::packs));
    }
};

// The install marker `.halvenport_installed.json` of a game directory.
struct InstalledMarker {
    std::string version;
    std::optional<std::string> exec_linux;
    std::optional<std::string> branch;
    // The publisher sequence number of the installed manifest; installs made before it was kept have none.
    std::optional<std::uint64_t> sequence;
    bool operator==(const InstalledMarker&) const = default;

    static constexpr auto json_fields() {
        using R = InstalledMarker;
        return json::record<R>("InstalledMarker", json::required("version", &R::version),
                               json::optional("exec_linux", &R::exec_linux), json::optional("branch", &R::branch),
                               json::optional("sequence", &R::sequence));
    }
};

// The largest marker the launcher reads.
inline constexpr std::uint64_t kMaxMarkerBytes = 64u << 10;

// The marker of a game directory, or nothing when it is missing, too large, unreadable or malformed.
std::optional<InstalledMarker> read_installed_marker(const std::filesystem::path& game_dir);
std::string serialize_marker(const InstalledMarker& marker);

// The file paths of the manifest accepted by the last install (its copy beside the marker), or
// nothing when there is no readable copy.
std::optional<std::vector<std::string>> read_installed_manifest_paths(const std::filesystem::path& game_dir);

// The game's name as the manifest accepted by the last install gives it (its copy beside the marker), or
// nothing when the copy names none or cannot be read.
std::optional<std::string> read_installed_game_name(const std::filesystem::path& game_dir);

// The manifest as the publisher writes it.
std::string serialize_manifest(const GameManifest& manifest);

// The largest manifest the launcher reads or downloads.
inline constexpr std::uint64_t kMaxManifestBytes = 64ull << 20;

using Version = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;

// "v1.2.3-beta" → (1, 2, 3); bad, empty or overflowing pieces count as 0; never fails.
Version parse_version(std::string_view text);

// Why a manifest cannot be used; `message` is what the card shows.
struct ManifestRejection {
    enum class Kind {
        Malformed,       // unreadable, or unsafe or inconsistent content
        WrongGame,       // signed for another game
        LauncherTooOld,  // min_launcher_version above ours
        UnsupportedChunking,
        BadSignature,  // missing, malformed or not the publisher's
        Rollback,      // older than the installed manifest of the same branch
    };
    Kind kind = Kind::Malformed;
    std::string message;
    std::string detail;  // for the log
};

inline constexpr std::string_view kLauncherTooOldText = "Atualize o Halvenport para instalar esta versão.";
inline constexpr std::string_view kUnsupportedManifestText = "Formato de manifesto não suportado.";
inline constexpr std::string_view kInvalidManifestText = "Manifesto inválido.";

// Checks everything a manifest promises before any of it is used: the game it names, the launcher
// version it needs, the chunking scheme and sizes, every path (relative, inside the game directory,
// not a reserved name, no duplicates, no file where another file needs a directory), the digests,
// the compression, that each file's chunks tile it exactly, and that packed files lie inside a listed
// pack without overlapping one another.
std::expected<void, ManifestRejection> validate_manifest(const GameManifest& manifest, std::string_view game_id,
                                                         std::string_view launcher_version);

// The name a manifest's signed statement gives a branch: "default" for the public version ("" or
// "default"), else the branch's own name.
std::string manifest_branch_name(std::string_view branch);

// The parts of a manifest's signed statement: the game id, the platform, the branch and the publisher
// sequence number. Binding the id keeps a validly signed manifest of one game from being served as
// another's (the catalogue is not signed); binding the branch keeps a beta build from being served as
// the public one (its number would then refuse later public updates); the number, which only grows
// per game and branch, keeps an older signed manifest from being served again once a newer one is
// installed.
std::vector<std::string> manifest_signature_parts(std::string_view game_id, std::string_view branch,
                                                  std::uint64_t sequence);
// The parts of the first statement, which bound no branch: game id, platform, sequence number.
std::vector<std::string> manifest_signature_parts_v1(std::string_view game_id, std::uint64_t sequence);

// Which statements a signature may be over. What comes from the network is over the current one only;
// the copy kept beside an install made before the branch was bound may be over the first.
enum class ManifestStatements {
    Current,
    CurrentOrStoredV1,
};

// A manifest signature object: the sequence number in decimal, one space, the Base64 signature.
struct ManifestSignature {
    std::uint64_t sequence = 0;
    std::string_view base64;
};
// Splits the signature text (surrounding white space ignored); nothing when it is not of that form.
std::optional<ManifestSignature> split_manifest_signature(std::string_view signature_text);

// Checks the detached signature of the raw manifest bytes, before anything parses them, for this game
// and branch, and returns the sequence number it vouches for.
std::expected<std::uint64_t, std::string> verify_manifest_signature(
    std::span<const std::uint8_t> key, std::string_view game_id, std::string_view branch,
    std::string_view manifest_bytes, std::string_view signature_text,
    ManifestStatements statements = ManifestStatements::Current);

// Parses and validates manifest bytes (that have already passed the signature check).
std::expected<GameManifest, ManifestRejection> parse_manifest(std::string_view bytes, std::string_view game_id,
                                                              std::string_view launcher_version);

// A manifest that passed its signature check and validation, with the raw bytes kept for the copy
// beside the marker.
struct AcceptedManifest {
    GameManifest manifest;
    std::string bytes;
    std::string signature;
    // The publisher sequence number the signature vouches for.
    std::uint64_t sequence = 0;
};

// The lowest sequence number a manifest of `branch` ("" or "default" for the public version) may carry
// for the game installed with `installed`: the installed number when the install is of the same branch;
// nothing when the branch changes (it starts from its own number) or the install kept no number.
std::optional<std::uint64_t> manifest_sequence_floor(const std::optional<InstalledMarker>& installed,
                                                     std::string_view branch);

// Refuses a manifest whose sequence number is below `floor` ("Manifesto inválido.").
std::expected<void, ManifestRejection> check_manifest_sequence(const AcceptedManifest& accepted,
                                                               std::optional<std::uint64_t> floor);

// The manifest the last install accepted, read back from its copy and signature beside the marker and
// accepted again as a downloaded one, for the branch the marker names, so that a deep verification works
// without the server. A copy kept by an install made before the branch was bound carries a signature
// over the first statement, which is accepted here (and only here).
std::expected<AcceptedManifest, ManifestRejection> read_installed_manifest(const std::filesystem::path& game_dir,
                                                                           std::string_view game_id,
                                                                           std::span<const std::uint8_t> publisher_key,
                                                                           std::string_view launcher_version);

inline constexpr std::string_view kConnectionFailedText = "Falha na conexão com o servidor";
inline constexpr std::string_view kVersionUnavailableText = "Versão não disponível";

// Checks the signature over the raw bytes for this game and branch ("" or "default": the public
// version; a missing signature is a rejection), then parses and validates them for this game and this
// launcher.
std::expected<AcceptedManifest, ManifestRejection> accept_manifest(
    std::string_view game_id, std::string_view branch, std::string bytes, std::optional<std::string> signature,
    std::span<const std::uint8_t> publisher_key, std::string_view launcher_version,
    ManifestStatements statements = ManifestStatements::Current);

}  // namespace halvenport::core::content
