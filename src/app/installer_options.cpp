#include "app/installer_options.hpp"

#include "base/logging.hpp"

namespace halvenport {

// Placeholder until desktop integration is built: nothing is applied, and the caller reports it.
std::expected<void, std::string> apply_installer_options(const std::vector<std::string>&) {
    base::Logger("halvenport::installer").debug("installer options are not applied by this build");
    return std::unexpected(std::string("installer options are not supported by this build"));
}

}  // namespace halvenport
