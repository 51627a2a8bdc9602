#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "core/state/ports.hpp"
#include "measurement/torque_statistics.hpp"
#include "platform/worker_thread.hpp"
#include "ui/measure/measure_display.hpp"

namespace vireo {
class CHW_Base;
}

namespace vireo::ui {

struct MeasureWindow;

// The measurement dialog (form 218): live values ("Monitor"), a measurement of N readings
// with its statistics ("Measure"), the calibration coil, and the display of a sequence
// measurement while one runs. Monitoring and measuring run on one worker thread; the
// user-interface thread only clears the flags that stop it.
class CDlgMeasure final : public MeasurementDialogPort {
  public:
    static constexpr int32_t kDefaultCount = 25;
    static constexpr int32_t kMaxCount = 1000;
    static constexpr int64_t kReadingPauseMs = 1200;
    static constexpr int32_t kOffsetFromMain = 30;  // pixels right and down of the main dialog

    CDlgMeasure();
    ~CDlgMeasure() override;

    void createWindow(platform::FormInstance& owner) override;
    void open(const std::string& tableName) override;
    void stopMonitorThread() override;
    void destroyWindow() override;
    void prepareSequence(int32_t count) override;
    void showSequenceReading(const DataRecord& record) override;
    void finishSequence(double torqueMean, double torqueDeviation) override;
    void setStatusText(const std::string& text) override;

    // The window's form; null while there is none.
    platform::FormInstance* form();
    // A worker is monitoring or measuring.
    bool busy() const { return workerRunning_; }

  private:
    enum class Mode { Monitor, Measure };
    // One reading with everything the display and the statistics need of it.
    struct Reading {
        MeasureValues values;
        HiddenValues hidden;
    };

    std::shared_ptr<MeasureWindow> window() const;
    void onEvent(MeasureWindow& window, const platform::ControlEvent& event);
    void measureClicked(MeasureWindow& window);
    void setCoilClicked(MeasureWindow& window);
    void closeClicked(MeasureWindow& window);
    void hide(MeasureWindow& window);
    void startWorker(Mode mode, int32_t count);
    // Stops the worker and waits for it in a nested loop of the user-interface thread.
    void stopWorker();
    bool tableLoaded() const;

    // The worker's side.
    void work(Mode mode, int32_t count, MeasureWindow& window, CHW_Base& instrument);
    void monitor(MeasureWindow& window, CHW_Base& instrument);
    void measure(int32_t count, MeasureWindow& window, CHW_Base& instrument);
    Reading takeReading(CHW_Base& instrument);
    // The pause between readings; ends early once `flag` is cleared.
    static void pauseWhile(const std::atomic<bool>& flag);
    void show(MeasureWindow& window, const Reading& reading, bool withDeviation);
    void writeInteractiveRow(CHW_Base& instrument);
    HiddenValues hiddenValues(const CHW_Base* instrument) const;
    // Zero-field ratio, coefficient and torque of the loaded table at the user temperature.
    static void lookUpTorque(MeasureValues& values);

    mutable std::mutex mutex_;
    std::shared_ptr<MeasureWindow> window_;
    std::string tableName_;
    MeasureValues values_;
    bool sequenceHoldsDialog_ = false;  // no worker starts while a sequence runs

    std::atomic<bool> measuring_{false};
    std::atomic<bool> monitoring_{false};
    std::atomic<bool> workerRunning_{false};
    // Read and updated by whoever drives the display: the worker, or a sequence
    // measurement once the worker has ended.
    RangeWatch watch_;
    platform::WorkerThread worker_;  // user-interface thread only; joined before the rest goes
};

}  // namespace vireo::ui
