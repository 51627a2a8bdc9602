#pragma once

#include <span>

namespace vireo {

// Exchange sort of the keys, ascending, carrying every exchange over to each companion
// (an empty span is no companion). Equal keys are never exchanged with each other, so
// the order of equal keys and their companions is that of this sort, not of a stable one.
void sortWithCompanions(std::span<double> keys, std::span<double> c1 = {},
                        std::span<double> c2 = {}, std::span<double> c3 = {},
                        std::span<double> c4 = {});

inline constexpr int kMaxPolynomialDegree = 9;

// Least-squares polynomial of `degree` (0 to 9) through the points, from the normal
// equations by Gauss-Jordan elimination without pivot search (a zero pivot leaves its row
// unscaled). Writes degree + 1 coefficients, the constant term first.
void fitPolynomial(std::span<const double> x, std::span<const double> y, int degree,
                   std::span<double> coefficients);

// The polynomial's value by Horner's rule; coefficients constant term first.
double evaluatePolynomial(std::span<const double> coefficients, double x);

}  // namespace vireo
