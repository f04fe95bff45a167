#pragma once

// The windows' pictures from the remote image fetch: its address rule and its disk cache, which also
// gives back a picture whose decoded copy was let go.

#include "api/http_client.hpp"
#include "base/runtime.hpp"
#include "ui/images.hpp"

namespace halvenport::app {

// Allowed addresses are the remote image rule's; the bytes come through `client` (the image client:
// 30 s limit, no token, no user agent of ours), with file work on `runtime`, which outlives the source.
ui::ImageSource remote_image_source(api::HttpClient client, base::Runtime& runtime);

}  // namespace halvenport::app
