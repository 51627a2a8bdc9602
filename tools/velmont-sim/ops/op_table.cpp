// Which requests there are, what each takes, and who answers it.
#include "control_session.hpp"
#include "member_rules.hpp"
#include "ops/op_replies.hpp"

namespace vireo::tools {

namespace {

using T = Takes;

// The arrays from here on are what ops() pairs with the handlers. MemberRule and the table refer
// to them through spans, which own nothing, so they have to live as long as the program, and a
// nested array must stand before the one that uses it. The items of "args" have no rule here: call
// converts them and reports what it cannot take.
constexpr MemberRule kCall[] = {{"name", T::Text}, {"args", T::List}};
constexpr MemberRule kHostCalls[] = {{"operation", T::Text}, {"clear", T::Flag}};
// "magnetLimit" allows null because hostFault gives null a meaning of its own, different from
// leaving the member out.
constexpr MemberRule kHostFault[] = {{"operation", T::Text}, {"unknown", T::Flag},
                                     {"fail", T::Integer},   {"result", T::Integer},
                                     {"clear", T::Flag},     {"magnetLimit", T::NumberOrNull}};
// Shared by "boxes" and "choosers".
constexpr MemberRule kClear[] = {{"clear", T::Flag}};
// The third value is the rule for the items: a list that holds anything but texts breaks it.
constexpr MemberRule kAnswer[] = {{"answers", T::List, T::Text}};
// The rule checks the type only; a negative "advanceMs" passes here and is raised to 0 in clock.
constexpr MemberRule kClock[] = {{"scale", T::Number}, {"advanceMs", T::Integer}};
constexpr MemberRule kWindows[] = {{"add", T::Text}, {"remove", T::Text}};
// These names have to agree with the keys ControlSession::platformModel reads. A setting added
// there but not here is refused before the handler sees it.
constexpr MemberRule kPlatformSettings[] = {
    {"temperature", T::Number},        {"temperatureSetpoint", T::Number},
    {"temperatureRate", T::Number},    {"temperatureMode", T::Integer},
    {"temperatureStatus", T::Integer}, {"field", T::Number},
    {"fieldSetpoint", T::Number},      {"fieldRate", T::Number},
    {"fieldStatus", T::Integer},       {"chamberStatus", T::Integer},
    {"rotatorPosition", T::Number},    {"rotatorStatus", T::Integer},
    {"pressure", T::Number},           {"chamberPressure", T::Number},
    {"blockTemperature", T::Number},   {"macroRunning", T::Flag}};
// With `members` given, each setting follows its own rule, so the Anything before it only fills
// the place of `each`.
constexpr MemberRule kPlatform[] = {{"set", T::Record, T::Anything, kPlatformSettings}};
// The module checks the names and ranges of its settings itself.
constexpr MemberRule kCan[] = {
    {"set", T::Record, T::Number}, {"traffic", T::Flag}, {"clearTraffic", T::Flag}};
// An empty "command" is still a text and passes here; controller refuses it.
constexpr MemberRule kControllerReply[] = {
    {"command", T::Text}, {"reply", T::Text}, {"result", T::Integer}};
// Each item of "replies" is a record with the members above.
constexpr MemberRule kController[] = {
    {"replies", T::List, T::Anything, kControllerReply}, {"log", T::Flag}, {"clear", T::Flag}};
constexpr MemberRule kSampleParameters[] = {{"C", T::Number},
                                            {"Theta", T::Number},
                                            {"theta0", T::Number},
                                            {"m", T::Number},
                                            {"theta1", T::Number}};
constexpr MemberRule kSample[] = {{"set", T::Record, T::Anything, kSampleParameters},
                                  {"clear", T::Flag}};
// A value is a number or a text the handler knows ("readFailed", "nan", "inf").
constexpr MemberRule kReadingRecord[] = {
    {"imbalance", T::Anything},        {"resistance", T::Anything},
    {"userTemperature", T::Anything},  {"coil", T::Anything},
    {"temperature", T::Anything},      {"field", T::Anything},
    {"position", T::Anything},         {"pressure", T::Anything},
    {"blockTemperature", T::Anything}, {"temperatureStatus", T::Anything},
    {"fieldStatus", T::Anything}};
// "queue" takes a list of reading records and "latest" a single one, both with the same members.
constexpr MemberRule kReadings[] = {{"queue", T::List, T::Record, kReadingRecord},
                                    {"latest", T::Record, T::Anything, kReadingRecord},
                                    {"clear", T::Flag}};
constexpr MemberRule kLibrary[] = {
    {"withhold", T::Text}, {"withholdEntry", T::Text}, {"clear", T::Flag}};
// A rule tells what a member takes, not that it must be there. That "path" is required is checked
// in writeFile and readFile.
constexpr MemberRule kWriteFile[] = {{"path", T::Text}, {"text", T::Text}};
constexpr MemberRule kReadFile[] = {{"path", T::Text}};
constexpr MemberRule kListFolder[] = {{"path", T::Text}, {"filter", T::Text}};
// Only the type is settled here; fileFault itself refuses a negative "diskFullAfter".
constexpr MemberRule kFileFault[] = {
    {"denyWrites", T::Text}, {"diskFullAfter", T::Integer}, {"clear", T::Flag}};
constexpr MemberRule kQmap[] = {
    {"names", T::List, T::Text}, {"values", T::List, T::Number}, {"loadResult", T::Integer}};
// The presence of "value" is what turns a reading request into a writing one.
constexpr MemberRule kConfig[] = {{"key", T::Text}, {"name", T::Text}, {"value", T::Text}};
// One shape for two uses: the text "forms" waits for and the text "form" types.
constexpr MemberRule kControlText[] = {{"id", T::Integer}, {"text", T::Text}};
constexpr MemberRule kControlIndex[] = {{"id", T::Integer}, {"index", T::Integer}};
constexpr MemberRule kForms[] = {{"number", T::Integer},
                                 {"in", T::Integer},
                                 {"waitFor", T::Record, T::Anything, kControlText},
                                 {"timeoutMs", T::Integer}};
constexpr MemberRule kForm[] = {{"instance", T::Integer},
                                {"number", T::Integer},
                                {"in", T::Integer},
                                {"click", T::Integer},
                                {"type", T::Record, T::Anything, kControlText},
                                {"select", T::Record, T::Anything, kControlIndex},
                                {"close", T::Flag}};
constexpr MemberRule kCalibration[] = {{"wait", T::Flag}, {"timeoutMs", T::Integer}};
// The items may be null as well as texts, so null in this list is a valid entry and not a mistake
// in the script.
constexpr MemberRule kChoose[] = {{"paths", T::List, T::TextOrNull}};
constexpr MemberRule kHelp[] = {{"available", T::Flag}, {"clear", T::Flag}};
// "timeoutS" is a Number, so 0.5 is accepted, while the "timeoutMs" of other requests takes whole
// numbers only.
constexpr MemberRule kSequence[] = {
    {"file", T::Text}, {"lines", T::List, T::Text}, {"run", T::Flag}, {"timeoutS", T::Number}};

}  // namespace

// The one list of requests: a new one needs its handler, its member rules and an entry here. The
// name on the left is what scripts send and may differ from the method, as "listFolder" does from
// folderListing. An entry with {} has no members of its own. The table is static, so the returned
// span stays valid after the call.
std::span<const ControlSession::Op> ControlSession::ops() {
    static const Op kOps[] = {
        {"hello", &ControlSession::hello, {}},
        {"call", &ControlSession::call, kCall},
        {"hostCalls", &ControlSession::hostCalls, kHostCalls},
        {"hostState", &ControlSession::hostState, {}},
        {"hostFault", &ControlSession::hostFault, kHostFault},
        {"qmap", &ControlSession::qmap, kQmap},
        {"config", &ControlSession::config, kConfig},
        {"clock", &ControlSession::clock, kClock},
        {"windows", &ControlSession::windows, kWindows},
        {"boxes", &ControlSession::boxes, kClear},
        {"answer", &ControlSession::answer, kAnswer},
        {"forms", &ControlSession::forms, kForms},
        {"form", &ControlSession::form, kForm},
        {"choosers", &ControlSession::choosers, kClear},
        {"choose", &ControlSession::choose, kChoose},
        {"help", &ControlSession::help, kHelp},
        {"writeFile", &ControlSession::writeFile, kWriteFile},
        {"readFile", &ControlSession::readFile, kReadFile},
        {"listFolder", &ControlSession::folderListing, kListFolder},
        {"fileFault", &ControlSession::fileFault, kFileFault},
        {"platform", &ControlSession::platformModel, kPlatform},
        {"can", &ControlSession::canModule, kCan},
        {"library", &ControlSession::library, kLibrary},
        {"controller", &ControlSession::controller, kController},
        {"sample", &ControlSession::sample, kSample},
        {"readings", &ControlSession::readings, kReadings},
        {"instrument", &ControlSession::instrument, {}},
        {"calibration", &ControlSession::calibration, kCalibration},
        {"sequence", &ControlSession::sequence, kSequence},
        {"quit", &ControlSession::quit, {}},
    };
    return kOps;
}

// Finds the entry by its exact name, checks the request against the entry's rules and only then
// calls the handler. Handlers can therefore count on the types of the members that are present,
// but not on their presence or range. A name not in the table is answered as a failure.
Json ControlSession::handle(const Json& request) {
    const std::string op = asString(member(request, "op"));
    for (const Op& entry : ops()) {
        if (entry.name != op) {
            continue;
        }
        // An empty text means the rules are kept; any other text is the reason sent back, and the
        // handler does not run.
        if (const std::string broken = brokenRule(request, op, entry.members); !broken.empty()) {
            return failure(request, broken);
        }
        return (this->*entry.handle)(request);
    }
    return failure(request, "unknown op \"" + op + "\"");
}

// Tells a script which protocol version and which host model it is talking to; it changes nothing.
Json ControlSession::hello(const Json& request) {
    return success(
        request,
        {{"protocol", kProtocolVersion}, {"program", "velmont-sim"}, {"host", parts_.hostModel}});
}

// The flag is set before inputClosed runs, so it is already up there. The reply is still returned
// to the caller as for any other request.
Json ControlSession::quit(const Json& request) {
    quit_ = true;
    inputClosed();
    return success(request);
}

}  // namespace vireo::tools
