#pragma once

// What a deep check found wrong with an installed game, kept beside its files so that the next launcher
// knows it too: a quick check cannot see a changed file of the right size, and a damaged game must not be
// offered for play after a restart. A commit of the game's files, or a check that finds them whole,
// removes it.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace halvenport::core::content {

// The largest record the launcher reads.
inline constexpr std::uint64_t kMaxDamageRecordBytes = 4u << 20;

struct RecordedDamage {
    // The damaged or missing files, by manifest path.
    std::vector<std::string> files;
    // A record is there but cannot be read (spoilt, too large, not a file): the damage it held is not
    // known, so the game needs a deep check before it counts as whole.
    bool unreadable = false;
    bool operator==(const RecordedDamage&) const = default;
};

// The record of `game_dir`; none when there is none. Blocking.
std::optional<RecordedDamage> read_damage_record(const std::filesystem::path& game_dir);

// Writes the record atomically (`files` non-empty), or removes it when `files` is empty. Blocking.
std::expected<void, std::error_code> write_damage_record(const std::filesystem::path& game_dir,
                                                         const std::vector<std::string>& files);

}  // namespace halvenport::core::content
