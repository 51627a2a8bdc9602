#pragma once

#include <cstdio>

// The checks of a Windows test program: each prints "ok: ..." or "FAILED: ...", and the
// program ends with the "N passed, N failed" line the wine stage adds up.
class CheckReport {
  public:
    void check(bool ok, const char* what) {
        (ok ? passed_ : failed_)++;
        std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    }
    // Prints the closing line; the program's exit status.
    int finish() const {
        std::printf("%d passed, %d failed\n", passed_, failed_);
        return failed_ == 0 ? 0 : 1;
    }

  private:
    int passed_ = 0;
    int failed_ = 0;
};

// The one report of the program.
inline CheckReport& report() {
    static CheckReport instance;
    return instance;
}

inline void check(bool ok, const char* what) {
    report().check(ok, what);
}
