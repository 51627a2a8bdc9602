#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vireo::tools {

// A fresh secret for a local server: 128 random bits as hex.
std::string randomToken();

// What the local server checks on every request before it runs anything: Host and Origin
// naming this server (so a foreign page that rebinds its own name to this address is
// refused) and, where it is needed, the token (a page may not hold it in a cross-site
// request).
class RequestGuard {
  public:
    // `ownHosts`: the Host values this server answers to ("127.0.0.1:8080").
    RequestGuard(std::string token, std::vector<std::string> ownHosts);

    struct Facts {
        std::string host;
        std::optional<std::string> origin;
        std::string queryToken;
        std::string headerToken;
        bool needsToken = true;
    };
    // Why the request is refused; nothing when it may run.
    std::optional<std::string> refusal(const Facts& request) const;

  private:
    bool isToken(std::string_view given) const;

    std::string token_;
    std::vector<std::string> ownHosts_;
};

}  // namespace vireo::tools
