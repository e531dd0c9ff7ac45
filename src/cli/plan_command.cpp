/*
 * Declares the options of the plan command, supplies its help footer and hands the finished job to
 * runPlanJob. Parsing fills values.plan, while the folder, the resolution and the other shared
 * settings are held elsewhere in the invocation. planCommand brings them together in one PlanJob,
 * so a new shared setting reaches the plan only if it is copied there. The job itself has already
 * been located when planCommand runs.
 */
#include "cli/plan_command.h"

#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/name_option.h"
#include "cli/number_option.h"

namespace korva {

void addPlanOptions(CLI::App& command, CommandValues& values) {
  PlanJob& o = values.plan;
  // No validator is attached, so the parser passes the text on without testing its form. As an
  // example of the rule in the help, 6:12 with the default step of 0.01 m means pieces of 600 to
  // 1200 steps.
  command
      .add_option("--length", o.lengths,
                  "Piece lengths from MIN to MAX m in steps of STEP m (default 0.01); MIN and "
                  "MAX whole multiples of STEP")
      ->type_name("MIN:MAX[:STEP]")
      ->required();
  command
      .add_option("--orders", o.orders,
                  "CSV of the order book: a header and columns grade, element, min, max, one row "
                  "per limit; a piece may be sold as such a grade when it meets it")
      ->type_name("ORDERS.csv")
      ->check(nameOption());
  command
      .add_option("--first-cut", o.firstCut,
                  "Position (m from the transition point, as the run reports positions) of a "
                  "cut already made on old-grade product (default: the start of the evaluated "
                  "length)")
      ->type_name("POS")
      ->check(decimalOption());
  // Two checks, because they refuse different things: wholeOption holds the text to korva's number
  // rule, which shuts out forms such as 0x3, and the range shuts out whole numbers such as 0 or 6.
  command
      .add_option("--criterion", o.criterion,
                  "The criterion whose profiles decide (1 A16, 2 Acs, 3 Ccs, 4 Csf, 5 Cct; "
                  "default the deck's)")
      ->type_name("N")
      ->check(wholeOption())
      ->check(CLI::Range(1, 5));
  command
      .add_option("-o", o.output,
                  "Write the plan's table to FILE (in DIR with -C) in place of JOB-plan.csv")
      ->type_name("FILE")
      ->check(nameOption());
  // Like --length this has no validator here. Giving it changes what the plan optimises, as
  // planAbout explains, and not just what is reported.
  command
      .add_option("--value", o.values,
                  "Values per tonne of the old grade, the new grade and downgraded product; with "
                  "them (and value_per_t for each order grade) the plan maximises the value")
      ->type_name("old=V,new=V,downgraded=V");
  command
      .add_option("--band", o.band,
                  "Plan on the risk profiles of korva band's JSON of this job (JOB-band.json): "
                  "each deciding profile at its ALPHA and 1 - ALPHA points over the samples, the "
                  "hand plan on the band's cuts at risk ALPHA")
      ->type_name("BAND.json")
      ->check(nameOption());
  command.add_flag("--force", o.force, "Replace an existing table and page of the plan");
  // The constant is made a std::string first so that the plan's own ending can be appended to it.
  addResolution(
      command, values,
      std::string(kCutsConverge) + ", and plans on the run at the finer of the two levels");
  addCounterAtOpen(command, values);
}

// States the rule of choice to the user, so it has to change together with the planner. The aims
// are ranked, not weighed: without --value, a plan of ten pieces with no downgraded tonnes comes
// before one of six pieces with 5 t downgraded.
std::string planAbout() {
  return "The deck is run in memory, as korva check runs it (no run file is written), and its\n"
         "product is cut into pieces MIN to MAX m long on cuts STEP m apart from the first\n"
         "cut, to the first cut after which the product meets the new grade to the end of\n"
         "the evaluated length. A piece meets a grade when every element the grade limits\n"
         "lies within its limits over the whole piece in the criterion's profile(s): the old\n"
         "and the new grade from the deck's limits, the order grades from ORDERS.csv. The\n"
         "plan is exact on the step grid: fewest tonnes that meet no grade (downgraded), then\n"
         "the most tonnes in the old or the new grade, then the fewest pieces; with --value\n"
         "(and a value_per_t column of ORDERS.csv, one value per grade) the most value, the\n"
         "product after the last cut counted as new grade, then the fewest pieces. Beside it the\n"
         "hand plan: cuts at dold and dnew rounded outward to whole pieces on the same grid.\n"
         "Tonnes are length x the strand weight per metre x the strand count. Writes\n"
         "JOB-plan.csv beside the deck (or FILE of -o) and the page JOB-plan.html, the pieces\n"
         "coloured by grade over the deciding profiles; existing ones only with --force.\n"
         "With --band the profiles are the band's: a piece meets a grade when the profiles at\n"
         "both their ALPHA and their 1 - ALPHA points over the samples lie within its limits.";
}

int planCommand(const Invocation& call) {
  PlanJob job = call.values.plan;
  job.base = call.values.shared.directory;
  job.folder = call.job.folder;
  job.jobId = call.job.jobId;
  job.json = call.values.shared.json;
  job.resolution = call.values.resolution;
  job.counterAtOpen = call.values.counterAtOpen;
  // A pointer to the caller's error stream, not a stream of the job's own; it is valid for as long
  // as that stream lives.
  job.notes = &call.err;
  // Starts false, so a failure for which runPlanJob does not set it ends with kExitStopped.
  bool commandLine = false;
  const Status done = runPlanJob(job, call.out, &commandLine);
  if (done.ok()) return kExitComplete;
  // Reports the error; the status that refuse returns is dropped, because the next line picks
  // between a usage error and a stopped run.
  call.refuse(done.error());
  return commandLine ? kExitUsage : kExitStopped;
}

}  // namespace korva
