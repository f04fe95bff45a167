#include "core/state/config_file.hpp"

namespace halvenport::core::state {

ConfigFile::ConfigFile(config::LauncherConfig record) : m_record(std::move(record)) {}

config::LauncherConfig ConfigFile::copy() const {
    return read([](const config::LauncherConfig& config) { return config; });
}

std::expected<void, config::SaveError> ConfigFile::change(const std::function<bool(config::LauncherConfig&)>& edit,
                                                          secrets::Vault& vault) const {
    return m_record.with([&](config::LauncherConfig& record) -> std::expected<void, config::SaveError> {
        if (!edit(record)) return {};
        return config::save_config(record, vault);
    });
}

}  // namespace halvenport::core::state
