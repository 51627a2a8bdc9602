// Host calls from worker threads reach an object of the user-interface apartment through
// the global interface table, while that thread keeps its messages flowing. Prints its own
// "N passed, N failed" line.
#include <windows.h>

#include "check_report.hpp"
// COM start-up needs the declarations above first.
#include <objbase.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "automation/operation_table.hpp"
#include "automation/win32/com_bridge.hpp"
#include "platform/clock.hpp"
#include "platform/win32/message_loop.hpp"

namespace {

using namespace vireo;
using automation::Variant;

// A host-like object that remembers on which thread it was called.
class Recorder final : public automation::RefCounted<automation::Dispatch> {
  public:
    Recorder() {
        table_.add(1, "GetTemperature", 2, [this](std::span<Variant> a, Variant& result) {
            calledOn = GetCurrentThreadId();
            a[0].assign(Variant(4.2));
            a[1].assign(Variant(int32_t{1}));
            result = Variant(int32_t{0});
            return automation::kOk;
        });
    }
    automation::Status idOfName(std::string_view name, int32_t& id) override {
        return table_.idOfName(name, id);
    }
    automation::Status invoke(int32_t id, std::span<Variant> args, Variant& result) override {
        return table_.invoke(id, args, result);
    }
    std::atomic<DWORD> calledOn{0};

  private:
    automation::OperationTable table_;
};

}  // namespace

int main() {
    CoInitialize(nullptr);
    platform::RealClock clock;
    platform::MessageLoop loop(clock);
    auto recorder = automation::makeRef<Recorder>();
    IDispatch* com = automation::newComDispatch(recorder, automation::kIidDispatch);
    com->AddRef();
    auto client = automation::wrapComDispatch(com);

    std::atomic<bool> done{false};
    double temperature = 0;
    int32_t status = 0;
    automation::Status result = automation::kFail;
    std::thread worker([&] {
        Variant t(0.0), s(int32_t{0}), answer;
        Variant args[] = {Variant::reference(t), Variant::reference(s)};
        result = automation::invokeByName(*client, "GetTemperature", args, answer);
        temperature = t.toDouble().value_or(0);
        status = s.toInt32().value_or(0);
        done = true;
    });
    // The user-interface thread waits the way every wait of it must: messages flowing.
    const bool finished = loop.runUntil([&] { return done.load(); }, 10000);
    worker.join();
    check(finished && result == automation::kOk, "a worker's call completes");
    check(recorder->calledOn == GetCurrentThreadId(), "the call runs on the object's own thread");
    check(temperature == 4.2 && status == 1, "outputs come back to the worker");

    client.reset();
    com->Release();
    CoUninitialize();
    return report().finish();
}
