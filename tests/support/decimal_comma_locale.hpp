#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <optional>
#include <string>

namespace vireo::test {

// Puts de_DE.UTF-8 in force until destroyed; `active` says whether it really is.
class DecimalCommaScope {
  public:
    DecimalCommaScope() : previous_(std::setlocale(LC_ALL, nullptr)) {
        if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
            active_ = std::string(buffer) == "1,5";
        }
    }
    ~DecimalCommaScope() { std::setlocale(LC_ALL, previous_.c_str()); }
    DecimalCommaScope(const DecimalCommaScope&) = delete;
    DecimalCommaScope& operator=(const DecimalCommaScope&) = delete;

    bool active() const { return active_; }

  private:
    std::string previous_;
    bool active_ = false;
};

inline constexpr const char* kDecimalCommaMissing =
    "the de_DE.UTF-8 locale is missing (scripts/install-deps.sh makes it)";

// The host may run with a decimal-comma locale; numbers in files, commands and replies
// must not follow it. Puts de_DE.UTF-8 in force for the life of the fixture.
class DecimalCommaLocale : public ::testing::Test {
  protected:
    void SetUp() override {
        scope_.emplace();
        ASSERT_TRUE(scope_->active()) << kDecimalCommaMissing;
    }
    void TearDown() override { scope_.reset(); }

  private:
    std::optional<DecimalCommaScope> scope_;
};

// Runs each test of a fixture twice: with a decimal point and under a decimal comma.
template <typename Base = ::testing::Test>
class EitherDecimalMark : public Base, public ::testing::WithParamInterface<bool> {
  protected:
    void SetUp() override {
        Base::SetUp();
        if (this->GetParam()) {
            scope_.emplace();
            ASSERT_TRUE(scope_->active()) << kDecimalCommaMissing;
        }
    }
    void TearDown() override {
        scope_.reset();
        Base::TearDown();
    }

  private:
    std::optional<DecimalCommaScope> scope_;
};

inline std::string decimalMarkName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "DecimalComma" : "DecimalPoint";
}

}  // namespace vireo::test
