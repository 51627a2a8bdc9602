#pragma once

#include <cstdint>
#include <string>

namespace vireo {

// Narrow views of the single objects that live above the core, so that install, uninstall
// and the sequence start check reach them without knowing their classes.

// The main dialog (form 201) as install and uninstall see it.
class MainDialogPort {
  public:
    virtual ~MainDialogPort() = default;
    // Creates and shows the window, enables it and loads the bridge defaults.
    virtual void openForInstall(int32_t parentWindow) = 0;
    virtual void showWindow() = 0;
    // Refuses (after telling the user) while a calibration sequence runs; otherwise stops
    // the measurement monitor and agrees.
    virtual bool CanDeactivate() = 0;
    virtual void destroyWindow() = 0;
    // The Cal Table page's table name, empty when none is selected.
    virtual std::string calibrationTableName() const = 0;
};

// The calibration sequence window: a calibration runs while it is shown.
class CalibrationRunPort {
  public:
    virtual ~CalibrationRunPort() = default;
    virtual bool isShown() const = 0;
};

}  // namespace vireo
