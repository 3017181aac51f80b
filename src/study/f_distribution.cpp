#include "study/f_distribution.h"

#include <cmath>

namespace {

// The continued fraction of the incomplete beta function (modified Lentz), which converges
// quickly for x < (a + 1) / (a + b + 2).
long double betaFraction(long double x, long double a, long double b) {
  constexpr int maxTerms = 100000;
  constexpr long double tiny = 1e-4000L;
  constexpr long double epsilon = 1e-19L;
  long double c = 1;
  long double d = 1 - (a + b) * x / (a + 1);
  if (std::fabs(d) < tiny) d = tiny;
  d = 1 / d;
  long double fraction = d;
  for (int m = 1; m <= maxTerms; ++m) {
    const long double twoM = 2.0L * m;
    // The even step, then the odd one.
    long double term = m * (b - m) * x / ((a + twoM - 1) * (a + twoM));
    d = 1 + term * d;
    if (std::fabs(d) < tiny) d = tiny;
    c = 1 + term / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1 / d;
    fraction *= d * c;
    term = -(a + m) * (a + b + m) * x / ((a + twoM) * (a + twoM + 1));
    d = 1 + term * d;
    if (std::fabs(d) < tiny) d = tiny;
    c = 1 + term / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1 / d;
    const long double step = d * c;
    fraction *= step;
    if (std::fabs(step - 1) < epsilon) break;
  }
  return fraction;
}

// The regularized incomplete beta function I_x(a, b), for 0 <= x <= 1 and a, b > 0.
long double regularizedBeta(long double x, long double a, long double b) {
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  const long double logFront =
      std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x);
  const long double front = std::exp(logFront);
  if (x < (a + 1) / (a + b + 2)) return front * betaFraction(x, a, b) / a;
  return 1 - front * betaFraction(1 - x, b, a) / b;
}

}  // namespace

double fQuantile(double p, double df1, double df2) {
  // F = (df2 / df1) * B / (1 - B) for B of the beta distribution (df1 / 2, df2 / 2): B's
  // quantile by bisection, to the last bit of a long double.
  const long double a = df1 / 2.0L;
  const long double b = df2 / 2.0L;
  long double low = 0;
  long double high = 1;
  for (int step = 0; step < 200; ++step) {
    const long double middle = (low + high) / 2;
    if (middle <= low || middle >= high) break;
    if (regularizedBeta(middle, a, b) < p) {
      low = middle;
    } else {
      high = middle;
    }
  }
  const long double q = (low + high) / 2;
  return static_cast<double>(df2 / static_cast<long double>(df1) * q / (1 - q));
}
