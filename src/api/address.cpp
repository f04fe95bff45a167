#include "api/address.hpp"

#include <arpa/inet.h>

#include <array>
#include <cstdint>
#include <string>

namespace halvenport::api {

namespace {

bool is_local_ipv4(const std::array<std::uint8_t, 4>& a) {
    return a[0] == 0                                // "this network"; 0.0.0.0 reaches this machine
           || a[0] == 127                           // loopback
           || a[0] == 10                            // private
           || (a[0] == 172 && (a[1] & 0xF0) == 16)  // private, 172.16/12
           || (a[0] == 192 && a[1] == 168)          // private
           || (a[0] == 169 && a[1] == 254);         // link-local
}

}  // namespace

bool is_local_network_address(std::string_view address) {
    // inet_pton wants a terminated string; an address is short.
    if (address.size() > 64) return true;
    const std::string text(address);
    std::array<std::uint8_t, 4> v4{};
    if (inet_pton(AF_INET, text.c_str(), v4.data()) == 1) return is_local_ipv4(v4);
    std::array<std::uint8_t, 16> v6{};
    if (inet_pton(AF_INET6, text.c_str(), v6.data()) != 1) return true;

    bool zero_prefix = true;  // the first ten bytes are zero
    for (std::size_t i = 0; i < 10; ++i) zero_prefix = zero_prefix && v6[i] == 0;
    if (zero_prefix && v6[10] == 0xFF && v6[11] == 0xFF) return is_local_ipv4({v6[12], v6[13], v6[14], v6[15]});
    if (zero_prefix && v6[10] == 0 && v6[11] == 0 && v6[12] == 0 && v6[13] == 0 && v6[14] == 0 && v6[15] <= 1)
        return true;                                           // :: and ::1
    if (v6[0] == 0xFE && (v6[1] & 0xC0) == 0x80) return true;  // link-local, fe80::/10
    if (v6[0] == 0xFE && (v6[1] & 0xC0) == 0xC0) return true;  // the retired site-local fec0::/10
    if ((v6[0] & 0xFE) == 0xFC) return true;                   // unique local, fc00::/7
    return false;
}

}  // namespace halvenport::api
