#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vireo::platform {

// Files are named in the system's own text form ("C:\KvSorrel\Vireo\LogFiles\x.dat"),
// so that paths in messages, files and settings stay exactly as the users know them.
class Files {
  public:
    virtual ~Files();

    virtual std::filesystem::path nativePath(std::string_view systemPath) const = 0;

    // No operation throws. Only plain files are read and written: a folder, a device, a
    // pipe or a broken link is a file that cannot be read or written.
    virtual bool exists(std::string_view path) const = 0;
    virtual std::optional<std::string> readAll(std::string_view path) const = 0;
    // Replaces the whole file: afterwards it holds either the old contents or the new ones.
    virtual bool writeAll(std::string_view path, std::string_view data) = 0;
    // Opens, appends and closes, so the file is complete after every call.
    virtual bool append(std::string_view path, std::string_view data) = 0;
    virtual bool remove(std::string_view path) = 0;
    virtual bool makeDirectories(std::string_view path) = 0;
    // Names of the files in a folder whose names match a pattern with * and ?.
    virtual std::vector<std::string> list(std::string_view folder,
                                          std::string_view pattern) const = 0;
};

// Files on the real file system; a subclass says where a system path lives. Writes below a
// denied prefix fail, as an unwritable disk would.
class FileSystemFiles : public Files {
  public:
    void denyWrites(std::string systemPathPrefix);
    void allowAllWrites();
    // From now on only `bytes` more bytes fit on the disk, across every append and whole
    // write: an append that does not fit writes what fits and fails; a whole write fails
    // and leaves the old file.
    void diskFullAfter(uint64_t bytes);
    void diskNotFull();

    bool exists(std::string_view path) const override;
    std::optional<std::string> readAll(std::string_view path) const override;
    bool writeAll(std::string_view path, std::string_view data) override;
    bool append(std::string_view path, std::string_view data) override;
    bool remove(std::string_view path) override;
    bool makeDirectories(std::string_view path) override;
    std::vector<std::string> list(std::string_view folder, std::string_view pattern) const override;

  private:
    bool writable(std::string_view path) const;
    // How many of `wanted` bytes still fit on the disk; they are taken.
    size_t takeDiskSpace(size_t wanted);

    mutable std::mutex mutex_;
    std::vector<std::string> deniedPrefixes_;
    std::optional<uint64_t> bytesBeforeFull_;
};

// Files under a root folder: a drive letter "C:" becomes the folder "C" below the root and
// "\" becomes "/", so paths keep their system form on a machine without drives. A path
// whose ".." segments would leave its drive folder (or the root), or that a link inside the
// root leads out of it, names no file: its native path is empty, so every operation on it
// fails. Names behave as on the platform the
// plug-in runs on: an existing file or folder is found whatever the letter case of its name
// (a new one keeps the spelling given), and a name that platform refuses (one of
// < > : " | ? * or a control character, or a trailing dot or blank) names no file either.
class RootedFiles final : public FileSystemFiles {
  public:
    explicit RootedFiles(std::filesystem::path root);
    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path nativePath(std::string_view systemPath) const override;

  private:
    std::filesystem::path root_;
};

// Files where the system path says, on the platform whose paths these are.
class NativeFiles final : public FileSystemFiles {
  public:
    std::filesystem::path nativePath(std::string_view systemPath) const override;
};

bool matchesWildcard(std::string_view name, std::string_view pattern);

}  // namespace vireo::platform
