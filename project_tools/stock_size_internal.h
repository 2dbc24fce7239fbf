// The library's own operations beside those of ortzcomint/stock_size.h: shared by the sources and the
// tests, never exported.
#pragma once

#include "ortzcomint/stock_size.h"

#include <string>

/* One number of a size text with precision p. */
std::string kq_stock_format_number(double x, int precision);
