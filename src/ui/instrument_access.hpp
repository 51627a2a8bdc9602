#pragma once

#include <memory>

#include "core/state/option_state.hpp"
#include "instrument/hw_base.hpp"

namespace vireo::ui {

// The instrument the pages act on; null while nothing is installed.
inline std::shared_ptr<CHW_Base> currentInstrument() {
    return optionState().instrument.load();
}

}  // namespace vireo::ui
