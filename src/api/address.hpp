#pragma once

#include <string_view>

namespace halvenport::api {

// True when a numeric IPv4 or IPv6 address (as a connection reports it: "10.0.0.7", "fe80::1") lies on
// this machine or the user's own network: loopback, link-local, private (RFC 1918, IPv6 unique local),
// or the unspecified address, which a connect reaches this machine through. An IPv4 address mapped into
// IPv6 counts as itself. Text that is no address counts as local, so a check built on it fails closed.
bool is_local_network_address(std::string_view address);

}  // namespace halvenport::api
