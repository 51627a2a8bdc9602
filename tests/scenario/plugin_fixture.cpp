/*
 * Drives the plug-in through its automation interface on a simulated platform: the module's own
 * entry point registers it, the class registry creates the option, and operations are called by
 * name. SetUp leaves an option but no running host. startHost, prepareHost and installOn each
 * build on the one before, so a test picks how far to go.
 */
#include "scenario/plugin_fixture.hpp"

namespace vireo::test {

using automation::Variant;

void PluginFixture::SetUp() {
    auto module = platform.library.load(VIREO_MODULE_PATH);
    ASSERT_TRUE(module);
    auto registerServer =
        reinterpret_cast<automation::DllRegisterServerFn>(module->symbol("DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    ASSERT_EQ(registerServer(), automation::kOk);
    createOption();
}

void PluginFixture::TearDown() {
    // The option goes first: a library counts as unused only when none of its objects is left.
    option.reset();
    registration.reset();
    automation::ClassRegistry::freeUnusedLibraries();
}

void PluginFixture::startHost(std::string_view model) {
    const auto hostModel = sim::hostModelNamed(model);
    ASSERT_TRUE(hostModel);
    platform.processes.setProcessNames({"init", "bash", std::string(hostModel->executable)});
    registration = std::make_unique<sim::HostRegistration>(hostModel->progId, host);
}

void PluginFixture::stopHost() {
    platform.processes.setProcessNames({"init", "bash"});
    registration.reset();
}

void PluginFixture::createOption() {
    ASSERT_EQ(automation::ClassRegistry::createObject("Vireo.VROObject", option), automation::kOk);
    ASSERT_TRUE(option);
}

automation::Status PluginFixture::callStatus(std::string_view name, std::vector<Variant> args) {
    Variant result;
    // The status goes back unchecked and the result is dropped, so a test can expect a dispatch
    // error here.
    return automation::invokeByName(*option, name, args, result);
}

Variant PluginFixture::call(std::string_view name, std::vector<Variant> args) {
    Variant result;
    const automation::Status status = automation::invokeByName(*option, name, args, result);
    // EXPECT, because ASSERT can't be used in a function that returns a value; after an error the
    // caller goes on with whatever `result` holds.
    EXPECT_EQ(status, automation::kOk) << name;
    return result;
}

void PluginFixture::prepareHost(std::string_view model) {
    startHost(model);
    platform.processes.setWindowTitles({"Rotator"});
    platform.files.makeDirectories("C:\\KvFenwick");
    // The folder doesn't depend on `model`: a sorrel host gets this file too.
    platform.files.writeAll("C:\\KvFenwick\\Rotator.Option", "[Description]\nState=2\n");
}

void PluginFixture::installOn(std::string_view model, int32_t bSimulating) {
    prepareHost(model);
    // Install answers false when it went through.
    ASSERT_EQ(call("Install", {int32_t{11}, int32_t{0}, bSimulating}), Variant(false));
}

void PluginFixture::expectOneBox(std::string_view text, std::string_view title,
                                 platform::Buttons buttons, platform::Icon icon) {
    const auto boxes = platform.ui.boxes();
    // ASSERT, since the lines below index the first box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].request.text, text);
    EXPECT_EQ(boxes[0].request.title, title);
    EXPECT_EQ(boxes[0].request.buttons, buttons);
    EXPECT_EQ(boxes[0].request.icon, icon);
}

std::vector<int32_t> PluginFixture::prototypeIdentities() const {
    std::vector<int32_t> identities;
    for (const auto& item : host->callsOf("SetSeqCmdItem")) {
        // An argument that is no number becomes 0 instead of being skipped, so positions still
        // match the registration order.
        identities.push_back(item.arguments[2].toInt32().value_or(0));
    }
    return identities;
}

}  // namespace vireo::test
