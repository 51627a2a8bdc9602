/*
 * Makes the token of a local server and judges a request in a fixed order: Host, then Origin, then
 * token. The first check that fails returns its reason as text, and nullopt means that none
 * failed.
 */
#include "request_guard.hpp"

#include <algorithm>
#include <random>

#include "platform/numeric_text.hpp"

namespace vireo::tools {

std::string randomToken() {
    std::random_device device;
    std::string token;
    for (int i = 0; i < 4; ++i) {
        // Padded with zeros, so four draws give 32 characters: 0x2a becomes "0000002a".
        token += platform::formatC("%08x", static_cast<unsigned>(device()));
    }
    return token;
}

RequestGuard::RequestGuard(std::string token, std::vector<std::string> ownHosts)
    : token_(std::move(token)), ownHosts_(std::move(ownHosts)) {}

// Takes as long whatever the guess, so timing tells nothing of the token.
bool RequestGuard::isToken(std::string_view given) const {
    unsigned difference = given.size() == token_.size() ? 0u : 1u;
    for (size_t i = 0; i < token_.size(); ++i) {
        const char g = i < given.size() ? given[i] : '\0';
        difference |= static_cast<unsigned>(static_cast<unsigned char>(g ^ token_[i]));
    }
    // With an empty token_ even an empty guess is refused.
    return difference == 0 && !token_.empty();
}

std::optional<std::string> RequestGuard::refusal(const Facts& request) const {
    if (std::find(ownHosts_.begin(), ownHosts_.end(), request.host) == ownHosts_.end()) {
        return "the Host header does not name this server";
    }
    // A request without an Origin passes this check; Host was matched against ownHosts_ above.
    if (request.origin && *request.origin != "http://" + request.host) {
        return "requests from another origin are refused";
    }
    if (request.needsToken && !isToken(request.queryToken) && !isToken(request.headerToken)) {
        return "a valid token is required";
    }
    return std::nullopt;
}

}  // namespace vireo::tools
