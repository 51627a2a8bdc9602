#include "measurement/interactive_data_file.hpp"

#include "core/helpers/text.hpp"
#include "core/helpers/time_stamp.hpp"
#include "core/state/option_state.hpp"
#include "measurement/data_file_format.hpp"
#include "platform/services.hpp"

namespace vireo {

int appendInteractiveRow(const std::string& path,
                         const std::array<double, kRecordValueCount>& values) {
    platform::Files& files = *platform::services().files;
    if (!files.exists(path)) {
        const MainDialogPort* main = optionState().mainDialog;
        const std::string title =
            main != nullptr ? cutTo(main->sampleInfo()[0], kHeaderFieldCapacity) : std::string();
        // Written in one piece: no file is left without its whole header for the next row.
        if (!files.writeAll(path, formatDataFileHeader(currentDataFileHeader(title, "")))) {
            return 1;
        }
    }
    return files.append(path, formatDataRow(TimeStamp(), values, 0)) ? 0 : 1;
}

}  // namespace vireo
