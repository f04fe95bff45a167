// Addresses: where an object of the game is fetched from, and in which order the files are fetched.
#include "core/content/install/downloader.hpp"

#include "api/url.hpp"

#include <algorithm>

namespace halvenport::core::content {

// Builds an object's URL from a base fixed at construction and the path alone, sending no request,
// and separately orders pending file indices by object size.
PlainObjectLocator::PlainObjectLocator(std::string base_url) : m_base(api::trim_trailing_slashes(base_url)) {}

asio::awaitable<std::expected<std::string, std::string>> PlainObjectLocator::url_for(const std::string& object_path,
                                                                                     api::TransferFlags) {
    std::string path;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = object_path.find('/', start);
        if (!path.empty()) path += '/';
        // For the last segment `slash` is npos, and substr clamps the huge count to the end: "a/b
        // c" passes "a", then "b c".
        path += api::percent_encode_bytes(std::string_view(object_path).substr(start, slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    co_return api::join_url(m_base, path);
}

asio::awaitable<bool> PlainObjectLocator::forget(const std::string&) {
    // The same path yields the same URL again, so a retry cannot help.
    co_return false;
}

std::vector<std::size_t> install_fetch_order(const GameManifest& manifest, std::vector<std::size_t> pending) {
    // Stable, so equal sizes keep their order in `pending`: sizes 5, 9, 5 at indices 0, 1, 2 give
    // 1, 0, 2.
    std::ranges::stable_sort(pending, [&](std::size_t a, std::size_t b) {
        return manifest.files[a].object_size > manifest.files[b].object_size;
    });
    return pending;
}

}  // namespace halvenport::core::content
