// What a fit takes from a case deck, and the copy of the deck's model
// section with a fitted row in place of its volume-fraction rows.
//
// The deck is read exactly as a run reads it (deck, checks, curves on the
// ladle-open axis), in memory; nothing is written. Its tundish is taken at
// its last casting speed and last tundish content, the steady state the
// tundish model runs into.
#pragma once

#include <filesystem>
#include <string>

#include "fit/fraction_fit.h"
#include "result/run_result.h"
#include "textio/error.h"
#include "tundish/steady_outlet.h"

namespace korva {

struct DeckTundish {
  std::filesystem::path deck;          // the .inp file
  std::filesystem::path modelSection;  // the deck itself or its second data file
  double volume = 0;                   // last tundish content, m3
  double flow = 0;                     // last casting speed x strands x section, m3/s
  double runThetaStep = 0;  // the run's history step (tendbm as the tundish model raises it, / 99) in theta
  VolumeFractions firstRow;  // the deck's first volume-fraction row
  int vfRowCount = 0;        // as read (negative: rows derived from the content)
  int countLine = 0;         // line of vfRowCount's value in modelSection
  int firstRowLine = 0, lastRowLine = 0;  // lines of the rows in modelSection
  RunModel model;                         // the deck's model parameters, as a run records them
};

// Reads the deck (a .inp file; its model-section file, if it names one,
// beside it). A deck that a run would refuse is refused with the run's
// message.
Result<DeckTundish> readDeckTundish(const std::filesystem::path& deck);

// The fit's setup from the deck's first row: p and d split between the two
// volumes of each kind in its proportions (equally where it has none of a
// kind), its order of m1 and m2 kept, and the step of its run.
FitSetup setupFromDeck(const DeckTundish& deck);

// The text of the model-section file with its volume-fraction rows replaced
// by the one row given (time 0); vfRowCount becomes 1 unless it was
// negative (one row of ladle-open fractions, kept so).
Result<std::string> withFittedRow(const DeckTundish& deck, const std::string& rowText);

}  // namespace korva
