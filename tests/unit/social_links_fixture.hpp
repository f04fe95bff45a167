#pragma once

// What the social tests give the social controllers: the handler context's runtime and sessions, and its
// state read through a configuration file of its own.

#include "core/state/config_file.hpp"
#include "loopback_handles.hpp"
#include "social/social_links.hpp"

#include <memory>

namespace halvenport::testing {

inline social::SocialLinks social_links(const halvenport::testing::LoopbackHandles& context) {
    return {.runtime = context.runtime, .sessions = context.sessions, .config = context.config};
}

}  // namespace halvenport::testing
