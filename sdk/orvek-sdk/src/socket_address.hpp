#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <string>

namespace orvek {

// The address of an endpoint: a socket file when it holds "/", else an abstract name. False when the
// text does not fit or a path holds a NUL byte.
bool make_socket_address(const std::string& endpoint, sockaddr_un& address, socklen_t& length);

}  // namespace orvek
