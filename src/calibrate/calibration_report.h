// What a calibration hands its user: the report as text and as JSON, the
// deck lines to change with their new values, the calibrated deck, and the
// page JOB-calibration.html with each element's samples over its profiles
// before and after.
#pragma once

#include <string>
#include <vector>

#include "calibrate/calibration.h"

namespace korva {

// The version of the calibration JSON's layout, "format" in the document;
// raised when a key changes meaning or goes away. Format 2 took the
// snake_case keys of JOB.json (deck_lines, standard_error, at_bound, ...);
// the earlier camelCase document stated no number.
inline constexpr int kCalibrationFormat = 2;

// One line of the deck (or of its model-section file) that the fitted values
// change.
struct DeckLineChange {
  std::string parameter;
  std::string file;
  int line = 0;
  std::string before, after;  // the whole line as it is and as it becomes
};

// The changes the fitted values make to the deck's lines, found where the
// deck as written read each value (`asRead.readPlaces`); `fileText` gives the
// text of a file the deck was read from, by the name the run gave it.
// A scale changes every line of its curve; each new value is the deck's value
// as read times the fitted factor, rounded once to single precision, written
// with the fewest digits that read back to it.
std::vector<DeckLineChange> deckChanges(const CalibrationResult& r, const CaseStore& asRead,
                                        const std::vector<std::pair<std::string, std::string>>& fileText);

// The text of `file` with the changes to it made.
std::string changedText(const std::string& text, const std::string& file,
                        const std::vector<DeckLineChange>& changes);

// The calibrated deck as one file: the deck with its changes made. When a
// change lies in the model-section file the deck names, the deck's
// data-file name becomes 'no' and that file's text, with its changes made,
// follows the line after it, so that the new deck holds its model section
// itself and runs alone. `fileText` as for deckChanges.
std::string calibratedDeck(const std::string& deckName, const CaseStore& asRead,
                           const std::vector<std::pair<std::string, std::string>>& fileText,
                           const std::vector<DeckLineChange>& changes);

// The report for a reader, and the same as one JSON document.
std::string reportText(const CalibrationResult& r, const std::string& job, const std::string& samplesName,
                       std::size_t sampleCount, const std::vector<DeckLineChange>& changes);
std::string reportJson(const CalibrationResult& r, const std::string& job, const std::string& samplesName,
                       const std::vector<Sample>& samples, const std::vector<DeckLineChange>& changes);

// The page: per element, its samples over its four profiles before and after
// the calibration, in the element's composition unit.
std::string reportPage(const CalibrationResult& r, const std::string& job, const std::vector<Sample>& samples,
                       const CaseStore& asRead);

}  // namespace korva
