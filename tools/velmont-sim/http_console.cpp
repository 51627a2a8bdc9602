/*
 * Serves the control protocol and the console page over a LocalServer. A pre-routing check either
 * refuses a request and closes its connection or passes it on to the routes. An /api request goes
 * to submit_, and its HTTP thread waits on a PendingResponse shared with the callbacks, giving its
 * worker up while the request is held behind others. start() binds before it builds the guard,
 * since the accepted host names carry the real port. stop() raises stopping_ before shutting the
 * server down, so that waiting threads can leave.
 */
#include "http_console.hpp"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

#include "platform/numeric_text.hpp"

namespace vireo::tools {

namespace {

constexpr auto kIdle = std::chrono::seconds(15);
constexpr auto kLook = std::chrono::milliseconds(100);

// A response handed from the user-interface thread to the HTTP thread that waits for it.
class PendingResponse {
  public:
    void set(std::string text) {
        {
            std::lock_guard lock(mutex_);
            text_ = std::move(text);
        }
        changed_.notify_all();
    }
    void markHeld() {
        {
            std::lock_guard lock(mutex_);
            held_ = true;
        }
        changed_.notify_all();
    }
    // The response, once there; nothing after `wait` while it is not.
    std::optional<std::string> waitFor(std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex_);
        // A hold also ends the wait early, with no text, so that api() can give its worker up
        // without sitting out the interval. It counts only until newlyHeld() has seen it;
        // otherwise each later wait would return at once and api() would spin.
        changed_.wait_for(lock, wait, [this] { return text_ || (held_ && !heldSeen_); });
        return text_;
    }
    // True once, when the line has been held since the last look.
    bool newlyHeld() {
        std::lock_guard lock(mutex_);
        const bool newly = held_ && !heldSeen_;
        heldSeen_ = heldSeen_ || held_;
        return newly;
    }
    void abandon() { abandoned_ = true; }
    bool abandoned() const { return abandoned_; }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::string> text_;
    bool held_ = false;
    bool heldSeen_ = false;
    std::atomic<bool> abandoned_{false};
};

void refuse(httplib::Response& response, int status, const std::string& why) {
    response.status = status;
    response.set_content(dumpJson(Json(Json::object_t{{"ok", false}, {"error", why}})),
                         "application/json");
}

// The media type of a Content-Type value, in lower case, without its parameters.
std::string mediaType(std::string value) {
    // Without a semicolon find() gives npos and the whole value is kept. "Application/JSON;
    // charset=utf-8" ends up as "application/json".
    value = value.substr(0, value.find(';'));
    value.erase(std::remove_if(value.begin(), value.end(),
                               [](unsigned char c) { return std::isspace(c) != 0; }),
                value.end());
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return value;
}

// GET and HEAD fetch page files without the token; other methods need it whatever the path. The
// prefix tests include the slash, so GET /api/x needs the token while GET /apix counts as a file.
bool needsToken(const httplib::Request& request) {
    const bool file = request.method == "GET" || request.method == "HEAD";
    return !file || request.path == "/api" || request.path == "/events" ||
           request.path.rfind("/api/", 0) == 0 || request.path.rfind("/events/", 0) == 0;
}

}  // namespace

HttpConsole::HttpConsole(Settings settings, Submit submit, EventStream& events)
    : settings_(std::move(settings)),
      submit_(std::move(submit)),
      events_(events),
      files_(settings_.consoleFolder),
      server_(settings_.limits) {}

HttpConsole::~HttpConsole() {
    stop();
}

std::string HttpConsole::hostName() const {
    const std::string& address = settings_.address;
    return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

std::string HttpConsole::url() const {
    return "http://" + hostName() + platform::formatC(":%d/?token=", port_) + settings_.token;
}

bool HttpConsole::start(std::string& error) {
    port_ = server_.bindOnly(settings_.address, settings_.port);
    if (port_ <= 0) {
        error = "cannot listen on " + hostName() + ":" + std::to_string(settings_.port);
        return false;
    }
    const std::string port = platform::formatC(":%d", port_);
    std::vector<std::string> hosts{"127.0.0.1" + port, "localhost" + port};
    if (settings_.address != "127.0.0.1" && settings_.address != "localhost") {
        hosts.push_back(hostName() + port);
    }
    // The guard and the routes must be in place before the server starts, because the pre-routing
    // handler dereferences guard_ without a check.
    guard_ = std::make_unique<RequestGuard>(settings_.token, std::move(hosts));
    route();
    server_.start();
    started_ = true;
    return true;
}

void HttpConsole::stop() {
    // Threads looping in api() notice this flag within about one kLook, and closing the streams
    // ends the waits for events. The shutdown waits for those threads to finish, so it has to come
    // last.
    stopping_ = true;
    events_.close();
    if (started_) {
        started_ = false;
        server_.shutdown();
    }
}

void HttpConsole::route() {
    server_.set_payload_max_length(64u << 20);
    server_.set_default_headers({{"X-Content-Type-Options", "nosniff"},
                                 {"Cache-Control", "no-store"},
                                 {"Referrer-Policy", "no-referrer"}});

    server_.set_pre_routing_handler([this](const httplib::Request& request,
                                           httplib::Response& response) {
        // Whatever is refused here leaves its body unread: the connection ends with it.
        const auto refuseAndClose = [&](int status, const std::string& why) {
            refuse(response, status, why);
            response.set_header("Connection", "close");
            server_.closeAfterResponse();
            return httplib::Server::HandlerResponse::Handled;
        };
        // get_header_value() returns just the first of several values, so the checks below would
        // look at one value and miss the others.
        for (const char* name : {"Host", "Origin", "Content-Length"}) {
            if (request.get_header_value_count(name) > 1) {
                return refuseAndClose(
                    400, std::string("the header ") + name + " is given more than once");
            }
        }
        RequestGuard::Facts facts{request.get_header_value("Host"), std::nullopt,
                                  request.get_param_value("token"),
                                  request.get_header_value("X-Vireo-Token"), needsToken(request)};
        if (request.has_header("Origin")) {
            facts.origin = request.get_header_value("Origin");
        }
        if (const auto why = guard_->refusal(facts)) {
            return refuseAndClose(403, *why);
        }
        // Only a request that needed the token and passed the guard marks its connection. One that
        // just fetches page files keeps counting towards the server's limit on connections without
        // a token.
        if (facts.needsToken) {
            server_.tokenShown();
        }
        if (request.method == "POST" && request.path == "/api") {
            const std::string type = mediaType(request.get_header_value("Content-Type"));
            if (type != "application/json" && type != "text/plain") {
                return refuseAndClose(415, "the request is a JSON object (application/json)");
            }
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    server_.Post("/api", [this](const httplib::Request& request, httplib::Response& response) {
        api(request, response);
    });

    server_.Get("/events", [this](const httplib::Request&, httplib::Response& response) {
        auto listener = events_.listen();
        if (!listener) {
            refuse(response, 503, "too many event streams are open");
            return;
        }
        response.set_header("Cache-Control", "no-cache");
        response.set_chunked_content_provider(
            "text/event-stream",
            [this, listener, first = true](size_t, httplib::DataSink& sink) mutable {
                std::optional<std::string> chunk;
                if (first) {
                    chunk = ": events\n\n";
                    first = false;
                } else {
                    // Waiting for an event can take up to kIdle, so the worker is given back
                    // meanwhile; it is taken again at the end of this block, before the write.
                    LocalServer::Parked waiting(server_);
                    chunk = listener->next(kIdle);
                }
                return chunk && sink.write(chunk->data(), chunk->size());
            },
            [this, listener](bool) { events_.forget(listener); });
    });

    // Registered after /events, because handlers are tried in order and this pattern matches that
    // path too.
    server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        const auto file = files_.resolve(request.path);
        std::ifstream in;
        if (file) {
            in.open(*file, std::ios::binary);
        }
        if (!in.is_open()) {
            refuse(response, 404, "no such file");
            return;
        }
        std::ostringstream contents;
        contents << in.rdbuf();
        response.set_content(contents.str(), std::string(ConsoleFiles::contentType(*file)));
    });
}

// A request that waits its turn behind others gives its worker up, within a bound; one
// whose client has gone meanwhile is dropped unrun.
void HttpConsole::api(const httplib::Request& request, httplib::Response& response) {
    // Shared with the callbacks, which may still run after this function has returned through one
    // of its early exits.
    auto pending = std::make_shared<PendingResponse>();
    submit_(request.body, [pending](const Json& answer) { pending->set(dumpJson(answer)); },
            {[pending] { pending->markHeld(); }, [pending] { return pending->abandoned(); }});
    struct HeldSlot {
        explicit HeldSlot(std::atomic<int>& count) : held(count) {}
        HeldSlot(const HeldSlot&) = delete;
        HeldSlot& operator=(const HeldSlot&) = delete;
        ~HeldSlot() { --held; }
        std::atomic<int>& held;
    };
    // These are destroyed in reverse order: parked takes a worker back first, perhaps waiting for
    // one, and only then is the place in held_ freed.
    std::optional<HeldSlot> slot;
    std::optional<LocalServer::Parked> parked;
    for (;;) {
        if (auto text = pending->waitFor(kLook)) {
            response.set_content(*text, "application/json");
            return;
        }
        if (stopping_) {
            pending->abandon();
            refuse(response, 503, "velmont-sim is ending");
            return;
        }
        // newlyHeld() has to stand first in the condition, since calling it also marks the hold as
        // seen.
        if (pending->newlyHeld() && !slot) {
            // Counting before comparing keeps two threads from both taking the last place. With a
            // limit of 32, the 33rd request gets 503 and takes its count back by hand, because no
            // slot exists yet to do it.
            if (++held_ > settings_.held) {
                --held_;
                pending->abandon();
                refuse(response, 503, "too many requests wait their turn");
                return;
            }
            slot.emplace(held_);
            parked.emplace(server_);
        }
        if (slot && server_.clientGone()) {
            pending->abandon();
            server_.drop();
            return;
        }
    }
}

}  // namespace vireo::tools
