/*
 * Checks a file layer that maps drive-letter paths into a root folder, and a configuration store
 * that keeps registry-like keys in one of its files. Each test that touches the disk works in a
 * temporary folder, and some look at it directly through std::filesystem to see what the file
 * layer really left there. The refusal cases expect a false or empty result rather than an
 * exception. The configuration tests go through the same file layer, so a second store on the same
 * file sees what the first one wrote.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/config.hpp"
#include "platform/files.hpp"
#include "support/test_platform.hpp"

namespace vireo::platform {
namespace {

// The drive letter becomes an upper-case folder below the root, and a path without a drive lands
// directly in the root. Dot segments are resolved before mapping, and climbing above the drive
// yields an empty path. In C:\a\..\..\registry.reg the first pair of dots cancels a, and the
// second would leave C, so the whole path is refused even though the result would still lie under
// the root.
TEST(RootedFiles, MapsSystemPathsUnderTheRoot) {
    RootedFiles files("/srv/root");
    const struct {
        const char* system;
        const char* native;
    } cases[] = {
        {"C:\\KvSorrel\\Vireo\\LogFiles\\x.dat", "/srv/root/C/KvSorrel/Vireo/LogFiles/x.dat"},
        {"c:\\KvFenwick\\Rotator.Option", "/srv/root/C/KvFenwick/Rotator.Option"},
        {"D:\\", "/srv/root/D"},
        {"registry.reg", "/srv/root/registry.reg"},
        {"C:\\KvSorrel\\..\\KvOstrea\\.\\x.dat", "/srv/root/C/KvOstrea/x.dat"},
        {"C:\\a\\..\\..\\registry.reg", ""},
        {"C:\\..\\D\\x", ""},
        {"..\\etc\\passwd", ""},
        {"C:/a/../../../etc/passwd", ""},
        {"a\\..\\..", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(files.nativePath(c.system).string(), c.native) << c.system;
    }
}

TEST(RootedFiles, NothingOutsideTheRootIsWrittenOrRead) {
    test::TempFolder outer;
    // The root is a child of the temporary folder, so a file that escaped by one level would land
    // in outer, where the last check looks for it.
    const auto root = outer.path() / "root";
    std::filesystem::create_directories(root);
    RootedFiles files(root);
    for (const char* path : {"..\\escape.txt", "C:\\..\\..\\escape.txt"}) {
        EXPECT_FALSE(files.writeAll(path, "x")) << path;
        EXPECT_FALSE(files.append(path, "x")) << path;
        EXPECT_FALSE(files.makeDirectories(path)) << path;
        EXPECT_FALSE(files.readAll(path)) << path;
    }
    EXPECT_FALSE(std::filesystem::exists(outer.path() / "escape.txt"));
}

TEST(RootedFiles, AppendsAndRefusesDeniedWrites) {
    test::TempFolder root;
    RootedFiles files(root.path());
    ASSERT_TRUE(files.makeDirectories("C:\\KvSorrel\\Vireo\\LogFiles"));
    const std::string path = "C:\\KvSorrel\\Vireo\\LogFiles\\a.dat";
    EXPECT_TRUE(files.append(path, "one\n"));
    EXPECT_TRUE(files.append(path, "two\n"));
    EXPECT_EQ(files.readAll(path).value_or(""), "one\ntwo\n");
    // The pattern matches without regard to case, but the name comes back as it is spelled on
    // disk.
    EXPECT_EQ(files.list("C:\\KvSorrel\\Vireo\\LogFiles", "*.DAT"),
              std::vector<std::string>{"a.dat"});

    // Denying a folder covers the files in it, and only for writing: the contents stay readable
    // and unchanged.
    files.denyWrites("C:\\KvSorrel\\Vireo\\LogFiles");
    EXPECT_FALSE(files.append(path, "three\n"));
    EXPECT_EQ(files.readAll(path).value_or(""), "one\ntwo\n");
    files.allowAllWrites();
    EXPECT_TRUE(files.remove(path));
    EXPECT_FALSE(files.exists(path));
}

// Whatever a full disk refuses, what was written before stays: an append keeps the part
// that fitted after the old contents, a whole write keeps the old file.
TEST(RootedFiles, AFullDiskLosesNothingAlreadyWritten) {
    test::TempFolder root;
    RootedFiles files(root.path());
    ASSERT_TRUE(files.makeDirectories("C:\\Data"));
    ASSERT_TRUE(files.writeAll("C:\\Data\\whole.txt", "old contents"));
    ASSERT_TRUE(files.append("C:\\Data\\log.txt", "first line\n"));

    // The six bytes are one allowance shared by all later writes. The 20-byte whole write does not
    // fit and uses up none of it, so "two\n" takes 4 and leaves 2. The next append stores just
    // "th" and reports failure, and with nothing left even a one-byte new file is refused and not
    // created.
    files.diskFullAfter(6);
    EXPECT_FALSE(files.writeAll("C:\\Data\\whole.txt", "new contents, longer"));
    EXPECT_EQ(files.readAll("C:\\Data\\whole.txt"), "old contents");
    EXPECT_TRUE(files.append("C:\\Data\\log.txt", "two\n"));  // 4 of the 6 bytes
    EXPECT_FALSE(files.append("C:\\Data\\log.txt", "three\n"));
    EXPECT_EQ(files.readAll("C:\\Data\\log.txt"), "first line\ntwo\nth");
    EXPECT_FALSE(files.writeAll("C:\\Data\\new.txt", "x"));
    EXPECT_FALSE(files.exists("C:\\Data\\new.txt"));
    // Listing everything also proves that the failed whole writes left no partial or temporary
    // file behind. The names are sorted because the test relies on no listing order.
    auto names = files.list("C:\\Data", "*");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"log.txt", "whole.txt"}));

    files.diskNotFull();
    EXPECT_TRUE(files.writeAll("C:\\Data\\whole.txt", "new"));
    EXPECT_EQ(files.readAll("C:\\Data\\whole.txt"), "new");
    EXPECT_EQ(files.list("C:\\Data", "whole*"), std::vector<std::string>{"whole.txt"});
}

// As on the platform the plug-in runs on, a name finds its file whatever the letter case;
// a new file keeps the spelling it was given.
TEST(RootedFiles, NamesFindTheirFileWhateverTheLetterCase) {
    test::TempFolder root;
    RootedFiles files(root.path());
    ASSERT_TRUE(files.makeDirectories("C:\\Data"));
    ASSERT_TRUE(files.writeAll("C:\\Data\\RUN.DAT", "header\n"));
    EXPECT_TRUE(files.exists("c:\\data\\run.dat"));
    EXPECT_TRUE(files.append("C:\\DATA\\run.dat", "row\n"));
    EXPECT_EQ(files.readAll("c:\\Data\\Run.Dat").value_or(""), "header\nrow\n");
    ASSERT_TRUE(files.writeAll("c:\\data\\New.Dat", "x"));
    std::vector<std::string> names;
    // Reads the real directory, since a lookup that ignores case could not show the stored
    // spelling. Two entries mean that the append through run.dat reached RUN.DAT and did not
    // create a second file beside it.
    for (const auto& entry : std::filesystem::directory_iterator(root.path() / "C" / "Data")) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"New.Dat", "RUN.DAT"}));
    EXPECT_TRUE(files.remove("C:\\data\\run.DAT"));
    EXPECT_FALSE(files.exists("C:\\Data\\RUN.DAT"));
}

// Names the platform refuses name no file here either: nothing is written or read.
TEST(RootedFiles, NamesThePlatformRefusesNameNoFile) {
    test::TempFolder root;
    RootedFiles files(root.path());
    ASSERT_TRUE(files.makeDirectories("C:\\Data"));
    // Covers wildcards, quotes, angle brackets, a bar, a colon inside a name, a control character,
    // and a trailing dot or space. The rule holds for folders too: "Data." is refused although
    // Data exists.
    for (const char* path :
         {"C:\\Data\\*.dat", "C:\\Data\\run?.dat", "C:\\Data\\a\"b.dat", "C:\\Data\\a<b.dat",
          "C:\\Data\\a>b.dat", "C:\\Data\\a|b.dat", "C:\\Data\\a:b.dat", "C:\\Data\\run.",
          "C:\\Data\\run.dat ", "C:\\Data.\\run.dat", "C:\\Data\\a\tb.dat"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(files.nativePath(path).empty());
        EXPECT_FALSE(files.writeAll(path, "x"));
        EXPECT_FALSE(files.append(path, "x"));
        EXPECT_FALSE(files.exists(path));
        EXPECT_FALSE(files.readAll(path));
    }
    EXPECT_TRUE(files.list("C:\\Data", "*").empty());
    // The counterpart: an ordinary name in the same folder still maps, so the refusals above are
    // due to the names alone.
    EXPECT_FALSE(files.nativePath("C:\\Data\\run.dat").empty());
}

// A folder, a device, a pipe or a broken link is a file that cannot be read or written:
// no operation throws, blocks, or writes through to a device.
TEST(RootedFiles, WhatIsNoPlainFileIsNeitherReadNorWritten) {
    namespace fs = std::filesystem;
    test::TempFolder root;
    RootedFiles files(root.path());
    ASSERT_TRUE(files.makeDirectories("C:\\Data\\dir.dat"));
    const fs::path data = root.path() / "C" / "Data";
    // A read that followed this link would find no end of data, and a write would reach the
    // device.
    fs::create_symlink("/dev/zero", data / "device.dat");
    fs::create_symlink(data / "nowhere.dat", data / "broken.dat");
    fs::create_symlink(data / "loop.dat", data / "loop.dat");
    // Opening a pipe that has no partner normally blocks, so an operation that did not check the
    // file type first could hang the test here.
    ASSERT_EQ(::mkfifo((data / "pipe.dat").c_str(), 0666), 0);
    { std::ofstream(data / "locked.dat") << "secret"; }
    fs::permissions(data / "locked.dat", fs::perms::none);
    // The superuser passes permission checks, so locked.dat could be read and written after all;
    // its case is skipped then.
    const bool permissionsStopNobody = ::geteuid() == 0;
    for (const char* name : {"dir.dat", "dir.dat\\", "device.dat", "broken.dat", "loop.dat",
                             "pipe.dat", "locked.dat"}) {
        if (permissionsStopNobody && std::string(name) == "locked.dat") {
            continue;
        }
        SCOPED_TRACE(name);
        const std::string path = std::string("C:\\Data\\") + name;
        EXPECT_FALSE(files.readAll(path));
        EXPECT_FALSE(files.append(path, "row\n"));
        EXPECT_FALSE(files.writeAll(path, "whole\n"));
    }
    EXPECT_FALSE(files.remove("C:\\Data\\dir.dat"));
    EXPECT_TRUE(fs::is_directory(data / "dir.dat"));
    EXPECT_FALSE(fs::exists(data / "nowhere.dat"));  // nothing created through the link
    EXPECT_TRUE(fs::is_symlink(data / "device.dat"));
    // The locked file is still a plain file and is listed, although its contents are out of reach;
    // folders, links and pipes are left out.
    EXPECT_EQ(files.list("C:\\Data", "*"), std::vector<std::string>{"locked.dat"});
}

TEST(Wildcard, MatchesLikeThePlatform) {
    EXPECT_TRUE(matchesWildcard("Vireo_001.dat", "*.dat"));
    EXPECT_TRUE(matchesWildcard("Vireo_001.DAT", "vireo_???.dat"));
    EXPECT_TRUE(matchesWildcard("x", "*"));
    EXPECT_FALSE(matchesWildcard("Vireo.cal", "*.dat"));
    // A question mark stands for exactly one character: the pattern needs three and the name has
    // two.
    EXPECT_FALSE(matchesWildcard("ab", "a?b"));
}

TEST(FileConfig, KeepsKeysAndValuesAcrossInstances) {
    test::TempFolder root;
    RootedFiles files(root.path());
    const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvald\\Vireo\\Configuration";
    {
        // This store goes out of scope before the next one opens the same file, so the later reads
        // can only be served from what was saved.
        FileConfig config(files, "registry.reg");
        EXPECT_FALSE(config.keyExists("HKEY_LOCAL_MACHINE\\SOFTWARE"));
        ASSERT_TRUE(config.writeString(key, "BRIDGE2_DEFAULT", "2, 400.00, 10.00, 0, 1, 10.00"));
        ASSERT_TRUE(config.writeString(key, "Quoted", "say \"hi\" \\ there"));
    }
    FileConfig config(files, "registry.reg");
    // Ancestors were not written themselves; they exist because a key below them does. Matching
    // goes by whole path components, so Korv is not found although Korvald begins with it.
    EXPECT_TRUE(config.keyExists("HKEY_LOCAL_MACHINE\\SOFTWARE"));
    EXPECT_TRUE(config.keyExists("hkey_local_machine\\software\\korvald"));
    EXPECT_FALSE(config.keyExists("HKEY_LOCAL_MACHINE\\SOFTWARE\\Korv"));
    EXPECT_EQ(config.readString(key, "bridge2_default").value_or(""),
              "2, 400.00, 10.00, 0, 1, 10.00");
    EXPECT_EQ(config.readString(key, "Quoted").value_or(""), "say \"hi\" \\ there");
    EXPECT_FALSE(config.readString(key, "BRIDGE3_DEFAULT"));

    EXPECT_TRUE(config.deleteTree("HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvald"));
    EXPECT_FALSE(config.keyExists(key));
    // Deleting reports whether there was something to delete, hence false the second time.
    EXPECT_FALSE(config.deleteTree("HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvald"));
}

TEST(FileConfig, ReadsProfileIntegers) {
    test::TempFolder root;
    RootedFiles files(root.path());
    FileConfig config(files, "registry.reg");
    const std::string ini = "C:\\KvFenwick\\Rotator.Option";
    EXPECT_EQ(config.readProfileInt(ini, "Description", "State", 1), 1);  // no file
    files.makeDirectories("C:\\KvFenwick");
    // The file mixes line endings, pads key and value with spaces and spells the section in lower
    // case. State also occurs in an earlier section, so a reader that ignored sections would
    // return 7 instead of 2.
    files.writeAll(ini, "[Other]\nState=7\n[description]\r\n  state = 2 \r\nName=x\n");
    EXPECT_EQ(config.readProfileInt(ini, "Description", "State", 1), 2);
    EXPECT_EQ(config.readProfileInt(ini, "Other", "State", 1), 7);
    EXPECT_EQ(config.readProfileInt(ini, "Description", "Missing", 5), 5);
    // The default stands in only for a missing file or key. A key that is present without a number
    // reads as 0, not as the default 5.
    EXPECT_EQ(config.readProfileInt(ini, "Description", "Name", 5), 0);  // not a number
}

}  // namespace
}  // namespace vireo::platform
