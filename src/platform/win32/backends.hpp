#pragma once

#include "platform/config.hpp"
#include "platform/ui_services.hpp"

namespace vireo::platform {

// The system registry: "HKEY_LOCAL_MACHINE\SOFTWARE\..." and the other root names.
class RegistryConfig final : public Config {
  public:
    bool keyExists(std::string_view key) const override;
    std::optional<std::string> readString(std::string_view key,
                                          std::string_view name) const override;
    bool writeString(std::string_view key, std::string_view name, std::string_view value) override;
    bool deleteTree(std::string_view key) override;
    int readProfileInt(std::string_view iniPath, std::string_view section, std::string_view key,
                       int fallback) const override;
};

// Message boxes, the common file dialogs and the compiled-help viewer.
class Win32Ui final : public UiServices {
  public:
    Answer messageBox(const MessageBoxRequest& request) override;
    std::optional<std::string> chooseFile(const FileChooserRequest& request) override;
    bool showHelp(std::string_view helpFile, std::string_view topic) override;
};

}  // namespace vireo::platform
