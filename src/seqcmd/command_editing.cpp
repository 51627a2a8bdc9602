/*
 * Lets the user edit a command's parameters in a modal dialog, returning 0 once the new values are
 * stored and 1 when the command was left as it was. The dialog object lives on the stack and holds
 * the copies, so it stays usable even if the command is deleted while it is open.
 */
#include "seqcmd/seq_cmd_cal_coil.hpp"
#include "seqcmd/seq_cmd_comment.hpp"
#include "seqcmd/seq_cmd_datafile.hpp"
#include "seqcmd/seq_cmd_torque.hpp"
#include "ui/editors/command_dialogs.hpp"
#include "ui/editors/torque_sheet.hpp"

// Each editor works on a copy of the command's parameters and gives them back on OK.

namespace vireo {

namespace {

// OK on a command that still exists once the editor has closed.
bool accepted(ui::ModalDialog& dialog, const std::weak_ptr<const bool>& command) {
    // The order matters: expiry is tested only after DoModal returns, since the command can vanish
    // while it runs.
    return dialog.DoModal() && !command.expired();
}

}  // namespace

int CSeqCmdTorque::EditSeqCommand() {
    ui::CDlgTorqueSheet sheet;
    sheet.sampleCount = sampleCount;
    sheet.filtered = filtered;
    sheet.dataFlags = dataFlags;
    sheet.qmapFile = qmapFile;
    sheet.qmapFlags = qmapFlags;
    if (!accepted(sheet, lifetime())) {
        // The command may be gone here, so no member may be touched on this path.
        return 1;
    }
    sampleCount = sheet.sampleCount;
    filtered = sheet.filtered;
    dataFlags = sheet.dataFlags;
    qmapFile = sheet.qmapFile;
    qmapFlags = sheet.qmapFlags;
    return 0;
}

int CSeqCmdDatafile::EditSeqCommand() {
    ui::CDlgDatafile dialog;
    dialog.path = path;
    dialog.fileName = fileName;
    dialog.title = title;
    dialog.newFile = newFile;
    if (!accepted(dialog, lifetime())) {
        return 1;
    }
    path = dialog.path;
    fileName = dialog.fileName;
    title = dialog.title;
    newFile = dialog.newFile;
    return 0;
}

int CSeqCmdComment::EditSeqCommand() {
    ui::CDlgComment dialog;
    dialog.comment = comment;
    if (!accepted(dialog, lifetime())) {
        return 1;
    }
    comment = dialog.comment;
    return 0;
}

int CSeqCmdCalCoil::EditSeqCommand() {
    ui::CDlgCalCoil dialog;
    dialog.current = current;
    if (!accepted(dialog, lifetime())) {
        return 1;
    }
    current = dialog.current;
    return 0;
}

}  // namespace vireo
