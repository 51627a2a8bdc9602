#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "json.hpp"
#include "platform/forms/form_model.hpp"

namespace vireo::tools {

// The host program's windowing system where there are no pixels: it keeps every form the
// plug-in opens, numbers the open ones, and announces top-level forms as they are shown
// and hidden. Readers and actors find forms here and act on them through the model.
class FormDesk final : public platform::FormRenderer {
  public:
    using Announce = std::function<void(const Json& event)>;
    // Hears every change of an open form, of a control or (kForm) of the form itself, on
    // the thread that made it.
    using Watch = std::function<void(int64_t instance, const platform::FormInstance& form,
                                     int32_t controlId)>;

    explicit FormDesk(Announce announce = {});
    ~FormDesk() override;

    std::unique_ptr<platform::FormView> open(platform::FormInstance& form,
                                             int64_t parentWindow) override;

    struct Entry {
        int64_t instance = 0;
        platform::FormInstance* form = nullptr;
    };
    // Open forms in the order they were opened.
    std::vector<Entry> forms() const;
    platform::FormInstance* find(int64_t instance) const;
    // The one open form numbered `number` (a page of a form numbered `in`, when given);
    // null with the reason when there is none or more than one.
    platform::FormInstance* findByNumber(int32_t number, std::optional<int32_t> in,
                                         std::string& why) const;
    std::optional<int64_t> instanceOf(const platform::FormInstance* form) const;

    // Set before the plug-in opens its forms.
    void setWatch(Watch watch) { watch_ = std::move(watch); }

    // The form as the control protocol lists it.
    Json describe(const Entry& entry) const;

  private:
    class View;
    void closed(int64_t instance);
    void changed(int64_t instance, int32_t controlId);
    void announce(int64_t instance, const platform::FormInstance& form, bool shown);

    Announce announce_;
    Watch watch_;
    mutable std::mutex mutex_;
    std::map<int64_t, platform::FormInstance*> open_;
    std::map<int64_t, bool> lastShown_;
    int64_t nextInstance_ = 1;
};

}  // namespace vireo::tools
