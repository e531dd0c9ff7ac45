/*
 * Prints an out-of-range table index with its bounds to stderr, then aborts.
 */
#include "store/tables.h"

#include <cstdio>
#include <cstdlib>

namespace korva {

void tableIndexFault(long index, long lo, long hi) {
  std::fprintf(stderr, "korva: table index %ld outside %ld..%ld\n", index, lo, hi);
  std::abort();
}

}  // namespace korva
