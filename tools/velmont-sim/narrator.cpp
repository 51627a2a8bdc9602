#include "narrator.hpp"

#include "platform/numeric_text.hpp"

namespace vireo::tools {

namespace {

std::string quoted(const std::string& text) {
    std::string out(1, '"');
    for (char c : text) {
        if (c == '\n') {
            out.append("\\n");
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

std::string framed(const char* open, const std::string& text, const char* close) {
    std::string out(open);
    out.append(text);
    out.append(close);
    return out;
}

// A control as a person reads it off the screen.
std::string plainControl(const Json& c) {
    const std::string kind = c["kind"].asString();
    const std::string text = c["text"].asString();
    std::string line;
    if (kind == "tabControl") {
        const auto& items = c["items"].asArray();
        const int64_t selected = c["selection"].asInteger(-1);
        line = "tabs:";
        for (size_t i = 0; i < items.size(); ++i) {
            const std::string label = items[i].asString();
            line.append(static_cast<int64_t>(i) == selected ? framed(" [", label, "]")
                                                            : framed(" ", label, ""));
        }
    } else if (kind == "comboBox" || kind == "listBox") {
        const auto& items = c["items"].asArray();
        const int64_t selected = c["selection"].asInteger(-1);
        line = framed("list ",
                      selected >= 0 && selected < static_cast<int64_t>(items.size())
                          ? quoted(items[static_cast<size_t>(selected)].asString())
                          : std::string("(none)"),
                      "");
    } else if (kind == "checkBox" || kind == "radioButton") {
        line = framed(c["checked"].asBool() ? "[x] " : "[ ] ", text, "");
    } else if (kind == "button") {
        line = framed("[", text, "]");
    } else if (kind == "edit") {
        line = framed("field ", quoted(text), "");
    } else if (kind == "groupBox") {
        line = framed("-- ", text, " --");
    } else {
        line = quoted(text);
    }
    if (!c["enabled"].asBool(true)) {
        line += " (disabled)";
    }
    return line;
}

}  // namespace

void Narrator::begin(const Json& request) {
    const std::string say = request["say"].asString();
    if (!say.empty()) {
        std::lock_guard lock(mutex_);
        out_ << "* " << say << "\n" << std::flush;
    }
}

void Narrator::end(const Json& request, const Json& response) {
    if (request["say"].asString().empty()) {
        return;
    }
    std::lock_guard lock(mutex_);
    if (!response["ok"].asBool()) {
        out_ << "    failed: " << response["error"].asString() << "\n";
        return;
    }
    const std::string op = request["op"].asString();
    if (op == "call") {
        const std::string name = request["name"].asString();
        out_ << "    " << name << " answered " << response["result"].dump();
        if (name == "Install" || name == "InstallEx") {
            out_ << (response["result"].asBool(true) ? " (not installed)" : " (installed)");
        }
        out_ << "\n";
    } else if (op == "forms") {
        for (const Json& f : response["forms"].asArray()) {
            form(f);
        }
        if (response["forms"].asArray().empty()) {
            out_ << "    (none)\n";
        }
    } else if (op == "hostCalls") {
        for (const Json& call : response["calls"].asArray()) {
            out_ << "    host call " << call["operation"].asString() << " "
                 << call["arguments"].dump() << "\n";
        }
    } else if (op == "can") {
        for (const Json& line : response["traffic"].asArray()) {
            out_ << "    " << line.asString() << "\n";
        }
    } else if (op == "hostState") {
        if (response["menuItems"].asArray().empty() && response["measurements"].asArray().empty()) {
            out_ << "    no menu item, no sequence command\n";
        }
        for (const Json& item : response["menuItems"].asArray()) {
            out_ << "    menu item " << item["id"].asInteger() << " "
                 << quoted(item["path"].asString()) << "\n";
        }
        for (const Json& item : response["measurements"].asArray()) {
            out_ << "    sequence command " << item["keyword"].asString() << " (handle "
                 << item["handle"].asInteger() << ")\n";
        }
    } else if (op == "boxes") {
        if (response["boxes"].asArray().empty()) {
            out_ << "    (none)\n";
        }
        for (const Json& box : response["boxes"].asArray()) {
            out_ << "    box " << quoted(box["title"].asString()) << ": " << box["text"].asString()
                 << " -> " << box["answer"].asString() << "\n";
        }
    } else if (op == "readFile") {
        if (!response["exists"].asBool()) {
            out_ << "    " << request["path"].asString() << " does not exist\n";
        } else {
            out_ << "    " << request["path"].asString() << ":\n";
            const std::string text = response["text"].asString();
            for (size_t start = 0; start < text.size();) {
                size_t end = text.find('\n', start);
                if (end == std::string::npos) {
                    end = text.size();
                }
                out_ << "      | " << text.substr(start, end - start) << "\n";
                start = end + 1;
            }
        }
    } else if (op == "sequence") {
        const double minutes = static_cast<double>(response["clockMs"].asInteger()) / 60000.0;
        out_ << "    " << response["stored"].asArray().size() << " lines "
             << (request["run"].asBool(true) ? "ran in " : "loaded in ")
             << platform::formatC("%.1f", minutes) << " minutes of clock time\n";
        for (const Json& file : response["dataFiles"].asArray()) {
            out_ << "    data file " << file["systemPath"].asString() << ", "
                 << file["bytes"].asInteger() << " bytes (here: " << file["path"].asString()
                 << ")\n";
        }
    } else if (op == "help") {
        for (const Json& shown : response["help"].asArray()) {
            out_ << "    help file " << shown["file"].asString() << ", topic "
                 << quoted(shown["topic"].asString()) << "\n";
        }
    }
}

void Narrator::form(const Json& f) {
    const std::string title = f["title"].asString();
    out_ << "    window " << f["number"].asInteger()
         << (title.empty() ? std::string() : framed(" ", quoted(title), ""))
         << (f["visible"].asBool() ? "" : " (not visible)") << ":\n";
    for (const Json& c : f["controls"].asArray()) {
        if (c["visible"].asBool(true)) {
            out_ << "      " << plainControl(c) << "\n";
        }
    }
}

void Narrator::event(const Json& event) {
    const std::string kind = event["event"].asString();
    std::lock_guard lock(mutex_);
    if (kind == "formShown" || kind == "formHidden") {
        out_ << "    window " << (kind == "formShown" ? "shown: " : "hidden: ")
             << quoted(event["title"].asString()) << "\n";
    } else if (kind == "messageBox") {
        out_ << "    message box " << quoted(event["title"].asString()) << " ("
             << event["buttons"].asString() << "): " << event["text"].asString() << "\n";
    } else if (kind == "sequenceLine" && event["phase"].asString() == "end") {
        const double minutes = static_cast<double>(event["clockMs"].asInteger()) / 60000.0;
        out_ << "    " << platform::formatC("%6.1f", minutes) << " min  line "
             << event["line"].asInteger() << ": "
             << (event.has("stored") ? event["stored"] : event["text"]).asString() << "\n";
    } else if (kind == "fileChooser") {
        out_ << "    file chooser " << quoted(event["title"].asString()) << " starting at "
             << event["path"].asString() << "\n";
    }
}

}  // namespace vireo::tools
