// The console's server against slow and silent clients, with small limits.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "http_console.hpp"
#include "raw_http.hpp"
#include "support/test_platform.hpp"

namespace vireo::tools {
namespace {

using namespace std::chrono_literals;

// A console whose requests all answer at once.
class QuickConsole {
  public:
    explicit QuickConsole(LocalServer::Limits limits)
        : console_(
              {"127.0.0.1", 0, folder_.path(), "token", limits},
              [](std::string, ControlSession::Reply reply, ControlSession::Follower) {
                  reply(Json::object_t{{"ok", true}});
              },
              events_) {
        std::string error;
        EXPECT_TRUE(console_.start(error)) << error;
    }
    int port() const { return console_.port(); }
    std::string hello() const {
        const std::string body = R"({"op":"hello"})";
        return "POST /api HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port()) +
               "\r\nX-Vireo-Token: token\r\nContent-Type: application/json\r\nConnection: "
               "close\r\nContent-Length: " +
               std::to_string(body.size()) + "\r\n\r\n" + body;
    }

  private:
    test::TempFolder folder_;
    EventStream events_;
    HttpConsole console_;
};

// A head dripped byte by byte ends at the head's limit, however often a byte comes.
TEST(LocalServer, AHeadTakesAtMostItsLimitAsAWhole) {
    LocalServer::Limits limits;
    limits.head = 300ms;
    limits.timeout = 60s;  // each byte comes well within the time one read may take
    QuickConsole console(limits);
    RawConnection slow(console.port());
    const std::string head = console.hello();
    size_t sent = 0;
    while (sent < head.size() && slow.send(head.substr(sent, 1))) {
        ++sent;
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_LT(sent, head.size());  // cut off before the head was whole
    EXPECT_EQ(statusOf(slow.receiveAll()), 0);
}

// Connections that show no token cannot take every worker: the oldest make room for new
// ones, and a good request is answered.
TEST(LocalServer, SilentConnectionsMakeRoomForAGoodRequest) {
    LocalServer::Limits limits;
    limits.head = 60s;  // only the count of connections without a token limits them
    limits.timeout = 60s;
    limits.workers = 4;
    limits.withoutToken = 2;
    limits.grace = 50ms;
    QuickConsole console(limits);
    std::vector<std::unique_ptr<RawConnection>> silent;
    for (int i = 0; i < 6; ++i) {
        silent.push_back(std::make_unique<RawConnection>(console.port()));
        silent.back()->send("GET / HTTP/1.1\r\n");  // and nothing more
    }
    EXPECT_EQ(statusOf(exchange(console.port(), console.hello())), 200);
    int cutOff = 0;
    for (auto& connection : silent) {
        cutOff += connection->closedByServer() ? 1 : 0;
        if (cutOff >= 4) {
            break;  // the newest may still wait for their heads
        }
    }
    EXPECT_GE(cutOff, 4);
}

}  // namespace
}  // namespace vireo::tools
