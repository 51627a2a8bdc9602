/*
 * Keeps the live state of a form apart from any drawing: a definition marked up once for keyboard
 * use, plus a changeable state per numbered control, guarded by one mutex. Setters called by the
 * program alter the state and tell the observer which id changed. The acts of a person (click,
 * type, select) are first checked against the control's state and kind, then go through the same
 * changes, and finally send an event to the handler. Both callbacks run after the lock is
 * released. A renderer that shows nothing is included for running forms without a screen.
 */
#include "platform/forms/form_model.hpp"

namespace vireo::platform {

FormView::~FormView() = default;
FormRenderer::~FormRenderer() = default;

namespace {

// A read-only edit field is left out, so it gets no tab stop.
bool takesInput(const ControlDefinition& c) {
    switch (c.kind) {
        case ControlKind::Edit:
            return (c.style & kReadOnly) == 0;
        case ControlKind::Button:
        case ControlKind::CheckBox:
        case ControlKind::RadioButton:
        case ControlKind::ComboBox:
        case ControlKind::ListBox:
        case ControlKind::TabControl:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Recomputes the tab stop and group styles, dropping those the definition came with. Each input
// control gets both, except that adjacent radio buttons share the marks of their first. For an
// edit, two radio buttons, a non-input control and a button, the second radio button gets neither
// and the non-input control only the group mark.
FormDefinition markKeyboardOrder(FormDefinition form) {
    bool inRadioGroup = false;
    for (ControlDefinition& c : form.controls) {
        c.style &= ~(kTabStop | kGroup);
        const bool radio = c.kind == ControlKind::RadioButton;
        if (takesInput(c) && !(radio && inRadioGroup)) {
            c.style |= kTabStop | kGroup;
        } else if (inRadioGroup && !radio) {
            c.style |= kGroup;  // ends the radio buttons' group
        }
        inRadioGroup = radio;
    }
    return form;
}

// Lists ids in definition order and relies on the marks set by markKeyboardOrder, so a run of
// radio buttons contributes just its first.
std::vector<int32_t> tabStops(const FormDefinition& form) {
    std::vector<int32_t> stops;
    for (const ControlDefinition& c : form.controls) {
        if ((c.style & kTabStop) != 0) {
            stops.push_back(c.id);
        }
    }
    return stops;
}

// The title is read from definition_ because the parameter has already been moved from.
FormInstance::FormInstance(FormDefinition definition)
    : definition_(markKeyboardOrder(std::move(definition))), title_(definition_.title) {
    for (const ControlDefinition& control : definition_.controls) {
        // Unnumbered controls get no state and so cannot be read or changed by id. Controls with
        // the same id share one state, which keeps the text of the last.
        if (control.id != kUnnumbered) {
            states_[control.id].text = control.text;
        }
    }
}

void FormInstance::setHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

void FormInstance::setObserver(Observer observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

// Takes no lock, as the definition is not altered after construction. With duplicate ids the first
// control wins. The pointer refers into this form and must not outlive it.
const ControlDefinition* FormInstance::control(int32_t id) const {
    if (id == kUnnumbered) {
        return nullptr;
    }
    for (const ControlDefinition& control : definition_.controls) {
        if (control.id == id) {
            return &control;
        }
    }
    return nullptr;
}

// The observer is copied under the lock and called without it, so it can call back into this form
// and does not hold up other threads. A call already under way may therefore still use an observer
// that was just replaced.
void FormInstance::notify(int32_t id) {
    Observer observer;
    {
        std::lock_guard lock(mutex_);
        observer = observer_;
    }
    if (observer) {
        observer(id);
    }
}

void FormInstance::deliver(const ControlEvent& event) {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        handler = handler_;
    }
    if (handler) {
        handler(event);
    }
}

// The common path of the control setters. An unknown id is ignored without a notice, while a known
// one is reported even if the value stayed the same. `apply` runs under the lock, so it should
// touch only the state it is given.
template <typename Change>
void FormInstance::change(int32_t id, Change&& apply) {
    {
        std::lock_guard lock(mutex_);
        auto it = states_.find(id);
        if (it == states_.end()) {
            return;  // no such control on this form
        }
        apply(it->second);
    }
    notify(id);
}

std::string FormInstance::title() const {
    std::lock_guard lock(mutex_);
    return title_;
}

void FormInstance::setTitle(std::string title) {
    {
        std::lock_guard lock(mutex_);
        title_ = std::move(title);
    }
    // kForm in place of a control id tells the observer that the form itself changed.
    notify(kForm);
}

bool FormInstance::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

void FormInstance::setShown(bool shown) {
    {
        std::lock_guard lock(mutex_);
        shown_ = shown;
    }
    notify(kForm);
}

// A page is visible only if it and its chain of hosts are shown. The host is copied and the lock
// dropped before asking it, so two forms' locks are not held together. A cycle of hosts would
// never end.
bool FormInstance::visible() const {
    PageHost host;
    {
        std::lock_guard lock(mutex_);
        if (!shown_) {
            return false;
        }
        host = host_;
    }
    return host.form == nullptr || host.form->visible();
}

void FormInstance::setPageOf(PageHost host) {
    std::lock_guard lock(mutex_);
    host_ = host;
}

PageHost FormInstance::pageHost() const {
    std::lock_guard lock(mutex_);
    return host_;
}

void FormInstance::setOwner(const FormInstance* owner) {
    std::lock_guard lock(mutex_);
    owner_ = owner;
}

const FormInstance* FormInstance::owner() const {
    std::lock_guard lock(mutex_);
    return owner_;
}

// The position and the form it is measured from change under one lock. A null `from` makes
// placedFrom fall back to the owner.
void FormInstance::setPlacement(int32_t x, int32_t y, const FormInstance* from) {
    {
        std::lock_guard lock(mutex_);
        placement_ = {x, y};
        placedFrom_ = from;
    }
    notify(kForm);
}

std::pair<int32_t, int32_t> FormInstance::placement() const {
    std::lock_guard lock(mutex_);
    return placement_;
}

// The fallback is decided at each call, so a later setOwner changes the answer for a form placed
// without a reference.
const FormInstance* FormInstance::placedFrom() const {
    std::lock_guard lock(mutex_);
    return placedFrom_ != nullptr ? placedFrom_ : owner_;
}

int32_t FormInstance::focus() const {
    std::lock_guard lock(mutex_);
    return focus_;
}

void FormInstance::setFocus(int32_t id) {
    {
        std::lock_guard lock(mutex_);
        // Only a numbered control can take the focus. Whether it is enabled or visible is not
        // looked at here.
        if (states_.count(id) == 0) {
            return;
        }
        focus_ = id;
    }
    notify(kForm);
}

ControlState FormInstance::state(int32_t id) const {
    std::lock_guard lock(mutex_);
    auto it = states_.find(id);
    // Returns a copy, and a default state for an unknown id, so the text, checked and selection
    // getters need no check of their own.
    return it == states_.end() ? ControlState{} : it->second;
}

std::string FormInstance::text(int32_t id) const {
    return state(id).text;
}

bool FormInstance::checked(int32_t id) const {
    return state(id).checked;
}

int32_t FormInstance::selection(int32_t id) const {
    return state(id).selection;
}

void FormInstance::setText(int32_t id, std::string text) {
    change(id, [&](ControlState& s) { s.text = std::move(text); });
}

void FormInstance::setEnabled(int32_t id, bool enabled) {
    change(id, [&](ControlState& s) { s.enabled = enabled; });
}

void FormInstance::setVisible(int32_t id, bool visible) {
    change(id, [&](ControlState& s) { s.visible = visible; });
}

void FormInstance::setChecked(int32_t id, bool checked) {
    change(id, [&](ControlState& s) { s.checked = checked; });
}

void FormInstance::setItems(int32_t id, std::vector<std::string> items) {
    change(id, [&](ControlState& s) {
        s.items = std::move(items);
        // The selection is kept by position, not by text: index 2 survives a new list of three
        // items but becomes -1, no selection, with two.
        if (s.selection >= static_cast<int32_t>(s.items.size())) {
            s.selection = -1;
        }
    });
}

void FormInstance::setSelection(int32_t id, int32_t selection) {
    change(id, [&](ControlState& s) {
        s.selection =
            selection >= 0 && selection < static_cast<int32_t>(s.items.size()) ? selection : -1;
    });
}

void FormInstance::setProgress(int32_t id, int32_t progress) {
    change(id, [&](ControlState& s) { s.progress = progress; });
}

// Checks one radio button and clears the others in its run of adjacent radio buttons, the same
// grouping that markKeyboardOrder uses. It raises no event for the handler.
void FormInstance::checkRadioButton(int32_t id) {
    const ControlDefinition* control = FormInstance::control(id);
    if (control == nullptr || control->kind != ControlKind::RadioButton) {
        return;
    }
    const auto& controls = definition_.controls;
    // The pointer's distance from the start gives the index. For radio buttons at 2 to 4 and a
    // click on 4, `first` walks back to 2.
    size_t first = static_cast<size_t>(control - controls.data());
    while (first > 0 && controls[first - 1].kind == ControlKind::RadioButton) {
        --first;
    }
    for (size_t i = first; i < controls.size() && controls[i].kind == ControlKind::RadioButton;
         ++i) {
        const int32_t other = controls[i].id;
        // Each button is changed and reported on its own, so an observer can run while the group
        // is only partly updated.
        change(other, [&](ControlState& s) { s.checked = other == id; });
    }
}

namespace {

bool takesClick(const ControlDefinition& c) {
    return c.kind == ControlKind::Button || c.kind == ControlKind::CheckBox ||
           c.kind == ControlKind::RadioButton;
}

bool takesTyping(const ControlDefinition& c) {
    return c.kind == ControlKind::Edit && (c.style & kReadOnly) == 0;
}

bool takesSelection(const ControlDefinition& c) {
    return c.kind == ControlKind::ComboBox || c.kind == ControlKind::ListBox ||
           c.kind == ControlKind::TabControl;
}

}  // namespace

// The order decides which reason is reported: a control both hidden and disabled counts as hidden,
// and its kind is judged last.
ActResult FormInstance::actionable(int32_t id, bool (*takes)(const ControlDefinition&)) const {
    const ControlDefinition* definition = control(id);
    if (definition == nullptr) {
        return ActResult::NoSuchControl;
    }
    std::lock_guard lock(mutex_);
    // at() finds an entry because the constructor made one for each numbered control and control()
    // rejected the rest.
    const ControlState& s = states_.at(id);
    if (!s.visible) {
        return ActResult::Hidden;
    }
    if (!s.enabled) {
        return ActResult::Disabled;
    }
    return takes(*definition) ? ActResult::Taken : ActResult::NotTaken;
}

ActResult FormInstance::click(int32_t id) {
    const ActResult result = actionable(id, takesClick);
    if (result != ActResult::Taken) {
        return result;
    }
    const ControlKind kind = control(id)->kind;
    if (kind == ControlKind::CheckBox) {
        change(id, [](ControlState& s) { s.checked = !s.checked; });
    } else if (kind == ControlKind::RadioButton) {
        checkRadioButton(id);
    }
    // Sent after the state change, so the handler already reads the new check mark.
    deliver({id, ControlEventKind::Clicked});
    return result;
}

ActResult FormInstance::type(int32_t id, std::string text) {
    const ActResult result = actionable(id, takesTyping);
    // Retyping the same text counts as taken but changes nothing and sends no event.
    if (result != ActResult::Taken || FormInstance::text(id) == text) {
        return result;
    }
    change(id, [&](ControlState& s) { s.text = std::move(text); });
    deliver({id, ControlEventKind::TextChanged});
    return result;
}

ActResult FormInstance::select(int32_t id, int32_t selection) {
    const ActResult result = actionable(id, takesSelection);
    if (result != ActResult::Taken) {
        return result;
    }
    // A person can only pick one of the items shown.
    const size_t items = state(id).items.size();
    // An index out of range is refused here, whereas setSelection would clear the selection.
    if (selection < 0 || static_cast<size_t>(selection) >= items) {
        return ActResult::NotTaken;
    }
    setSelection(id, selection);
    deliver({id, ControlEventKind::SelectionChanged});
    return result;
}

// Only passes the wish to the handler. The form stays shown unless the handler acts, and without a
// handler nothing happens.
void FormInstance::requestClose() {
    deliver({kForm, ControlEventKind::CloseRequested});
}

std::string_view toText(ActResult result) {
    switch (result) {
        case ActResult::Taken:
            return "taken";
        case ActResult::NoSuchControl:
            return "no such control";
        case ActResult::Disabled:
            return "the control is disabled";
        case ActResult::Hidden:
            return "the control is hidden";
        case ActResult::NotTaken:
            return "the control does not take that act";
    }
    // Reached only by a value outside the enumerators handled above.
    return "";
}

namespace {

class NullFormView final : public FormView {};

}  // namespace

// Ignores the form and the number but still returns a real view object, which the caller owns.
std::unique_ptr<FormView> NullFormRenderer::open(FormInstance&, int64_t) {
    return std::make_unique<NullFormView>();
}

}  // namespace vireo::platform
