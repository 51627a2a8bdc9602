/*
 * Runs the console server as a separate process and checks over HTTP what it refuses, which files
 * it hands out and how it behaves while a call is held up. A fixture lays out a small console
 * folder plus a file outside it, and the tests start their own server on that layout. Two tests go
 * through requests in a loop on one server, while the last runs an event listener, a blocked call
 * and the answering request at the same time, so its promises and joins fix the order of steps.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "console_server.hpp"
#include "json.hpp"
#include "support/test_platform.hpp"

namespace vireo::tools {
namespace {

// The folders are members, so they are constructed before the constructor's body fills them, and
// each test gets a fresh set.
class HttpConsoleTest : public ::testing::Test {
  protected:
    HttpConsoleTest() {
        const auto page = console_.path();
        std::ofstream(page / "index.html") << "<title>Vireo console</title>";
        // An ofstream creates no folders, so the path to the script has to exist first.
        std::filesystem::create_directories(page / "node_modules/uplot/dist");
        std::ofstream(page / "node_modules/uplot/dist/uPlot.js") << "// plots";
        std::ofstream(outside_.path() / "secret.txt") << "not for the network";
        // The link's own path lies inside the console folder and only its target is outside, so
        // looking for ".." in a path would not catch it.
        std::filesystem::create_symlink(outside_.path() / "secret.txt", page / "link.txt");
    }

    test::TempFolder root_;
    test::TempFolder console_;
    test::TempFolder outside_;
};

TEST_F(HttpConsoleTest, RefusesRequestsThatAreNotTheConsoles) {
    ConsoleServer server("sorrel", root_.path(), console_.path());
    const std::string hello = R"({"id":1,"op":"hello"})";
    // The foreign origin and foreign host cases carry the right token, which shows that the token
    // alone does not admit a request.
    const struct {
        const char* what;
        httplib::Headers headers;
        int status;
    } cases[] = {
        {"no token", {}, 403},
        {"a wrong token", {{"X-Vireo-Token", std::string(32, '0')}}, 403},
        {"a foreign origin",
         {{"X-Vireo-Token", server.token()}, {"Origin", "http://example.com"}},
         403},
        {"a foreign host", {{"X-Vireo-Token", server.token()}, {"Host", "example.com"}}, 403},
        {"the console's own",
         {{"X-Vireo-Token", server.token()}, {"Origin", "http://" + server.host()}},
         200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto result = server.client().Post("/api", c.headers, hello, "application/json");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        // A refusal must have a JSON body too, with "ok" false.
        const auto response = parseJson(result->body);
        ASSERT_TRUE(response);
        EXPECT_EQ(asBool(member(*response, "ok")), c.status == 200);
        if (c.status == 200) {
            EXPECT_EQ(asInteger(member(*response, "protocol")), 1);
        }
    }
    // The page takes its token from the query, not from a header as /api does.
    auto page = server.client().Get("/?token=" + server.token());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body, "<title>Vireo console</title>");
    // The page's files need no token and set no cookie that would carry it elsewhere.
    EXPECT_FALSE(page->has_header("Set-Cookie"));
    // The address differs from the place on disk: this file is node_modules/uplot/dist/uPlot.js in
    // the console folder.
    auto script = server.client().Get("/vendor/uplot/uPlot.js");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->status, 200);
    EXPECT_EQ(script->body, "// plots");
    EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");

    // The console's requests are held to the same members as a script's.
    const Json strict = server.request(R"({"id":9,"op":"platform","set":{"macroRunning":1}})");
    // The fallback is true, so a response without "ok" fails here as well.
    EXPECT_FALSE(asBool(member(strict, "ok"), true));
    EXPECT_EQ(asString(member(strict, "error")),
              R"(member "set.macroRunning" takes true or false)");
}

TEST_F(HttpConsoleTest, NoPathLeavesTheConsoleFolder) {
    ConsoleServer server("sorrel", root_.path(), console_.path());
    const std::string outside = "../" + outside_.path().filename().string() + "/secret.txt";
    // substr(3) drops the leading "../" so that the same climb can be spelled with percent
    // escapes. The vendor path goes up three times from two folders deep, one step above the root.
    for (const std::string& path :
         {"/" + outside, "/%2e%2e/" + outside.substr(3), "/%2E%2E%2F" + outside.substr(3),
          std::string("/link.txt"), std::string("/vendor/uplot/../../../index.html"),
          std::string("/missing.html")}) {
        SCOPED_TRACE(path);
        // With the right token sent, a refusal is about the path and not about access.
        auto result = server.client().Get(path, {{"X-Vireo-Token", server.token()}});
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->status == 404 || result->status == 400) << result->status;
        EXPECT_EQ(result->body.find("not for the network"), std::string::npos);
    }
}

// A call that shows a message box holds its answer; the answer POSTed meanwhile runs, and
// the event stream told the console about the box and the window install showed.
TEST_F(HttpConsoleTest, HoldsACallWhileItsBoxWaitsAndStreamsItsEvents) {
    ConsoleServer server("ostrea", root_.path(), console_.path());
    std::promise<void> listening;
    std::promise<std::string> shownWindow;
    std::string stream;
    std::thread listener([&] {
        bool first = true;
        server.client().Get(
            "/events", {{"X-Vireo-Token", server.token()}}, [&](const char* data, size_t size) {
                // A promise can be set only once and a second set_value throws, so just the first
                // piece of data reports that the stream is open.
                if (first) {
                    first = false;
                    listening.set_value();
                }
                stream.append(data, size);
                // The search covers all text so far, because an event may arrive split over
                // several pieces.
                const size_t at = stream.find("\"event\":\"formShown\"");
                if (at == std::string::npos) {
                    return true;
                }
                // Searching backwards from the event's name finds the start of its own data line;
                // adding 6 skips "data: " and leaves the JSON.
                const size_t start = stream.rfind("data: ", at) + 6;
                shownWindow.set_value(stream.substr(start, stream.find('\n', at) - start));
                return false;
            });
    });
    // Install must not start before the stream is open, or its events could pass unheard.
    listening.get_future().wait();

    // This request returns only once the box is answered, so it needs its own thread.
    auto install = std::async(std::launch::async, [&] {
        return server.request(R"({"id":1,"op":"call","name":"Install","args":[3,0,1]})");
    });
    Json boxes;
    while (!asBool(member(boxes, "waiting"))) {
        boxes = server.request(R"({"id":2,"op":"boxes"})");
        ASSERT_TRUE(asBool(member(boxes, "ok")));
    }
    EXPECT_EQ(asBool(member(server.request(R"({"id":3,"op":"answer","answers":["yes"]})"), "ok")),
              true);
    const Json installed = install.get();
    EXPECT_EQ(asInteger(member(installed, "id")), 1);
    EXPECT_EQ(asBool(member(installed, "result"), true), false);  // installed

    // The listener ends its request right after setting this promise, so the join follows; only
    // then may this thread read stream.
    const auto shown = parseJson(shownWindow.get_future().get());
    listener.join();
    ASSERT_TRUE(shown);
    EXPECT_EQ(asInteger(member(*shown, "number")), 201);
    EXPECT_NE(stream.find("\"event\":\"messageBox\""), std::string::npos);
    EXPECT_NE(stream.find("\"operation\":\"AddMenuItem\""), std::string::npos);
    // Standard input was closed from the start; the program ends when a person asks.
    const int status = server.interrupt();
    // WEXITSTATUS means something only when WIFEXITED holds, so an end by signal fails the check.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace vireo::tools
