// The F distribution's quantiles, through the regularized incomplete beta function, for the
// confidence interval of a scale's alpha (Feldt's).
#pragma once

// The value below which a share `p` (0 < p < 1) of the F distribution with `df1` and `df2`
// degrees of freedom lies.
double fQuantile(double p, double df1, double df2);
