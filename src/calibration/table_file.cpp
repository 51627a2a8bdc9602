/*
 * Reads and rewrites tables whole, and lets one batch at a time hold the changes to one path in
 * memory. While the batch is open, replace stages the text and read returns it; commit or the
 * destructor writes it once. The mutex guards the batch's fields and is released before the file
 * is touched.
 */
#include "calibration/table_file.hpp"

#include "platform/services.hpp"

namespace vireo {

std::optional<std::string> TableFile::read(std::string_view path) const {
    {
        std::lock_guard lock(mutex_);
        if (batchPath_ == path && staged_) {
            return staged_;
        }
    }
    return platform::services().files->readAll(path);
}

bool TableFile::replace(std::string_view path, std::string_view text) {
    {
        std::lock_guard lock(mutex_);
        if (batchPath_ == path) {
            staged_ = std::string(text);
            return true;
        }
    }
    return platform::services().files->writeAll(path, text);
}

bool TableFile::append(std::string_view path, std::string_view text) {
    auto current = read(path);
    if (!current) {
        return false;
    }
    // A table is never appended to in place: a process ending inside a long append would
    // leave part of a section.
    return replace(path, *current + std::string(text));
}

std::string tableWriteFailure(std::string_view tablePath) {
    return "Calibration File could not be written: " + std::string(tablePath);
}

// Opening a batch drops whatever another open one has staged, so batches on one TableFile must not
// overlap.
TableWriteBatch::TableWriteBatch(TableFile& file, std::string path) : file_(file) {
    std::lock_guard lock(file_.mutex_);
    file_.batchPath_ = std::move(path);
    file_.staged_.reset();
}

TableWriteBatch::~TableWriteBatch() {
    commit();
}

bool TableWriteBatch::commit() {
    if (!open_) {
        return true;
    }
    // Cleared before the write, so the destructor does not try again after a failed commit.
    open_ = false;
    std::optional<std::string> path;
    std::optional<std::string> staged;
    {
        std::lock_guard lock(file_.mutex_);
        path.swap(file_.batchPath_);
        staged.swap(file_.staged_);
    }
    return !staged || platform::services().files->writeAll(*path, *staged);
}

}  // namespace vireo
