#include "core/state/config_file.hpp"

namespace halvenport::core::state {

ConfigFile::ConfigFile(SharedAppState state) : m_state(std::move(state)) {}

config::LauncherConfig ConfigFile::copy() const {
    return read([](const config::LauncherConfig& config) { return config; });
}

std::expected<void, config::SaveError> ConfigFile::change(const std::function<bool(config::LauncherConfig&)>& edit,
                                                          secrets::Vault& vault) const {
    return m_state->with([&](AppState& state) -> std::expected<void, config::SaveError> {
        if (!edit(state.config)) return {};
        return config::save_config(state.config, vault);
    });
}

}  // namespace halvenport::core::state
