#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/state/option_state.hpp"
#include "form_desk.hpp"
#include "instrument/hw_base.hpp"
#include "measurement/sequence_data_file.hpp"
#include "option/option.hpp"
#include "sim/canlink/sim_can_control.hpp"
#include "sim/host/host_models.hpp"
#include "sim/host/sim_host.hpp"
#include "support/test_platform.hpp"
#include "ui/main/main_dialog.hpp"

namespace vireo::test {

// The measurement dialog as the main dialog sees it, until the measurement joins.
class FakeMeasurementDialog final : public MeasurementDialogPort {
  public:
    void createWindow(platform::FormInstance&) override { ++created; }
    void open(const std::string& tableName) override { opened.push_back(tableName); }
    void stopMonitorThread() override {
        ++stops;
        if (SequenceDataFile* file = optionState().sequenceDataFile) {
            file->waitForRun();  // as the port promises
        }
    }
    void destroyWindow() override { ++destroyed; }
    void prepareSequence(int32_t count) override { prepared.push_back(count); }
    void showSequenceReading(const DataRecord& record) override {
        std::lock_guard lock(mutex);
        shownTemperatures.push_back(record.values[kRecordTemperature]);
    }
    void finishSequence(double torqueMean, double) override {
        std::lock_guard lock(mutex);
        finishedTorques.push_back(torqueMean);
    }
    void setStatusText(const std::string& text) override {
        std::lock_guard lock(mutex);
        statusTexts.push_back(text);
    }
    std::mutex mutex;  // the run's thread reports here
    std::vector<int32_t> prepared;
    std::vector<double> shownTemperatures;
    std::vector<double> finishedTorques;
    std::vector<std::string> statusTexts;
    std::vector<std::string> opened;
    int created = 0;
    int stops = 0;
    int destroyed = 0;
};

class FakeCalibrationDialog final : public CalibrationDialogPort {
  public:
    void createWindow(platform::FormInstance&) override { ++created; }
    void hide() override { ++hides; }
    void open() override { ++opens; }
    bool startBackground(const CalibrationRequest&) override { return false; }
    bool offerResume(const std::string&) override { return false; }
    void RefreshChamber() override { ++refreshes; }
    void enableCalibrate() override { ++calibrateEnables; }
    void destroyWindow() override { ++destroyed; }
    int created = 0;
    int hides = 0;
    int opens = 0;
    int refreshes = 0;
    int calibrateEnables = 0;
    int destroyed = 0;
};

class FakeCalibrationRun final : public CalibrationRunPort {
  public:
    bool isShown() const override { return shown; }
    bool shown = false;
};

// The plug-in installed into the simulated host by name, its forms kept by the form desk
// as velmont-sim keeps them, and a clock that moves only when a test moves it.
class MainDialogTest : public ::testing::Test {
  protected:
    MainDialogTest();
    void SetUp() override;
    void TearDown() override;

    void runHost(std::string_view model);
    // Installs on `model`; 1 simulates, 65536 starts the host's hardware instrument.
    void install(std::string_view model, int32_t bSimulating = 1);
    bool uninstall();
    automation::Variant call(std::string_view name, std::vector<automation::Variant> args = {});

    platform::FormInstance& mainForm();
    platform::FormInstance& page(int32_t number);
    // Moves the clock by `count` refresh periods, running the timers as they come due.
    void ticks(int count);
    std::vector<platform::RecordedBox> boxes() const { return platform.ui.boxes(); }

    TestPlatform platform;
    tools::FormDesk desk;
    std::unique_ptr<platform::ScopedServices> formsScope;
    ui::CDlgMain dialog;
    FakeMeasurementDialog measurement;
    FakeCalibrationDialog calibration;
    FakeCalibrationRun calibrationRun;
    sim::SimCanControl can;
    automation::Ref<sim::SimHost> simHost = automation::makeRef<sim::SimHost>();
    std::unique_ptr<sim::HostRegistration> registration;
    automation::Ref<COption> option{new COption};

  private:
    OptionState saved_;
};

}  // namespace vireo::test
