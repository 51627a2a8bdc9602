// Requests on what the plug-in shows: message boxes, forms, file choosers and help.
#include "control_session.hpp"

#include "ops/op_replies.hpp"
#include "variant_json.hpp"

namespace vireo::tools {

// The list is built before "clear" takes effect, so one request can fetch the boxes and empty the
// record. "waiting" is asked last and tells the state after the clearing.
Json ControlSession::boxes(const Json& request) {
    Json::array_t list;
    for (const auto& box : parts_.boxes.boxes()) {
        Json entry = boxJson(box.request);
        Json::object_t members = asObject(entry);
        members["answer"] = std::string(platform::toText(box.answer));
        list.push_back(Json(std::move(members)));
    }
    if (asBool(member(request, "clear"))) {
        parts_.boxes.clear();
    }
    return success(request, {{"boxes", std::move(list)}, {"waiting", parts_.boxes.waiting()}});
}

// Answers the box that waits now, and queues the rest for boxes still to come.
Json ControlSession::answer(const Json& request) {
    // All texts are turned into answers before one is used. With an unknown text in second place,
    // the first answer has not reached a box either, and the client can send the whole list again.
    std::vector<platform::Answer> answers;
    for (const auto& item : asArray(member(request, "answers"))) {
        const auto answer = platform::answerFromText(asString(item));
        if (!answer) {
            return failure(request, "unknown answer \"" + asString(item) + "\"");
        }
        answers.push_back(*answer);
    }
    size_t next = 0;
    // The index moves on only if a waiting box took the answer; otherwise the same answer goes to
    // the queue below. Of three answers, one goes to the waiting box and two are queued, or all
    // three are queued when none waits. An empty list does nothing and succeeds.
    if (next < answers.size() && parts_.boxes.answerWaiting(answers[next])) {
        ++next;
    }
    for (; next < answers.size(); ++next) {
        parts_.boxes.queueAnswer(answers[next]);
    }
    return success(request);
}

// Lists the open forms, after an optional wait for a control's text. "number" serves twice: it
// names the form to wait on and then filters the list.
Json ControlSession::forms(const Json& request) {
    if (parts_.forms == nullptr) {
        return failure(request, kNoDesk);
    }
    if (has(request, "waitFor")) {
        // A worker's result: the host's loop runs (on the clock) until a control shows it.
        const Json& until = member(request, "waitFor");
        const auto number = asInteger(member(request, "number"));
        const auto id = static_cast<int32_t>(asInteger(member(until, "id")));
        const std::string text = asString(member(until, "text"));
        // Input is held only while the loop runs inside this request; the lines are released below
        // whether or not the text appeared.
        holdingInput_ = true;
        const bool shown = parts_.loop.runUntil(
            [&] {
                // The forms are fetched again at each check because they can open or close while
                // the loop runs. One form with the right number and exactly this text is enough.
                for (const FormDesk::Entry& entry : parts_.forms->forms()) {
                    if (entry.form->definition().number == number && entry.form->text(id) == text) {
                        return true;
                    }
                }
                return false;
            },
            asInteger(member(request, "timeoutMs"), 60000));
        holdingInput_ = false;
        parts_.loop.post([this] { handleHeldLines(); });
        if (!shown) {
            // A timeout is a failure and lists no forms.
            return failure(request, "control " + std::to_string(id) + " did not show \"" + text +
                                        "\" in time");
        }
    }
    Json::array_t list;
    for (const FormDesk::Entry& entry : parts_.forms->forms()) {
        const platform::FormInstance& form = *entry.form;
        // The filters add up: with both "number" and "in" given, a form must pass both.
        if (has(request, "number") &&
            form.definition().number != asInteger(member(request, "number"))) {
            continue;
        }
        if (has(request, "in")) {
            const platform::FormInstance* host = form.pageHost().form;
            // A form that is no page of another has no host, so it drops out as soon as "in" is
            // given.
            if (host == nullptr || host->definition().number != asInteger(member(request, "in"))) {
                continue;
            }
        }
        list.push_back(parts_.forms->describe(entry));
    }
    return success(request, {{"forms", std::move(list)}});
}

// One act of the user on a form, answered once the plug-in's handler has returned.
Json ControlSession::form(const Json& request) {
    if (parts_.forms == nullptr) {
        return failure(request, kNoDesk);
    }
    platform::FormInstance* form = nullptr;
    if (has(request, "instance")) {
        form = parts_.forms->find(asInteger(member(request, "instance")));
        if (form == nullptr) {
            return failure(request,
                           "no open form instance " + dumpJson(member(request, "instance")));
        }
    } else if (has(request, "number")) {
        std::string why;
        // Stays empty without "in", which leaves the search by number free of a host form.
        std::optional<int32_t> in;
        if (has(request, "in")) {
            in = static_cast<int32_t>(asInteger(member(request, "in")));
        }
        form = parts_.forms->findByNumber(
            static_cast<int32_t>(asInteger(member(request, "number"))), in, why);
        if (form == nullptr) {
            return failure(request, why);
        }
    } else {
        return failure(request, "name the form by instance or number");
    }
    // Taken before the act, while the pointer is sure to be good. Afterwards the handler may have
    // closed the form, and only the instance number can still be looked up.
    const auto instance = parts_.forms->instanceOf(form);
    if (!form->visible()) {
        return failure(request, "the form is not visible");
    }
    platform::ActResult result = platform::ActResult::Taken;
    // One act for each request: the first of click, type, select and close that is present is done
    // and the others are ignored.
    if (has(request, "click")) {
        result = form->click(static_cast<int32_t>(asInteger(member(request, "click"))));
    } else if (has(request, "type")) {
        const Json& act = member(request, "type");
        result = form->type(static_cast<int32_t>(asInteger(member(act, "id"))),
                            asString(member(act, "text")));
    } else if (has(request, "select")) {
        const Json& act = member(request, "select");
        // A missing index becomes -1, not 0, so it cannot pass for the first entry.
        result = form->select(static_cast<int32_t>(asInteger(member(act, "id"))),
                              static_cast<int32_t>(asInteger(member(act, "index"), -1)));
    } else if (asBool(member(request, "close"))) {
        // This gives no result of its own, so the request succeeds once the close was asked for.
        // Whether the form is gone shows in the "form" member of the reply.
        form->requestClose();
    } else {
        return failure(request, "no act: click, type, select or close");
    }
    // An act that was not taken fails with the result's own text, and the form is not described.
    if (result != platform::ActResult::Taken) {
        return failure(request, std::string(platform::toText(result)));
    }
    // The handler may have closed the form's window.
    Json described = nullptr;
    // The old pointer is only compared here, not followed: it is used again only when the desk
    // still has this form under the instance number. Otherwise "form" stays null and the request
    // still succeeds.
    if (instance && parts_.forms->find(*instance) == form) {
        described = parts_.forms->describe({*instance, form});
    }
    return success(request, {{"form", std::move(described)}});
}

// Needs both the record of requests and the choosers that wait. The list is taken before "clear",
// so the reply still holds the entries being removed.
Json ControlSession::choosers(const Json& request) {
    if (parts_.ui == nullptr || parts_.choosers == nullptr) {
        return failure(request, kNoDesk);
    }
    Json::array_t list;
    for (const auto& chooser : parts_.ui->fileRequests()) {
        list.push_back(chooserJson(chooser));
    }
    if (asBool(member(request, "clear"))) {
        parts_.ui->clearFileRequests();
    }
    return success(request,
                   {{"choosers", std::move(list)}, {"waiting", parts_.choosers->waiting()}});
}

// The first path answers the chooser that is up; the rest wait for choosers to come.
Json ControlSession::choose(const Json& request) {
    if (parts_.choosers == nullptr) {
        return failure(request, kNoDesk);
    }
    const Json& paths = member(request, "paths");
    // Checked before a path is used, so a single text in place of an array changes nothing.
    if (!paths.is_array()) {
        return failure(request, "paths: an array of paths, null for Cancel");
    }
    bool first = true;
    for (const Json& item : asArray(paths)) {
        std::optional<std::string> path;
        // A null leaves the path empty, which stands for Cancel. An empty text is still a path and
        // is passed on as one.
        if (!item.is_null()) {
            path = asString(item);
        }
        // Only the first item is offered to a chooser that is up, since the flag is tested before
        // the call. When none takes it, it is queued ahead of the others, so the order given is
        // kept.
        if (first && parts_.choosers->answerWaiting(path)) {
            first = false;
            continue;
        }
        first = false;
        parts_.choosers->queueAnswer(std::move(path));
    }
    return success(request);
}

// Sets whether help is available, then lists the help requests and clears them if asked. Without
// "available" the setting stays as it was.
Json ControlSession::help(const Json& request) {
    if (parts_.ui == nullptr) {
        return failure(request, kNoDesk);
    }
    if (has(request, "available")) {
        parts_.ui->setHelpAvailable(asBool(member(request, "available")));
    }
    Json::array_t list;
    for (const auto& shown : parts_.ui->helpRequests()) {
        list.push_back(Json::object_t{{"file", shown.file}, {"topic", shown.topic}});
    }
    // Comes after the list is built, so the cleared requests are still in this reply.
    if (asBool(member(request, "clear"))) {
        parts_.ui->clearHelpRequests();
    }
    return success(request, {{"help", std::move(list)}});
}

}  // namespace vireo::tools
