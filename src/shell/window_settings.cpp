/*
 * Scales points to screen units, rounding first and then clamping to 1 through max_units.
 */
#include "shell/window_settings.h"

#include <cmath>

int window_units(float points, float units_per_point, int max_units)
{
    if (max_units < 1)
        max_units = 1;
    if (!(units_per_point > 0.0f) || !std::isfinite(units_per_point))
        units_per_point = 1.0f;
    const double units = std::round(static_cast<double>(points) * units_per_point);
    if (!(units >= 1.0))
        return 1;  // NaN, zero, negative
    // Compared as double, because casting a value too large for int is undefined.
    if (units > static_cast<double>(max_units))
        return max_units;
    return static_cast<int>(units);
}
