#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.hpp"

namespace vireo::platform {

// Registry-like keys ("HKEY_LOCAL_MACHINE\SOFTWARE\Korvald\Vireo\Configuration") holding
// named text values, plus private-profile (INI) reads. Key names compare without regard
// to letter case, as the registry's do. The empty value name is the key's default value.
class Config {
  public:
    virtual ~Config();

    virtual bool keyExists(std::string_view key) const = 0;
    virtual std::optional<std::string> readString(std::string_view key,
                                                  std::string_view name) const = 0;
    // Creates the key and its parents as needed.
    virtual bool writeString(std::string_view key, std::string_view name,
                             std::string_view value) = 0;
    // Removes the key with all its values and subkeys; false when it did not exist.
    virtual bool deleteTree(std::string_view key) = 0;

    // The leading integer of `key` in `[section]` of an INI file; `fallback` when the
    // file, the section or the key is missing.
    virtual int readProfileInt(std::string_view iniPath, std::string_view section,
                               std::string_view key, int fallback) const = 0;
};

// Keys and values kept in a text file in the layout of a registry export:
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Korvald\Vireo\Configuration]
//   "BRIDGE2_DEFAULT"="2, 400.00, 10.00, 0, 1, 10.00"
// Every write rewrites the file whole, so another process sees the old or the new one.
class FileConfig final : public Config {
  public:
    FileConfig(Files& files, std::string registryFile);

    bool keyExists(std::string_view key) const override;
    std::optional<std::string> readString(std::string_view key,
                                          std::string_view name) const override;
    bool writeString(std::string_view key, std::string_view name, std::string_view value) override;
    bool deleteTree(std::string_view key) override;
    int readProfileInt(std::string_view iniPath, std::string_view section, std::string_view key,
                       int fallback) const override;

  private:
    using Values = std::map<std::string, std::string>;  // value name -> text
    using Keys = std::map<std::string, Values>;         // upper-cased key path -> values

    Keys loadLocked() const;
    bool saveLocked(const Keys& keys);

    Files& files_;
    std::string registryFile_;
    mutable std::mutex mutex_;
};

std::string upperAscii(std::string_view text);

}  // namespace vireo::platform
