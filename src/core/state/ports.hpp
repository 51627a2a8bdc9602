#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/forms/form_model.hpp"

namespace vireo {
struct CalibrationRequest;
struct DataRecord;
}  // namespace vireo

namespace vireo {

// Narrow views of the single objects that live above the core, so that install, uninstall,
// the sequence commands, the measurement and the calibration reach each other without
// knowing their classes.

// The sample information of the Sample page, in field order: title, name, description,
// mass, volume.
using SampleInfo = std::array<std::string, 5>;

// The main dialog (form 201) and what its pages hold. Each operation is safe from any
// thread.
class MainDialogPort {
  public:
    virtual ~MainDialogPort() = default;
    // Creates and shows the window, enables it and loads the bridge defaults.
    virtual void openForInstall(int64_t parentWindow) = 0;
    virtual void showWindow() = 0;
    // Refuses (after telling the user) while a calibration sequence runs; otherwise stops
    // the measurement monitor and agrees.
    virtual bool CanDeactivate() = 0;
    virtual void destroyWindow() = 0;
    // The Cal Table page's table name, empty when none is selected.
    virtual std::string calibrationTableName() const = 0;
    virtual std::string tablePath() const = 0;
    // A run or a rebuild loaded the table at `path`: the Cal Table page names it as its
    // Browse would. User-interface thread.
    virtual void takeLoadedTable(const std::string& path) = 0;

    virtual void SetDataFile(const std::string& path) = 0;
    virtual std::string dataFilePath() const = 0;
    // Empty while there is no current data file.
    virtual std::string dataFileName() const = 0;
    virtual SampleInfo sampleInfo() const = 0;
    virtual void SetSampleEditable(bool editable) = 0;
    virtual bool channel2On() const = 0;
    virtual bool channel3On() const = 0;
    virtual void setStatusText(const std::string& text) = 0;
    virtual std::string helpFilePath() const = 0;
    virtual std::string dataFileMask() const = 0;
    virtual void setDataFileMask(const std::string& path) = 0;
    virtual void SelectPage(int32_t index) = 0;
    // The window's form; null while it has no window.
    virtual platform::FormInstance* form() = 0;
};

// The measurement dialog (form 218), owned by the main dialog's window.
class MeasurementDialogPort {
  public:
    virtual ~MeasurementDialogPort() = default;
    virtual void createWindow(platform::FormInstance& owner) = 0;
    // Shows the dialog for a measurement with the table named.
    virtual void open(const std::string& tableName) = 0;
    // Stops the dialog's worker (no row is written) and waits for a running sequence
    // measurement to end; returns once nothing of the measurement uses the instrument.
    virtual void stopMonitorThread() = 0;
    virtual void destroyWindow() = 0;

    // A sequence measurement borrows the dialog (from the run's thread): it stops the
    // dialog's own readings and locks its controls, shows each record and the result.
    virtual void prepareSequence(int32_t count) = 0;
    virtual void showSequenceReading(const DataRecord& record) = 0;
    virtual void finishSequence(double torqueMean, double torqueDeviation) = 0;
    virtual void setStatusText(const std::string& text) = 0;
};

// The calibration dialog (form 207), owned by the main dialog's window.
class CalibrationDialogPort {
  public:
    virtual ~CalibrationDialogPort() = default;
    virtual void createWindow(platform::FormInstance& owner) = 0;
    virtual void hide() = 0;
    // Shows the dialog beside the main dialog on its first tab.
    virtual void open() = 0;
    // Its own Install page's chamber state.
    virtual void RefreshChamber() = 0;
    // Calibrate becomes available again (a measurement no longer holds the instrument).
    virtual void enableCalibrate() = 0;
    // Starts a background run in the sequence window with the Temp / Field page's options;
    // false when nothing started (a run is shown).
    virtual bool startBackground(const CalibrationRequest& request) = 0;
    // When the table has an interrupted run, asks whether to resume it and, on Yes, resumes
    // it in the sequence window; true when it did.
    virtual bool offerResume(const std::string& tablePath) = 0;
    virtual void destroyWindow() = 0;
};

// The calibration sequence window: a calibration runs while it is shown.
class CalibrationRunPort {
  public:
    virtual ~CalibrationRunPort() = default;
    virtual bool isShown() const = 0;
};

}  // namespace vireo
