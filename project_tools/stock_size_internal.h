// The library's own operations beside those of ortzcomint/stock_size.h: shared by the sources and the
// tests, never exported.
#pragma once

#include "ortzcomint/stock_size.h"

#include "qx/core_types.h"

#include <string>
#include <vector>

/* One number of a size text with precision p. */
std::string kq_stock_format_number(double x, int precision);

/* Whether a body is no body of its own part's make but a pocket's: a tool a boolean consumed (the
   linked copy of a tool body once subtracted), or a linked copy of another part's body that a
   subtract takes as its tool (left standing while its subtract is suppressed or failed). A body
   occurrence stands for its prototype. */
bool kq_stock_is_pocket_copy(tag_t body);
/* The bodies, the pockets' copies left out: those a stock size measures. */
std::vector<tag_t> kq_stock_own_bodies(int count, const tag_t* bodies);
