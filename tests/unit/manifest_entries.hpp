#pragma once

// A manifest's entry for a file of the given content, its object named by its digest.

#include "core/content/manifest.hpp"
#include "core/content/sha256.hpp"

#include <string>
#include <string_view>
#include <utility>

namespace halvenport::testing {

inline core::content::ManifestFile file_entry(std::string path, std::string_view content) {
    core::content::ManifestFile file;
    file.path = std::move(path);
    file.size = content.size();
    file.sha256 = core::content::to_hex(core::content::sha256_of(content));
    file.object = "objects/" + file.sha256;
    file.object_size = content.size();
    return file;
}

}  // namespace halvenport::testing
