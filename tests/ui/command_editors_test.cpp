/*
 * Drives the four sequence command editors through the same named calls the host makes, with a
 * simulated host, desktop and file chooser. A test creates a command with newCommand, then calls
 * edit, which blocks inside EditSeqCommand while a posted callback types, clicks and closes the
 * form. The outcome is read back as the call's result and as the command's file string. The
 * fixture shares the list of registration handles, and the Command values index it, so
 * registration order matters. Form references are fetched inside the callback, since an editor
 * exists while its call waits.
 */
#include <functional>
#include <memory>

#include "seqcmd/seq_cmd_datafile.hpp"
#include "support/decimal_comma_locale.hpp"
#include "ui/forms/editor_forms.hpp"
#include "ui/main_dialog_fixture.hpp"

namespace vireo::test {
namespace {

using automation::Variant;
using platform::ActResult;
using platform::FormInstance;
namespace buttons = ui::editor_buttons;
namespace datafile_editor = ui::datafile_editor;
namespace comment_editor = ui::comment_editor;
namespace cal_coil_editor = ui::cal_coil_editor;
namespace torque_sheet = ui::torque_sheet;
namespace standard_page = ui::torque_standard_page;
namespace advanced_page = ui::torque_advanced_page;

// The commands in registration order, and the form of each one's editor.
enum Command { kComment, kDatafile, kCalCoil, kTorque };
// Indexed by Command, so the order must follow the enum: kEditorForms[kTorque] is 224.
// closeEditors also walks this list to find what it may close.
constexpr int32_t kEditorForms[] = {223, 220, 227, 224};

constexpr const char* kQmapFile = "C:\\KvSorrel\\QMap\\my maps.qmap";
constexpr const char* kHelpFile = "C:\\KvSorrel\\Vireo\\System\\Torque Magnetometer Help File.chm";
constexpr const char* kQmapWarning =
    "QMap file could not be loaded. QMap file is invalid, or Velmont version does not support "
    "QMaps.";

// The plug-in installed on Sorrel; the host calls EditSeqCommand by name and a person acts
// on the editor while the call waits in it.
class CommandEditors : public MainDialogTest {
  protected:
    // The base set-up has to come first, as it provides the simulated host that install and
    // callsOf use. The handles are the results of the RegisterMeasurement calls in call order,
    // which is what makes handles[kDatafile] the second one registered. The count is asserted
    // because every helper indexes this vector unchecked.
    void SetUp() override {
        MainDialogTest::SetUp();
        install("sorrel");
        for (const auto& item : simHost->callsOf("RegisterMeasurement")) {
            handles.push_back(item.result);
        }
        ASSERT_EQ(handles.size(), 4u);
    }

    // Asks the host interface for a new command and returns its instance number. Without a line
    // the command keeps its defaults; with one, the line is parsed over them, so "VROM 7" sets the
    // count and leaves the other fields alone. A reply that holds no integer stops the test here
    // through value().
    int32_t newCommand(Command command, const char* line = nullptr) {
        const int32_t instance =
            call("GetClassItem", {handles[command], int32_t{0}, int32_t{0}}).toInt32().value();
        if (line != nullptr) {
            call("ParseCommandString", {handles[command], instance, Variant::text(line)});
        }
        return instance;
    }
    std::string text(std::string_view operation, Command command, int32_t instance) {
        return call(operation, {handles[command], instance}).toNarrowText().value_or("<none>");
    }
    std::string fileText(Command command, int32_t instance) {
        return text("GetFileString", command, instance);
    }

    // Calls EditSeqCommand; `user` acts from inside the editor's loop and closes it.
    int32_t edit(Command command, int32_t instance, std::function<void()> user) {
        // The callback must be posted before the call, because EditSeqCommand does not return
        // until the editor closes. After user() a second task is posted: if it runs while the flag
        // is still false, the editor is still waiting, so the test fails and the editor is closed,
        // which keeps the run from hanging. The flag is held by shared_ptr so that the tasks and
        // this function see one value.
        auto returned = std::make_shared<bool>(false);
        platform.loop.post([this, user, returned] {
            user();
            platform.loop.post([this, returned] {
                if (!*returned) {
                    ADD_FAILURE() << "the editor was left open";
                    closeEditors();
                }
            });
        });
        const Variant result = call("EditSeqCommand", {handles[command], instance});
        *returned = true;
        // When the editor closes in time, the second task is still queued. Running it now, with
        // the flag already true, makes it do nothing and keeps it from firing in a later edit or
        // after the fixture is gone.
        platform.loop.processPending();
        // -1 stands for a reply that is not an integer, so it cannot be mistaken for 0 (OK) or 1
        // (Cancel).
        return result.toInt32().value_or(-1);
    }
    void closeEditors() {
        for (const auto& entry : desk.forms()) {
            // Forms are picked by number, so the main window and its pages stay open.
            for (int32_t number : kEditorForms) {
                if (entry.form->definition().number == number) {
                    entry.form->requestClose();
                }
            }
        }
    }
    FormInstance& editor(int32_t number) {
        std::string why;
        FormInstance* form = desk.findByNumber(number, std::nullopt, why);
        EXPECT_NE(form, nullptr) << why;
        return *form;
    }
    FormInstance& sheetPage(int32_t number) {
        std::string why;
        // The second argument narrows the search to pages that belong to the torque sheet, where
        // editor() passes none.
        FormInstance* form = desk.findByNumber(number, torque_sheet::kNumber, why);
        EXPECT_NE(form, nullptr) << why;
        return *form;
    }
    // Demands that the control took the action. A step expected to be turned down, such as typing
    // into a read-only edit, compares the ActResult directly instead.
    static void act(ActResult result) { EXPECT_EQ(result, ActResult::Taken); }
    // A chooser of files to open.
    static void expectOpenChooser(const platform::FileChooserRequest& shown, const char* path,
                                  const char* filter, const char* extension, bool mustExist) {
        EXPECT_FALSE(shown.save);
        EXPECT_EQ(shown.initialPath, path);
        EXPECT_EQ(shown.filter, filter);
        EXPECT_EQ(shown.defaultExtension, extension);
        EXPECT_EQ(shown.mustExist, mustExist);
    }
    // Exactly one box since the records were cleared: an OK box of the option.
    void expectOneBox(std::string_view words, platform::Icon icon = platform::Icon::None) {
        const auto boxes = platform.ui.boxes();
        // An assertion, so that boxes[0] is not read from an empty list. It leaves this helper
        // only; the calling test goes on. A test that loops has to clear the records in each
        // round, or boxes from earlier rounds would be counted.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].request.text, words);
        EXPECT_EQ(boxes[0].request.title, "Vireo Option");
        EXPECT_EQ(boxes[0].request.buttons, platform::Buttons::Ok);
        EXPECT_EQ(boxes[0].request.icon, icon);
    }

    std::vector<int32_t> handles;
};

// Every editor is a window of the plug-in while it is open, over the main window; OK
// returns 0, Cancel and closing the window return 1 and leave the command as it was.
TEST_F(CommandEditors, EachEditorIsAFormWhileItsCallWaits) {
    for (Command command : {kComment, kDatafile, kCalCoil, kTorque}) {
        SCOPED_TRACE(kEditorForms[command]);
        const int32_t instance = newCommand(command);
        const std::string before = fileText(command, instance);
        // The first round clicks Cancel and the second closes the window. Both run on the same
        // command, so the file string is compared after each.
        for (const bool viaCloseBox : {false, true}) {
            EXPECT_EQ(edit(command, instance,
                           [&] {
                               FormInstance& form = editor(kEditorForms[command]);
                               EXPECT_TRUE(form.visible());
                               EXPECT_EQ(form.owner(), &mainForm());
                               if (viaCloseBox) {
                                   form.requestClose();
                               } else {
                                   act(form.click(buttons::kCancel));
                               }
                           }),
                      1);
            EXPECT_EQ(fileText(command, instance), before);
        }
        EXPECT_EQ(edit(command, instance,
                       [&] { act(editor(kEditorForms[command]).click(buttons::kOk)); }),
                  0);
        // A form left behind by an editor or by a page of the torque sheet would raise this count.
        EXPECT_EQ(desk.forms().size(), 7u);  // the main window and its pages only
    }
    EXPECT_TRUE(platform.ui.boxes().empty());
}

TEST_F(CommandEditors, HelpOpensTheSequenceCommandTopic) {
    // Indexed by Command like kEditorForms. The torque sheet has a Help constant of its own; the
    // other three share the common one.
    const int32_t helpButtons[] = {buttons::kHelp, buttons::kHelp, buttons::kHelp,
                                   torque_sheet::kHelp};
    for (Command command : {kComment, kDatafile, kCalCoil, kTorque}) {
        edit(command, newCommand(command), [&] {
            FormInstance& form = editor(kEditorForms[command]);
            act(form.click(helpButtons[command]));
            // Help leaves the editor open, so it still has to be closed for the call to return.
            act(form.click(buttons::kCancel));
        });
    }
    const auto help = platform.ui.helpRequests();
    ASSERT_EQ(help.size(), 4u);
    for (const auto& shown : help) {
        EXPECT_EQ(shown.file, kHelpFile);
        EXPECT_EQ(shown.topic, "Torque Measurement Sequence Command.htm");
    }
}

TEST_F(CommandEditors, TheCommentEditorStoresItsTextOnOneLine) {
    const int32_t instance = newCommand(kComment, "VROCM cooled down");
    EXPECT_EQ(edit(kComment, instance,
                   [&] {
                       FormInstance& form = editor(comment_editor::kNumber);
                       EXPECT_EQ(form.definition().title, "Vireo Datafile Comment");
                       EXPECT_EQ(form.text(comment_editor::kComment), "cooled down");
                       // Each carriage return and each line feed becomes one space. The pair after
                       // "field" therefore gives two spaces, the single one after "ramp" gives
                       // one, and the last line feed leaves a space at the end. A real line break
                       // would split the command's line in the sequence file.
                       act(form.type(comment_editor::kComment, "field\r\nramp\rdone\n"));
                       act(form.click(buttons::kOk));
                   }),
              0);
    EXPECT_EQ(fileText(kComment, instance), "VROCM field  ramp done ");
    EXPECT_EQ(text("GetEditorString", kComment, instance),
              "Datafile Comment: \"field  ramp done \"");
}

// A data file command parsed from a line; the editor shows it and Browse changes it.
TEST_F(CommandEditors, TheDatafileEditorBrowsesAndStoresAllFour) {
    // The last number before the title picks the mode: 0 shows as Append here, and 1 as Create New
    // in the next test. Clicking Create New below is what turns "0 0" into "0 1" in the stored
    // line.
    const int32_t instance =
        newCommand(kDatafile, R"(VRODF "C:\KvSorrel\Vireo\LogFiles\run.dat" 0 0 "Run")");
    // Queued answers are used in order, one for each chooser. The empty one stands for a cancelled
    // chooser and must leave the path and name unchanged.
    platform.ui.queueFile(std::nullopt);  // the first Browse is cancelled
    platform.ui.queueFile("C:\\KvSorrel\\Vireo\\LogFiles\\next");
    EXPECT_EQ(edit(kDatafile, instance,
                   [&] {
                       using namespace datafile_editor;
                       FormInstance& form = editor(kNumber);
                       EXPECT_EQ(form.definition().title, "New Datafile");
                       EXPECT_EQ(form.text(kPath), "C:\\KvSorrel\\Vireo\\LogFiles\\run.dat");
                       EXPECT_EQ(form.text(kName), "run.dat");
                       EXPECT_EQ(form.text(kTitle), "Run");
                       EXPECT_FALSE(form.checked(kCreateNew));
                       EXPECT_TRUE(form.checked(kAppend));
                       EXPECT_EQ(form.type(kPath, "x"), ActResult::NotTaken);  // read-only
                       act(form.click(kBrowse));
                       EXPECT_EQ(form.text(kName), "run.dat");
                       act(form.click(kBrowse));
                       // The chosen name was "next" without an extension; it arrives as
                       // "next.dat".
                       EXPECT_EQ(form.text(kPath), "C:\\KvSorrel\\Vireo\\LogFiles\\next.dat");
                       EXPECT_EQ(form.text(kName), "next.dat");
                       act(form.click(kCreateNew));
                       act(form.type(kTitle, "Run\r\n2"));
                       act(form.click(buttons::kOk));
                   }),
              0);
    EXPECT_EQ(fileText(kDatafile, instance),
              R"(VRODF "C:\KvSorrel\Vireo\LogFiles\next.dat" 0 1 "Run  2")");
    // The instance number is also the key in the option's command list. This looks at the object
    // itself because the bare file name is not written out separately in the file string.
    auto* command = static_cast<CSeqCmdDatafile*>(option->commandList.find(instance));
    EXPECT_EQ(command->fileName, "next.dat");

    // The cancelled chooser counts as well. The first one starts from the mask *.dat and not from
    // the command's own run.dat.
    ASSERT_EQ(platform.ui.fileRequests().size(), 2u);
    expectOpenChooser(platform.ui.fileRequests()[0], "C:\\KvSorrel\\Vireo\\LogFiles\\*.dat",
                      "Data Files (*.dat)|*.dat||", "dat", false);
    // The path chosen is where the next chooser starts.
    EXPECT_EQ(dialog.dataFileMask(), "C:\\KvSorrel\\Vireo\\LogFiles\\next.dat");
}

TEST_F(CommandEditors, ADatafileWithoutAPathStoresTheMaskItShows) {
    // With an empty path the editor falls back to the current mask. OK then stores the edit's text
    // as it stands, wildcard included.
    const int32_t instance = newCommand(kDatafile, R"(VRODF "" 0 1 "")");
    EXPECT_EQ(edit(kDatafile, instance,
                   [&] {
                       FormInstance& form = editor(datafile_editor::kNumber);
                       EXPECT_EQ(form.text(datafile_editor::kPath),
                                 "C:\\KvSorrel\\Vireo\\LogFiles\\*.dat");
                       EXPECT_TRUE(form.checked(datafile_editor::kCreateNew));
                       act(form.click(buttons::kOk));
                   }),
              0);
    EXPECT_EQ(fileText(kDatafile, instance), R"(VRODF "C:\KvSorrel\Vireo\LogFiles\*.dat" 0 1 "")");
}

// Numbers are shown and read with a decimal point whatever the locale.
class CalCoilEditor : public EitherDecimalMark<CommandEditors> {};

// Both limits are allowed. Reading stops at the first character that does not fit: "1,5" gives 1
// under either locale, " 7.5 mA" gives 7.5, and "0x7" gives the 0 before the x. "nan" and "inf"
// hold no digits and give 0, which is in range. An exponent is understood, so "1e3" is 1000 and is
// refused.
TEST_P(CalCoilEditor, TakesValuesFromMinusEightToEightMilliamperes) {
    const struct {
        const char* typed;
        const char* stored;  // null: refused
    } cases[] = {
        {"-8", "VRO_CC -8.000"},     {"8", "VRO_CC 8.000"},    {"-8.001", nullptr},
        {"8.001", nullptr},          {"2.25", "VRO_CC 2.250"}, {"1,5", "VRO_CC 1.000"},
        {" 7.5 mA", "VRO_CC 7.500"}, {"nan", "VRO_CC 0.000"},  {"inf", "VRO_CC 0.000"},
        {"0x7", "VRO_CC 0.000"},     {"1e3", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        platform.ui.clearRecords();
        // A new command for each case, starting at 1.5, which none of the cases stores. A refused
        // value can then be recognised by the file string still reading 1.500.
        const int32_t instance = newCommand(kCalCoil, "VRO_CC 1.5");
        const int32_t result = edit(kCalCoil, instance, [&] {
            FormInstance& form = editor(cal_coil_editor::kNumber);
            EXPECT_EQ(form.text(cal_coil_editor::kCurrent), "1.500");
            act(form.type(cal_coil_editor::kCurrent, c.typed));
            act(form.click(buttons::kOk));
            // A refused value does not end the call. The editor stays open with the focus on the
            // edit, so this branch has to cancel, and the result is then 1.
            if (c.stored == nullptr) {
                EXPECT_TRUE(form.visible());  // kept open
                EXPECT_EQ(form.focus(), cal_coil_editor::kCurrent);
                act(form.click(buttons::kCancel));
            }
        });
        if (c.stored == nullptr) {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(fileText(kCalCoil, instance), "VRO_CC 1.500");
            expectOneBox("Value must be between -8 and 8 mA.");
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(fileText(kCalCoil, instance), c.stored);
            EXPECT_TRUE(platform.ui.boxes().empty());
        }
    }
}

// Bool() runs the whole table twice, once for each decimal mark.
INSTANTIATE_TEST_SUITE_P(Locales, CalCoilEditor, ::testing::Bool(), decimalMarkName);

// A line's count of 10 selects "100", the first item that begins with "10"; OK without the
// Advanced page keeps the QMaps and stores the editor's data flags.
TEST_F(CommandEditors, TheTorqueSheetOpensOnItsStandardPage) {
    // The fields after VROM are the count, the data flags, the noise filter, the QMap file and the
    // QMap choice. On OK the count 10 becomes the selected 100 and the flags 5 are replaced, while
    // filter 0, the file and choice 3 come back unchanged.
    const std::string line = std::string("VROM 10 5 0 \"") + kQmapFile + "\" 3";
    const int32_t instance = newCommand(kTorque, line.c_str());
    EXPECT_EQ(edit(kTorque, instance,
                   [&] {
                       FormInstance& sheet = editor(torque_sheet::kNumber);
                       EXPECT_EQ(sheet.definition().title, "Torque Measurement");
                       EXPECT_EQ(sheet.state(torque_sheet::kTabControl).items,
                                 (std::vector<std::string>{"Standard", "Advanced"}));
                       EXPECT_EQ(sheet.selection(torque_sheet::kTabControl), 0);
                       FormInstance& standard = sheetPage(standard_page::kNumber);
                       EXPECT_TRUE(standard.visible());
                       EXPECT_FALSE(sheetPage(advanced_page::kNumber).visible());
                       EXPECT_EQ(standard.state(standard_page::kCount).items,
                                 (std::vector<std::string>{"1", "25", "50", "100"}));
                       EXPECT_EQ(standard.selection(standard_page::kCount), 3);
                       // The 2 belongs to the parsed count of 10 and not to the selected 100:
                       // picking 50 in the next test already gives 5.
                       EXPECT_EQ(standard.text(standard_page::kDuration), "2");
                       EXPECT_FALSE(standard.checked(standard_page::kNoiseFilter));
                       act(sheet.click(torque_sheet::kOk));
                   }),
              0);
    EXPECT_EQ(fileText(kTorque, instance),
              std::string("VROM 100 1074269647 0 \"") + kQmapFile + "\" 3");
    // The QMap file is loaded when the Advanced page is shown, which did not happen here.
    EXPECT_TRUE(simHost->callsOf("LoadQmapFile").empty());
}

// Picking 1 shows 0 seconds and takes the filter away; back from the Advanced page the
// duration counts the one reading and the box shows the command's filter, still disabled.
TEST_F(CommandEditors, ACountOfOneDisablesTheNoiseFilter) {
    const int32_t instance = newCommand(kTorque);
    EXPECT_EQ(edit(kTorque, instance,
                   [&] {
                       using namespace standard_page;
                       FormInstance& sheet = editor(torque_sheet::kNumber);
                       FormInstance& standard = sheetPage(kNumber);
                       EXPECT_EQ(standard.text(kDuration), "3");
                       act(standard.select(kCount, 0));
                       EXPECT_EQ(standard.text(kDuration), "0");
                       EXPECT_FALSE(standard.checked(kNoiseFilter));
                       EXPECT_EQ(standard.click(kNoiseFilter), ActResult::Disabled);
                       // Leaving the Standard page and returning fills it again from the command.
                       // That is why the filter box, cleared by picking 1, is checked once more,
                       // and why the stored line has filter 1 beside count 1.
                       act(sheet.select(torque_sheet::kTabControl, 1));
                       EXPECT_TRUE(sheetPage(advanced_page::kNumber).visible());
                       act(sheet.select(torque_sheet::kTabControl, 0));
                       EXPECT_EQ(standard.text(kDuration), "1");
                       EXPECT_TRUE(standard.checked(kNoiseFilter));
                       EXPECT_FALSE(standard.state(kNoiseFilter).enabled);
                       act(sheet.click(torque_sheet::kOk));
                   }),
              0);
    EXPECT_EQ(fileText(kTorque, instance), "VROM 1 1074269647 1 \"\" 0");

    // The same command is opened again, now with a stored count of 1. Picking item 2, which is
    // "50", enables the filter box, and the click then clears it, so the stored filter goes from 1
    // to 0.
    EXPECT_EQ(edit(kTorque, instance,
                   [&] {
                       FormInstance& standard = sheetPage(standard_page::kNumber);
                       act(standard.select(standard_page::kCount, 2));
                       EXPECT_EQ(standard.text(standard_page::kDuration), "5");
                       EXPECT_TRUE(standard.state(standard_page::kNoiseFilter).enabled);
                       act(standard.click(standard_page::kNoiseFilter));
                       act(editor(torque_sheet::kNumber).click(torque_sheet::kOk));
                   }),
              0);
    EXPECT_EQ(fileText(kTorque, instance), "VROM 50 1074269647 0 \"\" 0");
}

// None of "1", "25", "50" and "100" begins with "7", so nothing is selected. OK without a
// selection writes 0 and does not keep the 7.
TEST_F(CommandEditors, ACountNoItemBeginsWithStoresZero) {
    const int32_t instance = newCommand(kTorque, "VROM 7");
    EXPECT_EQ(edit(kTorque, instance,
                   [&] {
                       EXPECT_EQ(sheetPage(standard_page::kNumber).selection(standard_page::kCount),
                                 -1);
                       act(editor(torque_sheet::kNumber).click(torque_sheet::kOk));
                   }),
              0);
    EXPECT_EQ(fileText(kTorque, instance), "VROM 0 1074269647 1 \"\" 0");
}

// The Advanced page shows the names the host gives for the command's QMap file, with the
// command's choice checked; another file shows its names with the same choice.
TEST_F(CommandEditors, TheAdvancedPageShowsTheQmapNamesOfTheFile) {
    std::vector<std::string> names;
    for (int i = 1; i <= 16; ++i) {
        // An ampersand marks a shortcut letter in Windows control text, so these names check that
        // the boxes give back the host's words in full.
        names.push_back("Item & " + std::to_string(i));
    }
    simHost->sim_setQmapNames(names);
    const std::string line = std::string("VROM 25 1 1 \"") + kQmapFile + "\" 5";
    const int32_t instance = newCommand(kTorque, line.c_str());
    platform.ui.queueFile("C:\\KvSorrel\\QMap\\other");
    // Packs the 16 boxes into the form the command stores, box i as bit i. A choice of 5 is
    // therefore boxes 0 and 2. It relies on the boxes being numbered in a row from kFirstQmap.
    auto checkedBoxes = [](const FormInstance& page) {
        uint32_t flags = 0;
        for (int32_t i = 0; i < 16; ++i) {
            flags |= page.checked(advanced_page::kFirstQmap + i) ? 1u << i : 0u;
        }
        return flags;
    };
    EXPECT_EQ(edit(kTorque, instance,
                   [&] {
                       using namespace advanced_page;
                       act(editor(torque_sheet::kNumber).select(torque_sheet::kTabControl, 1));
                       FormInstance& page = sheetPage(kNumber);
                       EXPECT_EQ(page.text(kFile), kQmapFile);
                       for (int32_t i = 0; i < 16; ++i) {
                           EXPECT_EQ(page.text(kFirstQmap + i), names[static_cast<size_t>(i)]);
                           EXPECT_TRUE(page.state(kFirstQmap + i).enabled);
                       }
                       EXPECT_EQ(checkedBoxes(page), 5u);
                       act(page.click(kSelectAll));
                       EXPECT_EQ(checkedBoxes(page), 0xFFFFu);
                       act(page.click(kUnselectAll));
                       EXPECT_EQ(checkedBoxes(page), 0u);
                       act(page.click(kFirstQmap + 15));
                       act(page.click(kSelectFile));
                       EXPECT_EQ(page.text(kFile), "C:\\KvSorrel\\QMap\\other.qmap");
                       // Choosing a file sets the boxes from the command's choice again, so the
                       // tick just put on box 15 is lost. It is clicked once more below, and OK
                       // stores bits 0, 2 and 15: 1 + 4 + 32768 = 32773.
                       EXPECT_EQ(checkedBoxes(page), 5u);
                       act(page.click(kFirstQmap + 15));
                       act(editor(torque_sheet::kNumber).click(torque_sheet::kOk));
                   }),
              0);
    EXPECT_EQ(fileText(kTorque, instance),
              "VROM 25 1074269647 1 \"C:\\KvSorrel\\QMap\\other.qmap\" 32773");

    const auto loads = simHost->callsOf("LoadQmapFile");
    // One load comes from opening the page and one from choosing the other file. Each needs its
    // own ReleaseQmap, or the host would keep the file's data.
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0].arguments[1].toNarrowText(), kQmapFile);
    EXPECT_EQ(loads[1].arguments[1].toNarrowText(), "C:\\KvSorrel\\QMap\\other.qmap");
    EXPECT_EQ(simHost->callsOf("ReleaseQmap").size(), 2u);
    ASSERT_EQ(platform.ui.fileRequests().size(), 1u);
    // Unlike the data file chooser, this one demands that the file exists, since its names are
    // read at once.
    expectOpenChooser(platform.ui.fileRequests()[0], "C:\\KvSorrel\\QMap\\*.qmap",
                      "QMap Files (*.qmap)|*.qmap||", "qmap", true);
}

// A file the host cannot load, or a host without QMaps, leaves the boxes disabled and
// unchecked: OK stores no file and no QMaps.
TEST_F(CommandEditors, AQmapFileThatCannotBeLoadedLeavesNoQmaps) {
    for (const bool hostLacksQmaps : {false, true}) {
        SCOPED_TRACE(hostLacksQmaps);
        platform.ui.clearRecords();
        // The two causes are tried one at a time. The first round has a load result of 1, which
        // counts as a failure; the second puts it back to 0 and makes the function name unknown to
        // the host.
        simHost->sim_setQmapLoadResult(hostLacksQmaps ? 0 : 1);
        simHost->sim_setUnknown("LoadQmapFile", hostLacksQmaps);
        const std::string line = std::string("VROM 25 1 1 \"") + kQmapFile + "\" 5";
        const int32_t instance = newCommand(kTorque, line.c_str());
        EXPECT_EQ(edit(kTorque, instance,
                       [&] {
                           using namespace advanced_page;
                           act(editor(torque_sheet::kNumber).select(torque_sheet::kTabControl, 1));
                           FormInstance& page = sheetPage(kNumber);
                           EXPECT_EQ(page.text(kFile), "");
                           for (int32_t i = 0; i < 16; ++i) {
                               EXPECT_FALSE(page.state(kFirstQmap + i).enabled);
                               EXPECT_FALSE(page.checked(kFirstQmap + i));
                           }
                           act(editor(torque_sheet::kNumber).click(torque_sheet::kOk));
                       }),
                  0);
        expectOneBox(kQmapWarning, platform::Icon::Warning);
        // The command began with a file and choice 5. Both are lost on OK, because the editor
        // stores what the page shows, while count 25 and filter 1 stay.
        EXPECT_EQ(fileText(kTorque, instance), "VROM 25 1074269647 1 \"\" 0");
    }
}

// The host's loop runs while an editor is open, so the host may call in: what would free
// the command is refused, and OK writes into the command as it stands.
TEST_F(CommandEditors, CallsThatArriveWhileAnEditorWaitsFreeNothing) {
    const int32_t instance = newCommand(kComment, "VROCM before");
    EXPECT_EQ(edit(kComment, instance,
                   [&] {
                       // The reply is 0 here and also after the editor has closed, when the
                       // command really is destroyed. The reply alone proves nothing, so the file
                       // string is read each time to see whether the command is still there.
                       EXPECT_EQ(call("DestroySeqCmd", {handles[kComment], instance}),
                                 Variant(int32_t{0}));
                       EXPECT_EQ(call("UnInstall"), Variant(false));
                       EXPECT_EQ(fileText(kComment, instance), "VROCM before");
                       FormInstance& form = editor(comment_editor::kNumber);
                       act(form.type(comment_editor::kComment, "after"));
                       act(form.click(buttons::kOk));
                   }),
              0);
    EXPECT_EQ(fileText(kComment, instance), "VROCM after");
    EXPECT_EQ(call("DestroySeqCmd", {handles[kComment], instance}), Variant(int32_t{0}));
    EXPECT_EQ(fileText(kComment, instance), "");
}

// A command deleted while its editor is open takes nothing back: OK answers as Cancel.
TEST_F(CommandEditors, ACommandGoneWhenItsEditorClosesTakesNothing) {
    for (Command command : {kComment, kDatafile, kCalCoil, kTorque}) {
        SCOPED_TRACE(kEditorForms[command]);
        const int32_t instance = newCommand(command);
        EXPECT_EQ(edit(command, instance,
                       [&] {
                           // Erases straight from the option's list, because DestroySeqCmd leaves
                           // a command alone while its editor is open. Should the assertion fail,
                           // it leaves just this callback, and the check inside edit closes the
                           // editor.
                           ASSERT_TRUE(option->commandList.erase(instance));
                           act(editor(kEditorForms[command]).click(buttons::kOk));
                       }),
                  1);
        EXPECT_EQ(fileText(command, instance), "");
    }
}

}  // namespace
}  // namespace vireo::test
