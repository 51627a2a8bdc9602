#include <gtest/gtest.h>

#include <algorithm>

#include "platform/config.hpp"
#include "platform/files.hpp"
#include "support/test_platform.hpp"

namespace vireo::platform {
namespace {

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
    EXPECT_EQ(files.list("C:\\KvSorrel\\Vireo\\LogFiles", "*.DAT"),
              std::vector<std::string>{"a.dat"});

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

    files.diskFullAfter(6);
    EXPECT_FALSE(files.writeAll("C:\\Data\\whole.txt", "new contents, longer"));
    EXPECT_EQ(files.readAll("C:\\Data\\whole.txt"), "old contents");
    EXPECT_TRUE(files.append("C:\\Data\\log.txt", "two\n"));  // 4 of the 6 bytes
    EXPECT_FALSE(files.append("C:\\Data\\log.txt", "three\n"));
    EXPECT_EQ(files.readAll("C:\\Data\\log.txt"), "first line\ntwo\nth");
    EXPECT_FALSE(files.writeAll("C:\\Data\\new.txt", "x"));
    EXPECT_FALSE(files.exists("C:\\Data\\new.txt"));
    auto names = files.list("C:\\Data", "*");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"log.txt", "whole.txt"}));

    files.diskNotFull();
    EXPECT_TRUE(files.writeAll("C:\\Data\\whole.txt", "new"));
    EXPECT_EQ(files.readAll("C:\\Data\\whole.txt"), "new");
    EXPECT_EQ(files.list("C:\\Data", "whole*"), std::vector<std::string>{"whole.txt"});
}

TEST(Wildcard, MatchesLikeThePlatform) {
    EXPECT_TRUE(matchesWildcard("Vireo_001.dat", "*.dat"));
    EXPECT_TRUE(matchesWildcard("Vireo_001.DAT", "vireo_???.dat"));
    EXPECT_TRUE(matchesWildcard("x", "*"));
    EXPECT_FALSE(matchesWildcard("Vireo.cal", "*.dat"));
    EXPECT_FALSE(matchesWildcard("ab", "a?b"));
}

TEST(FileConfig, KeepsKeysAndValuesAcrossInstances) {
    test::TempFolder root;
    RootedFiles files(root.path());
    const std::string key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvald\\Vireo\\Configuration";
    {
        FileConfig config(files, "registry.reg");
        EXPECT_FALSE(config.keyExists("HKEY_LOCAL_MACHINE\\SOFTWARE"));
        ASSERT_TRUE(config.writeString(key, "BRIDGE2_DEFAULT", "2, 400.00, 10.00, 0, 1, 10.00"));
        ASSERT_TRUE(config.writeString(key, "Quoted", "say \"hi\" \\ there"));
    }
    FileConfig config(files, "registry.reg");
    EXPECT_TRUE(config.keyExists("HKEY_LOCAL_MACHINE\\SOFTWARE"));
    EXPECT_TRUE(config.keyExists("hkey_local_machine\\software\\korvald"));
    EXPECT_FALSE(config.keyExists("HKEY_LOCAL_MACHINE\\SOFTWARE\\Korv"));
    EXPECT_EQ(config.readString(key, "bridge2_default").value_or(""),
              "2, 400.00, 10.00, 0, 1, 10.00");
    EXPECT_EQ(config.readString(key, "Quoted").value_or(""), "say \"hi\" \\ there");
    EXPECT_FALSE(config.readString(key, "BRIDGE3_DEFAULT"));

    EXPECT_TRUE(config.deleteTree("HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvald"));
    EXPECT_FALSE(config.keyExists(key));
    EXPECT_FALSE(config.deleteTree("HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvald"));
}

TEST(FileConfig, ReadsProfileIntegers) {
    test::TempFolder root;
    RootedFiles files(root.path());
    FileConfig config(files, "registry.reg");
    const std::string ini = "C:\\KvFenwick\\Rotator.Option";
    EXPECT_EQ(config.readProfileInt(ini, "Description", "State", 1), 1);  // no file
    files.makeDirectories("C:\\KvFenwick");
    files.writeAll(ini, "[Other]\nState=7\n[description]\r\n  state = 2 \r\nName=x\n");
    EXPECT_EQ(config.readProfileInt(ini, "Description", "State", 1), 2);
    EXPECT_EQ(config.readProfileInt(ini, "Other", "State", 1), 7);
    EXPECT_EQ(config.readProfileInt(ini, "Description", "Missing", 5), 5);
    EXPECT_EQ(config.readProfileInt(ini, "Description", "Name", 5), 0);  // not a number
}

}  // namespace
}  // namespace vireo::platform
