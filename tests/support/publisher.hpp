#pragma once

#include "core/content/manifest.hpp"
#include "core/desktop/launcher_update_record.hpp"
#include "dev_signing_key.hpp"
#include "fake_backend.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace halvenport::test {

struct PublishOptions {
    std::string game_id = "emberfold";
    std::string version = "1.0.0";
    std::string exec_linux = "emberfold.x86_64";
    std::optional<std::string> name = "Emberfold";
    std::optional<std::string> min_launcher_version;
    core::content::ChunkingParams chunking{256u << 10, 1u << 20, 4u << 20};
    int zstd_level = 3;
    // Files at least this large are stored as zstd objects; smaller ones plain.
    std::uint64_t zstd_from = 1;
    // zstd objects of files larger than this are independent frames of this many file bytes each, so
    // that an interrupted download resumes at a frame end; 0: always one frame.
    std::uint64_t frame_size = 4u << 20;
    // Files at least this large also get delta blocks.
    std::uint64_t chunks_from = 1;
    // Files with bytes, smaller than this, go into pack objects instead of objects of their own (0: no
    // packs); a pack is closed once it holds `pack_size` bytes.
    std::uint64_t pack_below = 1u << 20;
    std::uint64_t pack_size = 4u << 20;
    // The publisher sequence number the signature binds; it grows with every publication of a branch.
    std::uint64_t sequence = 1;
    // The branch the signature binds; "default" is the public version.
    std::string branch = "default";
    // Where the manifest goes in the store; "<game>/<version>/manifest.json" when not given.
    std::optional<std::string> manifest_object;
};

struct Publication {
    core::content::GameManifest manifest;
    std::string manifest_bytes;
    std::string signature;
    // Object paths of the manifest and its signature inside the store.
    std::string manifest_object;
    std::string signature_object;
};

// Publishes the files of `source_dir` into the object-storage folder `store_dir` the way the studio's
// tools do: each file body as an object (zstd when large enough), small files' bodies one after another
// in pack objects (in path order), delta blocks cut with FastCDC and stored zstd-compressed, all
// content-addressed so versions share what did not change; then the manifest and its `.sig` under
// "<game>/<version>/manifest.json".
Publication publish_directory(const std::filesystem::path& source_dir, const std::filesystem::path& store_dir,
                              const PublishOptions& options, const SigningKey& key = dev_signing_key());

// Writes a file of the given size with reproducible pseudo-random content (compressible when
// `compressible`), streaming so that large files need little memory.
void write_synthetic_file(const std::filesystem::path& path, std::uint64_t size, std::uint64_t seed, bool compressible);

std::string read_file_bytes(const std::filesystem::path& path);
void write_file_bytes(const std::filesystem::path& path, std::string_view bytes);

// Loads every file of an object-storage folder into the fake backend under `prefix` (e.g. "/cdn/").
void serve_store(testing::FakeBackend& backend, const std::filesystem::path& store_dir, std::string_view prefix);

// Publishes the small installable demo game "emberfold" (signed with the development key) into the
// backend's object storage, at the linux manifest path its catalogue lists. Its executable is `game`
// when given (the SDK's example game), else a short shell script. With `keep`, the publication goes
// to `keep`/emberfold and is served from there by later calls while `game` and this program are
// unchanged; without it, it is made in a temporary directory each time.
void install_demo_game(testing::FakeBackend& backend, const std::optional<std::filesystem::path>& game = {},
                       const std::optional<std::filesystem::path>& keep = {});

// Publishes the free demo game "lanterns" (app 1003) the same way, without branches. Its executable is
// `viewer` when given (the overlay viewer), else a short shell script; `keep` as above (`keep`/lanterns).
void install_demo_lanterns(testing::FakeBackend& backend, const std::optional<std::filesystem::path>& viewer = {},
                           const std::optional<std::filesystem::path>& keep = {});

// Publishes each game of demo_store_catalog_games with a Linux build the same way (a small game whose
// executable is `game` when given, else a short shell script), at the app id and manifest path the
// catalogue lists; `keep` as above (`keep`/<id>).
void install_demo_store_games(testing::FakeBackend& backend, const std::optional<std::filesystem::path>& game = {},
                              const std::optional<std::filesystem::path>& keep = {});

// A launcher build as the studio publishes it for the self-update.
struct LauncherRelease {
    core::desktop::LauncherUpdate update;  // what the version check makes of it
    std::string version_file;              // the body of launcher/version.json
};

// Signs `package` for the launcher update of `version` (written into the version file as given; the
// signature binds it without leading "v") with `key`, at the address `package_url`.
LauncherRelease sign_launcher_release(std::string_view version, std::string_view package, std::string package_url,
                                      const SigningKey& key = dev_signing_key());

// Serves the release on the backend's TLS listener: the package at "/launcher/halvenport-<version>" and
// the version file at "/launcher/version.json".
LauncherRelease publish_launcher_release(testing::FakeBackend& backend, std::string_view version,
                                         std::string_view package, const SigningKey& key = dev_signing_key());

}  // namespace halvenport::test
