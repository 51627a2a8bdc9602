/*
 * Picks the instrument class for a hardware kind and hands it the host link; a value outside the
 * listed kinds gets the simulated instrument, so the result is not null.
 */
#include "instrument/instrument_factory.hpp"

#include "instrument/hw_can1.hpp"
#include "instrument/hw_can2.hpp"
#include "instrument/hw_sim.hpp"

namespace vireo {

std::shared_ptr<CHW_Base> CreateInstrument(HardwareKind kind, std::shared_ptr<CHostLink> host) {
    switch (kind) {
        case HardwareKind::Can1:
            return std::make_shared<CHW_CAN1>(std::move(host));
        case HardwareKind::Can2:
            return std::make_shared<CHW_CAN2>(std::move(host));
        case HardwareKind::Sim:
        default:
            return std::make_shared<CHW_Sim>(std::move(host));
    }
}

}  // namespace vireo
