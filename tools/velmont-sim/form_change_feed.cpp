/*
 * Gathers changed instances in a set and lets a worker thread post one flush for them to the event
 * loop, where the forms are read and the events published. The worker and the posted flushes share
 * one state object, which a flush keeps alive even after the feed is gone. The loop and the desk
 * are only referenced there, so the desk must outlive the flushes still posted.
 */
#include "form_change_feed.hpp"

namespace vireo::tools {

namespace {

constexpr auto kQuietTime = std::chrono::milliseconds(100);

}  // namespace

FormChangeFeed::FormChangeFeed(platform::EventLoop& loop, const FormDesk& desk, Publish publish,
                               CalibrationMoved moved)
    : shared_(std::make_shared<Shared>(loop, desk, std::move(publish), std::move(moved))),
      thread_([this] { run(); }) {}

FormChangeFeed::~FormChangeFeed() {
    stop();
}

void FormChangeFeed::changed(int64_t instance) {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->changed.insert(instance);
    }
    shared_->wake.notify_one();
}

void FormChangeFeed::stop() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->wake.notify_one();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void FormChangeFeed::run() {
    std::unique_lock lock(shared_->mutex);
    for (;;) {
        // While a flush is still posted no other is, so a slow loop gathers no backlog; later
        // changes join the set that flush will take.
        shared_->wake.wait(lock, [this] {
            return shared_->stopping || (!shared_->changed.empty() && !shared_->posted);
        });
        if (shared_->stopping) {
            return;
        }
        shared_->posted = true;
        // The mutex is held here and flush() locks it too, so post() must not run the task inline.
        shared_->loop.post([shared = shared_] { shared->flush(); });
        // Only stop() ends this pause early; a change merely wakes the wait, which goes on.
        shared_->wake.wait_for(lock, kQuietTime, [this] { return shared_->stopping; });
    }
}

void FormChangeFeed::Shared::flush() {
    std::set<int64_t> instances;
    {
        std::lock_guard lock(mutex);
        instances.swap(changed);
        posted = false;
    }
    wake.notify_one();
    for (const int64_t instance : instances) {
        const platform::FormInstance* form = desk.find(instance);
        // The form was closed between its change and this flush.
        if (form == nullptr) {
            continue;
        }
        const int32_t number = form->definition().number;
        if (form->shown()) {
            publish(Json::object_t{{"event", "formChanged"},
                                   {"instance", instance},
                                   {"number", static_cast<int64_t>(number)}});
        }
        if (number != kCalibrationWindow) {
            continue;
        }
        CalibrationView view = viewCalibration(form);
        std::string told = dumpJson(Json(view.members));
        // Several changes that leave the view the same are told once. The text is kept for a
        // hidden view too, so `moved` also hears of the run's form being hidden.
        if (told == calibration) {
            continue;
        }
        calibration = std::move(told);
        if (view.shown) {
            Json::object_t event = view.members;
            event["event"] = "calibrationProgress";
            publish(Json(std::move(event)));
        }
        if (moved) {
            moved(view);
        }
    }
}

}  // namespace vireo::tools
