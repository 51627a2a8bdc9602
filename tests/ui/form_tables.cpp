/*
 * Compares a form with its table by turning each row and each control into a line of text and
 * comparing the lines, so a failure shows id, kind and text together. The row's kind is also given
 * to kindOf, because some kinds accept more than one look and the control alone cannot tell which
 * was meant.
 */
#include "ui/form_tables.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace vireo::test {
namespace {

using platform::ControlDefinition;
using platform::ControlKind;

// True if any bit of `style` is set, so a mask of several flags would not require them all.
bool has(const ControlDefinition& c, uint32_t style) {
    return (c.style & style) != 0;
}

// With no default case, compilers that check switches can warn when a new kind has no name here.
const char* nameOf(Shown kind) {
    switch (kind) {
        case Shown::Label:
            return "label";
        case Shown::MultiLineLabel:
            return "label, several lines";
        case Shown::CentredLabel:
            return "centred label";
        case Shown::BoldLabel:
            return "bold label";
        case Shown::Group:
            return "group";
        case Shown::Button:
            return "button";
        case Shown::Edit:
            return "edit";
        case Shown::ReadOnlyEdit:
            return "edit, read-only";
        case Shown::MultiLineEdit:
            return "multi-line edit";
        case Shown::LogEdit:
            return "multi-line edit, read-only";
        case Shown::CheckBox:
            return "check box";
        case Shown::Radio:
            return "radio button";
        case Shown::List:
            return "list";
        case Shown::Tabs:
            return "tab control";
        case Shown::Progress:
            return "progress bar";
    }
    return "?";
}

// The kind `c` is, as near to `expected` as the control allows.
Shown kindOf(const ControlDefinition& c, Shown expected) {
    switch (c.kind) {
        // A bold label asked for as Label is reported as Label and matches. A label without the
        // bold style asked for as BoldLabel is also reported as Label, and the two names then
        // differ.
        case ControlKind::Label: {
            const bool looks =
                (expected == Shown::MultiLineLabel && has(c, platform::kMultiLine)) ||
                (expected == Shown::CentredLabel && has(c, platform::kCentred)) ||
                (expected == Shown::BoldLabel && has(c, platform::kBold));
            return looks ? expected : Shown::Label;
        }
        case ControlKind::Edit:
            // Tested before read-only, so an edit of several lines is never reported as a one-line
            // kind.
            if (has(c, platform::kMultiLine)) {
                return has(c, platform::kReadOnly) ? Shown::LogEdit : Shown::MultiLineEdit;
            }
            if (has(c, platform::kReadOnly)) {
                // Only a row asking for Edit gets the looser answer; for any other row the control
                // is named read-only.
                return expected == Shown::Edit ? Shown::Edit : Shown::ReadOnlyEdit;
            }
            return Shown::Edit;
        case ControlKind::Button:
            return Shown::Button;
        case ControlKind::CheckBox:
            return Shown::CheckBox;
        case ControlKind::RadioButton:
            return Shown::Radio;
        case ControlKind::ComboBox:
            return Shown::List;
        case ControlKind::TabControl:
            return Shown::Tabs;
        case ControlKind::ProgressBar:
            return Shown::Progress;
        case ControlKind::GroupBox:
            return Shown::Group;
        // Leaves the switch for the answer below, which picks Button when Label was asked, since
        // Label would then match.
        case ControlKind::ListBox:
            break;
    }
    // No table names this kind: whatever was asked, it is not that.
    return expected == Shown::Label ? Shown::Button : Shown::Label;
}

// Gives lines such as: 4 button "Browse", or (none) label "Path:".
std::string describe(int32_t id, Shown kind, const std::string& text) {
    return (id == kNone ? std::string("(none)") : std::to_string(id)) + " " + nameOf(kind) + " \"" +
           text + "\"";
}

}  // namespace

void expectControls(const platform::FormDefinition& form, const std::vector<TableRow>& rows) {
    SCOPED_TRACE("form " + std::to_string(form.number));
    // Running to the longer of the two reports both missing and surplus controls. With six rows
    // and five controls, the last pass compares "nothing" with the sixth row.
    const size_t n = std::max(rows.size(), form.controls.size());
    for (size_t i = 0; i < n; ++i) {
        const std::string expected =
            i < rows.size() ? describe(rows[i].id, rows[i].kind, rows[i].text) : "nothing";
        std::string actual = "nothing";
        if (i < form.controls.size()) {
            const ControlDefinition& c = form.controls[i];
            actual =
                describe(c.id, kindOf(c, i < rows.size() ? rows[i].kind : Shown::Label), c.text);
        }
        // Does not stop at a mismatch, so one control left out early also shows up as differences
        // in the positions after it.
        EXPECT_EQ(actual, expected) << "control " << i + 1 << " of " << form.controls.size();
    }
}

}  // namespace vireo::test
