/*
 * Packs the caller's text, title, buttons, icon and owner flag into one request and returns the
 * answer of the platform's UI service unchanged.
 */
#include "core/helpers/message_box.hpp"

#include "platform/services.hpp"

namespace vireo {

platform::Answer ShowMessage(std::string_view text, std::string_view title,
                             platform::Buttons buttons, platform::Icon icon, bool hasOwner) {
    platform::MessageBoxRequest request;
    request.text = std::string(text);
    request.title = std::string(title);
    request.buttons = buttons;
    request.icon = icon;
    request.hasOwner = hasOwner;
    return platform::services().ui->messageBox(request);
}

}  // namespace vireo
