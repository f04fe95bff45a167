/*
 * Turns the command line into flags with one exact search per option, in any order.
 */
#include "app/args.hpp"

#include <algorithm>

namespace halvenport::app {

LaunchArguments LaunchArguments::scan(std::span<const std::string> args) {
    LaunchArguments result;
    result.all.assign(args.begin(), args.end());
    const auto has = [&](std::string_view option) { return std::ranges::find(args, option) != args.end(); };
    result.overlay_ui_host = has("--overlay-ui-host");
    result.apply_installer_options = has("--apply-installer-options");
    result.from_installer = has("--from-installer");
    result.start_hidden = has("--silent") || has("--minimized");
    result.updated = has("--updated");
    if (auto launch = std::ranges::find(args, std::string_view("--launch")); launch != args.end()) {
        // When --launch is the last argument launch_id stays empty; otherwise the next argument is
        // taken unparsed, so "--launch 42" gives "42".
        if (std::next(launch) != args.end()) result.launch_id = *std::next(launch);
    }
    return result;
}

LaunchArguments LaunchArguments::scan(int argc, const char* const* argv) {
    // This copy may go at return: the result holds its own strings, not views into it.
    std::vector<std::string> args(argv, argv + argc);
    return scan(args);
}

}  // namespace halvenport::app
