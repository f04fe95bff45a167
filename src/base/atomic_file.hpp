#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace halvenport::base {

// The failure of a write that accepted no bytes: "failed to write whole buffer".
std::error_code write_zero_error();

// Writes `data` to `temp` (created or truncated, forced to `mode` before anything is written),
// fsyncs it and renames it over `target`, so readers see either the old or the new file.
std::expected<void, std::error_code> write_file_atomically(const std::filesystem::path& target,
                                                           const std::filesystem::path& temp, std::string_view data,
                                                           mode_t mode);

}  // namespace halvenport::base
