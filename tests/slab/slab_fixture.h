// Case stores for the slab-stage tests, built in code.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kinematics/kinematics.h"
#include "memory_streams.h"
#include "store/case_store.h"

namespace korva::testing {

// A slab of 0.2 m by 1.5 m cast at a steady 0.02 m/s, ladle open at row 2,
// with a law that solidifies the half thickness (0.1 m) in exactly 1600 s
// (first regime alone: K = 0.0025 m/s^0.5, p = 0.5, fracsh 2).
inline std::unique_ptr<CaseStore> steadySlabStore() {
  auto s = newCaseStore();
  s->sectionDim1 = 0.2f;
  s->sectionDim2 = 1.5f;
  s->akshll = 0.0025f;
  s->expn1 = 0.5f;
  s->expn2 = 0.5f;
  s->fracsh = 2.0f;
  s->vcmax = 0.02f;
  s->boxLen1 = 2.0f;
  s->boxLen2 = 4.0f;
  s->domainLength = 20.0f;
  s->domainLeadLength = 8.0f;
  s->speed.count = 3;
  s->speed(1, 1) = -5000;
  s->speed(1, 2) = 0.02f;
  s->speed(2, 1) = 0;
  s->speed(2, 2) = 0.02f;
  s->speed(3, 1) = 20000;
  s->speed(3, 2) = 0.02f;
  s->ladleOpenPoint = 2;
  buildCastLengthTable(*s);
  return s;
}

inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace korva::testing
