#pragma once

// Remote pictures (store art, library art, achievement icons, avatars): which addresses may be fetched,
// the disk cache of the downloaded files, the fetch with its size cap and stale fallback, and the
// start-up trim of the cache. Qt-free; decoding lives in ui/image_decode.
//
//   if (core::desktop::remote_image::is_allowed_image_url(url)) {
//       auto bytes = co_await core::desktop::remote_image::fetch_remote_image(client, runtime, url);
//       if (bytes) ... decode *bytes ...
//   }

#include "api/http_client.hpp"
#include "api/request_error.hpp"
#include "base/runtime.hpp"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace halvenport::core::desktop::remote_image {

inline constexpr std::size_t kMinUrlBytes = 8;
inline constexpr std::size_t kMaxUrlBytes = 2048;
inline constexpr std::uint64_t kMaxBodyBytes = 10'485'760;
inline constexpr std::chrono::seconds kFreshFor{604'800};
inline constexpr std::uint64_t kCacheBudgetBytes = 209'715'200;
// The image client's whole-request limit.
inline constexpr std::chrono::seconds kRequestLimit{30};

// "https://" (lower case), 8 to 2048 bytes, no Unicode white space anywhere. The URL is taken byte
// for byte: nothing is trimmed or normalised.
bool is_allowed_image_url(std::string_view url);

// XDG cache home's "halvenport/images", or "halvenport-images" in the temporary directory when no
// home is known. Creates nothing.
std::filesystem::path image_cache_dir();
// The cache file of a URL: the 64 lower-case hex digits of its SHA-256, no extension.
std::filesystem::path image_cache_path(std::string_view url);

// Whether a file modified at `modified` is still fresh at `now`: not in the future and less than
// seven days old in whole seconds.
bool is_fresh(std::chrono::system_clock::time_point modified, std::chrono::system_clock::time_point now);

// Whether the bytes begin as a PNG, JPEG or WebP file; only those are kept on disk, so an HTML page
// answered by a captive portal is never cached as a picture.
bool looks_like_image_file(std::string_view bytes);

// The encoded picture of an allowed URL: the fresh cache file, else a download (kept in the cache), else
// a stale cache file when the download fails. File work runs on the runtime's blocking pool.
boost::asio::awaitable<std::expected<std::string, api::RequestError>> fetch_remote_image(const api::HttpClient& client,
                                                                                         base::Runtime& runtime,
                                                                                         std::string url);

// The cache file of an allowed URL whatever its age, when it holds a picture; blocking, no request. What
// brings a picture back once its decoded copy was let go.
std::optional<std::string> stored_remote_image(std::string_view url);

// Deletes the oldest files of `dir` until it holds at most `budget` bytes; ".part" leftovers count
// like any file. Silent: what cannot be listed or deleted stays.
void prune_image_cache_dir(const std::filesystem::path& dir, std::uint64_t budget = kCacheBudgetBytes);
// The same for image_cache_dir(); run once at start-up on the blocking pool.
void prune_image_cache();

// The backend API base, without trailing "/", that avatar addresses must lie under. The first value
// set wins.
void set_image_base_url(std::string_view api_url);
std::optional<std::string> image_base_url();

// True when `url` lies under "<base>/api/avatars/" and the base is https.
bool is_avatar_api_path(std::string_view api_base, std::string_view url);

}  // namespace halvenport::core::desktop::remote_image
