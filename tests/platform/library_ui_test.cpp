/*
 * Tests the services around the program: loading libraries, answering dialogs and holding a worker
 * thread. Real libraries are found through search folders, while the in-process variant serves
 * symbol tables handed to it. The scripted dialogs take their answers from a queue, a callback or
 * a default and keep a record of each request. The pause gate is tested with a real worker and
 * atomic flags.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/library.hpp"
#include "platform/pause_gate.hpp"
#include "platform/ui_services.hpp"
#include "support/test_platform.hpp"

namespace vireo::platform {
namespace {

TEST(SystemLibrary, MapsPlatformNamesToSharedObjects) {
    EXPECT_EQ(SystemLibrary::nativeFileName("CanLink.dll"), "libCanLink.so");
    EXPECT_EQ(SystemLibrary::nativeFileName("SorrelComm.DLL"), "libSorrelComm.so");
    EXPECT_EQ(SystemLibrary::nativeFileName("C:\\Kv\\Foo.dll"), "C:/Kv/libFoo.so");
    // A name that is already native passes through unchanged, without a second prefix.
    EXPECT_EQ(SystemLibrary::nativeFileName("/opt/libvireo.so"), "/opt/libvireo.so");
}

TEST(SystemLibrary, LoadsFromItsSearchFoldersAndFindsEntryPoints) {
    SystemLibrary library;
    library.addSearchFolder(test::buildBinFolder());
    auto module = library.load("vireo.dll");
    ASSERT_TRUE(module);
    void* entry = module->symbol("DllCanUnloadNow");
    EXPECT_NE(entry, nullptr);
    EXPECT_EQ(module->symbol("KV_NoSuchEntry"), nullptr);
    // Looks up the module from an address inside it, and expects an absolute path even if the
    // module was loaded by a relative one.
    EXPECT_EQ(library.modulePathOf(entry), std::filesystem::absolute(module->path()).string());
    EXPECT_FALSE(library.load("NoSuchLibrary.dll"));
}

TEST(InProcessLibrary, ServesTheTablesItWasGiven) {
    InProcessLibrary library;
    int marker = 0;
    library.provide("CanLink.dll", {{"KV_Open", &marker}});
    auto loaded = library.load("canlink.DLL");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->symbol("KV_Open"), &marker);
    EXPECT_EQ(loaded->symbol("KV_Close"), nullptr);
    library.withdraw("CanLink.dll");
    EXPECT_FALSE(library.load("CanLink.dll"));
}

TEST(ScriptedUi, RecordsBoxesAndAnswersFromItsQueue) {
    ScriptedUi ui;
    ui.queueAnswer(Answer::No);
    MessageBoxRequest question{"Go on?", "Torque Magnetometer", Buttons::YesNo, Icon::Warning,
                               true};
    EXPECT_EQ(ui.messageBox(question), Answer::No);
    // The single queued answer was used up by the first box, so the second falls back to the first
    // button, Yes.
    EXPECT_EQ(ui.messageBox(question), Answer::Yes);  // first button when nobody said
    // The callback's Cancel differs from the first button of an OkCancel box, so the result cannot
    // come from the default.
    ui.setBoxAnswerer([](const MessageBoxRequest&) { return std::optional(Answer::Cancel); });
    EXPECT_EQ(ui.messageBox({"Sure?", "Vireo Option", Buttons::OkCancel, Icon::None, true}),
              Answer::Cancel);
    const auto boxes = ui.boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].request.text, "Go on?");
    EXPECT_EQ(boxes[0].request.icon, Icon::Warning);
    EXPECT_EQ(boxes[2].answer, Answer::Cancel);

    EXPECT_FALSE(ui.chooseFile({}));
    ui.queueFile("C:\\x.dat");
    EXPECT_EQ(ui.chooseFile({}).value_or(""), "C:\\x.dat");
    ui.setHelpAvailable(false);
    EXPECT_FALSE(ui.showHelp("help.chm", "topic.htm"));
    // The request is recorded even though showing help failed.
    EXPECT_EQ(ui.helpRequests().size(), 1u);
}

TEST(PauseGate, HoldsAWorkerUntilResumedOrAborted) {
    PauseGate gate;
    std::atomic<bool> abort{false};
    std::atomic<int> passed{0};
    // Paused before the worker starts, so its first pass cannot slip through.
    gate.pause();
    std::thread worker([&] {
        gate.pass(abort);
        ++passed;
        gate.pause();
        gate.pass(abort);  // released by the abort flag alone
        ++passed;
    });
    while (!gate.isHeld()) {
        std::this_thread::yield();
    }
    EXPECT_EQ(passed.load(), 0);
    gate.resume();
    while (passed.load() < 1) {
        std::this_thread::yield();
    }
    // The worker may not have reached its second pause yet. The flag stays set, so it gets through
    // in either order.
    abort = true;
    worker.join();
    EXPECT_EQ(passed.load(), 2);
}

}  // namespace
}  // namespace vireo::platform
