/*
 * Decides where a game's content comes from, downloads its manifest and signature, and prepares
 * the object addresses of an install run. choose_content_source() fills a ContentSource that the
 * other steps read: its mode decides whether fetch_manifest() goes through fetch_signed() or
 * fetch_plain(), and which locator make_object_locator() builds. Both fetches end in the same
 * RawManifest, so the signature, content and sequence checks are shared. Failures travel as
 * std::expected values, narrowed to the two kinds the card can show, while the log gets the
 * detail.
 */
#include "core/content/content_source.hpp"

#include "api/capped_get.hpp"
#include "api/records/content.hpp"
#include "api/routes.hpp"
#include "api/url.hpp"
#include "base/logging.hpp"

#include <fmt/format.h>

#include <unordered_set>

namespace halvenport::core::content {
namespace {

// Log lines from here carry the name "halvenport::core::manifest", so search for that rather than
// for this source's own name.
const base::Logger& content_source_log() {
    static const base::Logger logger("halvenport::core::manifest");
    return logger;
}

constexpr std::uint64_t kMaxSignatureBytes = 4096;

ManifestFetchError connection_error(std::string detail) {
    return {ManifestFetchError::Kind::Connection, std::string(kConnectionFailedText), std::move(detail)};
}

// A request that failed: the user reads its sentence, the log its address and the library's words.
ManifestFetchError request_failed(std::string_view game_id, const api::RequestError& error) {
    content_source_log().warn({{"game_id", std::string(game_id)}}, "Manifest request failed: {}", error.detailed());
    return connection_error(error.message());
}

ManifestFetchError missing(std::string detail = {}) {
    return {ManifestFetchError::Kind::Missing, std::string(kVersionUnavailableText), std::move(detail)};
}

// The plain source's words for a capped GET's failures.
constexpr api::CappedGetWords kPlainWords{
    .too_large = "Resposta inválida do servidor",
    .failure_status =
        [](int status) { return api::RequestError(fmt::format("Servidor de conteúdo retornou HTTP {}", status)); },
};

// The manifest stays as the bytes that arrived, because the signature is checked over those and
// not over a parsed form. An absent signature is no error yet: it travels on as nullopt for
// accept_manifest() to judge.
struct RawManifest {
    std::string bytes;
    std::optional<std::string> signature;
};

// Makes up to three requests in turn: the content API names two addresses, then the manifest and
// its signature are fetched from them. source.api must be set, as choose_content_source() does for
// signed mode.
asio::awaitable<std::expected<RawManifest, ManifestFetchError>> fetch_signed(const ContentSource& source) {
    auto built = api::routes::content_manifest(source.api->base_url, source.api->token, source.app_id, source.branch,
                                               source.access_code);
    if (!built) co_return std::unexpected(missing());
    auto reply = co_await content_api_send(*source.api, std::move(*built));
    if (!reply) co_return std::unexpected(request_failed(source.game_id, reply.error()));
    int status = reply->status();
    // Has to come before the range check below, which would turn these two into connection errors.
    // A 404 gives "missing"; a 500 gives a connection error with the number in its detail.
    if (status == 403 || status == 404) co_return std::unexpected(missing());
    if (status < 200 || status >= 300)
        co_return std::unexpected(connection_error(fmt::format("Servidor de conteúdo retornou HTTP {}", status)));
    auto urls = json::read_json_record<api::ManifestUrls>(reply->body);
    if (!urls) co_return std::unexpected(connection_error("Resposta inválida do servidor"));
    auto manifest = co_await get_signed_object(*source.api, urls->manifest_url, kMaxManifestBytes);
    if (!manifest) co_return std::unexpected(request_failed(source.game_id, manifest.error()));
    // Two layers: the expected holds a failed request, the optional inside it an object that is
    // not there. Both must be ruled out before the double dereference at the end.
    if (!*manifest) co_return std::unexpected(missing());
    auto signature = co_await get_signed_object(*source.api, urls->signature_url, kMaxSignatureBytes);
    if (!signature) co_return std::unexpected(request_failed(source.game_id, signature.error()));
    co_return RawManifest{std::move(**manifest), std::move(*signature)};
}

// The signature is looked up beside the manifest, at the same address with ".sig" added. `client`
// refers to fetch_manifest()'s own parameter, which lives on while that coroutine awaits this one.
asio::awaitable<std::expected<RawManifest, ManifestFetchError>> fetch_plain(const ContentSource& source,
                                                                            const api::HttpClient& client) {
    auto manifest = co_await api::get_capped(client, source.manifest_url, kMaxManifestBytes, kPlainWords);
    if (!manifest) co_return std::unexpected(request_failed(source.game_id, manifest.error()));
    if (!*manifest) co_return std::unexpected(missing());
    auto signature = co_await api::get_capped(client, source.manifest_url + ".sig", kMaxSignatureBytes, kPlainWords);
    if (!signature) co_return std::unexpected(request_failed(source.game_id, signature.error()));
    co_return RawManifest{std::move(**manifest), std::move(*signature)};
}

// Signed URLs for the run's objects; a refused URL is signed once more.
class SignedObjectLocator final : public ObjectLocator {
public:
    explicit SignedObjectLocator(std::shared_ptr<DownloadUrlSigner> signer) : m_signer(std::move(signer)) {}
    asio::awaitable<std::expected<std::string, std::string>> url_for(const std::string& object_path,
                                                                     api::TransferFlags flags) override {
        auto url = co_await m_signer->sign(object_path, std::move(flags));
        if (!url) co_return std::unexpected(url.error().message());
        co_return std::move(*url);
    }
    // Drops the URL held for this object, so that a later url_for() can have it signed again.
    asio::awaitable<bool> forget(const std::string& object_path) override {
        co_await m_signer->forget(object_path);
        co_return true;
    }

private:
    std::shared_ptr<DownloadUrlSigner> m_signer;
};

}  // namespace

std::optional<ContentSource> choose_content_source(const api::GameEntry& game, const ContentSourceInputs& inputs) {
    ContentSource source;
    source.game_id = game.id;
    // All four conditions must hold. A player with a session whose game has no app_id still falls
    // through to the catalogue's manifest.
    if (inputs.content_api && !inputs.content_api->token.empty() && !inputs.offline_mode && game.app_id) {
        source.mode = ContentSource::Mode::Signed;
        source.api = inputs.content_api;
        source.app_id = std::to_string(*game.app_id);
        // "" and "default" both leave `branch` unset, so the public version has one form from here
        // on, read back as "" by value_or(""). The access code goes along with a named branch and
        // is otherwise left out.
        if (!inputs.branch.empty() && inputs.branch != "default") {
            source.branch = inputs.branch;
            source.access_code = inputs.access_code;
        }
    } else if (auto url = api::platform_manifest_url(game, inputs.server_url)) {
        // The catalogue's manifest is the public version, whichever branch is chosen.
        source.mode = ContentSource::Mode::Plain;
        source.manifest_url = std::move(*url);
        source.files_base_url = inputs.server_url;
    } else {
        return std::nullopt;
    }
    // The floor belongs to the branch whose manifest is fetched, not to the one chosen: offline, a chosen
    // beta still fetches the public version, which may not go below the public install.
    source.sequence_floor = manifest_sequence_floor(inputs.installed, source.branch.value_or(""));
    return source;
}

// `source`, the key's bytes and the version text are not copied into the coroutine, so the caller
// must keep them alive until it completes. A failed request is logged twice, by request_failed()
// with the library's words and again below with the card's.
asio::awaitable<std::expected<AcceptedManifest, ManifestFetchError>> fetch_manifest(
    const ContentSource& source, api::HttpClient plain_client, std::span<const std::uint8_t> publisher_key,
    std::string_view launcher_version) {
    // Not a conditional expression around co_await: GCC 12 mishandles the temporaries.
    std::expected<RawManifest, ManifestFetchError> raw;
    if (source.mode == ContentSource::Mode::Signed)
        raw = co_await fetch_signed(source);
    else
        raw = co_await fetch_plain(source, plain_client);
    if (!raw) {
        content_source_log().warn({{"game_id", source.game_id}}, "Manifest not available: {} {}",
                                  raw.error().status_text, raw.error().detail_text);
        co_return std::unexpected(std::move(raw.error()));
    }
    // Plain mode serves the public version; signed mode names the branch it asked for.
    auto accepted = accept_manifest(source.game_id, source.branch.value_or(""), std::move(raw->bytes),
                                    std::move(raw->signature), publisher_key, launcher_version);
    // The sequence check needs a parsed manifest, so it runs on an accepted one. Its refusal is
    // put back into `accepted`, and one block below then logs and translates both sorts of
    // rejection. With a floor of 12, a manifest numbered 11 is refused.
    if (accepted) {
        if (auto current = check_manifest_sequence(*accepted, source.sequence_floor); !current)
            accepted = std::unexpected(std::move(current.error()));
    }
    if (!accepted) {
        const auto& rejection = accepted.error();
        content_source_log().warn({{"game_id", source.game_id}}, "Manifest rejected: {}", rejection.detail);
        using Kind = ManifestRejection::Kind;
        // A manifest that cannot be relied on counts as a bad answer from the server; a sound one
        // this launcher cannot use counts as a version not available. Each kind has to return
        // here, because the lines after this block read the accepted value.
        switch (rejection.kind) {
            case Kind::BadSignature:
            case Kind::WrongGame:
            case Kind::Malformed:
            case Kind::Rollback:
                co_return std::unexpected(connection_error(rejection.message));
            case Kind::LauncherTooOld:
            case Kind::UnsupportedChunking:
                co_return std::unexpected(missing(rejection.message));
        }
    }
    content_source_log().info({{"game_id", source.game_id}, {"version", accepted->manifest.version}},
                              "Manifest accepted");
    co_return std::move(*accepted);
}

// The paths serve signed mode, where the signer receives them in fetch order. Plain mode has no
// use for them: its locator works from the base address alone.
std::shared_ptr<ObjectLocator> make_object_locator(const ContentSource& source, std::vector<std::string> object_paths) {
    if (source.mode == ContentSource::Mode::Signed)
        return std::make_shared<SignedObjectLocator>(
            new_download_url_signer(*source.api, source.app_id, "linux", std::move(object_paths)));
    return std::make_shared<PlainObjectLocator>(source.files_base_url);
}

// Two passes, packs and then loose files. If A and C lie in pack p and B is loose with blocks x
// and y, pending A, B, C gives p, B's object, x, y. Each index must be valid for manifest.files.
// The set holds views into the manifest's own strings, which outlive it.
std::vector<std::string> object_paths_of(const GameManifest& manifest, const std::vector<std::size_t>& pending) {
    std::vector<std::string> paths;
    // Each pack once, first: the run starts with them.
    std::unordered_set<std::string_view> packs;
    for (auto index : pending) {
        const auto& file = manifest.files[index];
        if (file.packed() && packs.insert(file.object).second) paths.push_back(file.object);
    }
    for (auto index : install_fetch_order(manifest, pending)) {
        const auto& file = manifest.files[index];
        if (file.packed()) continue;
        paths.push_back(file.object);
        // Blocks are listed beside the whole body because a delta update may fetch some of them,
        // or give up and fetch the body instead.
        for (const auto& chunk : file.chunks) paths.push_back(chunk.object);
    }
    return paths;
}

}  // namespace halvenport::core::content
