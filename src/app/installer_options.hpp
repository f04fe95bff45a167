#pragma once

#include <expected>
#include <string>
#include <vector>

namespace halvenport {

// Applies what an external installer chose (--autostart=, --auto-update=) to the configuration.
std::expected<void, std::string> apply_installer_options(const std::vector<std::string>& args);

}  // namespace halvenport
