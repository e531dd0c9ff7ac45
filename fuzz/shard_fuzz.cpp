// Feeds arbitrary bytes as a sweep's shard file to its reader, from memory
// and as the one shard of a folder that the merge reads as a stream. Every
// input must end in rows or in a refusal naming the file, never in a crash,
// a sanitizer report, a huge allocation or a hang; rows read must write out
// to a file that reads back to the same table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "sweep/sweep_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace korva;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  SweepHeader h;
  std::vector<SweepRow> rows;
  std::string error;
  if (readSweepJson(text, "fuzz.json", &h, &rows, &error)) {
    SweepHeader back;
    std::vector<SweepRow> again;
    if (!readSweepJson(sweepJson(h, rows), "again.json", &back, &again, &error) ||
        sweepCsv(back, again) != sweepCsv(h, rows)) {
      std::abort();  // korva wrote a file it cannot read back
    }
  }
  const std::filesystem::path shard = fuzzFolder() / "fuzz-sweep-1-of-1.json";
  testing::writeFile(shard, std::string(text));
  (void)mergeShards(fuzzFolder(), "fuzz", &h, &rows, &error);
  return 0;
}
