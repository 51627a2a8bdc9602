#pragma once

#include <optional>
#include <string_view>

namespace vireo::sim {

// The four platform models a host can be, with the executable it runs as and the ProgID
// of its automation object.
struct HostModel {
    std::string_view name;        // "sorrel"
    std::string_view executable;  // "SorrelView.exe"
    std::string_view progId;      // "KV.VELMONT.SORREL.1"
    // Where the plug-in keeps its files on this model (Larkin shares the first model's).
    std::string_view baseFolder;  // "C:\\KvSorrel\\"
};

inline constexpr HostModel kHostModels[] = {
    {"sorrel", "SorrelView.exe", "KV.VELMONT.SORREL.1", "C:\\KvSorrel\\"},
    {"fenwick", "Fenwick.exe", "KV.VELMONT.FENWICK.1", "C:\\KvFenwick\\"},
    {"larkin", "Larkin.exe", "KV.VELMONT.LARKIN.1", "C:\\KvSorrel\\"},
    {"ostrea", "Ostrea.exe", "KV.VELMONT.OSTREA.1", "C:\\KvOstrea\\"},
};

std::optional<HostModel> hostModelNamed(std::string_view name);

}  // namespace vireo::sim
