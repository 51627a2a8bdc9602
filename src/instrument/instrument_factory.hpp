#pragma once

#include <memory>

#include "core/state/kinds.hpp"
#include "instrument/hw_base.hpp"

namespace vireo {

class CHostLink;

// The instrument of the given kind, constructed (and showing its own start-up failure).
std::shared_ptr<CHW_Base> CreateInstrument(HardwareKind kind, std::shared_ptr<CHostLink> host);

}  // namespace vireo
