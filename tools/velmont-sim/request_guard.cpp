#include "request_guard.hpp"

#include <algorithm>
#include <random>

#include "platform/numeric_text.hpp"

namespace vireo::tools {

std::string randomToken() {
    std::random_device device;
    std::string token;
    for (int i = 0; i < 4; ++i) {
        token += platform::formatC("%08x", static_cast<unsigned>(device()));
    }
    return token;
}

RequestGuard::RequestGuard(std::string token, std::vector<std::string> ownHosts,
                           std::string cookieName)
    : token_(std::move(token)),
      ownHosts_(std::move(ownHosts)),
      cookieName_(std::move(cookieName)) {}

// Takes as long whatever the guess, so timing tells nothing of the token.
bool RequestGuard::isToken(std::string_view given) const {
    unsigned difference = given.size() == token_.size() ? 0u : 1u;
    for (size_t i = 0; i < token_.size(); ++i) {
        const char g = i < given.size() ? given[i] : '\0';
        difference |= static_cast<unsigned>(static_cast<unsigned char>(g ^ token_[i]));
    }
    return difference == 0 && !token_.empty();
}

std::string RequestGuard::cookieToken(std::string_view cookies) const {
    const std::string key = cookieName_ + "=";
    for (size_t start = 0; start < cookies.size();) {
        size_t end = cookies.find(';', start);
        if (end == std::string_view::npos) {
            end = cookies.size();
        }
        std::string_view item = cookies.substr(start, end - start);
        while (!item.empty() && item.front() == ' ') {
            item.remove_prefix(1);
        }
        if (item.substr(0, key.size()) == key) {
            return std::string(item.substr(key.size()));
        }
        start = end + 1;
    }
    return {};
}

std::optional<std::string> RequestGuard::refusal(const Facts& request) const {
    if (std::find(ownHosts_.begin(), ownHosts_.end(), request.host) == ownHosts_.end()) {
        return "the Host header does not name this server";
    }
    if (request.origin && *request.origin != "http://" + request.host) {
        return "requests from another origin are refused";
    }
    if (!isToken(request.queryToken) && !isToken(request.headerToken) &&
        !isToken(cookieToken(request.cookies))) {
        return "a valid token is required";
    }
    return std::nullopt;
}

std::string RequestGuard::cookie() const {
    return cookieName_ + "=" + token_ + "; Path=/; HttpOnly; SameSite=Strict";
}

}  // namespace vireo::tools
