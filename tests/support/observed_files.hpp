#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.hpp"

namespace vireo::test {

// A change made on the disk.
struct FileChange {
    enum class Kind { Written, Appended, Removed };
    Kind kind;
    std::string path;
    std::string data;
};

// Files that tell of every change as soon as it is on the disk: each is a moment at which
// a process that ended would leave the files as they are then.
class ObservedFiles final : public platform::Files {
  public:
    ObservedFiles(platform::Files& inner, std::function<void(FileChange)> changed)
        : inner_(inner), changed_(std::move(changed)) {}

    std::filesystem::path nativePath(std::string_view path) const override {
        return inner_.nativePath(path);
    }
    bool exists(std::string_view path) const override { return inner_.exists(path); }
    std::optional<std::string> readAll(std::string_view path) const override {
        return inner_.readAll(path);
    }
    bool writeAll(std::string_view path, std::string_view data) override {
        return told(inner_.writeAll(path, data), FileChange::Kind::Written, path, data);
    }
    bool append(std::string_view path, std::string_view data) override {
        return told(inner_.append(path, data), FileChange::Kind::Appended, path, data);
    }
    bool remove(std::string_view path) override {
        return told(inner_.remove(path), FileChange::Kind::Removed, path, {});
    }
    bool makeDirectories(std::string_view path) override { return inner_.makeDirectories(path); }
    std::vector<std::string> list(std::string_view folder,
                                  std::string_view pattern) const override {
        return inner_.list(folder, pattern);
    }

  private:
    bool told(bool done, FileChange::Kind kind, std::string_view path, std::string_view data) {
        if (done && changed_) {
            changed_({kind, std::string(path), std::string(data)});
        }
        return done;
    }

    platform::Files& inner_;
    std::function<void(FileChange)> changed_;
};

// The changes a run made, from the files as they were before it: the files as they were
// after any one of them.
class FileMoments {
  public:
    explicit FileMoments(std::map<std::string, std::optional<std::string>> before)
        : before_(std::move(before)) {}

    void add(FileChange change) { changes_.push_back(std::move(change)); }
    size_t size() const { return changes_.size(); }
    // The files of `before` after the first `count` changes.
    std::map<std::string, std::optional<std::string>> after(size_t count) const {
        auto files = before_;
        for (size_t i = 0; i < count && i < changes_.size(); ++i) {
            const FileChange& change = changes_[i];
            const auto file = files.find(change.path);
            if (file == files.end()) {
                continue;
            }
            switch (change.kind) {
                case FileChange::Kind::Written:
                    file->second = change.data;
                    break;
                case FileChange::Kind::Appended:
                    if (!file->second) {
                        file->second.emplace();
                    }
                    file->second->append(change.data);
                    break;
                case FileChange::Kind::Removed:
                    file->second.reset();
                    break;
            }
        }
        return files;
    }

  private:
    std::map<std::string, std::optional<std::string>> before_;
    std::vector<FileChange> changes_;
};

}  // namespace vireo::test
