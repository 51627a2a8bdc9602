// The "sample" request: the crystal on the simulated chip.
#include <algorithm>

#include "control_session.hpp"
#include "ops/op_replies.hpp"

namespace vireo::tools {

namespace {

using Parameters = sim::SimulatedSample::Parameters;

struct ParameterName {
    const char* name;
    double Parameters::*member;
};

constexpr ParameterName kParameters[] = {{"C", &Parameters::C},
                                         {"Theta", &Parameters::Theta},
                                         {"theta0", &Parameters::theta0},
                                         {"m", &Parameters::m},
                                         {"theta1", &Parameters::theta1}};

}  // namespace

Json ControlSession::sample(const Json& request) {
    if (parts_.sample == nullptr) {
        return failure(request, "this host puts no sample on a simulated chip");
    }
    sim::SimulatedSample& sample = *parts_.sample;
    if (asBool(member(request, "clear"))) {
        sample.clear();
    }
    if (has(request, "set")) {
        // Values not named keep those of the sample on the chip, or the defaults; the op's
        // rules have checked the names and that each is a number.
        Parameters changed = sample.parameters().value_or(Parameters{});
        for (const auto& [key, value] : asObject(member(request, "set"))) {
            const std::string& name = key;  // Clang 14 captures no structured binding
            const auto* known = std::find_if(std::begin(kParameters), std::end(kParameters),
                                             [&name](const auto& p) { return name == p.name; });
            if (known != std::end(kParameters)) {
                changed.*(known->member) = asNumber(value);
            }
        }
        sample.mount(changed);
    }
    Json described = nullptr;
    if (const auto parameters = sample.parameters()) {
        Json::object_t values;
        for (const auto& p : kParameters) {
            values[p.name] = (*parameters).*(p.member);
        }
        described = std::move(values);
    }
    // The platform model around the probe: what the chip that follows it feels now.
    const auto platform = parts_.host->platform().state();
    return Json::object_t{{"id", member(request, "id")},
                          {"ok", true},
                          {"sample", std::move(described)},
                          {"torque", sample.torqueNm(platform.temperature, platform.field,
                                                     platform.rotatorPosition)}};
}

}  // namespace vireo::tools
