#include "option/option.hpp"

#include "core/state/option_state.hpp"
#include "platform/numeric_text.hpp"

namespace vireo {

using automation::Status;
using automation::Variant;

namespace {

// Integer arguments may come as any integer type, or as text a host sends for a number.
std::optional<int32_t> intArgument(const Variant& argument) {
    if (auto value = argument.toInt32()) {
        return value;
    }
    if (auto text = argument.toNarrowText()) {
        size_t used = 0;
        const long value = platform::parseLeadingLong(*text, &used);
        if (used == text->size() && used > 0 && value >= INT32_MIN && value <= INT32_MAX) {
            return static_cast<int32_t>(value);
        }
    }
    return std::nullopt;
}

// Unpacks the arguments of one operation, failing on the first that does not convert.
class Arguments {
  public:
    explicit Arguments(std::span<Variant> arguments) : arguments_(arguments) {}

    int32_t integer(size_t index) {
        const auto value = intArgument(arguments_[index].target());
        ok_ = ok_ && value.has_value();
        return value.value_or(0);
    }
    uint64_t unsigned64(size_t index) {
        const auto value = arguments_[index].toUInt64();
        ok_ = ok_ && value.has_value();
        return value.value_or(0);
    }
    std::string text(size_t index) {
        auto value = arguments_[index].toNarrowText();
        ok_ = ok_ && value.has_value();
        return value.value_or(std::string());
    }
    bool ok() const { return ok_; }

  private:
    std::span<Variant> arguments_;
    bool ok_ = true;
};

template <typename Result>
Status answer(Variant& result, Result value) {
    if constexpr (std::is_same_v<Result, std::string>) {
        result = Variant::text(value);
    } else {
        result = Variant(value);
    }
    return automation::kOk;
}

}  // namespace

COption::COption() {
    OptionState& state = optionState();
    state.moduleLock.lock();
    // Another object's install may be live; only a module with none starts empty.
    if (!state.hostLink) {
        state.instrument.reset();
    }
    buildOperationTable();
}

COption::~COption() {
    optionState().moduleLock.unlock();
}

Status COption::idOfName(std::string_view name, int32_t& id) {
    return operations_.idOfName(name, id);
}

Status COption::invoke(int32_t id, std::span<Variant> arguments, Variant& result) {
    OperationInProgress operation;
    return operations_.invoke(id, arguments, result);
}

COption::OperationInProgress::OperationInProgress() {
    ++optionState().operationsInProgress;
}

COption::OperationInProgress::~OperationInProgress() {
    --optionState().operationsInProgress;
}

bool COption::calledWhileAnotherWaits() {
    return optionState().operationsInProgress > 1;
}

void COption::buildOperationTable() {
    // Inputs are converted first; an argument of the wrong type runs nothing.
    using Handler = automation::OperationTable::Handler;
    auto add = [this](int32_t id, std::string_view name, size_t count, Handler handler) {
        operations_.add(id, name, count, std::move(handler));
    };
    add(1, "SubmitDatafile", 2, [this](auto a, auto& r) {
        Arguments args(a);
        const auto path = args.text(0);
        const auto mode = args.integer(1);
        return args.ok() ? answer(r, SubmitDatafile(path, mode)) : automation::kTypeMismatch;
    });
    add(2, "CommandMessage", 3, [this](auto a, auto& r) {
        Arguments args(a);
        const auto id = args.integer(0), w = args.integer(1), l = args.integer(2);
        return args.ok() ? answer(r, CommandMessage(id, w, l)) : automation::kTypeMismatch;
    });
    add(3, "Install", 3, [this](auto a, auto& r) {
        Arguments args(a);
        const auto opt = args.integer(0), wnd = args.integer(1), sim = args.integer(2);
        return args.ok() ? answer(r, Install(opt, wnd, sim) != 0) : automation::kTypeMismatch;
    });
    add(4, "UnInstall", 0, [this](auto a, auto& r) {
        (void)a;
        return answer(r, UnInstall());
    });
    add(5, "Configure", 0, [this](auto a, auto& r) {
        (void)a;
        return answer(r, Configure());
    });
    add(6, "RunSequenceMeasurement", 2, [this](auto a, auto& r) {
        Arguments args(a);
        const auto h = args.integer(0);
        const auto params = args.text(1);
        return args.ok() ? answer(r, RunSequenceMeasurement(h, params)) : automation::kTypeMismatch;
    });
    add(7, "AbortMeasurement", 2, [this](auto a, auto& r) {
        Arguments args(a);
        const auto h = args.integer(0), query = args.integer(1);
        return args.ok() ? answer(r, AbortMeasurement(h, query)) : automation::kTypeMismatch;
    });
    add(8, "QueryAbort", 1, [this](auto a, auto& r) {
        Arguments args(a);
        const auto h = args.integer(0);
        return args.ok() ? answer(r, QueryAbort(h)) : automation::kTypeMismatch;
    });
    // Operations 9 to 16 name a command object: (hMeasure, HSeqCmd, ...).
    auto addCommandOperation = [&](int32_t id, std::string_view name, auto operation) {
        add(id, name, 2, [this, operation](auto a, auto& r) {
            Arguments args(a);
            const auto h = args.integer(0), cmd = args.integer(1);
            return args.ok() ? answer(r, (this->*operation)(h, cmd)) : automation::kTypeMismatch;
        });
    };
    addCommandOperation(9, "DestroySeqCmd", &COption::DestroySeqCmd);
    add(10, "ParseCommandString", 3, [this](auto a, auto& r) {
        Arguments args(a);
        const auto h = args.integer(0), cmd = args.integer(1);
        const auto params = args.text(2);
        return args.ok() ? answer(r, ParseCommandString(h, cmd, params))
                         : automation::kTypeMismatch;
    });
    addCommandOperation(11, "GetEditorString", &COption::GetEditorString);
    addCommandOperation(12, "GetFileString", &COption::GetFileString);
    addCommandOperation(13, "GetToolbarString", &COption::GetToolbarString);
    addCommandOperation(14, "EditSeqCommand", &COption::EditSeqCommand);
    add(15, "GetClassItem", 3, [this](auto a, auto& r) {
        Arguments args(a);
        const auto h = args.integer(0), mode = args.integer(1), cmd = args.integer(2);
        return args.ok() ? answer(r, GetClassItem(h, mode, cmd)) : automation::kTypeMismatch;
    });
    addCommandOperation(16, "InitParms", &COption::InitParms);
    add(17, "InstallEx", 4, [this](auto a, auto& r) {
        Arguments args(a);
        const auto opt = args.integer(0), wnd = args.integer(1), sim = args.integer(2);
        const auto flags = args.unsigned64(3);
        return args.ok() ? answer(r, InstallEx(opt, wnd, sim, flags) != 0)
                         : automation::kTypeMismatch;
    });
}

}  // namespace vireo
