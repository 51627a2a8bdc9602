#pragma once

#include <optional>
#include <string>

namespace vireo::tools {

struct ListenAddress {
    std::string address = "127.0.0.1";
    int port = 0;
};

// "[ADDR:]PORT"; an IPv6 address in brackets.
std::optional<ListenAddress> parseListenAddress(const std::string& text);

// Whether only this machine reaches the address: 127.0.0.0/8, ::1 or "localhost".
bool isLoopback(const std::string& address);

}  // namespace vireo::tools
