// The files of a sweep: JOB-sweep.csv and JOB-sweep.json (a shard's:
// JOB-sweep-K-of-N.csv and .json), and the merge of a folder's shard files
// into the whole sweep's.
//
// Both hold one row per variant in variant order. The CSV has a header row of
// plain column names:
//   variant, one column per varied quantity (its name), then for each
//   criterion (A16 Acs Ccs Csf Cct) <label>_dold <label>_dnew <label>_dist
//   <label>_tonnes, then selected (the criterion number), dold dnew dist
//   tonnes of the selected criterion, heatb, status ("ok", "does not hold"
//   when the run went to its end but its answer does not hold, or the
//   message that stopped the run), warnings (all of them in one field,
//   separated by " | "), reasons (the codes of the reasons its answer does
//   not hold, "mixing_past_new_end;new_heat_outside_grade", separated by
//   ";", empty when it holds), and under --extend-domain only
//   domain_lead_m domain_length_m (the evaluated length a clipped variant
//   was run on again, empty when not extended); text fields are written as textio/csv.h writes
//   them, quoted where they hold a comma or a quote, guarded against formulas, one line.
// Lengths in m, tonnes for the whole caster. A stopped variant leaves its
// numbers empty; one whose answer does not hold keeps them (a clipped cut is
// a bound). Numbers are the shortest decimals that read back to the
// value the model holds (single precision for results); a varied value is
// the shortest decimal of the float its deck edit stores (1.2, not
// 1.2000000000000002), in the JSON too.
//
// The JSON holds the same rows with the sweep that made them, and says what
// made them, so that the merge joins only shards of one sweep:
//   {"format", "job", "korva": the program's version, "model": the model's,
//    "resolution": "float32" (the model's reals, which the numbers are the
//    shortest decimals of), "deck_fingerprint": the fingerprint of the deck
//    and of the files of the case it reads (sweep_runner.h: caseFingerprint),
//    "vary": [{"name","from","to","count"}], "variants": grid size,
//    "shard": {"index","count"}, "criteria": [labels],
//    "rows": [{"variant", "values": {name: value}, "status",
//              "criteria": [{"label","dold","dnew","dist","tonnes"}],
//              "selected": {"criterion","dold","dnew","dist","tonnes"},
//              "heatb", "warnings": [text], "warning_kinds": ["warning" or
//              "note", one per warning], "reasons": [code],
//              "domain_lead_m", "domain_length_m"}],
//    "rows_fingerprint": the fingerprint of the rows as the CSV writes them}
// ("run_date": YYYY-MM-DD and "model_parameters": the deck's model
// parameters as JOB.json's "model" keeps them (result/result_json.h), when
// known, after the other keys before "rows")
// ("extend_domain": true and each row's domain keys, null when not
// extended, only under --extend-domain; "grid_resolution": N, the level of
// the model's grids every row ran at, only when above 1, the base model)
// ("criteria", "selected" and "heatb" only for a row whose run went to its
// end: status "ok" or "does not hold").
// The keys of "values" are the varied quantities' names as --vary takes them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result/run_result.h"
#include "sweep/grid.h"
#include "sweep/sweep_row.h"
#include "textio/fingerprint.h"
#include "version/version.h"

namespace korva {

// The version of the sweep JSON's layout, "format" in the file; raised when a
// key changes meaning or goes away. A shard without it is of format 1.
// Format 2: the status "does not hold" and each row's "reasons". Format 3:
// "korva", "model", "resolution", "deck_fingerprint" and "rows_fingerprint".
inline constexpr int kSweepFormat = 3;

// The resolution of a sweep's numbers: single-precision reals.
inline constexpr std::string_view kSweepResolution = "float32";

struct SweepHeader {
  std::string jobId;
  std::vector<VaryRange> ranges;
  std::int64_t variants = 0;  // variants of the whole grid
  Shard shard;
  bool extendDomain = false;  // run with --extend-domain
  int gridResolution = 1;     // the level of the grids of every variant (1: the base model)
  // What made the rows: the deck and its files (their fingerprint), the
  // program's and the model's versions, the resolution of the numbers.
  std::string deckFingerprint{};
  std::string korvaVersion{programVersion()};
  std::string modelVersion{kModelVersion};
  std::string resolution{kSweepResolution};
  // The day the sweep was run (YYYY-MM-DD; of a merge, the latest of its
  // shards') and the model's parameters of the deck as written, for its
  // page; not part of what a shard or a resumed sweep must agree on.
  std::string runDate{};
  std::optional<RunModel> deckModel{};
};

// "slb1-sweep" for the whole sweep, "slb1-sweep-2-of-4" for a shard.
std::string sweepFileStem(const SweepHeader& header);

std::string sweepCsv(const SweepHeader& header, const std::vector<SweepRow>& rows);
std::string sweepJson(const SweepHeader& header, const std::vector<SweepRow>& rows);

// The same files written a row at a time, in variant order, so that no more
// than one row is held: the CSV's header row and the line of each row; the
// JSON's text before its rows, each row's entry, and the text after them
// (with the fingerprint of the rows given). Their concatenation is
// sweepCsv's and sweepJson's text, byte for byte.
std::string sweepCsvHead(const SweepHeader& header);
std::string sweepCsvLine(const SweepHeader& header, const SweepRow& row);
class SweepJsonWriter {
 public:
  explicit SweepJsonWriter(const SweepHeader& header);
  std::string head() const;
  std::string row(const SweepRow& row);
  std::string tail() const;

 private:
  const SweepHeader& header_;
  Fingerprint rowsPrint_;
  std::int64_t rows_ = 0;
};

// The header and a row on one line each, as the sweep's progress file keeps
// them (sweep_progress.h): the JSON document's keys before "rows", and one
// entry of "rows", without line breaks. Read back with the checks of
// readSweepJson: the header's numbers within their ranges, the row the
// variant `variant` with the grid's values. False, with *error saying why,
// otherwise.
std::string sweepHeaderLine(const SweepHeader& header);
std::string sweepRowLine(const SweepHeader& header, const SweepRow& row);
bool readSweepHeaderLine(std::string_view text, SweepHeader* header, std::string* error);
bool readSweepRowLine(std::string_view text, const SweepHeader& header, std::int64_t variant,
                      SweepRow* row, std::string* error);

// Reads a sweep's JSON file text a row at a time. It must be a file as korva
// writes it: its header before its rows, each number within its range, the
// rows exactly the variants of its shard in order, with the grid's values,
// and the rows' fingerprint the one it states. On failure returns false and
// sets *error (naming `fileName`).
bool readSweepJson(std::string_view text, const std::string& fileName, SweepHeader* header,
                   std::vector<SweepRow>* rows, std::string* error);
// The same from a file of any size, read as a stream (store/input_stream.h):
// no more than the input bound is held at once but the rows read.
bool readSweepJsonFile(const std::filesystem::path& path, const std::string& fileName,
                       SweepHeader* header, std::vector<SweepRow>* rows, std::string* error);

// Joins the shard files JOB-sweep-K-of-N.json of the folder: they must all
// be of one sweep (one job, deck, grid, korva, resolution and level of the
// grids), with N the
// same and every K from 1 to N present once (two files claiming one shard,
// "2-of-4" and "02-of-4", are refused naming both). Returns the whole
// sweep's header and its rows in variant order; on failure returns false
// and sets *error.
// The shard files JOB-KIND-K-of-N.json of the folder (KIND "sweep" or
// "band"), by K: N the same in every name and every K from 1 to N present
// once. On failure returns false and sets *error.
bool findShardFiles(const std::filesystem::path& folder, const std::string& jobId,
                    std::string_view kind, std::map<std::int64_t, std::filesystem::path>* files,
                    std::string* error);

bool mergeShards(const std::filesystem::path& folder, const std::string& jobId,
                 SweepHeader* header, std::vector<SweepRow>* rows, std::string* error);

}  // namespace korva
