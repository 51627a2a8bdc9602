#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/forms/form_model.hpp"

namespace vireo::test {

// A control as a form's table gives it. A plain label may look any way; the qualified kinds
// require their look. An edit's lines and writability are what the user can type, so
// every edit kind requires them, except that a plain edit may be read-only.
enum class Shown {
    Label,
    MultiLineLabel,
    CentredLabel,
    BoldLabel,
    Group,
    Button,
    Edit,           // one line
    ReadOnlyEdit,   // one line, not typed into
    MultiLineEdit,  // several lines, typed into
    LogEdit,        // several lines, read-only
    CheckBox,
    Radio,
    List,  // a drop-down list
    Tabs,
    Progress,
};

struct TableRow {
    int32_t id;
    Shown kind;
    std::string text;
};

inline constexpr int32_t kNone = platform::kUnnumbered;

// Every control of `form`, in order, with its id, kind and text as `rows` give them.
void expectControls(const platform::FormDefinition& form, const std::vector<TableRow>& rows);

}  // namespace vireo::test
