#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "sim/host/host_models.hpp"
#include "sim/host/sim_host.hpp"
#include "support/test_platform.hpp"

namespace vireo::test {

// The host program of `model` running, with every install check passing (Fenwick's
// rotator option activated, Ostrea's "Rotator" window open), and its automation object
// offered for as long as the returned registration lives.
inline std::unique_ptr<sim::HostRegistration> runHostProcess(TestPlatform& platform,
                                                             std::string_view model,
                                                             automation::Ref<sim::SimHost> host) {
    const auto hostModel = sim::hostModelNamed(model).value();
    platform.processes.setProcessNames({std::string(hostModel.executable)});
    platform.processes.setWindowTitles({"Rotator"});
    platform.files.makeDirectories("C:\\KvFenwick");
    platform.files.writeAll("C:\\KvFenwick\\Rotator.Option", "[Description]\nState=2\n");
    return std::make_unique<sim::HostRegistration>(hostModel.progId, std::move(host));
}

}  // namespace vireo::test
