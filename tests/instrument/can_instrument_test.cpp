/*
 * Runs both CAN instrument kinds against the simulated bridge module and compares the exact lines
 * of bus traffic, the values read and the calls that reach the host. A test usually sets up the
 * simulation, starts a kind through the fixture, clears the recorded traffic or calls, acts, and
 * then compares what was recorded since. The order of lines is part of each full comparison, so
 * swapping two writes in an instrument breaks a test. The first kind reaches the platform through
 * controller commands and the second through calls on the host, which is why their platform tests
 * are separate.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "can_fixture.hpp"
#include "core/helpers/time_stamp.hpp"
#include "core/hostlink/host_link.hpp"
#include "sim/canlink/withholding_library.hpp"

namespace vireo {
namespace {

using automation::Variant;
using Lines = std::vector<std::string>;

// TEST_F builds the suite's class name from the fixture name and so cannot take a qualified one.
// This derived class gives the shared fixture a plain name in this namespace.
class CanInstrumentTest : public test::CanInstrumentTest {};

// The opening traffic that both kinds have in common. What a kind adds after it is appended with
// joined().
const Lines kBoardAndNode = {"InitBoard 0 0 0 1", "InitInterface 0 0", "AddNode 21 401 0 500 3",
                             "SearchNode 21", "SetOperational 21"};

// The first list is taken by value, so appending to it leaves kBoardAndNode unchanged for the next
// test.
Lines joined(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(CanInstrumentTest, FirstKindStartsAndStopsInOrder) {
    // Passing true keeps the traffic of the start, which the fixture would otherwise clear before
    // returning.
    auto can1 = start<CHW_CAN1>(true);
    EXPECT_EQ(traffic(),
              joined(kBoardAndNode, {"WriteSDO 21 1 6001h 14 = 1", "WriteSDO 21 1 6002h 14 = 0",
                                     "WriteSDO 21 1 6003h 14 = 0", "WriteSDO 21 1 6004h 3 = 0",
                                     "WriteSDO 21 1 6020h 1 = 0", "DefineCallbacks none 0 0 0",
                                     "DefineCallbacks set 0 0 0"}));
    EXPECT_EQ(can.get("notification"), 1);
    can.clearTraffic();
    // Destroying the instrument is what stops it. The traffic was cleared just before, so the list
    // below holds the shutdown alone: bridges and PDOs go off first, then the callbacks are
    // dropped, and the node and the board go last.
    can1.reset();
    EXPECT_EQ(traffic(), (Lines{"WriteSDO 21 1 6002h 3 = 0", "WriteSDO 21 1 6003h 3 = 0",
                                "WriteSDO 21 1 1801h 2 = 0", "WriteSDO 21 1 1802h 2 = 0",
                                "WriteSDO 21 1 6020h 1 = 0", "DefineCallbacks none 0 0 0",
                                "DeleteNode 21", "ReleaseBoard"}));
    // The three readings are added up, so one of them left at 1 already makes the total differ
    // from 0.
    EXPECT_EQ(can.get("boardOpen") + can.get("streamer") + can.get("notification"), 0);
}

TEST_F(CanInstrumentTest, SecondKindStartsAndStopsInOrder) {
    auto can2 = start<CHW_CAN2>(true);
    EXPECT_EQ(traffic(),
              joined(kBoardAndNode, {"WriteSDO 21 1 6001h 3 = 0", "WriteSDO 21 1 6002h 14 = 0",
                                     "WriteSDO 21 1 6003h 14 = 0", "WriteSDO 21 1 6020h 1 = 0",
                                     "DefineCallbacks none 0 0 0", "DefineCallbacks set 0 0 0"}));
    can.clearTraffic();
    can2.reset();
    EXPECT_EQ(traffic(), (Lines{"WriteSDO 21 1 6002h 3 = 0", "WriteSDO 21 1 6003h 3 = 0",
                                "WriteSDO 21 1 1801h 2 = 0", "WriteSDO 21 1 1802h 2 = 0",
                                "WriteSDO 21 1 6020h 1 = 0", "DefineCallbacks none 0 0 0",
                                "DeleteNode 21", "ReleaseBoard"}));
    EXPECT_EQ(can.get("boardOpen") + can.get("nodes"), 0);
}

// Each start-up fault: its message, its error state, and nothing left open behind it.
TEST_F(CanInstrumentTest, StartUpFaultsAreReportedOnceAndLeaveNothingBehind) {
    const std::string notFound = "Torque Magnetometer CAN-module not found (node 21).";
    const struct {
        bool firstKind;
        // A null pointer in this or the next two fields means that the case does not use that kind
        // of fault.
        const char* withheldLibrary;
        const char* withheldEntry;
        const char* fault;
        // The value given to the fault key. It must come back as the error state, for example
        // 0x201 from failSearchNode, while a library that cannot be loaded gives 1.
        double status;
        std::string message;
        int errorState;
    } cases[] = {
        {true, "SorrelComm.dll", nullptr, nullptr, 0, "SorrelComm.dll could not be loaded.", 1},
        {true, "CanLink.dll", nullptr, nullptr, 0, "CanLink.dll could not be loaded.", 1},
        {false, "CanLink.dll", nullptr, nullptr, 0, "CanLink.dll could not be loaded.", 1},
        {false, nullptr, "KV_ReadPDOEx", nullptr, 0, "CanLink.dll could not be loaded.", 1},
        {true, nullptr, nullptr, "failInitBoard", 5, "CAN USB Device could not be initialized.", 5},
        {false, nullptr, nullptr, "failInitInterface", 6,
         "CAN USB Device could not be initialized.", 6},
        {true, nullptr, nullptr, "failAddNode", 7, notFound, 7},
        {false, nullptr, nullptr, "failSearchNode", 0x201, notFound, 0x201},
    };
    sim::WithholdingLibrary library(platform.library);
    // These are the platform's own services except for the library, which is replaced by the
    // withholding one so that a case can hide a DLL or a single entry point.
    platform::Services services{&platform.clock,  &platform.loop,      &platform.files,
                                &platform.config, &platform.processes, &library,
                                &platform.ui};
    platform::ScopedServices scope(services);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message + (c.fault ? c.fault : ""));
        // The simulation, the withheld names and the recorded boxes are all cleared first, because
        // a fault left over from one case would decide the outcome of the next.
        can.reset();
        library.clear();
        platform.ui.clearRecords();
        if (c.withheldLibrary != nullptr) {
            library.withholdLibrary(c.withheldLibrary);
        }
        if (c.withheldEntry != nullptr) {
            library.withholdEntryPoint(c.withheldEntry);
        }
        if (c.fault != nullptr) {
            can.set(c.fault, c.status);
        }
        std::unique_ptr<CHW_Base> instrument;
        // The instruments are built directly here, not through start(), which expects initialize()
        // to return 0.
        if (c.firstKind) {
            instrument = std::make_unique<CHW_CAN1>(link);
        } else {
            instrument = std::make_unique<CHW_CAN2>(link);
        }
        // The error state is already set when the constructor returns. initialize() then only has
        // to report the failure with 1, and construction and initialize() together must have shown
        // exactly one message box.
        EXPECT_EQ(instrument->errorState, c.errorState);
        EXPECT_EQ(instrument->initialize(0), 1);
        ASSERT_EQ(platform.ui.boxes().size(), 1u);
        EXPECT_EQ(platform.ui.boxes()[0].request.text, c.message);
        EXPECT_EQ(platform.ui.boxes()[0].request.title, "Torque Magnetometer");
        // The instrument has to be gone before the handles and the module are checked, since the
        // checks below are about what remains after its destruction.
        instrument.reset();
        EXPECT_EQ(library.openHandles("CanLink.dll"), 0);
        EXPECT_EQ(library.openHandles("SorrelComm.dll"), 0);
        EXPECT_EQ(can.get("boardOpen"), 0);
        EXPECT_EQ(can.get("nodes"), 0);
        EXPECT_EQ(can.get("streamer"), 0);
        EXPECT_EQ(can.get("notification"), 0);
    }
}

TEST_F(CanInstrumentTest, BridgeSettingsAreWrittenInOrderAndOffWritesOnlyTheSwitch) {
    auto can1 = start<CHW_CAN1>();
    // The channel selects the object, 2 for 6002h and 3 for 6003h. With 0 as the second argument
    // the bridge is switched off, and the other arguments, 25 and 40 among them, must not appear
    // in the traffic.
    can1->setBridge(2, 0, 25, 1, 1, 40);
    EXPECT_EQ(traffic(), (Lines{"WriteSDO 21 1 6002h 3 = 0"}));
    can.clearTraffic();
    // With a second argument other than 0 the switch in subindex 3 is written first, followed by
    // the settings: 100 goes to subindex 6, 50.5 to subindex 7 and 30 to subindex 8.
    can1->setBridge(3, 100, 50.5, 2, 1, 30);
    EXPECT_EQ(traffic(), (Lines{"WriteSDO 21 1 6003h 3 = 1", "WriteSDO 21 1 6003h 4 = 0",
                                "WriteSDO 21 1 6003h 6 = 100", "WriteSDO 21 1 6003h 7 = 50.5",
                                "WriteSDO 21 1 6003h 8 = 30", "WriteSDO 21 1 6003h 12 = 0",
                                "WriteSDO 21 1 6003h 11 = 1"}));
    EXPECT_EQ(can.get("channel3"), 1);
}

TEST_F(CanInstrumentTest, StreamingSwitchesTheBridgePdos) {
    // Switching off looks the same for both kinds: 0 in subindex 2 of 1801h and 1802h.
    const Lines off = {"WriteSDO 21 1 1801h 2 = 0", "WriteSDO 21 1 1802h 2 = 0"};
    for (bool firstKind : {true, false}) {
        SCOPED_TRACE(firstKind ? "first kind" : "second kind");
        auto instrument = startKind(firstKind);
        // This one number in the CreatePDO lines is the only difference between the two kinds
        // here.
        const std::string kindValue = firstKind ? "6" : "4";
        EXPECT_EQ(instrument->setStreaming(true), 0);
        EXPECT_TRUE(instrument->streaming);
        // Both PDOs are created before the module is told their identifiers. Subindex 2 then goes
        // to 255 to turn them on, and the node is set operational last.
        EXPECT_EQ(traffic(), (Lines{"CreatePDO 21 2 1 1 " + kindValue + " 7 295h 0",
                                    "CreatePDO 21 3 1 1 " + kindValue + " 7 395h 0",
                                    "WriteSDO 21 1 1801h 1 = 295h", "WriteSDO 21 1 1802h 1 = 395h",
                                    "WriteSDO 21 1 1801h 2 = 255", "WriteSDO 21 1 1802h 2 = 255",
                                    "SetOperational 21"}));
        can.clearTraffic();
        EXPECT_EQ(instrument->setStreaming(false), 0);
        EXPECT_FALSE(instrument->streaming);
        EXPECT_EQ(traffic(), off);
    }
}

TEST_F(CanInstrumentTest, ReadsWithoutStreamingGoToTheModuleAtOnce) {
    can.set("userTemperature", 4.5);
    // Noise has to be off, because the expectations below are exact values and not ranges.
    can.set("noise", 0);
    auto can2 = start<CHW_CAN2>();
    // The clock is compared afterwards to show that no read waited for a stream that is not
    // running.
    const int64_t before = platform.clock.elapsedMs();
    // Without noise the imbalance keeps the mean the noise of the simulated instrument has.
    const double imbalance = 1.234 - 4.5 * 4.5 / 1800000.0 + 0.00025;
    // The expected value is narrowed to float because the reading has float precision, and a full
    // double would miss it by more than EXPECT_DOUBLE_EQ allows. With 4.5 the formula gives 1.234
    // - 0.00001125 + 0.00025 = 1.23423875.
    EXPECT_DOUBLE_EQ(can2->readImbalance(), static_cast<float>(imbalance));
    EXPECT_DOUBLE_EQ(can2->latestImbalance(), static_cast<float>(imbalance));
    // 4.5 * 4.5 / 3000 is 0.00675, so the resistance is 678.90675 before it is rounded to float.
    EXPECT_DOUBLE_EQ(can2->readResistance(), static_cast<float>(4.5 * 4.5 / 3000.0 + 678.9));
    EXPECT_DOUBLE_EQ(can2->latestResistance(), static_cast<float>(4.5 * 4.5 / 3000.0 + 678.9));
    // 4.5 is exact as a float, so no cast is needed here.
    EXPECT_EQ(can2->readUserTemperature(), 4.5);
    EXPECT_EQ(platform.clock.elapsedMs() - before, 0);
    // Five calls give five module reads: while not streaming, a latest read asks the module just
    // as a fresh read does and does not reuse the value read before.
    EXPECT_EQ(traffic(),
              (Lines{"ReadSDO 21 1 6002h 1", "ReadSDO 21 1 6002h 1", "ReadSDO 21 1 6003h 1",
                     "ReadSDO 21 1 6003h 1", "ReadSDO 21 1 6030h 1"}));
}

TEST_F(CanInstrumentTest, FailedOrNonFiniteReadsGiveReadFailed) {
    auto can1 = start<CHW_CAN1>();
    // While this is set, a read must give READ_FAILED instead of passing on a value that is not
    // finite, for fresh and latest reads alike.
    can.set("nonFinite", 1);
    EXPECT_EQ(can1->readImbalance(), READ_FAILED);
    EXPECT_EQ(can1->latestResistance(), READ_FAILED);
    can.set("nonFinite", 0);
    can.set("failSdoRead", 0x0800);
    // Limits the failure to object 6030h, the user temperature. The resistance comes from 6003h
    // and must still be readable.
    can.set("failSdoIndex", 0x6030);
    EXPECT_EQ(can1->readUserTemperature(), READ_FAILED);
    EXPECT_NE(can1->readResistance(), READ_FAILED);  // only the one entry fails
}

TEST_F(CanInstrumentTest, CalibrationCoilIsWrittenReadBackAndRemembered) {
    auto can1 = start<CHW_CAN1>();
    // Setting the coil and asking for it cost one write and one read together, as the traffic at
    // the end shows. 1.5 and -2 are exact as floats, so the value read back can be compared with
    // EXPECT_EQ.
    can1->setCalibrationCoil(1.5);
    EXPECT_EQ(can.get("coil"), 1.5);
    EXPECT_EQ(can1->calibrationCoil(), 1.5);
    can.set("failSdoRead", 0x0800);
    can1->setCalibrationCoil(-2.0);
    EXPECT_EQ(can1->calibrationCoil(), -2.0);  // the read failed: what was written
    EXPECT_EQ(traffic(), (Lines{"WriteSDO 21 1 6020h 1 = 1.5", "ReadSDO 21 1 6020h 1",
                                "WriteSDO 21 1 6020h 1 = -2", "ReadSDO 21 1 6020h 1"}));
}

// What no float holds is never sent to the module, and a coil that reads back no number
// leaves the last finite value standing.
TEST_F(CanInstrumentTest, ValuesNoFloatHoldsAreNotSentAndNonFiniteReadBacksAreIgnored) {
    auto can1 = start<CHW_CAN1>();
    can1->setCalibrationCoil(1.5);
    // 1e300 and -1e39 are finite doubles but lie beyond the largest float, about 3.4e38, so a
    // check for finite doubles alone would let them through.
    const double unusable[] = {std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(), 1e300, -1e39};
    for (const double value : unusable) {
        can1->setCalibrationCoil(value);
        // The unusable value goes in as the third argument, the one written to subindex 7.
        can1->setBridge(2, 100, value, 0, 0, 30);
    }
    EXPECT_EQ(can.get("coil"), 1.5);
    EXPECT_EQ(can1->calibrationCoil(), 1.5);
    const auto sent = traffic();
    // The count of 1 is the valid write from the start of the test. It shows that the unusable
    // values did not cause the old value to be sent again.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "WriteSDO 21 1 6020h 1 = 1.5"), 1);
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const std::string& line) {
                                return line.starts_with("WriteSDO 21 1 6002h 7");
                            }),
              0);
    // Only the unusable setting is left out. The 100 in the same call is still written, once for
    // each of the four values.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "WriteSDO 21 1 6002h 6 = 100"), 4);

    // The module now reads back no number, so the answer has to come from the value the instrument
    // remembers.
    can.set("nonFinite", 1);
    EXPECT_EQ(can1->calibrationCoil(), 1.5);
    can.set("nonFinite", 0);
}

// Settings of the simulated module that its types cannot hold are refused, not converted.
TEST_F(CanInstrumentTest, TheSimulatedModuleRefusesSettingsOutOfRange) {
    const struct {
        const char* key;
        double value;
        // Whether set() accepts the value. A status has to be a whole number that is not negative,
        // so -1 and 0.5 are refused; 70000 is too large for a 16-bit index and 256 is too large
        // for one byte. periodMs and userTemperature take 1e300, while noise refuses NaN.
        bool taken;
    } cases[] = {
        {"failSearchNode", 513, true},
        {"failSearchNode", -1, false},
        {"failSearchNode", 1e300, false},
        {"failSearchNode", 0.5, false},
        {"failSdoIndex", 0x6030, true},
        {"failSdoIndex", 70000, false},
        {"transmission2", 255, true},
        {"transmission2", 256, false},
        {"periodMs", 1e300, true},
        {"userTemperature", 1e300, true},
        {"noise", std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(can.set(c.key, c.value), c.taken) << c.key << " " << c.value;
    }
    // The table leaves failSearchNode at 513, among other settings, and with that fault in place
    // the start below would fail.
    can.set("reset", 1);
    can.set("userTemperature", 1e300);  // beyond a float: the module reads infinity
    auto can2 = start<CHW_CAN2>();
    EXPECT_EQ(can2->readUserTemperature(), READ_FAILED);
    can.set("reset", 1);
}

// Prepares a platform, a QMap and a user temperature with known values, so that a test can tell
// from a record which source each item came from.
class CanRecordTest : public test::CanInstrumentTest {
  protected:
    void SetUp() override {
        test::CanInstrumentTest::SetUp();
        simHost->platform().change([](sim::PlatformModel::State& s) {
            // Value and setpoint are set together, which leaves nothing to ramp to, so the
            // readings stay exact during the test.
            s.temperature = s.temperatureSetpoint = 12.0;
            s.field = s.fieldSetpoint = 5000.0;
            s.rotatorPosition = 30.0;
            s.rotatorStatus = 2;
            s.pressure = 2.5;
            // The block is at 13, the system at 12 and the user temperature at 11.5. They differ
            // so that a record holding the wrong temperature is noticed.
            s.blockTemperature = 13.0;
        });
        std::vector<double> qmap(16);
        for (size_t i = 0; i < qmap.size(); ++i) {
            // The values run from 100 to 115 without repeating, so an item stored one place off
            // fails the comparison.
            qmap[i] = 100.0 + static_cast<double>(i);
        }
        simHost->sim_setQmapValues(qmap);
        can.set("userTemperature", 11.5);
        // A marker that none of the prepared sources supplies. Items still at -7 after
        // readRecord() were not written by it.
        record.values.fill(-7.0);
    }
    // Checks the items that both kinds fill in the same way, and that the torque items and ratios
    // still hold the -7 from SetUp(). It therefore needs a record that readRecord() has just
    // filled.
    void expectBridgeAndQmap() {
        EXPECT_NEAR(record.values[kRecordImbalance], 1.234, 0.01);
        // 11.5 * 11.5 / 3000 is about 0.0441, which gives a resistance of about 678.9441.
        EXPECT_NEAR(record.values[kRecordResistance], 11.5 * 11.5 / 3000.0 + 678.9, 1e-3);
        EXPECT_EQ(record.values[kRecordTemperature], 11.5);  // the user temperature
        EXPECT_EQ(record.values[kRecordCoilCurrent], 0.0);
        for (size_t i = 0; i < 16; ++i) {
            EXPECT_EQ(record.values[kRecordFirstQmap + i], 100.0 + static_cast<double>(i));
        }
        for (size_t i : {kRecordTorque, kRecordTorqueDeviation, kRecordBridgeRatio,
                         kRecordZeroFieldRatio, kRecordTorqueCoefficient}) {
            EXPECT_EQ(record.values[i], -7.0) << i;
        }
    }
    DataRecord record;
};

TEST_F(CanRecordTest, FirstKindTakesPlatformItemsFromTheController) {
    auto can1 = start<CHW_CAN1>();
    // Taken before the read so that the record's time can be bracketed between two host times.
    const double before = TimeStamp();
    ASSERT_EQ(can1->readRecord(0x3, record), 0);
    // On the host's time base, as the other kinds' records (the reply has six decimals).
    EXPECT_GE(record.timeStamp, before - 1e-6);
    EXPECT_LE(record.timeStamp, TimeStamp() + 1e-6);
    // One hexadecimal digit per status, 2111h or 8465 in all. The lowest digit is the temperature
    // status, the next the field status, and the highest is the rotator status 2 from SetUp().
    EXPECT_EQ(record.values[kRecordStatus], 1 + 16 + 256 + 4096 * 2);
    EXPECT_EQ(record.values[kRecordBlockTemperature], 12.0);  // the system temperature
    EXPECT_EQ(record.values[kRecordField], 5000.0);
    EXPECT_EQ(record.values[kRecordPosition], 30.0);
    EXPECT_EQ(record.values[kRecordPressure], 2.5);
    expectBridgeAndQmap();
    // The number is a mask of data items: 524303 is 524288 + 15, which selects bits 0 to 3 and bit
    // 19. They bring status, temperature, field, position and pressure in a single reply.
    EXPECT_EQ(simHost->callsOf("SendSorrelCommand")[0].arguments[0],
              Variant::text("GETDAT? 524303, 0, 0"));
    // The mask given to readRecord() reaches the host unchanged.
    EXPECT_EQ(simHost->callsOf("GetQmapData")[0].arguments[1], Variant(uint32_t{3}));

    simHost->clearCalls();
    can1->readRecord(0, record);
    EXPECT_TRUE(simHost->callsOf("GetQmapData").empty());  // no mask, no QMap
}

// Numbers the controller sends that are no numbers enter a record as failed readings, the
// status as 0, like the status reads.
TEST_F(CanRecordTest, FirstKindCleansControllerNumbersInARecord) {
    auto can1 = start<CHW_CAN1>();
    simHost->sim_setController([](const std::string&) {
        // The mask and the time come first, followed by status, temperature, field, position and
        // pressure. 1e999 is written as a number but overflows a double, so it has to count as
        // failed like nan and inf.
        return sim::ControllerReply{0, "524303,100.5,nan,inf,-inf,nan,1e999", ""};
    });
    ASSERT_EQ(can1->readRecord(0, record), 0);
    EXPECT_EQ(record.timeStamp, 100.5);
    EXPECT_EQ(record.values[kRecordStatus], 0.0);
    for (const size_t i :
         {kRecordBlockTemperature, kRecordField, kRecordPosition, kRecordPressure}) {
        EXPECT_EQ(record.values[i], READ_FAILED) << i;
    }
}

TEST_F(CanRecordTest, SecondKindTakesPlatformValuesFromTheHost) {
    auto can2 = start<CHW_CAN2>();
    ASSERT_EQ(can2->readRecord(0x8000, record), 0);
    EXPECT_GT(record.timeStamp, 0.0);
    // Unlike the first kind's status, this one has nothing in the higher digits, although the
    // rotator status is 2 here as well.
    EXPECT_EQ(record.values[kRecordStatus], 1);  // the temperature status only
    EXPECT_EQ(record.values[kRecordField], 5000.0);
    EXPECT_EQ(record.values[kRecordPosition], 30.0);
    EXPECT_EQ(record.values[kRecordPressure], 2.5);
    // 13 is the block's own temperature, where the first kind stores the system temperature of 12.
    EXPECT_EQ(record.values[kRecordBlockTemperature], 13.0);
    expectBridgeAndQmap();
    EXPECT_EQ(simHost->callsOf("GetDiagTemp")[0].arguments[0], Variant(int32_t{0}));
}

TEST_F(CanInstrumentTest, FirstKindReachesThePlatformThroughControllerCommands) {
    simHost->platform().change([](sim::PlatformModel::State& s) {
        s.temperature = s.temperatureSetpoint = 4.5;
        s.field = s.fieldSetpoint = 1000.0;
        s.rotatorPosition = 30.0;
        s.rotatorStatus = 2;
        s.chamberStatus = 3;
    });
    auto can1 = start<CHW_CAN1>();
    // Drops the calls made during the start, so that the list below begins with CHAMBER?.
    simHost->clearCalls();
    EXPECT_EQ(can1->chamberStatus(), 3);
    can1->setChamber(kChamberPurgeSeal);
    EXPECT_EQ(can1->position(), 30.0);
    EXPECT_EQ(can1->positionStatus(), 2);
    EXPECT_EQ(can1->temperatureStatus(), 1);
    EXPECT_EQ(can1->temperature(), 4.5);
    EXPECT_EQ(can1->field(), 1000.0);
    EXPECT_EQ(can1->fieldStatus(), 1);
    can1->setTemperature(10, 2);
    can1->setField(5000, 50);
    // Each call sends one command and nothing is cached. The number after GETDAT? has a single bit
    // set: 1 for the status word, 2 for the temperature and 4 for the field. The position comes
    // from MOVE? but its status from the status word.
    EXPECT_EQ(sentCommands(),
              (Lines{"CHAMBER?", "CHAMBER 1", "MOVE?", "GETDAT? 1, 0, 0", "GETDAT? 1, 0, 0",
                     "GETDAT? 2, 0, 0", "GETDAT? 4, 0, 0", "GETDAT? 1, 0, 0",
                     "TEMP 10.000000,2.000000", "FIELD 5000.000000,50.000000"}));
    EXPECT_EQ(can1->pressure(), 0.0);  // not a platform value of this kind
    EXPECT_EQ(can1->blockTemperature(), 0.0);
}

TEST_F(CanInstrumentTest, SecondKindAsksTheHostForThePlatform) {
    simHost->platform().change([](sim::PlatformModel::State& s) {
        // setTemperature() has no argument for the mode, so the 2 set here must come back as the
        // third argument of the host call.
        s.temperatureMode = 2;
        s.chamberStatus = 7;
        s.rotatorPosition = 15.0;
        s.rotatorStatus = 3;
    });
    auto can2 = start<CHW_CAN2>();
    can2->setTemperature(10, 2);
    EXPECT_EQ(simHost->callsOf("SetTemperature")[0].arguments,
              (std::vector<Variant>{10.0, 2.0, int32_t{2}}));  // the mode stays
    can2->setField(1000, 5);
    EXPECT_EQ(simHost->callsOf("SetField")[0].arguments,
              (std::vector<Variant>{1000.0, 5.0, int32_t{0}, int32_t{0}}));
    EXPECT_EQ(can2->chamberStatus(), 7);
    can2->setChamber(kChamberVentContinuous);
    EXPECT_EQ(simHost->callsOf("SetChamber")[0].arguments, (std::vector<Variant>{int32_t{4}}));
    EXPECT_EQ(can2->position(), 15.0);
    EXPECT_EQ(can2->positionStatus(), 3);
    EXPECT_EQ(simHost->callsOf("GetPosition")[0].arguments[0], Variant::text("Horizontal Rotator"));
    // The setpoint of 10 from setTemperature() has not been reached yet, so the status is 6 and
    // not the 1 of a settled temperature.
    EXPECT_EQ(can2->temperatureStatus(), 6);

    // Field and field status both depend on this one host call, so both fall back to 0 when it
    // fails.
    simHost->sim_failInvocation("GetField", automation::kException);
    EXPECT_EQ(can2->field(), 0.0);  // a failed query reads 0
    EXPECT_EQ(can2->fieldStatus(), 0);
}

}  // namespace
}  // namespace vireo
