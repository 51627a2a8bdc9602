#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "calibration_view.hpp"
#include "form_desk.hpp"
#include "json.hpp"
#include "platform/event_loop.hpp"

namespace vireo::tools {

// Tells which of the plug-in's shown forms changed ("formChanged"), at most once per form
// each 100 ms of real time however fast the clock runs, and how a shown calibration run
// moved ("calibrationProgress"). Forms are read on the user-interface thread, where they
// are never closed under the reader's feet.
class FormChangeFeed {
  public:
    using Publish = std::function<void(const Json& event)>;
    using CalibrationMoved = std::function<void(const CalibrationView& view)>;

    FormChangeFeed(platform::EventLoop& loop, const FormDesk& desk, Publish publish,
                   CalibrationMoved moved);
    ~FormChangeFeed();
    FormChangeFeed(const FormChangeFeed&) = delete;
    FormChangeFeed& operator=(const FormChangeFeed&) = delete;

    // From any thread: a control of the open form `instance`, or the form itself, changed.
    void changed(int64_t instance);
    // Posts no more; what was posted still runs with the loop.
    void stop();

  private:
    struct Shared {
        Shared(platform::EventLoop& loop, const FormDesk& desk, Publish publish,
               CalibrationMoved moved)
            : loop(loop), desk(desk), publish(std::move(publish)), moved(std::move(moved)) {}
        void flush();

        platform::EventLoop& loop;
        const FormDesk& desk;
        Publish publish;
        CalibrationMoved moved;
        std::mutex mutex;
        std::condition_variable wake;
        std::set<int64_t> changed;
        bool posted = false;
        bool stopping = false;
        std::string calibration;  // what was last told, on the loop thread
    };
    void run();

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace vireo::tools
