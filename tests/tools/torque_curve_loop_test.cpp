/*
 * Runs velmont-sim twice over for an end-to-end check: one child process builds a calibration
 * table in a shared temporary folder, and a fresh one for each test loads that table, runs a
 * sequence and hands back its data file. The suite setup has to finish first, because the test
 * setup picks the table by its path. The rows go through readTorqueCurves and a fit, and the
 * result is compared with values computed from default-constructed sample parameters, the same
 * crystal that an empty "set" mounts. The folder outlives each test, so the two tests write to
 * different data files.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "calibration/numerics.hpp"
#include "json.hpp"
#include "sim/host/simulated_sample.hpp"
#include "sim_process.hpp"
#include "support/test_platform.hpp"
#include "torque_curve.hpp"

namespace vireo::tools {
namespace {

using Parameters = sim::SimulatedSample::Parameters;

// The backslashes are escaped twice, once for C++ and once for the JSON request this is pasted
// into: four in the source are two in the request and one in the path the program sees.
constexpr const char* kTable = "C:\\\\KvSorrel\\\\Vireo\\\\TempCal\\\\chip7.cal";

// The whole loop on the virtual clock: the calibration example builds its table on the
// simulated instrument; on Sorrel's hardware instrument, with that table loaded, the
// probe following the platform and a crystal on the chip, host sequences measure torque;
// the data file's rows give the crystal back.
class TorqueLoopTest : public ::testing::Test {
  protected:
    // Runs once before the first test. The calibration is shared through root_, so a test that
    // changed or removed the table would affect the one after it.
    static void SetUpTestSuite() {
        root_ = new test::TempFolder;
        SimProcess calibration(
            replayed({"--host", "larkin", "--root", root_->path().string(), "--script",
                      std::string(VIREO_SOURCE_DIR) + "/examples/calibration.jsonl"}));
        // receiveAny() gives a null Json at the end of the output, which ends the loop. The output
        // must be drained before wait(), which closes the reading end first: a child still writing
        // would then meet a broken pipe.
        for (Json line = calibration.receiveAny(); !line.is_null();
             line = calibration.receiveAny()) {
        }
        calibration.wait();
    }
    static void TearDownTestSuite() {
        delete root_;
        root_ = nullptr;
    }

    // Sorrel's hardware instrument with the new table loaded and the crystal on the chip.
    void SetUp() override {
        sim_ = std::make_unique<SimProcess>(
            replayed({"--host", "sorrel", "--root", root_->path().string(), "--sequences",
                      std::string(VIREO_SOURCE_DIR) + "/examples"}));
        // These requests are answered straight away, so ask() can pair each with its response.
        for (const std::string& request : {
                 std::string(R"({"op":"call","name":"Install","args":[1,0,0]})"),
                 std::string(R"({"op":"can","set":{"followPlatform":1,"noise":1e-5}})"),
                 std::string(R"({"op":"form","number":201,"select":{"id":201,"index":3}})"),
             }) {
            ask(request);
        }
        // Sent without ask(): the click is not answered until the chooser is, and ask() skips
        // events, so it would wait for a response that cannot come yet.
        sim_->send(R"({"op":"form","number":204,"click":221})");
        ASSERT_EQ(asString(member(sim_->receive(), "event")), "fileChooser");
        // The response to "choose" comes first and is taken by ask(); the held response to the
        // click follows it.
        ask(std::string(R"({"op":"choose","paths":[")") + kTable + "\"]}");
        ASSERT_TRUE(asBool(member(sim_->receive(), "ok")));  // Browse's own answer
        ask(R"({"op":"sample","set":{}})");
    }

    // Skips events until a response comes. A refusal is recorded as a failure but the response is
    // still returned, so the caller goes on.
    Json ask(const std::string& request) {
        sim_->send(request);
        for (;;) {
            Json response = sim_->receive();
            if (!has(response, "event")) {
                EXPECT_TRUE(asBool(member(response, "ok"))) << request << " " << dumpJson(response);
                return response;
            }
        }
    }

    // Runs the sequence and reads the data file it wrote.
    std::vector<TorqueCurve> measure(const std::string& sequence, const std::string& dataFile) {
        // The sequence's response comes when its lines have ended, so the data file is complete
        // when it is read.
        ask(sequence);
        const Json file = ask(R"({"op":"readFile","path":")" + dataFile + "\"}");
        return readTorqueCurves(asString(member(file, "text")));
    }

    // Static because the suite hooks create and delete it, before and after the fixture objects
    // exist.
    static test::TempFolder* root_;
    std::unique_ptr<SimProcess> sim_;
};

test::TempFolder* TorqueLoopTest::root_ = nullptr;

TEST_F(TorqueLoopTest, AFitOfTorqueAgainstAngleGivesTheCrystalBack) {
    const auto curves = measure(std::string(R"({"op":"sequence","timeoutS":36000,"file":")") +
                                    VIREO_SOURCE_DIR + "/examples/rotation.seq\"}",
                                "C:\\\\KvSorrel\\\\Vireo\\\\LogFiles\\\\rotation.dat");
    // Checked with ASSERT so that an empty or short result cannot pass by skipping the loop.
    ASSERT_EQ(curves.size(), 4u);
    const Parameters crystal;
    for (const TorqueCurve& curve : curves) {
        SCOPED_TRACE(testing::Message() << curve.temperatureK << " K, " << curve.fieldOe << " Oe");
        ASSERT_EQ(curve.points.size(), 13u);
        const auto fit = fitTorqueCurve(curve.points);
        ASSERT_TRUE(fit);
        // The expected amplitude uses the temperature and field recorded with the curve, not the
        // sequence's set values, so it belongs to the measured rows.
        const double amplitude =
            sim::SimulatedSample::twofoldAmplitude(crystal, curve.temperatureK, curve.fieldOe);
        EXPECT_NEAR(fit->a, amplitude, 0.02 * amplitude);
        EXPECT_NEAR(fit->p, crystal.theta0, 1.0);
        EXPECT_GT(fit->rSquared, 0.98);
    }
}

// At one angle the torque against field is k H^2 + j H: k = A(T) sin 2(theta - theta0).
TEST_F(TorqueLoopTest, AtOneAngleTheTorqueGrowsWithTheSquareOfTheField) {
    // One reading at each of nine fields, 10000 to 90000 Oe in steps of 10000, with temperature
    // and angle held.
    std::string lines = R"({"op":"sequence","timeoutS":36000,"lines":[)"
                        R"("VRODF \"C:\\KvSorrel\\Vireo\\LogFiles\\field.dat\" 0 1 \"H^2\"",)"
                        R"("TEMP 1.8 20","WAIT TEMP","MOVE 75 10","WAIT MOVE")";
    for (int field = 10000; field <= 90000; field += 10000) {
        lines += ",\"FIELD " + std::to_string(field) +
                 " 200\",\"WAIT FIELD\",\"VROM 10 1 1 \\\"\\\" 0\"";
    }
    lines += R"(,"FIELD 0 200","WAIT FIELD"]})";
    const auto curves = measure(lines, "C:\\\\KvSorrel\\\\Vireo\\\\LogFiles\\\\field.dat");
    std::vector<double> fields;
    std::vector<double> torques;
    // Rows at different fields fall into different curves, so the points are gathered again into
    // one series against field.
    for (const TorqueCurve& curve : curves) {
        for (const TorquePoint& point : curve.points) {
            EXPECT_DOUBLE_EQ(point.angleDeg, 75.0);
            fields.push_back(curve.fieldOe);
            torques.push_back(point.torqueNm);
        }
    }
    ASSERT_EQ(fields.size(), 9u);
    // Holds the coefficients from the constant upwards; c[2] belongs to the square of the field.
    double c[3] = {};
    fitPolynomial(fields, torques, 2, c);
    const Parameters crystal;
    // A field of 1 Oe gives the amplitude per square oersted, as the twofold amplitude grows with
    // H^2. With theta0 at 30 degrees the sine is sin 90 = 1, so k is the amplitude itself.
    const double k = sim::SimulatedSample::twofoldAmplitude(crystal, 1.8, 1.0) *
                     std::sin(2 * (75.0 - crystal.theta0) * std::numbers::pi / 180);
    EXPECT_NEAR(c[2], k, 0.02 * k);
}

}  // namespace
}  // namespace vireo::tools
