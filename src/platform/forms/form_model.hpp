#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vireo::platform {

// The kinds of control a form holds, as a resource script names them.
enum class ControlKind {
    Label,
    Edit,
    Button,
    CheckBox,
    RadioButton,
    ComboBox,
    ListBox,
    TabControl,
    ProgressBar,
    GroupBox
};

// Portable looks a control may ask for; every renderer maps them to its own.
enum ControlStyle : uint32_t {
    kStyleDefault = 0,
    kMultiLine = 1u << 0,  // text wraps over several lines
    kReadOnly = 1u << 1,   // an edit that shows but takes no typing
    kCentred = 1u << 2,
    kBold = 1u << 3,
    kLiteral = 1u << 4,  // "&" is shown as it stands, never as a mnemonic marker
    // Keyboard order, marked by markKeyboardOrder(): Tab stops here; a group begins here
    // (arrow keys move within a group, one stop per group of radio buttons).
    kTabStop = 1u << 5,
    kGroup = 1u << 6,
};

// The id of controls that nothing addresses (fixed labels, frames); they keep no live state.
inline constexpr int32_t kUnnumbered = -1;

// One control of a form: position and size in dialog units; `style` holds ControlStyle bits.
struct ControlDefinition {
    int32_t id = 0;
    ControlKind kind = ControlKind::Label;
    std::string text;
    int16_t x = 0;
    int16_t y = 0;
    int16_t width = 0;
    int16_t height = 0;
    uint32_t style = 0;
};

// A colour as 0xRRGGBB.
using Rgb = uint32_t;
inline constexpr Rgb kPlatformBackground = 0xFFFFFFFFu;  // the platform's own dialog colour

// A form as data: number, title, size in dialog units and its controls.
struct FormDefinition {
    int32_t number = 0;
    std::string title;
    int16_t width = 0;
    int16_t height = 0;
    std::vector<ControlDefinition> controls;
    Rgb background = kPlatformBackground;  // of the form and of its controls
    int32_t defaultButton = 0;             // what Enter presses; 0: none
};

// Marks the controls a person reaches with Tab, in the form's order, and where each group
// of them begins: every control that takes input, a run of radio buttons as one group with
// one stop. Labels, frames, progress bars and read-only edits take no input and are skipped.
FormDefinition markKeyboardOrder(FormDefinition form);

// The Tab stops of a form in their order.
std::vector<int32_t> tabStops(const FormDefinition& form);

// Where a page is shown: the tab control `control` of the form `form`.
struct PageHost {
    class FormInstance* form = nullptr;
    int32_t control = 0;
};

// Why the user's act was not taken.
enum class ActResult { Taken, NoSuchControl, Disabled, Hidden, NotTaken };

// What a control shows now.
struct ControlState {
    std::string text;
    bool enabled = true;
    bool visible = true;
    bool checked = false;
    std::vector<std::string> items;
    int32_t selection = -1;
    int32_t progress = 0;
};

enum class ControlEventKind { Clicked, TextChanged, SelectionChanged, CloseRequested };

// What the user did; CloseRequested names control 0, the form itself.
struct ControlEvent {
    int32_t controlId = 0;
    ControlEventKind kind = ControlEventKind::Clicked;
};

// A live form: the state of each control, changed by the dialog logic (from any thread)
// and by the user (through a renderer, or a test acting as the user). The dialog logic
// hears the user's acts through its handler; a renderer hears every change through its
// observer and redraws.
class FormInstance {
  public:
    static constexpr int32_t kForm = 0;  // observer id of changes to the form itself

    using Handler = std::function<void(const ControlEvent&)>;
    using Observer = std::function<void(int32_t controlId)>;

    explicit FormInstance(FormDefinition definition);

    const FormDefinition& definition() const { return definition_; }
    // The definition of a control of this form; null for another id.
    const ControlDefinition* control(int32_t id) const;
    void setHandler(Handler handler);
    void setObserver(Observer observer);

    // The definition's title until a dialog gives the window another.
    std::string title() const;
    void setTitle(std::string title);

    bool shown() const;
    void setShown(bool shown);
    // Shown, and so is every form it is a page of: what a person can see.
    bool visible() const;

    // Set while the form is built, before other threads see it.
    void setPageOf(PageHost host);
    PageHost pageHost() const;
    void setOwner(const FormInstance* owner);
    const FormInstance* owner() const;
    // Pixels from the top-left corner of `from` as it stands now; null: the owner (a page:
    // its tab control's display area).
    void setPlacement(int32_t x, int32_t y, const FormInstance* from = nullptr);
    std::pair<int32_t, int32_t> placement() const;
    // The form the placement counts from.
    const FormInstance* placedFrom() const;

    int32_t focus() const;
    void setFocus(int32_t id);

    ControlState state(int32_t id) const;
    std::string text(int32_t id) const;
    bool checked(int32_t id) const;
    int32_t selection(int32_t id) const;
    void setText(int32_t id, std::string text);
    void setEnabled(int32_t id, bool enabled);
    void setVisible(int32_t id, bool visible);
    void setChecked(int32_t id, bool checked);
    // Checks a radio button and clears the others of its group: the radio buttons next to
    // it in the form's order.
    void checkRadioButton(int32_t id);
    void setItems(int32_t id, std::vector<std::string> items);
    void setSelection(int32_t id, int32_t selection);
    void setProgress(int32_t id, int32_t progress);

    // The user's acts. A click on a check box toggles it, on a radio button checks it and
    // clears the other radio buttons of its group; disabled or hidden controls take no act,
    // and neither does a control of a kind that cannot take it (a label is not clicked) nor
    // a selection that is not one of the control's items.
    ActResult click(int32_t id);
    ActResult type(int32_t id, std::string text);
    ActResult select(int32_t id, int32_t selection);
    void requestClose();

  private:
    template <typename Change>
    void change(int32_t id, Change&& apply);
    void notify(int32_t id);
    void deliver(const ControlEvent& event);
    ActResult actionable(int32_t id, bool (*takes)(const ControlDefinition&)) const;

    const FormDefinition definition_;
    mutable std::mutex mutex_;
    std::map<int32_t, ControlState> states_;
    bool shown_ = false;
    std::string title_;
    PageHost host_;
    const FormInstance* owner_ = nullptr;
    std::pair<int32_t, int32_t> placement_{0, 0};
    const FormInstance* placedFrom_ = nullptr;
    int32_t focus_ = 0;
    Handler handler_;
    Observer observer_;
};

std::string_view toText(ActResult result);

// A form on the screen, closed when destroyed.
class FormView {
  public:
    virtual ~FormView();
};

// Draws form instances for people and feeds their clicks and typing back into them.
class FormRenderer {
  public:
    virtual ~FormRenderer();
    // Opens the form's window (hidden until the instance is shown) with `parentWindow`
    // as its owner (0: none) unless the instance names its owner or the page host, whose
    // windows are already open. Runs on the user-interface thread.
    virtual std::unique_ptr<FormView> open(FormInstance& form, int64_t parentWindow) = 0;
};

// For tests and hosts without pixels: forms live only in their model.
class NullFormRenderer final : public FormRenderer {
  public:
    std::unique_ptr<FormView> open(FormInstance& form, int64_t parentWindow) override;
};

}  // namespace vireo::platform
