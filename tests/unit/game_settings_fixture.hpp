#pragma once

// The library fixture with the game properties controller installed: the real properties windows
// off-screen, a configuration file of the test's own, a recording xdg-open first on PATH and the
// secret store switched off unless a case brings its own.

#include "core/state/account_settings.hpp"
#include "library/game_settings_controller.hpp"
#include "library/game_settings_window_state.hpp"
#include "library/library_state.hpp"
#include "library_fixture.hpp"
#include "loopback_fixture.hpp"
#include "record_edit.hpp"

#include <QQuickWindow>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace halvenport::test {

namespace gs = halvenport::library;
using halvenport::library::GameSettingsWindowState;

class GameSettingsFixture : public LibraryFixture {
protected:
    GameSettingsFixture() { properties_vault = &off_vault; }

    void SetUp() override {
        LibraryFixture::SetUp();
        if (HasFatalFailure()) return;
        write_file_bytes(root / "bin" / "xdg-open",
                         "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + opened_file().string() + "\"\n");
        fs::permissions(root / "bin" / "xdg-open", fs::perms::owner_all);
        halvenport::testing::change_record(
            context.config, [&](hc::state::config::LauncherConfig& s) { s.path_override = config_file(); });
    }

    // Beta access codes go to `vault` from now on: the library is wired again with it.
    void use_vault(hc::state::secrets::Vault& vault) {
        properties_vault = &vault;
        library_made = lib::install_library_services(*services.library);
        register_library(context);
    }

    // The properties controller of the main window's library controller.
    gs::GameSettingsController& properties() { return library_made->controller()->properties(); }

    fs::path config_file() const { return root / "config.json"; }
    fs::path opened_file() const { return root / "opened.txt"; }

    GameSettingsWindowState* open(const std::string& id) {
        win().library().open_game_properties(QString::fromStdString(id));
        return properties().find(id);
    }

    // The folders handed to xdg-open so far, once `count` have arrived.
    std::vector<std::string> opened(std::size_t count) {
        std::vector<std::string> lines;
        wait_for([&] {
            lines.clear();
            if (!fs::exists(opened_file())) return count == 0;
            std::istringstream in(read_file_bytes(opened_file()));
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            return lines.size() >= count;
        });
        return lines;
    }

    std::optional<hc::state::config::GameLaunchSettings> stored(const std::string& id) {
        return context.config->read(
            [&](const hc::state::config::LauncherConfig& s) -> std::optional<hc::state::config::GameLaunchSettings> {
                const auto found = s.game_settings.find(id);
                if (found == s.game_settings.end()) return std::nullopt;
                return found->second;
            });
    }

    // The signed-in account's beta of the game, none when it chose none.
    std::optional<hc::state::config::BetaChoice> stored_beta(const std::string& id) {
        return context.config->read(
            [&](const hc::state::config::LauncherConfig& s) -> std::optional<hc::state::config::BetaChoice> {
                const auto own = hc::state::config::signed_in_settings(s);
                const auto found = own.betas.find(id);
                if (found == own.betas.end()) return std::nullopt;
                return found->second;
            });
    }

    void store(const std::string& id, hc::state::config::GameLaunchSettings settings) {
        halvenport::testing::change_record(
            context.config, [&](hc::state::config::LauncherConfig& s) { s.game_settings[id] = std::move(settings); });
    }

    // Signs the fixture's user in with a session the demo world knows.
    void sign_in() {
        const auto session = halvenport::testing::install_demo_world(backend);
        halvenport::testing::change_record(context.config,
                                           [&](hc::state::config::LauncherConfig& s) { s.auth_token = session.token; });
        halvenport::testing::follow_config_session(context);
    }

    ScopedEnv path_env{"PATH",
                       (root_dir.path().string() + "/bin:" + (std::getenv("PATH") ? std::getenv("PATH") : "")).c_str()};
    ScopedEnv logs_env{"HALVENPORT_LOGS_DIR", (root_dir.path() / "logs").c_str()};
    // HALVENPORT_DISABLE_VAULT is set for every test: this store refuses everything.
    hc::state::secrets::Vault off_vault;
};

}  // namespace halvenport::test
