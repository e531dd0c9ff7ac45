// A helper of the slab stage for writing a layout record to a run stream
// that may not be open.
#pragma once

#include <initializer_list>
#include <ostream>
#include <span>
#include <string>

#include "textio/layout.h"
#include "textio/value.h"

namespace korva {

// Writes the record to os; a stream that is not open swallows it.
inline void putRecord(std::ostream* os, const Layout& layout,
                      std::initializer_list<Value> values = {}) {
  if (os) writeLayout(*os, layout, values);
}

}  // namespace korva
