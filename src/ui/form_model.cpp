/*
 * Keeps the live state of a form's controls apart from whatever draws them. Code changes the state
 * through setters, which tell the observer; user actions come in through click, type and select,
 * which change the state and then also deliver an event to the handler. One mutex guards the
 * states, the shown flag and both callbacks, and the callbacks run after it is released.
 */
#include "ui/form_model.hpp"

namespace vireo::ui {

FormView::~FormView() = default;
FormRenderer::~FormRenderer() = default;

FormInstance::FormInstance(FormDefinition definition) : definition_(std::move(definition)) {
    // Only ids found here get a state, and setters ignore others. Controls that share an id share
    // one state, with the text of the last one.
    for (const ControlDefinition& control : definition_.controls) {
        states_[control.id].text = control.text;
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

const ControlDefinition* FormInstance::control(int32_t id) const {
    for (const ControlDefinition& control : definition_.controls) {
        if (control.id == id) {
            return &control;
        }
    }
    return nullptr;
}

void FormInstance::notify(int32_t id) {
    // The observer is copied under the lock and called outside it, so it can read the form or
    // replace itself. A copy already taken may still run after setObserver has installed another.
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

// The change runs while the mutex is held, so it must touch just the given state and not call
// members that lock. The observer is told even when the value stays the same.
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

bool FormInstance::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

void FormInstance::setShown(bool shown) {
    {
        std::lock_guard lock(mutex_);
        shown_ = shown;
    }
    // The form's visibility belongs to no control, so kForm stands in for a control id.
    notify(kForm);
}

// Returns a copy, and a default state for an unknown id. Two separate reads can see different
// moments; take one copy when fields must agree.
ControlState FormInstance::state(int32_t id) const {
    std::lock_guard lock(mutex_);
    auto it = states_.find(id);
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
        // The selection is an index, not a text: 3 becomes -1 when the list shrinks to two items,
        // while 1 stays and may now mean another item.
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

void FormInstance::checkRadioButton(int32_t id) {
    const ControlDefinition* control = FormInstance::control(id);
    if (control == nullptr || control->kind != ControlKind::RadioButton) {
        return;
    }
    const auto& controls = definition_.controls;
    // A group is an unbroken run of radio buttons in the definition, so any other control between
    // two of them splits it. The pointer lies inside the controls vector, which makes the
    // subtraction its index.
    size_t first = static_cast<size_t>(control - controls.data());
    while (first > 0 && controls[first - 1].kind == ControlKind::RadioButton) {
        --first;
    }
    for (size_t i = first; i < controls.size() && controls[i].kind == ControlKind::RadioButton;
         ++i) {
        const int32_t other = controls[i].id;
        change(other, [&](ControlState& s) { s.checked = other == id; });
    }
}

bool FormInstance::actionable(int32_t id) const {
    std::lock_guard lock(mutex_);
    auto it = states_.find(id);
    return it != states_.end() && it->second.enabled && it->second.visible;
}

void FormInstance::click(int32_t id) {
    const ControlDefinition* control = FormInstance::control(id);
    if (control == nullptr || !actionable(id)) {
        return;
    }
    // The state changes before the event goes out, so the handler already reads the new check
    // mark.
    if (control->kind == ControlKind::CheckBox) {
        change(id, [](ControlState& s) { s.checked = !s.checked; });
    } else if (control->kind == ControlKind::RadioButton) {
        checkRadioButton(id);
    }
    deliver({id, ControlEventKind::Clicked});
}

void FormInstance::type(int32_t id, std::string text) {
    // Unchanged text raises no event. The qualified name is needed because the parameter hides the
    // member function.
    if (!actionable(id) || FormInstance::text(id) == text) {
        return;
    }
    change(id, [&](ControlState& s) { s.text = std::move(text); });
    deliver({id, ControlEventKind::TextChanged});
}

void FormInstance::select(int32_t id, int32_t selection) {
    if (!actionable(id)) {
        return;
    }
    // An index outside the list is stored as -1 and the event still follows, so handlers must cope
    // with no selection.
    setSelection(id, selection);
    deliver({id, ControlEventKind::SelectionChanged});
}

void FormInstance::requestClose() {
    deliver({kForm, ControlEventKind::CloseRequested});
}

namespace {

// Draws nothing; the form's state, observer and handler work without a visible window.
class NullFormView final : public FormView {};

}  // namespace

std::unique_ptr<FormView> NullFormRenderer::open(FormInstance&, int64_t) {
    return std::make_unique<NullFormView>();
}

}  // namespace vireo::ui
