/*
 * Splits a listen argument into address and port, and tells loopback addresses from others without
 * resolving names.
 */
#include "listen_address.hpp"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>

namespace vireo::tools {

std::optional<ListenAddress> parseListenAddress(const std::string& text) {
    ListenAddress listen;
    std::string port = text;
    if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
        listen.address = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (listen.address.size() >= 2 && listen.address.front() == '[' &&
            listen.address.back() == ']') {
            listen.address = listen.address.substr(1, listen.address.size() - 2);
        }
    }
    // The whole remainder must be a number: "80x" and an empty port are refused, and so is ":8080"
    // for its empty address. "8080" alone keeps the default address.
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), listen.port);
    if (listen.address.empty() || error != std::errc() || end != port.data() + port.size() ||
        listen.port < 0 || listen.port > 65535) {
        return std::nullopt;
    }
    return listen;
}

bool isLoopback(const std::string& address) {
    if (address == "localhost") {
        return true;
    }
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    return inet_pton(AF_INET6, address.c_str(), &v6) == 1 &&
           std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
}

}  // namespace vireo::tools
