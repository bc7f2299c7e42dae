#pragma once
// The steps of kestel::apple_util::get_self_ips, apart so that the choice of addresses can be tested
// with made-up interface lists.

#include <string>
#include <string_view>
#include <vector>

#include "kestel_src/device_utils.h"

namespace kestel::apple_util::detail {

// One IPv4 address of one interface, as the system lists it.
struct interface_address_t {
    std::string interface;
    std::string address;
    bool up = false;
    bool loopback = false;
};

// The system's IPv4 interface addresses in its order; empty when they cannot be listed.
std::vector<interface_address_t> list_ipv4_addresses();

// The addresses of the interface named `interface_name` (up or not), or when it is empty, of the
// first listed interface that is up and not the loopback; valid addresses first, each group in list
// order.
std::vector<self_ip_t> select_self_ips(std::vector<interface_address_t> const& listed, std::string_view interface_name);

}  // namespace kestel::apple_util::detail
