#include <cctype>

#include "platform/files.hpp"

namespace vireo::platform {

namespace fs = std::filesystem;

RootedFiles::RootedFiles(fs::path root) : root_(std::move(root)) {}

fs::path RootedFiles::nativePath(std::string_view systemPath) const {
    std::string rest(systemPath);
    for (char& c : rest) {
        if (c == '\\') {
            c = '/';
        }
    }
    fs::path result = root_;
    if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
        result /=
            std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0]))));
        rest.erase(0, 2);
    }
    while (!rest.empty() && rest.front() == '/') {
        rest.erase(0, 1);
    }
    return rest.empty() ? result : result / rest;
}

}  // namespace vireo::platform
