#include "http_console.hpp"

#include <httplib.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

#include "platform/numeric_text.hpp"

namespace vireo::tools {

namespace {

constexpr auto kIdle = std::chrono::seconds(15);

// A response handed from the user-interface thread to the HTTP thread that waits for it.
class PendingResponse {
  public:
    void set(std::string text) {
        {
            std::lock_guard lock(mutex_);
            text_ = std::move(text);
        }
        ready_.notify_all();
    }
    // Nothing when `stopping` came first.
    std::optional<std::string> wait(const std::atomic<bool>& stopping) {
        std::unique_lock lock(mutex_);
        while (!text_ && !stopping) {
            ready_.wait_for(lock, std::chrono::milliseconds(100));
        }
        return text_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::optional<std::string> text_;
};

void refuse(httplib::Response& response, int status, const std::string& why) {
    response.status = status;
    response.set_content(dumpJson(Json(Json::object_t{{"ok", false}, {"error", why}})),
                         "application/json");
}

}  // namespace

HttpConsole::HttpConsole(Settings settings, Submit submit, EventStream& events)
    : settings_(std::move(settings)),
      submit_(std::move(submit)),
      events_(events),
      files_(settings_.consoleFolder),
      server_(std::make_unique<httplib::Server>()) {}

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
    port_ = settings_.port == 0
                ? server_->bind_to_any_port(settings_.address)
                : (server_->bind_to_port(settings_.address, settings_.port) ? settings_.port : -1);
    if (port_ <= 0) {
        error = "cannot listen on " + settings_.address + ":" + std::to_string(settings_.port);
        return false;
    }
    const std::string port = platform::formatC(":%d", port_);
    std::vector<std::string> hosts{"127.0.0.1" + port, "localhost" + port};
    if (settings_.address != "127.0.0.1" && settings_.address != "localhost") {
        hosts.push_back(hostName() + port);
    }
    guard_ = std::make_unique<RequestGuard>(settings_.token, std::move(hosts),
                                            platform::formatC("vireo-token-%d", port_));
    route();
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    return true;
}

void HttpConsole::stop() {
    stopping_ = true;
    events_.close();
    if (thread_.joinable()) {
        server_->stop();
        thread_.join();
    }
}

void HttpConsole::route() {
    // Event streams hold a thread each for as long as they are open.
    server_->new_task_queue = [] { return new httplib::ThreadPool(32); };
    server_->set_payload_max_length(64u << 20);
    server_->set_default_headers({{"X-Content-Type-Options", "nosniff"},
                                  {"Cache-Control", "no-store"},
                                  {"Referrer-Policy", "no-referrer"}});

    server_->set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
            RequestGuard::Facts facts{
                request.get_header_value("Host"), std::nullopt, request.get_param_value("token"),
                request.get_header_value("X-Vireo-Token"), request.get_header_value("Cookie")};
            if (request.has_header("Origin")) {
                facts.origin = request.get_header_value("Origin");
            }
            if (const auto why = guard_->refusal(facts)) {
                refuse(response, 403, *why);
                return httplib::Server::HandlerResponse::Handled;
            }
            if (request.has_param("token")) {
                response.set_header("Set-Cookie", guard_->cookie());
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });

    server_->Post("/api", [this](const httplib::Request& request, httplib::Response& response) {
        auto pending = std::make_shared<PendingResponse>();
        submit_(request.body, [pending](const Json& answer) { pending->set(dumpJson(answer)); });
        const auto text = pending->wait(stopping_);
        if (!text) {
            refuse(response, 503, "velmont-sim is ending");
            return;
        }
        response.set_content(*text, "application/json");
    });

    server_->Get("/events", [this](const httplib::Request&, httplib::Response& response) {
        auto listener = events_.listen();
        if (!listener) {
            refuse(response, 503, "too many event streams are open");
            return;
        }
        response.set_header("Cache-Control", "no-cache");
        response.set_chunked_content_provider(
            "text/event-stream",
            [listener, first = true](size_t, httplib::DataSink& sink) mutable {
                std::optional<std::string> chunk =
                    first ? std::optional<std::string>(": events\n\n") : listener->next(kIdle);
                first = false;
                return chunk && sink.write(chunk->data(), chunk->size());
            },
            [this, listener](bool) { events_.forget(listener); });
    });

    server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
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

}  // namespace vireo::tools
