// The band of one job, as `korva band` asks for it: the deck run as written
// and once per sample of its varied inputs (in memory, on worker threads,
// through the sweep's runner), the spread of the cuts, the cuts at a stated
// risk and the risk of a fixed margin; JOB-band.csv (one row per sample) and
// JOB-band.json written as one set under the job lock, and the report (or
// the JSON) printed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "textio/error.h"

namespace korva {

struct BandJob {
  std::filesystem::path folder;   // the job's folder (empty: current)
  std::string jobId;              // four characters
  std::vector<std::string> vary;  // NAME=DIST, in order
  std::int64_t samples = 256;
  std::uint64_t seed = 1;
  double risk = 0.01;             // ALPHA, above 0 and below 0.5
  std::optional<double> margin;   // m on each side of the deck's cuts
  // Inputs sampled together (band/joint_inputs.h): a korva fit --json report
  // whose six fractions, and a korva calibrate --json report whose values,
  // are drawn from their covariance (empty: none).
  std::filesystem::path fractions, calibration;
  int workers = 0;                // 0: one per CPU the process may run on
  bool json = false;              // the JSON on standard output in place of the text
  bool force = false;             // replace existing band files
  std::string shard;              // --shard K/N: run the samples K, K + N, ... (empty: all)
  bool merge = false;             // join the shard files into the band's files
  int resolution = 1;             // the grids' level of every sample; 0: one converged level
  std::ostream* notes = nullptr;  // where the notes of the job lock go (standard error)
};

// The most samples one band draws.
inline constexpr std::int64_t kMaxBandSamples = 10'000'000;

// Runs the band. Refuses, before any sample runs, a malformed --vary, a
// --fractions or --calibration report that cannot be sampled
// (joint_inputs.h), a quantity that cannot change this deck's answer, a
// deck that stops as written, band files that exist (without force); after
// the samples, a band in which no sample's answer holds. A shard (--shard
// K/N) runs the samples K, K + N, ... of the same samples and writes
// JOB-band-K-of-N.json; --merge, given the same options, joins the shard
// files into the same files as the whole band, refusing a shard of another
// band.
Status runBandJob(const BandJob& job, std::ostream& out);

}  // namespace korva
