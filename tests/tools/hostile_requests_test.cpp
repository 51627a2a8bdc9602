// A hostile program on the same machine against velmont-sim: no request ends it, reads or
// writes outside its folders, shares its port, or starves the server.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/wait.h>

#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "console_server.hpp"
#include "json.hpp"
#include "raw_http.hpp"
#include "support/test_platform.hpp"

namespace vireo::tools {
namespace {

namespace fs = std::filesystem;

// The responses to a script's lines through standard input (events left out); the exit
// status goes to `status`.
std::vector<Json> runScript(std::vector<std::string> arguments,
                            const std::vector<std::string>& lines, const fs::path& folder,
                            int& status) {
    const fs::path script = folder / "script.jsonl";
    const fs::path output = folder / "output.jsonl";
    {
        // The stream closes at the end of this block, so the script is complete on disk before the
        // child opens it.
        std::ofstream out(script);
        for (const auto& line : lines) {
            out << line << "\n";
        }
    }
    // The child's output goes to a file, so the parent can wait for its end first and read
    // afterwards. With a pipe, a long output could fill it and leave both processes waiting for
    // each other.
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        arguments.insert(arguments.begin(), {VELMONT_SIM_PATH, "--script", script.string()});
        std::vector<char*> argv;
        // execv takes writable pointers ended by a null. They point into the strings of
        // `arguments`, so the program path and script option have to be inserted before this loop:
        // a later insertion could move the strings.
        for (auto& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit ends the child without running the test program's
        // exit handlers or flushing its copied stream buffers, and the caller finds 127 in the
        // status.
        _exit(127);
    }
    waitpid(child, &status, 0);
    std::vector<Json> responses;
    std::ifstream in(output);
    for (std::string line; std::getline(in, line);) {
        // Events are left out so that a caller can match response i to line i of the script.
        const Json message = parseJson(line).value_or(Json());
        if (!has(message, "event")) {
            responses.push_back(message);
        }
    }
    return responses;
}

// Gives each test a root folder, a sequence folder and a folder outside both, with links leading
// from the first two into the third. `arguments()` names only the root and the sequence folder, so
// content of the outside folder in a response means that a link was followed. The fixture is built
// anew for each test, so files written by one test do not reach the next.
class HostileRequests : public ::testing::Test {
  protected:
    HostileRequests() {
        // A recognizable text: the request cases search the whole response for `root:x`, so it is
        // found in whichever member it turns up.
        std::ofstream(outside_.path() / "secret.txt") << "root:x:0:0:root:/root:/bin/bash\n";
        fs::create_directories(root_.path() / "C");
        // The folder `C` under the root is drive C: to the program, so this link is `C:\out`:
        // inside the root by its name, outside it by its target.
        fs::create_symlink(outside_.path(), root_.path() / "C" / "out");
        // Seven bytes with the line end, which is the size the folder listing expects.
        std::ofstream(root_.path() / "C" / "ok.seq") << "WAIT 1\n";
        std::ofstream(sequences_.path() / "ok.seq") << "WAIT 1\n";
        // 1u << 20 is 1048576 characters; the line end makes the file one byte larger than 1 MiB,
        // just enough for the case that expects the `1 MiB` error.
        std::ofstream(sequences_.path() / "big.seq") << std::string(1u << 20, '#') << "\n";
        // The path of this link begins with the permitted folder, so comparing path text alone
        // would let it through; the target has to be resolved.
        fs::create_symlink(outside_.path() / "secret.txt", sequences_.path() / "escape.seq");
    }
    std::vector<std::string> arguments() const {
        return {"--host",  "sorrel",  "--root",      root_.path().string(),
                "--clock", "virtual", "--sequences", sequences_.path().string()};
    }

    // Removing a folder deletes the links in it and not what they point to, so the order in which
    // these members are destroyed does not matter.
    test::TempFolder root_;
    test::TempFolder outside_;
    test::TempFolder sequences_;
    test::TempFolder work_;
};

// Each request either does what it asks within the program's folders or fails with the
// reason, over standard input and over HTTP alike; the program answers the next one.
TEST_F(HostileRequests, NoRequestEndsTheProgramOrLeavesItsFolders) {
    // Joined into the JSON text below without escaping, so the temporary path must hold no quote
    // or backslash.
    const std::string secret = outside_.path().string() + "/secret.txt";
    const struct {
        const char* what;
        std::string request;
        bool ok;
        // A part of the expected error text. An empty one is found in any string, so such a row
        // checks `ok` and the absence of the outside text but not the wording.
        const char* errorHas;
    } cases[] = {
        {"readFile of a folder", R"({"op":"readFile","path":"C:\\KvSorrel"})", false,
         "no plain file"},
        {"readFile of an empty path", R"({"op":"readFile","path":""})", false, ""},
        {"readFile without a path", R"({"op":"readFile"})", false, "path"},
        {"writeFile without a path", R"({"op":"writeFile","text":"x"})", false, "path"},
        {"an id beyond a double", R"({"id":1e999,"op":"hello"})", false, "number overflow"},
        {"a member beyond a double", R"({"id":2,"op":"platform","x":-1e400})", false,
         "number overflow"},
        {"readFile through a link out of the root",
         R"({"op":"readFile","path":"C:\\out\\secret.txt"})", false, "no file"},
        {"writeFile through a link out of the root",
         R"({"op":"writeFile","path":"C:\\out\\written.txt","text":"x"})", false, "no file"},
        {"readFile with a NUL", R"({"op":"readFile","path":"C:\\ok.seq\u0000x"})", false,
         "no file"},
        {"sequence of a system file", R"({"op":"sequence","file":"/etc/passwd","run":false})",
         false, "--sequences"},
        {"sequence of a file outside",
         R"({"op":"sequence","file":")" + secret + R"(","run":false})", false, "--sequences"},
        {"sequence of a device", R"({"op":"sequence","file":"/dev/zero","run":false})", false,
         "--sequences"},
        {"sequence through a link out of its folder",
         R"({"op":"sequence","file":")" + (sequences_.path() / "escape.seq").string() +
             R"(","run":false})",
         false, "--sequences"},
        {"sequence of a file too large",
         R"({"op":"sequence","file":")" + (sequences_.path() / "big.seq").string() +
             R"(","run":false})",
         false, "1 MiB"},
        {"sequence of a path with a NUL",
         R"({"op":"sequence","file":")" + (sequences_.path() / "ok.seq").string() +
             R"(\u0000x","run":false})",
         false, "NUL"},
        {"sequence of a folder given",
         R"({"op":"sequence","file":")" + (sequences_.path() / "ok.seq").string() +
             R"(","run":false})",
         true, ""},
        {"sequence of the root's by its system path",
         R"({"op":"sequence","file":"C:\\ok.seq","run":false})", true, ""},
        {"readFile of a file that is not there", R"({"op":"readFile","path":"C:\\none.txt"})", true,
         ""},
        {"listFolder through a link out of the root", R"({"op":"listFolder","path":"C:\\out"})",
         false, "no folder"},
        {"listFolder above the root", R"({"op":"listFolder","path":"C:\\..\\.."})", false,
         "no folder"},
        {"listFolder of a file", R"({"op":"listFolder","path":"C:\\ok.seq"})", false, "no folder"},
        {"listFolder without a path", R"({"op":"listFolder"})", false, "path"},
    };
    std::vector<std::string> lines;
    for (const auto& c : cases) {
        lines.push_back(c.request);
    }
    // The id comes back with the answer, which ties the last response to this line and shows that
    // the program outlived the cases before it.
    lines.push_back(R"({"id":"last","op":"hello"})");

    // Used for both transports. A wrong count leaves only this lambda, which keeps the indexing
    // below in range, and the exit status is still checked afterwards.
    const auto check = [&](const std::vector<Json>& responses) {
        ASSERT_EQ(responses.size(), lines.size());
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].what);
            // The fallback is the opposite of the expected value, so a response without a usable
            // `ok` fails whichever outcome the row expects.
            EXPECT_EQ(asBool(member(responses[i], "ok"), !cases[i].ok), cases[i].ok)
                << dumpJson(responses[i]);
            const std::string error = asString(member(responses[i], "error"));
            EXPECT_NE(error.find(cases[i].errorHas), std::string::npos) << error;
            EXPECT_EQ(dumpJson(responses[i]).find("root:x"), std::string::npos);
        }
        EXPECT_EQ(asString(member(responses.back(), "id")), "last");
        // An error response alone is not enough: the refused write must also have left nothing
        // behind the link.
        EXPECT_FALSE(fs::exists(outside_.path() / "written.txt"));
    };
    {
        SCOPED_TRACE("standard input");
        int status = -1;
        check(runScript(arguments(), lines, work_.path(), status));
        // WEXITSTATUS has a meaning only after a normal end, so WIFEXITED comes first and a death
        // by signal fails here.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    {
        SCOPED_TRACE("HTTP");
        auto withHttp = arguments();
        // Port 0 lets the system choose a free port; ConsoleServer reads the number from the first
        // line on standard error.
        withHttp.insert(withHttp.end(), {"--http", "0"});
        ConsoleServer server(withHttp);
        ASSERT_TRUE(server.serves()) << server.firstLine();
        std::vector<Json> responses;
        // Each request waits for its answer, so the responses keep the order of `lines`. `request`
        // passes on a body only with status 200, so a failed operation too has to arrive with 200
        // and give its reason in the body.
        for (const auto& line : lines) {
            responses.push_back(server.request(line));
        }
        check(responses);
        const int status = server.interrupt();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

// The chooser's listing: the drive's folders and matching files with their sizes, in name
// order whatever the case; a link that leads out of the root is not among them.
TEST_F(HostileRequests, AFolderListsWhatLiesUnderTheRootOnly) {
    fs::create_directories(root_.path() / "C" / "logs");
    // By byte value `B.dat` sorts before `a.DAT`, so the expected order a, B, ok needs a
    // comparison that ignores case. The upper-case ending also makes the filter `*.dat` ignore
    // case.
    std::ofstream(root_.path() / "C" / "B.dat") << "12345";
    std::ofstream(root_.path() / "C" / "a.DAT") << "1";
    // `C:\` and `C:` have to name the same folder. The third request puts two patterns in one
    // filter and asks for an empty folder, where finding nothing is a success with an empty list.
    const std::vector<std::string> lines = {
        R"({"id":1,"op":"listFolder","path":"C:\\"})",
        R"({"id":2,"op":"listFolder","path":"C:","filter":"*.dat"})",
        R"({"id":3,"op":"listFolder","path":"C:\\logs","filter":"*.cal;*.dat"})",
    };
    int status = -1;
    const auto responses = runScript(arguments(), lines, work_.path(), status);
    ASSERT_EQ(responses.size(), 3u);
    // The host's own folder is there from the start.
    EXPECT_EQ(dumpJson(member(responses[0], "folders")), R"(["KvSorrel","logs"])");
    EXPECT_EQ(
        dumpJson(member(responses[0], "files")),
        R"([{"name":"a.DAT","size":1},{"name":"B.dat","size":5},{"name":"ok.seq","size":7}])");
    EXPECT_EQ(dumpJson(member(responses[1], "files")),
              R"([{"name":"a.DAT","size":1},{"name":"B.dat","size":5}])");
    EXPECT_TRUE(asBool(member(responses[2], "ok")));
    EXPECT_EQ(dumpJson(member(responses[2], "files")), "[]");
}

// Requests outside the protocol's form are refused before anything runs; the page's files
// need no token, the API and the event stream do, and no cookie carries it.
TEST_F(HostileRequests, HeadersAndBodiesOutsideTheProtocolAreRefused) {
    auto withHttp = arguments();
    withHttp.insert(withHttp.end(), {"--http", "0"});
    ConsoleServer server(withHttp);
    ASSERT_TRUE(server.serves()) << server.firstLine();
    const std::string host = "Host: " + server.host() + "\r\n";
    const std::string token = "X-Vireo-Token: " + server.token() + "\r\n";
    const std::string hello = R"({"op":"hello"})";
    // Each header passed in must bring its own line end, since the blank line that closes the
    // headers is added here. `Connection: close` asks the server to end the connection after one
    // answer.
    const auto post = [&](const std::string& headers, const std::string& body) {
        return "POST /api HTTP/1.1\r\n" + headers +
               "Connection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
               body;
    };
    const std::string json = "Content-Type: application/json\r\n";
    // The statuses fall into groups: 400 for a repeated header, 415 for a body that is neither
    // JSON nor plain text, 403 for a missing token or a foreign host. In the Content-Length row 14
    // is the true length of `hello` and 2 contradicts it; `post` adds a length of its own, so that
    // request is written out in full.
    const struct {
        const char* what;
        std::string request;
        int status;
    } cases[] = {
        {"the protocol's own", post(host + token + json, hello), 200},
        {"a plain-text body",
         post(host + token + "Content-Type: text/plain;charset=UTF-8\r\n", hello), 200},
        {"a repeated Host", post(host + host + token + json, hello), 400},
        {"a repeated Origin",
         post(
             host + token + json + "Origin: http://" + server.host() + "\r\nOrigin: http://a.b\r\n",
             hello),
         400},
        {"a repeated Content-Length",
         "POST /api HTTP/1.1\r\n" + host + token + json +
             "Content-Length: 14\r\nContent-Length: 2\r\nConnection: close\r\n\r\n" + hello,
         400},
        {"a form body",
         post(host + token + "Content-Type: application/x-www-form-urlencoded\r\n",
              "a=" + std::string(9000, 'b')),
         415},
        {"a body of no type", post(host + token, hello), 415},
        {"the API without the token", post(host + json, hello), 403},
        {"the token in a cookie only",
         post(host + json + "Cookie: vireo-token-" + std::to_string(server.port()) + "=" +
                  server.token() + "\r\n",
              hello),
         403},
        {"the event stream without the token",
         "GET /events HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n", 403},
        {"the page without the token", "GET / HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n",
         200},
        {"the page from a foreign host",
         "GET / HTTP/1.1\r\nHost: evil.example\r\nConnection: close\r\n\r\n", 403},
        {"another method without the token",
         "DELETE / HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n", 403},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string response = exchange(server.port(), c.request);
        EXPECT_EQ(statusOf(response), c.status) << response.substr(0, 200);
        EXPECT_EQ(response.find("Set-Cookie"), std::string::npos);
    }
    // After the refusals a proper request must still be answered.
    EXPECT_TRUE(asBool(member(server.request(hello), "ok")));
}

// No second program serves on a port that is taken, whoever holds it.
TEST_F(HostileRequests, APortInUseIsRefused) {
    ConsoleServer first({"--root", root_.path().string(), "--http", "0"});
    ASSERT_TRUE(first.serves()) << first.firstLine();
    // Another program that would share the port if it were asked to.
    const int other = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    // Both options must be set before bind to count there. With SO_REUSEPORT on this socket, a
    // second listener that set it too could share the port, so the refusal below shows that the
    // program does not ask to share.
    setsockopt(other, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    setsockopt(other, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
    // The zeroed address has port 0, so bind picks a free one. getsockname reads it back in
    // network byte order, hence the ntohs in the loop.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(other, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(other, 1), 0);
    getsockname(other, reinterpret_cast<sockaddr*>(&address), &length);

    // The first port is held by another velmont-sim, the second by a plain socket that is willing
    // to share.
    for (const int port : {first.port(), static_cast<int>(ntohs(address.sin_port))}) {
        SCOPED_TRACE(port);
        const std::string listen = "127.0.0.1:" + std::to_string(port);
        // A different root leaves the port as the thing in conflict.
        ConsoleServer second({"--root", work_.path().string(), "--http", listen});
        EXPECT_EQ(second.firstLine(), "velmont-sim: cannot listen on " + listen);
        // The program has to end by itself here, so it is waited for without a signal.
        const int status = second.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    }
    ::close(other);
}

// Beyond loopback only when asked, and then with a warning.
TEST_F(HostileRequests, ListeningBeyondThisMachineMustBeAllowed) {
    // These are all IPv4 interfaces, all IPv6 interfaces and one address reserved for
    // documentation. The last would normally fail to bind, so expecting the `--allow-remote`
    // message also shows that permission is checked before listening is tried.
    for (const char* listen : {"0.0.0.0:0", "[::]:0", "192.0.2.1:0"}) {
        SCOPED_TRACE(listen);
        ConsoleServer server({"--root", root_.path().string(), "--http", listen});
        EXPECT_NE(server.firstLine().find("needs --allow-remote"), std::string::npos)
            << server.firstLine();
        const int status = server.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    }
    ConsoleServer allowed(
        {"--root", root_.path().string(), "--http", "0.0.0.0:0", "--allow-remote"});
    ASSERT_TRUE(allowed.serves()) << allowed.firstLine();
    // The first line is still the console's address, which `serves()` depends on; the warning is
    // the line after it.
    EXPECT_NE(allowed.errorLine().find("anyone who can reach it and learns the token"),
              std::string::npos);
}

// Behind a box that a running sequence waits on, requests whose clients gave up take no
// worker and never run; the held ones are bounded; the box can still be answered and the
// page still loads.
TEST_F(HostileRequests, HeldRequestsNeitherStarveTheServerNorRunForClientsThatLeft) {
    auto withHttp = arguments();
    withHttp.insert(withHttp.end(), {"--http", "0"});
    ConsoleServer server(withHttp);
    ASSERT_TRUE(server.serves()) << server.firstLine();
    ASSERT_TRUE(
        asBool(member(server.request(R"({"op":"call","name":"Install","args":[1,0,1]})"), "ok")));
    // This request stays unanswered while the box is open, so it needs a thread of its own.
    // `sequence.get()` collects the answer once the box is dealt with.
    auto sequence = std::async(std::launch::async, [&] {
        return server.request(R"({"id":"sequence","op":"sequence","lines":["WAIT 1"]})");
    });
    // The steps below depend on the box being up, so the test asks until it is; `boxes` is
    // answered even while the sequence waits.
    while (!asBool(member(server.request(R"({"op":"boxes"})"), "waiting"))) {
    }
    const auto post = [&](const std::string& body) {
        return "POST /api HTTP/1.1\r\nHost: " + server.host() +
               "\r\nX-Vireo-Token: " + server.token() +
               "\r\nContent-Type: application/json\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    };

    // Clients that send a request that must wait, then give up on it.
    std::vector<std::unique_ptr<RawConnection>> gone;
    // Forty is more than the 32 requests that may be held at once, so clients that left but kept
    // their places would leave none for the waiting clients further down.
    for (int i = 0; i < 40; ++i) {
        gone.push_back(std::make_unique<RawConnection>(server.port()));
        gone.back()->send(post(R"({"op":"writeFile","path":"C:\\gone)" + std::to_string(i) +
                               R"(.txt","text":"x"})"));
        // The connection object stays in `gone`, so the next loop can still read from it after the
        // client has given up.
        gone.back()->giveUp();
    }
    for (auto& connection : gone) {
        EXPECT_EQ(connection->receiveAll(), "");  // dropped: no answer
    }
    // The box is still open here, so the page, `hello` and `choose` have to be answered without
    // queueing behind the sequence as `writeFile` does.
    EXPECT_EQ(server.client().Get("/")->status, 200);
    EXPECT_TRUE(asBool(member(server.request(R"({"op":"hello"})"), "ok")));
    EXPECT_TRUE(asBool(member(server.request(R"({"op":"choose","paths":[null]})"), "ok")));

    // Clients that wait: one more than may be held is refused at once.
    std::vector<std::future<int>> waiting;
    // With 32 places, exactly one of 33 is turned away; which one depends on how the threads run.
    for (int i = 0; i < 33; ++i) {
        waiting.push_back(std::async(std::launch::async, [&, i] {
            auto client = server.client();
            // These requests stay open until the box is answered. One that timed out would return
            // 0 and be missing from both counts at the end.
            client.set_read_timeout(std::chrono::seconds(60));
            const auto result = client.Post("/api", {{"X-Vireo-Token", server.token()}},
                                            R"({"op":"writeFile","path":"C:\\live)" +
                                                std::to_string(i) + R"(.txt","text":"x"})",
                                            "application/json");
            return result ? result->status : 0;
        }));
    }
    int refused = 0;
    // The box must not be answered before a refusal is seen: otherwise some writes could finish
    // before the places were full, and none would be refused.
    for (bool any = false; !any;) {
        for (auto& future : waiting) {
            // get() leaves a future invalid, so the refused request is skipped here and in the
            // counting loop.
            if (future.valid() &&
                future.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready) {
                EXPECT_EQ(future.get(), 503);  // nothing else is answered before the box
                ++refused;
                any = true;
            }
        }
    }
    EXPECT_TRUE(asBool(member(server.request(R"({"op":"answer","answers":["ok"]})"), "ok")));
    EXPECT_TRUE(asBool(member(sequence.get(), "ok")));
    int answered = 0;
    for (auto& future : waiting) {
        if (future.valid()) {
            const int status = future.get();
            // A comparison adds 0 or 1, so any other status would leave the totals short of 1 + 32
            // = 33.
            answered += status == 200;
            refused += status == 503;
        }
    }
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(answered, 32);
    EXPECT_TRUE(asBool(member(server.request(R"({"op":"hello"})"), "ok")));  // after the held
    // Looked at last, when the held writes have been answered, so a file of a client that left
    // would not merely be waiting its turn.
    for (int i = 0; i < 40; ++i) {
        EXPECT_FALSE(fs::exists(root_.path() / "C" / ("gone" + std::to_string(i) + ".txt"))) << i;
    }
}

}  // namespace
}  // namespace vireo::tools
