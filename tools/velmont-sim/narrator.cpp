/*
 * Turns requests, their responses and the events between them into indented lines of plain text on
 * one stream. begin prints the "say" text, event prints what comes up while the request runs, and
 * end prints the outcome in a form chosen by the request's "op". Whatever is printed is printed
 * under one mutex, so lines from different threads do not mix. Finished sequence lines go to a
 * digest that writes to the same stream, and end flushes it before it tells an outcome. The
 * helpers ahead of the methods render a single control or piece of text.
 */
#include "narrator.hpp"

#include "platform/numeric_text.hpp"

namespace vireo::tools {

namespace {

// Only a line break is escaped, which keeps the result on one line of output. A quote or backslash
// inside the text passes unchanged, so the result is for reading and not for parsing back.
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

// The three parts are joined with nothing between them, so callers put the spaces they want into
// `open` and `close`: " [", "Data" and "]" give " [Data]".
std::string framed(const char* open, const std::string& text, const char* close) {
    std::string out(open);
    out.append(text);
    out.append(close);
    return out;
}

// Decides whether '&' is a marker in this control's text. For kinds outside this list, such as
// "edit", an '&' is plain text and must stay.
bool showsMnemonics(const std::string& kind, const Json& control) {
    if (kind != "label" && kind != "button" && kind != "checkBox" && kind != "radioButton" &&
        kind != "groupBox") {
        return false;
    }
    // A single "literal" among the styles is enough to switch the marking off.
    for (const Json& style : asArray(member(control, "style"))) {
        if (asString(style) == "literal") {
            return false;
        }
    }
    return true;
}

// The text as the window shows it: "&&" is one "&", and a single "&" only marks the next
// letter, unless the control shows its text literally.
std::string shownText(const std::string& kind, const Json& control) {
    const std::string text = asString(member(control, "text"));
    if (!showsMnemonics(kind, control)) {
        return text;
    }
    // "Save && E&xit" becomes "Save & Exit": the pair adds one '&' and the extra ++i skips its
    // second half, while the single '&' is dropped and the 'x' is copied on the next turn. An '&'
    // at the very end has no partner and is dropped too.
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                shown.push_back('&');
                ++i;
            }
            continue;
        }
        shown.push_back(text[i]);
    }
    return shown;
}

// A control as a person reads it off the screen.
std::string plainControl(const Json& c) {
    // The kind picks the notation. A kind without a branch of its own, a label for one, is shown
    // as its quoted text.
    const std::string kind = asString(member(c, "kind"));
    const std::string text = shownText(kind, c);
    std::string line;
    if (kind == "tabControl") {
        const auto& items = asArray(member(c, "items"));
        // The fallback -1 equals no index, so without a selection no tab gets brackets. Items
        // "Setup" and "Data" with selection 1 give "tabs: Setup [Data]".
        const int64_t selected = asInteger(member(c, "selection"), -1);
        line = "tabs:";
        for (size_t i = 0; i < items.size(); ++i) {
            const std::string label = asString(items[i]);
            line.append(static_cast<int64_t>(i) == selected ? framed(" [", label, "]")
                                                            : framed(" ", label, ""));
        }
    } else if (kind == "comboBox" || kind == "listBox") {
        const auto& items = asArray(member(c, "items"));
        const int64_t selected = asInteger(member(c, "selection"), -1);
        // The range is tested before the index is used: with three items only 0 to 2 name one, and
        // -1 or 3 reads as "(none)".
        line = framed("list ",
                      selected >= 0 && selected < static_cast<int64_t>(items.size())
                          ? quoted(asString(items[static_cast<size_t>(selected)]))
                          : std::string("(none)"),
                      "");
    } else if (kind == "checkBox" || kind == "radioButton") {
        line = framed(asBool(member(c, "checked")) ? "[x] " : "[ ] ", text, "");
    } else if (kind == "button") {
        line = framed("[", text, "]");
    } else if (kind == "edit") {
        line = framed("field ", quoted(text), "");
    } else if (kind == "groupBox") {
        line = framed("-- ", text, " --");
    } else {
        line = quoted(text);
    }
    // The fallback is true, so a control that does not state "enabled" is not marked.
    if (!asBool(member(c, "enabled"), true)) {
        line += " (disabled)";
    }
    return line;
}

}  // namespace

// A request without a "say" text prints nothing and does not take the lock. The flush puts the
// line in front of the reader while the request is still at work.
void Narrator::begin(const Json& request) {
    const std::string say = asString(member(request, "say"));
    if (!say.empty()) {
        std::lock_guard lock(mutex_);
        out_ << "* " << say << "\n" << std::flush;
    }
}

// Holds the lock for its whole length. form, which it calls, must therefore not take the mutex
// itself: a std::mutex cannot be locked twice by one thread.
void Narrator::end(const Json& request, const Json& response) {
    std::lock_guard lock(mutex_);
    // A sequence's lines have all ended by the time its request answers.
    sequenceLines_.flush();
    // Tested only after the flush above, so the digest is flushed for requests without a "say"
    // text as well.
    if (asString(member(request, "say")).empty()) {
        return;
    }
    // A failed request tells its error and ends here, so the branches below deal only with
    // responses that are ok.
    if (!asBool(member(response, "ok"))) {
        out_ << "    failed: " << asString(member(response, "error")) << "\n";
        return;
    }
    const std::string op = asString(member(request, "op"));
    if (op == "call") {
        const std::string name = asString(member(request, "name"));
        out_ << "    " << name << " answered " << dumpJson(member(response, "result"));
        // For these two names the result reads the other way round: true is told as "(not
        // installed)" and false as "(installed)".
        if (name == "Install" || name == "InstallEx") {
            out_ << (asBool(member(response, "result"), true) ? " (not installed)"
                                                              : " (installed)");
        }
        out_ << "\n";
    } else if (op == "forms") {
        for (const Json& f : asArray(member(response, "forms"))) {
            form(f);
        }
        if (asArray(member(response, "forms")).empty()) {
            out_ << "    (none)\n";
        }
    } else if (op == "hostCalls") {
        for (const Json& call : asArray(member(response, "calls"))) {
            out_ << "    host call " << asString(member(call, "operation")) << " "
                 << dumpJson(member(call, "arguments")) << "\n";
        }
    } else if (op == "can") {
        for (const Json& line : asArray(member(response, "traffic"))) {
            out_ << "    " << asString(line) << "\n";
        }
    } else if (op == "hostState") {
        // Said only when both lists are empty. If just one is, the entries of the other are told
        // and the empty one goes unmentioned.
        if (asArray(member(response, "menuItems")).empty() &&
            asArray(member(response, "measurements")).empty()) {
            out_ << "    no menu item, no sequence command\n";
        }
        for (const Json& item : asArray(member(response, "menuItems"))) {
            out_ << "    menu item " << asInteger(member(item, "id")) << " "
                 << quoted(asString(member(item, "path"))) << "\n";
        }
        for (const Json& item : asArray(member(response, "measurements"))) {
            out_ << "    sequence command " << asString(member(item, "keyword")) << " (handle "
                 << asInteger(member(item, "handle")) << ")\n";
        }
    } else if (op == "boxes") {
        if (asArray(member(response, "boxes")).empty()) {
            out_ << "    (none)\n";
        }
        for (const Json& box : asArray(member(response, "boxes"))) {
            out_ << "    box " << quoted(asString(member(box, "title"))) << ": "
                 << asString(member(box, "text")) << " -> " << asString(member(box, "answer"))
                 << "\n";
        }
    } else if (op == "readFile") {
        // Asked before the text is read, because readFile answers a missing file with ok, "exists"
        // false and a null text.
        if (!asBool(member(response, "exists"))) {
            out_ << "    " << asString(member(request, "path")) << " does not exist\n";
        } else {
            out_ << "    " << asString(member(request, "path")) << ":\n";
            const std::string text = asString(member(response, "text"));
            // Prints the text line by line. For "ab\ncd" the first turn takes 0 to 2 and moves
            // start to 3; the second finds no line break, takes 3 to 5 and moves start to 6, which
            // ends the loop. A line break at the end of the text adds no empty line, and an empty
            // file shows only its path.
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
        // Milliseconds to minutes: a clockMs of 90000 is told as 1.5.
        const double minutes =
            static_cast<double>(asInteger(member(response, "clockMs"))) / 60000.0;
        out_ << "    " << asArray(member(response, "stored")).size() << " lines "
             << (asBool(member(request, "run"), true) ? "ran in " : "loaded in ")
             << platform::formatC("%.1f", minutes) << " minutes of clock time\n";
        for (const Json& file : asArray(member(response, "dataFiles"))) {
            out_ << "    data file " << asString(member(file, "systemPath")) << ", "
                 << asInteger(member(file, "bytes"))
                 << " bytes (here: " << asString(member(file, "path")) << ")\n";
        }
    } else if (op == "sample") {
        // A null sample only replaces the parameter line; the torque below is told either way.
        const Json& sample = member(response, "sample");
        if (sample.is_null()) {
            out_ << "    no sample on the chip\n";
        } else {
            auto value = [&sample](const char* name) {
                return platform::formatC("%g", asNumber(member(sample, name)));
            };
            out_ << "    sample on the chip: C " << value("C") << " N m K/Oe^2, Theta "
                 << value("Theta") << " K, theta0 " << value("theta0") << " deg, m " << value("m")
                 << " N m/Oe, theta1 " << value("theta1") << " deg\n";
        }
        const double torque = asNumber(member(response, "torque"));
        // Negative zero also compares equal to 0, so it is printed as "0" and not as "-0".
        out_ << "    torque on the chip now: "
             << platform::formatC("%.3g", torque == 0 ? 0.0 : torque) << " N m\n";
    } else if (op == "help") {
        for (const Json& shown : asArray(member(response, "help"))) {
            out_ << "    help file " << asString(member(shown, "file")) << ", topic "
                 << quoted(asString(member(shown, "topic"))) << "\n";
        }
    }
}

// Runs under the lock that end already holds. An empty title is left out together with its quotes,
// so the line then shows just the window's number.
void Narrator::form(const Json& f) {
    const std::string title = asString(member(f, "title"));
    out_ << "    window " << asInteger(member(f, "number"))
         << (title.empty() ? std::string() : framed(" ", quoted(title), ""))
         << (asBool(member(f, "visible")) ? "" : " (not visible)") << ":\n";
    for (const Json& c : asArray(member(f, "controls"))) {
        // Hidden controls are skipped; one that does not state "visible" counts as shown.
        if (asBool(member(c, "visible"), true)) {
            out_ << "      " << plainControl(c) << "\n";
        }
    }
}

// Takes the lock itself, since events are told between begin and end, when neither holds it. An
// event of a kind not named below prints nothing.
void Narrator::event(const Json& event) {
    const std::string kind = asString(member(event, "event"));
    std::lock_guard lock(mutex_);
    if (kind == "formShown" || kind == "formHidden") {
        out_ << "    window " << (kind == "formShown" ? "shown: " : "hidden: ")
             << quoted(asString(member(event, "title"))) << "\n";
    } else if (kind == "messageBox") {
        out_ << "    message box " << quoted(asString(member(event, "title"))) << " ("
             << asString(member(event, "buttons")) << "): " << asString(member(event, "text"))
             << "\n";
    } else if (kind == "sequenceLine" && asString(member(event, "phase")) == "end") {
        // Only the "end" phase gets here, so each line is handed to the digest once it has
        // finished; other phases print nothing. The clock goes in as minutes, 30000 ms being 0.5,
        // and the stored text is preferred to the line's own when the event has one.
        sequenceLines_.line(
            asInteger(member(event, "line")),
            static_cast<double>(asInteger(member(event, "clockMs"))) / 60000.0,
            asString((has(event, "stored") ? member(event, "stored") : member(event, "text"))));
    } else if (kind == "fileChooser") {
        out_ << "    file chooser " << quoted(asString(member(event, "title"))) << " starting at "
             << asString(member(event, "path")) << "\n";
    }
}

}  // namespace vireo::tools
