/*
 * Keeps the plug-in's open forms under instance numbers, announces top-level ones as they show and
 * hide, and describes them as JSON. open() registers a form and returns a View, which routes the
 * form's changes to changed() and ends the registration through closed() when it is destroyed. The
 * mutex guards the maps and is released before the announce and watch callbacks run, so these may
 * look forms up again. The desk does not own the forms: a pointer it hands out is good only while
 * that form stays open.
 */
#include "form_desk.hpp"

#include <cstdio>

namespace vireo::tools {

using platform::ControlKind;
using platform::FormInstance;

namespace {

std::string_view kindName(ControlKind kind) {
    switch (kind) {
        case ControlKind::Label:
            return "label";
        case ControlKind::Edit:
            return "edit";
        case ControlKind::Button:
            return "button";
        case ControlKind::CheckBox:
            return "checkBox";
        case ControlKind::RadioButton:
            return "radioButton";
        case ControlKind::ComboBox:
            return "comboBox";
        case ControlKind::ListBox:
            return "listBox";
        case ControlKind::TabControl:
            return "tabControl";
        case ControlKind::ProgressBar:
            return "progressBar";
        case ControlKind::GroupBox:
            return "groupBox";
    }
    // Reached only by a value outside the cases above. With no default label, compilers can warn
    // when a new kind lacks its case.
    return "";
}

// The names come in the table's order, whatever the bits' values: a read-only, multi-line control
// gives ["multiLine", "readOnly"]. Bits without an entry are left out.
Json styleNames(uint32_t style) {
    static const std::pair<uint32_t, const char*> kNames[] = {
        {platform::kMultiLine, "multiLine"}, {platform::kReadOnly, "readOnly"},
        {platform::kCentred, "centred"},     {platform::kBold, "bold"},
        {platform::kLiteral, "literal"},     {platform::kTabStop, "tabStop"},
        {platform::kGroup, "group"},
    };
    Json::array_t names;
    for (const auto& [bit, name] : kNames) {
        if ((style & bit) != 0) {
            names.emplace_back(name);
        }
    }
    return names;
}

Json colour(platform::Rgb rgb) {
    // Compared on the whole value, before the mask below cuts it to 24 bits.
    if (rgb == platform::kPlatformBackground) {
        return nullptr;
    }
    // Room for '#', six digits and the terminating null; the mask keeps the number to six digits,
    // so 0xFF gives "#0000ff".
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", rgb & 0xFFFFFFu);
    return std::string(text);
}

}  // namespace

// Ties a form's registration to the life of its view. It holds plain references, so the desk and
// the form must both outlive it.
class FormDesk::View final : public platform::FormView {
  public:
    View(FormDesk& desk, FormInstance& form, int64_t instance)
        : desk_(desk), form_(form), instance_(instance) {
        form_.setObserver([&desk, instance](int32_t id) { desk.changed(instance, id); });
    }
    ~View() override {
        // The observer goes first, so that no change is reported under an instance that is being
        // removed.
        form_.setObserver({});
        desk_.closed(instance_);
    }
    View(const View&) = delete;
    View& operator=(const View&) = delete;

  private:
    FormDesk& desk_;
    FormInstance& form_;
    int64_t instance_;
};

FormDesk::FormDesk(Announce announce) : announce_(std::move(announce)) {}

FormDesk::~FormDesk() = default;

std::unique_ptr<platform::FormView> FormDesk::open(FormInstance& form, int64_t) {
    int64_t instance = 0;
    {
        std::lock_guard lock(mutex_);
        // The form is registered before its View exists, because the observer the View sets
        // reports under this number. Numbers only count up, so a closed form's number does not
        // come to mean another form.
        instance = nextInstance_++;
        open_[instance] = &form;
        // Starting from the present state means that only a later change is announced, not a form
        // already shown when it is opened.
        lastShown_[instance] = form.shown();
    }
    return std::make_unique<View>(*this, form, instance);
}

// A window destroyed while it showed disappears as a hidden one does.
void FormDesk::closed(int64_t instance) {
    bool wasShown = false;
    FormInstance* form = nullptr;
    {
        std::lock_guard lock(mutex_);
        // The pointer and last state are copied out before the entries go, so the announcement can
        // be made without the lock. A callback that looks the instance up then finds nothing,
        // though the form itself still exists.
        if (auto it = open_.find(instance); it != open_.end()) {
            form = it->second;
            wasShown = lastShown_[instance];
        }
        open_.erase(instance);
        lastShown_.erase(instance);
    }
    // A form with a page host is a page inside another form, and pages are not announced.
    if (form != nullptr && wasShown && form->pageHost().form == nullptr) {
        announce(instance, *form, false);
    }
}

void FormDesk::announce(int64_t instance, const FormInstance& form, bool shown) {
    if (announce_) {
        announce_(Json::object_t{{"event", shown ? "formShown" : "formHidden"},
                                 {"instance", instance},
                                 {"number", static_cast<int64_t>(form.definition().number)},
                                 {"title", form.title()}});
    }
}

// Top-level forms are announced as they appear and disappear; pages change with tabs.
void FormDesk::changed(int64_t instance, int32_t controlId) {
    // The watcher hears of every control's change, pages included, while the code below deals only
    // with the form itself.
    if (watch_) {
        if (const FormInstance* form = find(instance)) {
            watch_(instance, *form, controlId);
        }
    }
    if (controlId != FormInstance::kForm || !announce_) {
        return;
    }
    FormInstance* form = nullptr;
    bool shown = false;
    {
        std::lock_guard lock(mutex_);
        auto it = open_.find(instance);
        // The watcher ran without the lock, so the instance is looked up afresh and may be gone.
        if (it == open_.end()) {
            return;
        }
        form = it->second;
        shown = form->shown();
        // Only a flip is announced: with false stored and the form now shown, "formShown" goes
        // out, and a second notice while it stays shown is silent. A page's state is stored
        // without an event.
        if (lastShown_[instance] == shown || form->pageHost().form != nullptr) {
            lastShown_[instance] = shown;
            return;
        }
        lastShown_[instance] = shown;
    }
    announce(instance, *form, shown);
}

// Returns a copy of the list, so callers can go through it without the lock while forms open and
// close.
std::vector<FormDesk::Entry> FormDesk::forms() const {
    std::lock_guard lock(mutex_);
    std::vector<Entry> entries;
    for (const auto& [instance, form] : open_) {
        entries.push_back({instance, form});
    }
    return entries;
}

FormInstance* FormDesk::find(int64_t instance) const {
    std::lock_guard lock(mutex_);
    auto it = open_.find(instance);
    return it == open_.end() ? nullptr : it->second;
}

// A null pointer matches nothing, since the desk registers only addresses of real forms;
// describe() relies on this for forms without an owner.
std::optional<int64_t> FormDesk::instanceOf(const FormInstance* form) const {
    std::lock_guard lock(mutex_);
    for (const auto& [instance, open] : open_) {
        if (open == form) {
            return instance;
        }
    }
    return std::nullopt;
}

// The number belongs to the definition, so several open forms can share it, and only a single
// match is accepted. If form 20 is open as a page of both 5 and 6, asking for 20 alone fails as
// ambiguous, while `in` = 5 picks the first. `why` is written only on failure.
FormInstance* FormDesk::findByNumber(int32_t number, std::optional<int32_t> in,
                                     std::string& why) const {
    std::vector<FormInstance*> matches;
    for (const Entry& entry : forms()) {
        if (entry.form->definition().number != number) {
            continue;
        }
        const FormInstance* host = entry.form->pageHost().form;
        // Once `in` is given, top-level forms no longer match.
        if (in && (host == nullptr || host->definition().number != *in)) {
            continue;
        }
        matches.push_back(entry.form);
    }
    if (matches.size() == 1) {
        return matches.front();
    }
    why = matches.empty() ? "no open form " + std::to_string(number)
                          : "more than one open form " + std::to_string(number) +
                                ": name its instance or the form it is a page of";
    return nullptr;
}

// Joins the fixed layout from the definition with the live state of the form. instanceOf() takes
// the mutex itself, so this is called without holding it.
Json FormDesk::describe(const Entry& entry) const {
    const FormInstance& form = *entry.form;
    const platform::FormDefinition& definition = form.definition();
    Json host = nullptr;
    if (const platform::PageHost page = form.pageHost(); page.form != nullptr) {
        // A host that is not registered is given as instance 0.
        host = Json::object_t{{"instance", instanceOf(page.form).value_or(0)},
                              {"control", static_cast<int64_t>(page.control)}};
    }
    Json owner = nullptr;
    if (const auto ownerInstance = instanceOf(form.owner())) {
        owner = *ownerInstance;
    }
    Json::array_t controls;
    for (const platform::ControlDefinition& c : definition.controls) {
        platform::ControlState s;
        // All such controls carry the same id, so a lookup could not tell them apart; apart from
        // the text they report ControlState's defaults.
        if (c.id == platform::kUnnumbered) {
            s.text = c.text;  // fixed: no live state
        } else {
            s = form.state(c.id);
        }
        Json::array_t items;
        for (const std::string& item : s.items) {
            items.emplace_back(item);
        }
        controls.push_back(Json::object_t{{"id", static_cast<int64_t>(c.id)},
                                          {"kind", kindName(c.kind)},
                                          {"text", s.text},
                                          {"x", static_cast<int64_t>(c.x)},
                                          {"y", static_cast<int64_t>(c.y)},
                                          {"width", static_cast<int64_t>(c.width)},
                                          {"height", static_cast<int64_t>(c.height)},
                                          {"style", styleNames(c.style)},
                                          {"enabled", s.enabled},
                                          {"visible", s.visible},
                                          {"checked", s.checked},
                                          {"items", std::move(items)},
                                          {"selection", static_cast<int64_t>(s.selection)},
                                          {"progress", static_cast<int64_t>(s.progress)}});
    }
    // The position is the form's current one, while width and height below come from the
    // definition.
    const auto [x, y] = form.placement();
    return Json::object_t{{"instance", entry.instance},
                          {"number", static_cast<int64_t>(definition.number)},
                          {"title", form.title()},
                          {"shown", form.shown()},
                          {"visible", form.visible()},
                          {"host", std::move(host)},
                          {"owner", std::move(owner)},
                          {"x", static_cast<int64_t>(x)},
                          {"y", static_cast<int64_t>(y)},
                          {"width", static_cast<int64_t>(definition.width)},
                          {"height", static_cast<int64_t>(definition.height)},
                          {"background", colour(definition.background)},
                          {"focus", static_cast<int64_t>(form.focus())},
                          {"defaultButton", static_cast<int64_t>(definition.defaultButton)},
                          {"controls", std::move(controls)}};
}

}  // namespace vireo::tools
