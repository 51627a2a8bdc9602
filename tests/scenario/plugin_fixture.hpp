#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "automation/class_registry.hpp"
#include "sim/host/host_models.hpp"
#include "sim/host/sim_host.hpp"
#include "support/test_platform.hpp"

namespace vireo::test {

// The plug-in installed the way the host does it: the module is registered, the host
// offers its automation object, and the option is created by ProgID and called by name.
class PluginFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the host process of `model` and offers its automation object.
    void startHost(std::string_view model);
    void stopHost();
    void createOption();
    // Calls an IOption operation by name; fails the test on a dispatch error.
    automation::Variant call(std::string_view name, std::vector<automation::Variant> args = {});
    automation::Status callStatus(std::string_view name, std::vector<automation::Variant> args);
    // Runs `model`'s host with everything install checks in place.
    void prepareHost(std::string_view model);
    // Installs on a host where every check passes.
    void installOn(std::string_view model, int32_t bSimulating = 1);
    // Exactly one box was shown since the records were cleared, with these words.
    void expectOneBox(std::string_view text, std::string_view title, platform::Buttons buttons,
                      platform::Icon icon);
    // Identities the option handed to SetSeqCmdItem, in registration order.
    std::vector<int32_t> prototypeIdentities() const;

    TestPlatform platform;
    automation::Ref<sim::SimHost> host = automation::makeRef<sim::SimHost>();
    std::unique_ptr<sim::HostRegistration> registration;
    automation::Ref<automation::Dispatch> option;
};

}  // namespace vireo::test
