/*
 * Moves sample information between a data file's header lines and the five fields of the form.
 * LoadSampleInfo() splits the file's lines into comma-separated pieces, copies the matching values
 * into the fields and locks them; a file that can't be read leaves them empty and open for typing.
 * sampleInfo() hands back what the fields hold at that moment.
 */
#include "ui/main/sample_page.hpp"

#include <array>
#include <span>
#include <string_view>

#include "core/helpers/csv_fields.hpp"
#include "platform/services.hpp"
#include "ui/forms/form_catalogue.hpp"

namespace vireo::ui {

using namespace sample_page;

namespace {

// The order is fixed twice over: sampleInfo() fills its entries in this order, and
// LoadSampleInfo() pairs kItemNames[i] with kFields[i + 1].
constexpr std::array<int32_t, 5> kFields{kTitle, kName, kDescription, kMass, kVolume};
// The item names of the INFO lines, for the fields after the title.
constexpr std::array<std::string_view, 4> kItemNames{"SAMPLE_NAME", "SAMPLE_DESCRIPTION",
                                                     "SAMPLE_MASS", "SAMPLE_VOLUME"};
constexpr size_t kLineCapacity = 999;
constexpr size_t kPieces = 10;

// True when the word stands anywhere in the text, so blanks or other characters around a keyword
// do no harm.
bool contains(const std::string& text, std::string_view word) {
    return text.find(word) != std::string::npos;
}

}  // namespace

CMainPage3::CMainPage3() : FormPage(samplePageForm()) {}

void CMainPage3::SetSampleEditable(bool editable) {
    for (int32_t field : kFields) {
        if (editable) {
            form_.setText(field, "");
        }
        form_.setEnabled(field, editable);
    }
}

SampleInfo CMainPage3::sampleInfo() const {
    SampleInfo info;
    for (size_t i = 0; i < kFields.size(); ++i) {
        info[i] = form_.text(kFields[i]);
    }
    return info;
}

void CMainPage3::LoadSampleInfo(const std::string& dataFilePath) {
    const auto text = platform::services().files->readAll(dataFilePath);
    if (!text) {
        SetSampleEditable(true);
        return;
    }
    std::array<std::string, kPieces> pieces;
    size_t start = 0;
    while (start < text->size()) {
        // A last line without a line break runs to the end of the text; `start` then lies past the
        // end and the loop stops.
        size_t end = text->find('\n', start);
        if (end == std::string::npos) {
            end = text->size();
        }
        // A longer line counts with its first characters; its rest is skipped.
        std::string line = text->substr(start, std::min(end - start, kLineCapacity));
        start = end + 1;
        SplitCsvFields(line, std::span(pieces));
        const std::string& keyword = pieces[0];
        const std::string& value = pieces[1];
        const std::string& item = pieces[2];
        if (contains(keyword, "TITLE")) {
            form_.setText(kTitle, value);
        }
        // The line "INFO,5.2,SAMPLE_MASS" matches kItemNames[2], so "5.2" goes into kFields[3],
        // the mass. The whole file is scanned, and a later match replaces an earlier one.
        if (contains(keyword, "INFO")) {
            for (size_t i = 0; i < kItemNames.size(); ++i) {
                if (contains(item, kItemNames[i])) {
                    form_.setText(kFields[i + 1], value);
                }
            }
        }
    }
    // Must be `false` here: `true` would clear the fields just filled.
    SetSampleEditable(false);
}

}  // namespace vireo::ui
