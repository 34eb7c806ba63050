#pragma once

#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <vector>

// Figures the benchmarks print beside their ratios.

// The median of `values` (the mean of the middle two for an even count).
inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The one-minute load average, -1 when it cannot be read: a shared machine's figures mean little
// without it.
inline double LoadAverage() {
  double load = 0;
  return getloadavg(&load, 1) == 1 ? load : -1;
}
