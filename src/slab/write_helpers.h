// Small helpers of the slab stage for writing layout records to the run
// streams: a record rendered once and spread to several destinations, and a
// record to a stream that may not be open.
#pragma once

#include <initializer_list>
#include <ostream>
#include <span>
#include <string>

#include "textio/layout.h"
#include "textio/value.h"

namespace korva {

inline std::string renderRecord(const Layout& layout, std::initializer_list<Value> values) {
  return renderLayout(layout, std::span<const Value>(values.begin(), values.size()));
}

// Writes the record to os; a stream that is not open swallows it.
inline void putRecord(std::ostream* os, const Layout& layout,
                      std::initializer_list<Value> values = {}) {
  if (os) writeLayout(*os, layout, values);
}

}  // namespace korva
