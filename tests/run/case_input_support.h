// Test support for the case-input stages: a deck builder that writes a
// complete, valid deck line by line (each test changes what it is about),
// and a case store with run streams backed by memory buffers.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "memory_streams.h"
#include "store/case_store.h"

namespace korva::testing {

// A fresh case store and run streams over memory buffers.
struct MemoryRun : MemoryStreams {
  using MemoryStreams::MemoryStreams;
  std::unique_ptr<CaseStore> store = newCaseStore();
};

// Lines of a deck, first part and model section kept apart so that a test
// can place the model section in a second file.
struct DeckBuilder {
  std::vector<std::string> elements = {
      ">  C   0.18 0.16 0.20  0.06 0.04 0.08",
      "*  Mn  0.75 0.65 0.90  1.45 1.35 1.55",
  };
  std::vector<std::string> speeds = {">  1000 1.1", ">  1028 1.0", "*  1100 1.1"};
  std::vector<std::string> contents = {">  1030 55", ">  1038 35", "*  1050 55"};
  std::string nstrand = "2";
  std::string dataFile = "'no'";
  std::string tundishMode = "-1";
  std::string criterion = "3";
  std::string tendbm = "3000.";
  std::vector<std::string> positions = {"2", "5", "1", "4", "3", "6"};
  std::string vfRowCount = "-1";
  std::vector<std::string> vfRows = {"0.0  0.40 0.15 0.15 0.05 0.15 0.10"};
  std::string akshll = "0.003";
  std::string heatBoundary = "-1";

  static void skip(std::string& s, int n, const char* what) {
    for (int k = 1; k <= n; ++k)
      s += std::string("comment line ") + std::to_string(k) + " " + what + "\n";
  }
  static void add(std::string& s, const std::string& v, const char* what) {
    s += v + "   " + what + "\n";
  }

  std::string firstPart() const {
    std::string s;
    skip(s, 6, "title");
    for (const auto& e : elements) s += e + "\n";
    skip(s, 3, "speed heading");
    for (const auto& l : speeds) s += l + "\n";
    skip(s, 3, "content heading");
    for (const auto& l : contents) s += l + "\n";
    skip(s, 1, "before nstrand");
    add(s, nstrand, "nstrand");
    skip(s, 1, "before section");
    add(s, "0.23", "sectionDim1");
    add(s, "1.32", "sectionDim2");
    skip(s, 1, "before data file");
    add(s, dataFile, "data file");
    skip(s, 1, "after data file");
    return s;
  }

  std::string modelSection() const {
    std::string s;
    skip(s, 16, "model heading");
    add(s, tundishMode, "tundishMode");
    skip(s, 1, "before ibox");
    add(s, "1", "ibox");
    add(s, "0.5", "initialFillLength");
    skip(s, 1, "before criterion");
    add(s, criterion, "criterionChoice");
    skip(s, 12, "before tendbm");
    add(s, tendbm, "tendbm");
    for (const auto& p : positions) add(s, p, "position");
    skip(s, 2, "before vfRowCount");
    add(s, vfRowCount, "vfRowCount");
    skip(s, 4, "before rows");
    for (const auto& r : vfRows) s += r + "\n";
    skip(s, 4, "after rows");
    add(s, "1.5", "boxLen1");
    add(s, "2.0", "boxLen2");
    add(s, akshll, "akshll");
    add(s, "0.5", "expn1");
    add(s, "0.5", "expn2");
    add(s, "0.7", "fracsh");
    add(s, "5.0", "domainLeadLength");
    skip(s, 1, "before domainLength");
    add(s, "25.0", "domainLength");
    skip(s, 3, "before dispersion");
    add(s, "0.001", "baseDispersion");
    add(s, "7000", "rho");
    skip(s, 2, "before heat boundary");
    add(s, heatBoundary, "heat boundary");
    return s;
  }

  std::string deck() const { return firstPart() + modelSection(); }
};

}  // namespace korva::testing
