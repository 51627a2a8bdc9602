// The measurement dialog drawn by the Win32 renderer over the main dialog: a measurement
// started with its button as a user would, its result shown, and the row it appends to the
// Data File page's file written with LF line ends, the same bytes as on every platform.
// Prints its own "N passed, N failed" line; with --hold it stops for a screenshot.
#include <windows.h>

#include "check_report.hpp"
#include "form_windows.hpp"
#include "screenshot_pause.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "core/state/option_state.hpp"
#include "instrument/hw_base.hpp"
#include "platform/clock.hpp"
#include "platform/services.hpp"
#include "ui/forms/form_catalogue.hpp"
#include "ui/main/main_dialog.hpp"
#include "ui/measure/measurement_dialog.hpp"

namespace {

using namespace vireo;
using namespace vireo::platform;
using namespace vireo::ui::measure_form;

// A bridge that reads steady values.
class SteadyBridge final : public CHW_Base {
  public:
    // With the resistance below this gives the ratio that main expects on the form: 2.0 / 400.0 =
    // 0.005. Changing either value changes that text.
    double latestImbalance() override { return 2.0; }
    double latestResistance() override { return 400.0; }
    double latestUserTemperature() override { return 300.0; }
    double field() override { return 10000.0; }
    double position() override { return 90.0; }
    int temperatureStatus() override { return 1; }
    double pressure() override { return 5.0; }
};

// Binary mode matters: in text mode Windows would turn CR LF into LF on reading, and the search
// for '\r' in main could not fail. A file that cannot be opened gives an empty string, which fails
// the header check.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    const ScreenshotPauses pauses(argc, argv);
    RecordingRenderer renderer;
    ScaledClock clock(20.0);  // the pauses between readings pass twenty times faster
    Services replacement;
    replacement.forms = &renderer;
    replacement.clock = &clock;
    // Declared after the renderer, clock and replacement it refers to, and before the dialogs.
    // Locals are destroyed in reverse, so the dialogs go while these services are still in place.
    const ScopedServices scoped(replacement);
    EventLoop& loop = *services().loop;

    optionState().instrument = std::make_shared<SteadyBridge>();
    ui::CDlgMain main;
    ui::CDlgMeasure measure;
    // The option state is given the addresses of two locals, so both pointers are cleared at the
    // end, before the dialogs go out of scope.
    optionState().mainDialog = &main;
    optionState().measurementDialog = &measure;
    main.create(0);
    main.showWindow();
    main.EnableMain();
    main.SelectPage(ui::CDlgMain::kBridgeTab);
    FormInstance* bridge = renderer.find(ui::bridge_page::kNumber);
    // The channels are ticked before the click, so that the button's handler finds both of them
    // on.
    bridge->setChecked(ui::bridge_page::kChannel2.on, true);
    bridge->setChecked(ui::bridge_page::kChannel3.on, true);
    bridge->click(ui::bridge_page::kSetHardware);

    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    // GetTempPathA ends its result with a backslash, so the name is added directly.
    const std::string path = std::string(folder) + "vireo-measure-check.dat";
    // A file left by an earlier run would get its row appended to the old ones, and the line count
    // below would no longer be 17.
    DeleteFileA(path.c_str());
    main.SetDataFile(path);

    measure.open("C:\\Tables\\chip 7.cal");
    loop.runUntil([] { return false; }, 200);
    FormInstance* form = measure.form();
    HWND window = renderer.window(form);
    check(window != nullptr && IsWindowVisible(window) &&
              windowText(window) == "Torque Magnometer Measurement",
          "the measurement dialog opens from its definition");
    // Windows keeps an owned window above its owner and destroys it along with the owner, which
    // the last check depends on.
    check(GetWindow(window, GW_OWNER) == renderer.window(main.form()),
          "it belongs to the main dialog");
    check(controlsInside(window), "every control lies within its window");
    check(textsFit(window), "no label's or button's fixed text is cut off");

    // The count has to be in the box before the click. It comes back in the status text: 3 here,
    // "OK - 3 Good Readings" below.
    SetWindowTextA(GetDlgItem(window, kCount), "3");
    SendMessageA(GetDlgItem(window, kMeasure), BM_CLICK, 0, 0);
    loop.runUntil([&] { return form->text(kStatus) == "OK - 3 Good Readings"; }, 30000);
    // The model already has its text; this time lets the window follow before it is read through
    // Win32.
    loop.runUntil([] { return false; }, 200);
    check(windowText(GetDlgItem(window, kStatus)) == "OK - 3 Good Readings" &&
              windowText(GetDlgItem(window, kRatio)) == "0.005",
          "a measurement clicked as a user shows its result");
    pauses.take(loop, "form-218", window);

    const std::string bytes = fileBytes(path);
    const size_t rows = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    // rfind from position 0 can match only at the very start, so it tests the prefix without
    // searching the file. The 17 line ends are those of the whole file, header lines included, not
    // a number of data rows.
    check(bytes.rfind("[Header]\n", 0) == 0 && rows == 17 && bytes.find('\r') == std::string::npos,
          "the data file has its header and one row, every line ending in LF alone");
    DeleteFileA(path.c_str());

    main.destroyWindow();
    loop.runUntil([] { return false; }, 100);
    // The handle was taken while the dialog was open, so IsWindow can still be asked about it
    // after form() has become null.
    check(!IsWindow(window) && measure.form() == nullptr,
          "destroying the main dialog closes the measurement dialog");
    optionState().measurementDialog = nullptr;
    optionState().mainDialog = nullptr;
    optionState().instrument.reset();
    return report().finish();
}
