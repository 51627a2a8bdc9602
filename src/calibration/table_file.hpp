#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vireo {

// A table file as the builder and the fit read and change it. Every change replaces the
// file whole. Inside a `TableWriteBatch` the changes to its table are held instead and
// reach the file in one whole write, so that a process ending meanwhile leaves the old
// table or the new one, never a table cut back but not yet refilled or built but not fitted.
class TableFile {
  public:
    std::optional<std::string> read(std::string_view path) const;
    bool replace(std::string_view path, std::string_view text);
    bool append(std::string_view path, std::string_view text);

  private:
    friend class TableWriteBatch;

    mutable std::mutex mutex_;
    std::optional<std::string> batchPath_;
    std::optional<std::string> staged_;  // the batch's table once it has changed
};

// What the user is told when a table could not be written.
std::string tableWriteFailure(std::string_view tablePath);

class TableWriteBatch {
  public:
    TableWriteBatch(TableFile& file, std::string path);
    // Writes what was not yet committed: the file ends as the changes left it.
    ~TableWriteBatch();
    TableWriteBatch(const TableWriteBatch&) = delete;
    TableWriteBatch& operator=(const TableWriteBatch&) = delete;

    // Writes the held table, if it changed, in one piece and ends the batch; false when
    // the write failed (the file is then the old one).
    bool commit();

  private:
    TableFile& file_;
    bool open_ = true;
};

}  // namespace vireo
