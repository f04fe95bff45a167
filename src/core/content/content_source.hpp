#pragma once

#include "api/http_client.hpp"
#include "api/records/catalog.hpp"
#include "core/content/content_api.hpp"
#include "core/content/install/downloader.hpp"
#include "core/content/manifest.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace halvenport::core::content {

// What decides where a game's content comes from (a snapshot taken under the configuration's lock).
struct ContentSourceInputs {
    std::string server_url;                       // object-storage base
    std::optional<ContentApiClient> content_api;  // present when a session token is
    bool offline_mode = false;
    std::string branch;                      // "" or "default": the public version
    std::optional<std::string> access_code;  // never logged
    // The marker of the game's current install, whose sequence number a new manifest may not go below.
    std::optional<InstalledMarker> installed;
};

// Where one game's manifest and files come from.
struct ContentSource {
    enum class Mode {
        Signed,  // content API for the manifest locations, signed URLs for every object
        Plain,   // the catalogue's manifest under the storage base, objects under the same base
    };
    Mode mode = Mode::Plain;
    std::string game_id;
    // Signed mode.
    std::optional<ContentApiClient> api;
    std::string app_id;
    // The branch whose manifest is fetched (none: the public version, as plain mode always fetches). The
    // signature must name it, the sequence floor is its own, and the install's marker names it.
    std::optional<std::string> branch;
    std::optional<std::string> access_code;
    // A manifest with a lower publisher sequence number is refused (an older build served again).
    std::optional<std::uint64_t> sequence_floor;
    // Plain mode.
    std::string manifest_url;
    std::string files_base_url;
};

// Signed when there is a session, offline mode is off and the game has an application id; plain when
// the catalogue lists a "linux" manifest; nothing otherwise (the card shows "Versão não disponível").
std::optional<ContentSource> choose_content_source(const api::GameEntry& game, const ContentSourceInputs& inputs);

// Why no manifest could be accepted, in the card's words.
struct ManifestFetchError {
    enum class Kind {
        Connection,  // transport failure, failure status, or a signature that does not verify
        Missing,     // no manifest for this version, or one this launcher cannot use
    };
    Kind kind = Kind::Connection;
    std::string status_text;  // "Falha na conexão com o servidor" or "Versão não disponível"
    std::string detail_text;  // the status detail line (may be empty)
};

// Fetches the manifest and its signature, verifies the raw bytes with `publisher_key`, then parses and
// validates them for this game and this launcher version.
asio::awaitable<std::expected<AcceptedManifest, ManifestFetchError>> fetch_manifest(
    const ContentSource& source, api::HttpClient plain_client, std::span<const std::uint8_t> publisher_key,
    std::string_view launcher_version);

// The object locator of one install run: a signer over the run's object paths (in the order the run
// fetches them) in signed mode, the storage base in plain mode.
std::shared_ptr<ObjectLocator> make_object_locator(const ContentSource& source, std::vector<std::string> object_paths);

// The object paths an install run fetches for these files, in order (bodies and delta blocks).
std::vector<std::string> object_paths_of(const GameManifest& manifest, const std::vector<std::size_t>& pending);

}  // namespace halvenport::core::content
