// A variant run in memory is the run of the deck edited by hand: the same
// console, the same text in every file, the same cuts to the last bit; and a
// sweep's rows do not depend on the number of workers.
#include <gtest/gtest.h>
#include <sched.h>

#include <bit>
#include <cstring>
#include <functional>
#include <string>
#include <system_error>
#include <thread>

#include "run/case_in_memory.h"
#include "store/case_store.h"
#include "support/memory_streams.h"
#include "support/temp_folder.h"
#include "sweep/hand_edit.h"
#include "sweep/sweep_runner.h"
#include "sweep/variant_edit.h"

namespace korva {
namespace {

using testing::fileText;
using testing::handEdited;

std::string exampleText(const char* name) {
  return fileText(std::string(KORVA_SOURCE_DIR) + "/examples/" + name);
}

CaseOutcome runDeck(const std::string& deck, const DeckEdit* edit = nullptr) {
  CaseInput in;
  in.jobId = "slb1";
  in.deckText = deck;
  in.edit = edit;
  return runCaseInMemory(in);
}

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// The same console and files (JOB.json among them, every number of the
// result to the last digit).
void expectSameRun(const CaseOutcome& a, const CaseOutcome& b) {
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.stopMessage, b.stopMessage);
  EXPECT_EQ(a.console, b.console);
  EXPECT_EQ(a.files, b.files);
  ASSERT_TRUE(a.result && b.result);
  for (int k = 0; k < kCriteria; ++k) {
    const CriterionResult &x = a.result->criteria[k], &y = b.result->criteria[k];
    EXPECT_EQ(bits(x.dold), bits(y.dold));
    EXPECT_EQ(bits(x.dnew), bits(y.dnew));
    EXPECT_EQ(bits(x.tonnes), bits(y.tonnes));
  }
  EXPECT_EQ(bits(a.result->heatb), bits(b.result->heatb));
}

struct EditCase {
  const char* name;
  double value;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name << "=" << c.value; }

class VariantEqualsHandEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(VariantEqualsHandEdit, SameConsoleFilesAndCuts) {
  const EditCase c = GetParam();
  std::string deck = exampleText("slb1.inp");
  // The filled length counts only when the boxes start from it.
  if (std::string(c.name) == "initialFillLength") deck = handEdited(deck, "ibox", 1);
  DeckEdit edit;
  edit.*(findDeckQuantity(c.name)->field) = c.value;
  const CaseOutcome variant = runDeck(deck, &edit);
  const CaseOutcome byHand = runDeck(handEdited(deck, c.name, c.value));
  EXPECT_EQ(variant.status, 0) << variant.stopMessage;
  EXPECT_GT(variant.files.size(), 10u);
  expectSameRun(variant, byHand);
}

// Values with more digits than single precision holds, so that the rounding
// of the edit shows.
INSTANTIATE_TEST_SUITE_P(
    EveryQuantity, VariantEqualsHandEdit,
    ::testing::Values(EditCase{"nstrand", 3}, EditCase{"sectionDim1", 0.213700000123},
                      EditCase{"sectionDim2", 1.41421356237}, EditCase{"tendbm", 2718.281828},
                      EditCase{"boxLen1", 1.33333333333}, EditCase{"boxLen2", 2.2},
                      EditCase{"initialFillLength", 0.77777777},
                      EditCase{"akshll", 0.0031}, EditCase{"expn1", 0.51},
                      EditCase{"expn2", 0.47}, EditCase{"fracsh", 0.66},
                      EditCase{"domainLeadLength", 6.1}, EditCase{"domainLength", 27.3},
                      EditCase{"baseDispersion", 0.0013}, EditCase{"rho", 7123.45},
                      EditCase{"criterionChoice", 5}, EditCase{"speedScale", 0.9876543},
                      EditCase{"tundishScale", 0.7654321}, EditCase{"openContent", 41.7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VariantRun, ModelSectionInADataFileTakesTheEditToo) {
  DeckEdit edit;
  edit.boxLen2 = 2.5;
  CaseInput two;
  two.jobId = "slb2";
  two.deckText = exampleText("slb2.inp");
  two.files = {{"slb2model.dat", exampleText("slb2model.dat")}};
  two.edit = &edit;
  const CaseOutcome variant = runCaseInMemory(two);
  const CaseOutcome byHand = runDeck(handEdited(exampleText("slb1.inp"), "boxLen2", 2.5));
  ASSERT_EQ(variant.status, 0) << variant.stopMessage;
  EXPECT_EQ(variant.files.at("slb2.dst"), byHand.files.at("slb1.dst"));
}

TEST(VariantRun, OpenContentNeedsAFirstContentOtherThanZero) {
  std::string deck = exampleText("slb1.inp");
  std::vector<std::string> lines = testing::deckLines(deck);
  testing::replaceField(lines[testing::kContentLines[0] - 1], 2, "0.0");
  DeckEdit edit;
  edit.openContent = 40;
  const CaseOutcome run = runDeck(testing::joinLines(lines), &edit);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.stopMessage.find("openContent needs a first tundish content other than 0"),
            std::string::npos)
      << run.stopMessage;
  EXPECT_NE(run.stopMessage.find("slb1.inp line 23"), std::string::npos) << run.stopMessage;
}

TEST(SweepRunner, ADeckThatReusesAStoredTundishResultGivesItToEveryVariant) {
  // A first run stores the tundish result; the deck then reuses it.
  const CaseOutcome first = runDeck(exampleText("slb1.inp"));
  ASSERT_TRUE(first.files.contains("slb1.tun"));
  const std::string reuse = handEdited(exampleText("slb1.inp"), "tundishMode", 1);
  testing::TempFolder folder;
  testing::writeFile(folder.path / "slb1.inp", reuse);
  testing::writeFile(folder.path / "slb1.tun", first.files.at("slb1.tun"));
  Grid grid;
  grid.ranges = {{"speedScale", 0.9, 1.1, 3}};
  std::unique_ptr<CaseStore> asRead;
  const SweepCase c = gatherCase("slb1", folder.path, reuse, grid, &asRead);
  ASSERT_TRUE(asRead);
  EXPECT_EQ(asRead->tundishMode, 1);
  ASSERT_TRUE(c.input.files.contains("slb1.tun"));
  // The tundish contents still move the heat boundary computed from them.
  EXPECT_EQ(checkBearing(Grid{{{"tundishScale", 0.9, 1.1, 3}}}, *asRead), "");
  std::filesystem::remove(folder.path / "slb1.tun");  // the variants read nothing from the folder
  const std::vector<SweepRow> rows = *runVariants(c, shardVariants(grid, Shard{}), 2);
  for (const SweepRow& r : rows) {
    ASSERT_TRUE(r.ok) << r.error;
    CaseInput byHand;
    byHand.jobId = "slb1";
    byHand.deckText = handEdited(reuse, "speedScale", r.values[0]);
    byHand.files = {{"slb1.tun", first.files.at("slb1.tun")}};
    const CaseOutcome run = runCaseInMemory(byHand);
    ASSERT_TRUE(run.result) << run.stopMessage;
    EXPECT_EQ(bits(r.criteria[2].dist), bits(run.result->criteria[2].dist));
  }
}

void expectSameRows(const std::vector<SweepRow>& a, const std::vector<SweepRow>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE("variant " + std::to_string(a[i].variant));
    EXPECT_EQ(a[i].variant, b[i].variant);
    EXPECT_EQ(a[i].values, b[i].values);
    EXPECT_EQ(a[i].ok, b[i].ok);
    EXPECT_EQ(a[i].error, b[i].error);
    EXPECT_EQ(a[i].selected, b[i].selected);
    EXPECT_EQ(a[i].warnings, b[i].warnings);
    // Every number to the bit.
    EXPECT_EQ(0, std::memcmp(&a[i].criteria, &b[i].criteria, sizeof a[i].criteria));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(a[i].heatb), std::bit_cast<std::uint32_t>(b[i].heatb));
  }
}

// A sweep of the example deck over these ranges.
SweepCase exampleSweep(std::vector<VaryRange> ranges) {
  SweepCase c;
  c.input.jobId = "slb1";
  c.input.deckText = exampleText("slb1.inp");
  c.input.keepOutput = false;
  c.grid.ranges = std::move(ranges);
  return c;
}

TEST(SweepRunner, OneAndEightWorkersGiveTheSameRowsWithBrokenVariantsAmongThem) {
  const SweepCase c = exampleSweep({{"boxLen2", 1.5, 40, 4}, {"speedScale", 0.9, 1.1, 3}});
  const std::vector<std::int64_t> all = shardVariants(c.grid, Shard{});
  const std::vector<SweepRow> one = *runVariants(c, all, 1);
  const std::vector<SweepRow> eight = *runVariants(c, all, 8);
  expectSameRows(one, eight);

  int ok = 0, stopped = 0;
  for (const SweepRow& r : one) {
    if (r.ok) {
      ++ok;
    } else {
      ++stopped;
      // The box region beyond the metallurgical length stops that variant only.
      EXPECT_NE(r.error.find("Box model region exceeds metallurgical length"), std::string::npos)
          << r.error;
      EXPECT_GT(r.values[0], 20);
    }
  }
  EXPECT_GT(ok, 0);
  EXPECT_GT(stopped, 0);
  // Grid order, the last range fastest.
  EXPECT_EQ(one[1].values, (std::vector<double>{1.5, 1.0}));
  EXPECT_EQ(one[3].values, (std::vector<double>{1.5 + (40 - 1.5) / 3, 0.9}));
}

TEST(SweepRunner, RowHoldsEveryCriterionAndTheSelectedOneAsTheRunReportsThem) {
  const SweepCase c = exampleSweep({{"speedScale", 1, 1, 1}});
  const SweepRow row = runVariant(c, 1);
  const CaseOutcome run = runDeck(exampleText("slb1.inp"));
  ASSERT_TRUE(row.ok) << row.error;
  ASSERT_TRUE(run.result);
  EXPECT_EQ(row.selected, 3);
  const SweepCriterion& sel = row.criteria[2];
  EXPECT_EQ(sel.dold, run.result->dold);
  EXPECT_EQ(sel.dnew, run.result->dnew);
  EXPECT_EQ(sel.tonnes, run.result->criteria[2].tonnes);
  EXPECT_EQ(row.heatb, run.result->heatb);
  // 2 strands of 0.23 m x 1.32 m at 7000 kg/m3.
  EXPECT_NEAR(sel.tonnes, sel.dist * 2 * 7.0 * 1.32 * 0.23, 1e-4 * sel.tonnes);
  ASSERT_EQ(row.warnings.size(), 1u);
  EXPECT_NE(row.warnings[0].find("slb1.inp line 10: Element 'Cr"), std::string::npos);
}

// The fingerprint a sweep's shards are merged by changes with every file the
// variants read, and with nothing they do not: a stored tundish result the
// deck does not reuse, or the split between two files' bytes.
TEST(SweepCase, TheFingerprintTakesTheFilesTheVariantsRead) {
  SweepCase c;
  c.input.jobId = "slb1";
  c.input.deckText = "deck";
  c.input.files["section.dat"] = "section";
  auto store = newCaseStore();
  store->tundishMode = -1;  // computes and stores its tundish result
  const std::string base = caseFingerprint(c, store.get());
  EXPECT_EQ(base.size(), 16u);
  SweepCase withTun = c;
  withTun.input.files["slb1.tun"] = "a stored history";
  EXPECT_EQ(caseFingerprint(withTun, store.get()), base);
  store->tundishMode = 1;  // reuses it
  EXPECT_NE(caseFingerprint(withTun, store.get()), base);
  EXPECT_NE(caseFingerprint(withTun, nullptr), base);
  SweepCase otherSection = c;
  otherSection.input.files["section.dat"] = "section2";
  EXPECT_NE(caseFingerprint(otherSection, nullptr), caseFingerprint(c, nullptr));
  SweepCase moved;  // the same bytes one after the other, split elsewhere
  moved.input.jobId = "slb1";
  moved.input.deckText = "decksection.dat";
  moved.input.files[""] = "section";
  EXPECT_NE(caseFingerprint(moved, nullptr), caseFingerprint(c, nullptr));
}

// A worker the system cannot start ends the sweep with a message naming it,
// whichever worker it is: the workers already started are joined (no
// abort), and no rows are given.
TEST(SweepRunner, AWorkerThatCannotStartIsAnErrorNotAnAbort) {
  const SweepCase c = exampleSweep({{"speedScale", 0.9, 1.1, 6}});
  const std::vector<std::int64_t> all = shardVariants(c.grid, Shard{});
  for (int failing : {1, 3}) {
    SCOPED_TRACE("worker " + std::to_string(failing) + " fails");
    int started = 0;
    const WorkerStart start = [&](std::function<void()> work) {
      if (++started == failing)
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      return startWorkerThread(std::move(work));
    };
    const Result<std::vector<SweepRow>> rows = runVariants(c, all, 4, {}, start);
    ASSERT_FALSE(rows.ok());
    EXPECT_EQ(rows.error().message.rfind(
                  "cannot start worker thread " + std::to_string(failing) + " of 4 (", 0),
              0u)
        << rows.error().message;
    EXPECT_NE(rows.error().message.find("); give a smaller -j"), std::string::npos);
  }
}

// The default count of workers is the number of CPUs the process may run
// on, not of the machine: 1 on a thread held to one CPU.
TEST(SweepRunner, DefaultWorkersFollowTheCpuAffinity) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(defaultWorkerCount(), CPU_COUNT(&all));
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  int held = 0;
  std::thread([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (sched_setaffinity(0, sizeof one, &one) == 0) held = defaultWorkerCount();
  }).join();
  EXPECT_EQ(held, 1);
}

}  // namespace
}  // namespace korva
