// Feeds arbitrary bytes as the controller's reply to every platform operation of the first
// CAN kind, and as a command to the simulated controller that answers them.
#include <cmath>
#include <cstdint>
#include <string>

#include "core/hostlink/host_link.hpp"
#include "core/state/readings.hpp"
#include "instrument/controller_commands.hpp"
#include "platform/queue_event_loop.hpp"
#include "platform/services.hpp"
#include "sim/host/platform_model.hpp"
#include "sim/host/sim_host.hpp"
#include "sim/host/sorrel_controller.hpp"

namespace {

using namespace vireo;

// Members are built in the order they are declared, so the clock, the loop and the services scope
// stand before the host and the link that come after them. The controller callback ignores the
// command text and reads reply at each call, so one assignment changes the answer to every
// operation.
struct Peers {
    Peers() : loop(clock), scope({&clock, &loop}) {
        host->sim_setController([this](const std::string&) {
            return sim::ControllerReply{0, reply, ""};
        });
        link->hostKind = HostKind::Sorrel;
    }
    platform::ScaledClock clock{1000.0};
    platform::QueueEventLoop loop;
    platform::ScopedServices scope;
    automation::Ref<sim::SimHost> host = automation::makeRef<sim::SimHost>();
    std::shared_ptr<CHostLink> link =
        std::make_shared<CHostLink>(automation::Ref<automation::Dispatch>(host.get()));
    ControllerCommands commands{*link};
    sim::PlatformModel model;
    sim::SorrelController controller{model};
    std::string reply;
};

// Volatile writes keep the compiler from dropping the computations whose results are otherwise
// unused.
volatile double sink = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built once and kept between inputs, so state left in the link or the model carries over to
    // the next input.
    static Peers peers;
    const std::string input(reinterpret_cast<const char*>(data), size);

    peers.reply = input;
    const int statuses[] = {peers.commands.chamberStatus(), peers.commands.positionStatus(),
                            peers.commands.temperatureStatus(), peers.commands.fieldStatus()};
    for (const int status : statuses) {
        sink = sink + status;
    }
    sink = peers.commands.temperature() + peers.commands.field() + peers.commands.position();
    for (const double number : ParseControllerReply(input, kDataRecordNumbers)) {
        const double reading = ReplyReading(number);
        if (!std::isfinite(reading))
            __builtin_trap();  // a record never holds a non-number from the controller
    }

    // The same bytes now go the other way, as a command, straight to the controller and not
    // through the link.
    const auto answer = peers.controller.answer(input);
    sink = sink + static_cast<double>(answer.reply.size() + answer.error.size());
    // The host outlives the input, so its record of calls is emptied here.
    peers.host->clearCalls();
    return 0;
}
