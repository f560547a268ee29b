#pragma once

#include <algorithm>

// The largest whole number from low to high for which fits holds, for a test that holds up to
// some number and fails beyond it (a text measured at growing font sizes); low when none does.
// The search starts at guess and widens its steps from there by doubling until it has passed
// the answer, then halves the step: a good guess costs a handful of tests, a poor one about
// twice the number of binary digits of the range, and any gives the same answer as trying the
// numbers one by one.
template <typename Fits>
int largestFitting(int low, int high, int guess, Fits fits)
{
    if (high <= low)
        return low;
    guess = std::clamp(guess, low, high);
    int good; // fits(good) holds
    int bad; // fits(bad) fails
    if (fits(guess)) {
        good = guess;
        int step = 1;
        for (;;) {
            if (good == high)
                return high;
            const int next = high - good > step ? good + step : high;
            if (!fits(next)) {
                bad = next;
                break;
            }
            good = next;
            step *= 2;
        }
    } else {
        bad = guess;
        int step = 1;
        for (;;) {
            if (bad == low)
                return low; // nothing fits
            const int next = bad - low > step ? bad - step : low;
            if (fits(next)) {
                good = next;
                break;
            }
            bad = next;
            step *= 2;
        }
    }
    while (bad - good > 1) {
        const int middle = good + (bad - good) / 2;
        (fits(middle) ? good : bad) = middle;
    }
    return good;
}
