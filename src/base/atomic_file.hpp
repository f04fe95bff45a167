#pragma once

#include "base/unique_fd.hpp"

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace halvenport::base {

// The failure of a write that accepted no bytes: "failed to write whole buffer".
std::error_code write_zero_error();

// Creates the file `name` in the folder `dir` (a descriptor) for writing, exclusively and never through a
// link: whatever already has the name (a crash's leftover, or a link or file planted there by anything that
// can write in the folder) is removed first, never written to. `mode` is given to the new file less the
// umask. Fails (file_exists) when something takes the name again between the removal and the creation.
std::expected<UniqueFd, std::error_code> create_exclusively_at(int dir, const char* name, mode_t mode);
// The same for a path: its folder is the path's parent.
std::expected<UniqueFd, std::error_code> create_exclusively(const std::filesystem::path& path, mode_t mode);

// Writes every byte of `data` to `fd`.
std::expected<void, std::error_code> write_all(int fd, std::string_view data);

// Writes `data` to a new file named `temp_name` in the folder `dir` (made as create_exclusively_at does,
// forced to `mode`), fsyncs it and renames it over `target_name` in the same folder, so readers see either
// the old or the new file. A link at `target_name` is replaced, never followed.
std::expected<void, std::error_code> write_file_atomically_at(int dir, const char* target_name, const char* temp_name,
                                                              std::string_view data, mode_t mode);
// The same by path: `temp` must be a sibling of `target` (invalid_argument otherwise).
std::expected<void, std::error_code> write_file_atomically(const std::filesystem::path& target,
                                                           const std::filesystem::path& temp, std::string_view data,
                                                           mode_t mode);

}  // namespace halvenport::base
