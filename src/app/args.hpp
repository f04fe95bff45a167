#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halvenport::app {

// What the command line asks for. Every option is matched against each whole argument,
// exactly and case-sensitively, wherever it stands (the program path included).
struct LaunchArguments {
    bool overlay_ui_host = false;
    bool apply_installer_options = false;
    bool from_installer = false;
    bool start_hidden = false;  // --silent or --minimized
    bool updated = false;
    std::optional<std::string> launch_id;  // the argument right after the first --launch
    std::vector<std::string> all;

    static LaunchArguments scan(std::span<const std::string> args);
    static LaunchArguments scan(int argc, const char* const* argv);
};

}  // namespace halvenport::app
