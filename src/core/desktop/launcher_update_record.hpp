#pragma once

#include <cstdint>
#include <string>

namespace halvenport::core::desktop {

// A newer, signed launcher build for this platform, as the version check found it.
struct LauncherUpdate {
    std::string version;
    std::string url;
    std::string platform;
    std::string sha256;
    std::string signature;
    std::uint64_t size = 0;

    friend bool operator==(const LauncherUpdate&, const LauncherUpdate&) = default;
};

}  // namespace halvenport::core::desktop
