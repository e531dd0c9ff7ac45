// A copy of a job's deck with its casting-speed and tundish-content lists
// made from a plant's log (`korva deck JOB --log LOG.csv`): each curve of
// the log reduced to the fewest points that reproduce it within its
// tolerance (plantlog/reduce_curve.h), written as the deck's list lines
// (marker, clock time hhmm, value), the tundish-content list from the ladle
// opening on; with a counter column, the counter at the ladle opening as
// the counterAtOpen line after the deck's last value (in place of the one
// there); every other line of the deck stays as it is.
//
// The clock times are the log's wall clock; a log of seconds is put on the
// deck's own clock, its ladle opening at the deck's. Where the log passes
// midnight the rows on either side are kept, and after it the first row of
// every hour, so that the deck reads the hours after midnight as the next
// day's.
#pragma once

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>

#include "plantlog/plant_log.h"
#include "store/case_store.h"
#include "textio/error.h"

namespace korva {

struct LogTolerances {
  double speed = 0.01;   // m/min
  double content = 0.2;  // t
};

// "SPEED_TOL,CONTENT_TOL", each above 0.
Result<LogTolerances> parseTolerances(std::string_view text);

struct LogDeck {
  std::string text;  // the new deck
  std::size_t speedLines = 0, contentLines = 0;
  double speedDeviation = 0, contentDeviation = 0;  // the largest left, m/min and t
  double openClock = 0;                 // the clock of the ladle opening, s after midnight
  std::optional<double> counterAtOpen;  // the log's cast-length counter there, m
  // Whether the copy carries it as its counterAtOpen line (not when the
  // deck's model section is a file of its own, which holds that line).
  bool counterLineWritten = false;
};

// The deck text `deckText` (read as `read`, the store of readDeckInMemory)
// with its lists made from the log; an error names the curve that needs
// more than the deck's lines and the tolerance that would hold it in them.
Result<LogDeck> deckFromLog(const std::string& deckText, const CaseStore& read, const PlantLog& log,
                            const LogTolerances& tolerances);

// A clock time as a deck writes it, hour x 100 + minutes with up to four
// decimals of a minute: 10:28:30 is "1028.5", 10:28:00 "1028.0".
std::string deckClockText(double secondsAfterMidnight);

struct DeckJob {
  std::filesystem::path base;    // -C: LOG and FILE are relative to it (empty: current)
  std::filesystem::path folder;  // the job's folder
  std::string jobId;             // four characters
  std::filesystem::path log;     // --log LOG.csv
  std::string columns;           // --columns, as typed (empty: the default names)
  std::string open, from, to;    // --open, --from, --to, as typed
  std::string tolerance;         // --tolerance, as typed (empty: the defaults)
  std::filesystem::path output;  // -o (empty: the suggested name beside the deck)
};

// Reads the deck and the log, writes the new deck and prints the report.
Status runDeckJob(const DeckJob& job, std::ostream& out);

}  // namespace korva
