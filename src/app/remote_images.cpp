/*
 * Binds the remote image functions into the callbacks of an image source: the address check, the
 * fetch, and the lookup of a stored picture.
 */
#include "app/remote_images.hpp"

#include "core/desktop/remote_image.hpp"

#include <utility>

namespace halvenport::app {

ui::ImageSource remote_image_source(api::HttpClient client, base::Runtime& runtime) {
    return {
        .allowed = [](const std::string& url) { return core::desktop::remote_image::is_allowed_image_url(url); },
        .fetch =
            [client = std::move(client), runtime = &runtime](std::string url) {
                // The closure keeps its own client, so the source can fetch again and again.
                return core::desktop::remote_image::fetch_remote_image(client, *runtime, std::move(url));
            },
        .stored = [](const std::string& url) { return core::desktop::remote_image::stored_remote_image(url); },
    };
}

}  // namespace halvenport::app
