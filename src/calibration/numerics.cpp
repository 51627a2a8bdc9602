/*
 * Small numeric routines that work in place on the caller's spans and keep no state between calls.
 * The fit sums powers of x into a fixed-size matrix, reduces it to the identity and reads the
 * coefficients off the last column. Evaluation takes coefficients in the order the fit writes
 * them, so the output of one can go straight into the other.
 */
#include "calibration/numerics.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace vireo {

// After pass i, keys[i] holds the smallest of the keys from i on: 3, 1, 2 becomes 1, 3, 2 and then
// 1, 2, 3.
void sortWithCompanions(std::span<double> keys, std::span<double> c1, std::span<double> c2,
                        std::span<double> c3, std::span<double> c4) {
    const size_t n = keys.size();
    std::span<double> companions[] = {c1, c2, c3, c4};
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            if (keys[i] > keys[j]) {
                std::swap(keys[i], keys[j]);
                for (auto companion : companions) {
                    // A companion shorter than the keys keeps its old order instead of being
                    // indexed past its end.
                    if (companion.size() >= n) {
                        std::swap(companion[i], companion[j]);
                    }
                }
            }
        }
    }
}

namespace {
// x to a whole power by repeated squaring; any x to the power 0 is 1.
double integerPower(double x, int power) {
    double result = 1.0;
    double factor = x;
    // Power 5 is binary 101: the factor runs through x, x^2 and x^4, and the result takes x and
    // x^4. The cast needs a power of 0 or more; the fit passes 0 to 18.
    for (unsigned p = static_cast<unsigned>(power); p != 0; p >>= 1) {
        if (p & 1u) {
            result *= factor;
        }
        factor *= factor;
    }
    return result;
}
}  // namespace

void fitPolynomial(std::span<const double> x, std::span<const double> y, int degree,
                   std::span<double> coefficients) {
    degree = std::clamp(degree, 0, kMaxPolynomialDegree);
    const size_t terms = static_cast<size_t>(degree) + 1;
    const size_t n = std::min(x.size(), y.size());
    std::array<double, 2 * kMaxPolynomialDegree + 1> powerSums{};
    std::array<double, kMaxPolynomialDegree + 1> weighted{};
    for (size_t i = 0; i < n; ++i) {
        for (int p = 0; p <= 2 * degree; ++p) {
            const double power = integerPower(x[i], p);
            powerSums[static_cast<size_t>(p)] += power;
            if (p <= degree) {
                weighted[static_cast<size_t>(p)] += power * y[i];
            }
        }
    }
    // Rows of the normal equations with the right-hand column last.
    std::array<std::array<double, kMaxPolynomialDegree + 2>, kMaxPolynomialDegree + 1> m{};
    for (size_t p = 0; p < terms; ++p) {
        for (size_t q = 0; q < terms; ++q) {
            m[p][q] = powerSums[p + q];
        }
        m[p][terms] = weighted[p];
    }
    for (size_t p = 0; p < terms; ++p) {
        const double pivot = m[p][p];
        // With no points every sum is 0, so skipping the division gives coefficients of 0 rather
        // than NaN.
        if (pivot != 0.0) {
            for (size_t c = 0; c <= terms; ++c) {
                m[p][c] /= pivot;
            }
        }
        for (size_t q = 0; q < terms; ++q) {
            if (q == p) {
                continue;
            }
            // Copied first because the loop turns m[q][p] itself into 0 before it reaches the
            // later columns.
            const double factor = m[q][p];
            for (size_t c = 0; c <= terms; ++c) {
                m[q][c] -= factor * m[p][c];
            }
        }
    }
    for (size_t p = 0; p < terms && p < coefficients.size(); ++p) {
        coefficients[p] = m[p][terms];
    }
}

double evaluatePolynomial(std::span<const double> coefficients, double x) {
    double value = 0.0;
    // The test comes before the decrement, so the unsigned index stops at 0 and an empty span
    // gives 0. Coefficients 2, 3 at x = 4 give 3, then 3 * 4 + 2 = 14.
    for (size_t i = coefficients.size(); i-- > 0;) {
        value = value * x + coefficients[i];
    }
    return value;
}

}  // namespace vireo
