// Feeds arbitrary bytes as the case deck of a whole run: job dialogue, deck,
// tundish stage, box and strand models, slab evaluation, report and files,
// in a folder of its own that also holds a stored tundish history for the
// reuse mode. Every input must end either in a complete run or in a fatal
// stop, never in a crash, a sanitizer report or a hang.
//
// Not part of the bounded run of scripts/fuzz.sh. Run it by hand from the
// fuzz build folder, for example
//   ./run_fuzz -fork=2 -timeout=5 -max_total_time=600 corpus-run <seeds>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "run/run_sequence.h"

namespace {

// A stored history of 100 rows rising from 0 to 1 over 3000 s, in the layout
// the tundish stage writes.
std::string storedHistory() {
  std::ostringstream s;
  s << "# Dimensionless concentration out of tundish\n\n100  ntendtds   Number of data points\n\n"
       "#  t (sec)        Concentration\n";
  for (int i = 0; i < 100; ++i) {
    const double c = i / 99.0;
    s << i * 30.3 << "  " << c << "  " << 1 - c << "\n";
  }
  return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  static const std::string history = storedHistory();
  const fs::path& dir = korva::fuzzFolder();
  for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
  std::ofstream(dir / "fuzz.inp", std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  std::ofstream(dir / "fuzz.tun", std::ios::binary) << history;
  std::istringstream console("'fuzz'\ny\ny\n");
  std::ostringstream sink;
  korva::runProgram(console, sink, dir);
  return 0;
}
