#pragma once

// The configuration file has one owner, and each of its sections one writer. Whoever is given a section's
// writer changes those fields and saves; everybody else only reads:
//
//   links.library_settings.change([&](config::LauncherConfig& config) { config.selected_game_id = id; });
//   const auto folders = links.config->read([](const config::LauncherConfig& c) { return c.library_folders; });
//
// The writer is the only way to save, so a section's changes can be found by its writer's type.

#include "core/state/config.hpp"
#include "core/state/shared.hpp"

#include <concepts>
#include <expected>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace halvenport::core::state {

enum class ConfigSection {
    account,    // the user, the token, the saved accounts: through the session
    library,    // folders, game locations, the selected game, per-game settings: the library controller
    presence,   // persona status, offline mode: social's presence
    switches,   // language, setup, start with system, updates, menu shortcut, extra arguments, addresses
    play_time,  // the play time of each game: the game session
};

template <ConfigSection section>
class ConfigWriter;

// The record as read at start-up, and one save at a time: a change and its save happen under one lock,
// so two saves never overlap and the file always holds a whole record.
class ConfigFile {
public:
    explicit ConfigFile(config::LauncherConfig record = {});

    // Runs `fn` with the record locked and returns what it returns, by value: `fn` copies what it needs
    // and returns at once.
    template <class F>
    requires std::invocable<F, const config::LauncherConfig&>
    auto read(F&& fn) const {
        using Result = std::invoke_result_t<F, const config::LauncherConfig&>;
        static_assert(!std::is_reference_v<Result>, "a reference would outlive the lock");
        return m_record.with(
            [&](const config::LauncherConfig& record) -> Result { return std::forward<F>(fn)(record); });
    }
    config::LauncherConfig copy() const;

private:
    template <ConfigSection>
    friend class ConfigWriter;

    // `edit` returns false when it changed nothing, and then nothing is written. Tokens and codes `vault`
    // accepts are written blank.
    std::expected<void, config::SaveError> change(const std::function<bool(config::LauncherConfig&)>& edit,
                                                  secrets::Vault& vault) const;

    // Locked for reading too, so the record can be read through a const file.
    mutable Locked<config::LauncherConfig> m_record;
};

// The one writer of a section of the file. The record stays changed in memory when the write fails: the
// error says why, and the next save of any section writes it again.
template <ConfigSection section>
class ConfigWriter {
public:
    explicit ConfigWriter(std::shared_ptr<const ConfigFile> file) : m_file(std::move(file)) {}

    const ConfigFile& file() const { return *m_file; }

    template <class F>
    auto read(F&& fn) const {
        return m_file->read(std::forward<F>(fn));
    }

    // Applies `edit` and saves. An `edit` returning bool saves only when it returns true.
    template <class F>
    std::expected<void, config::SaveError> change(F&& edit) const {
        return change(secrets::process_vault(), std::forward<F>(edit));
    }
    // The same, saving with `vault` (the one that keeps the secrets this change stores).
    template <class F>
    std::expected<void, config::SaveError> change(secrets::Vault& vault, F&& edit) const {
        if constexpr (std::is_same_v<std::invoke_result_t<F, config::LauncherConfig&>, bool>)
            return m_file->change(std::forward<F>(edit), vault);
        else
            return m_file->change(
                [&](config::LauncherConfig& config) {
                    std::forward<F>(edit)(config);
                    return true;
                },
                vault);
    }

private:
    std::shared_ptr<const ConfigFile> m_file;
};

using AccountRecordWriter = ConfigWriter<ConfigSection::account>;
using LibrarySettingsWriter = ConfigWriter<ConfigSection::library>;
using PresenceSettingsWriter = ConfigWriter<ConfigSection::presence>;
using LauncherSwitchesWriter = ConfigWriter<ConfigSection::switches>;
using PlayTimeWriter = ConfigWriter<ConfigSection::play_time>;

}  // namespace halvenport::core::state
