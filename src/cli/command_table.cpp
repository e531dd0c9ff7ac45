/*
 * Holds the one table of subcommands from which parsing, running, the help texts and the manual's
 * exit-status section are drawn. The rows are built once; addCommand turns a row into a CLI11
 * subcommand, choosing the shared options by bit flags and then adding the row's own. Parsed words
 * land in one CommandValues common to the subcommands, and the row's run function later receives
 * them through an Invocation. Status and environment texts are written once, with line breaks for
 * a terminal, and rendered either as indented help or as roff.
 */
#include "cli/command_table.h"

#include <CLI/CLI.hpp>
#include <ostream>

#include "cli/band_command.h"
#include "cli/calibrate_command.h"
#include "cli/commands.h"
#include "cli/deck_command.h"
#include "cli/exit_status.h"
#include "cli/fit_command.h"
#include "cli/history_command.h"
#include "cli/name_option.h"
#include "cli/plan_command.h"
#include "cli/sweep_command.h"
#include "result/run_date.h"

namespace korva {

namespace {

// These strings are constructed during static initialisation and copied into the rows, so
// commandTable() and programStatuses() must not be called from another file's static initialiser,
// which could run first.
const std::string kUsage = "usage error: an unknown option, a missing or malformed argument";
// When a run both gives warnings under --strict and has an answer that does not hold, 4 is the
// status returned, not 3.
const std::string kDoesNotHold =
    "complete, but the answer does not hold (the message says why); stands\n"
    "above 3";

// The rows, in the order `korva --help` lists them. A new command is one
// row here; its own options and run function live in its file of cli/, its
// work in its room.
std::vector<Command> makeTable() {
  // Designated initialisers must follow the order in which Command declares its members. A member
  // left out keeps its default, which is how most rows come to have no jobExtension and no
  // withoutJob.
  std::vector<Command> t;
  // kTakesStrict and the kExitWarnings entry go together: the two rows that take --strict, run and
  // check, are the two that list status 3. A row that gains one needs the other, or its help
  // contradicts its behaviour.
  t.push_back(Command{
      .name = "run",
      .summary = "Run a job without the dialogue",
      .shared = kTakesJob | kTakesFolder | kTakesQuiet | kTakesStrict,
      .fromFolder = "JOB is taken from there",
      .lead = "korva: ",
      .options = addRunOptions,
      .about = "Runs the job as the dialogue would, reading nothing from standard input,\n"
               "and writes every result file beside the deck, with JOB.json and JOB.csv.\n"
               "The console goes to standard output, every warning and error also to\n"
               "standard error. If the results of an earlier complete run of the job\n"
               "exist (or the stored tundish result that the deck asks to compute),\n"
               "nothing is changed and the status is 1, unless --force is given; what a\n"
               "stopped run left is replaced. A stored tundish result that the deck\n"
               "reuses must be the history the deck gives, unless --force. A run that\n"
               "went to its end but whose answer does not hold (its cuts are clipped by\n"
               "the evaluated length, a heat lies outside its grade, the tundish's mass\n"
               "balance is off) says why on the console and on standard error, and ends\n"
               "with 4. With --extend-domain a clipped answer is run again with a longer\n"
               "evaluated length, and the files are those of the run with that length.",
      .statuses = {{kExitComplete, "complete: the run went to its end"},
                   {kExitStopped,
                    "an input error or a stopped run (the message says why), or results\n"
                    "of the job exist and --force was not given"},
                   {kExitUsage, kUsage},
                   {kExitWarnings,
                    "--strict only: complete, but the run gave warnings (notes do\n"
                    "not count)"},
                   {kExitDoesNotHold, kDoesNotHold}},
      .run = runCommand,
  });
  t.push_back(Command{
      .name = "check",
      .summary = "Run a case in memory and show its warnings and errors",
      .shared = kTakesJob | kTakesFolder | kTakesQuiet | kTakesStrict,
      .fromFolder = "JOB is taken from there",
      .lead = "korva: ",
      .options = addCheckOptions,
      .about = "Runs the whole case in memory, exactly as a run would, but writes no\n"
               "file at all. Prints every warning and the first fatal error, each with\n"
               "the file and line it is about where it has one. Status 0 when the deck\n"
               "would run to its end, 1 otherwise. Every warning and the error also go\n"
               "to standard error, with --quiet too. Notes are printed apart from\n"
               "warnings; a case whose answer would not hold says why and ends with 4.",
      .statuses = {{kExitComplete, "the case would run to its end"},
                   {kExitStopped,
                    "it would stop (the message says why), or the deck cannot be read"},
                   {kExitUsage, kUsage},
                   {kExitWarnings,
                    "--strict only: it would run to its end, with warnings (notes\n"
                    "do not count)"},
                   {kExitDoesNotHold, kDoesNotHold}},
      .run = checkCommand,
  });
  // jobExtension changes how JOB is located, while jobAlso only adds to its help text. For `report
  // runs/AB12.json`, locate replaces the extension and looks up runs/AB12.inp, so the page is
  // found through the same folder and identifier as the deck.
  t.push_back(Command{
      .name = "report",
      .summary = "Draw a job's report page again from its JOB.json",
      .shared = kTakesJob | kTakesFolder | kTakesQuiet,
      .jobAlso = ", or the path of its JOB.json",
      .jobExtension = ".json",
      .fromFolder = "JOB is taken from there",
      .lead = "korva: ",
      .options = addCounterAtOpen,
      .about = "Draws the report page JOB.html again from the job's JOB.json, which a\n"
               "complete run writes (the run writes the page too), without running the\n"
               "job. The page replaces the one beside JOB.json and its path is printed.\n"
               "A missing or broken JOB.json is an error (status 1) and leaves the page\n"
               "that is there as it was. With --counter-at-open the page gives the cuts\n"
               "as readings of that counter, in place of those JOB.json holds.",
      .statuses = {{kExitComplete, "the page was drawn"},
                   {kExitStopped, "JOB.json is missing or broken, or the page cannot be written"},
                   {kExitUsage, kUsage}},
      .run = reportCommand,
  });
  // The usage text is the row's own because arguments can also contradict each other here.
  // Invocation::refuse gives only kExitStopped, so status 2 has to come from a parse error or be
  // returned by the run function itself.
  t.push_back(Command{
      .name = "sweep",
      .summary = "Run a job's deck over ranges of its values, in memory and on every core",
      .shared = kTakesJob | kTakesFolder | kTakesQuiet,
      .fromFolder = "JOB is taken from there",
      .lead = "korva sweep: ",
      .options = addSweepOptions,
      .about = sweepAbout(),
      .statuses = {{kExitComplete,
                    "at least one variant ran to its end (--merge: the files were joined)"},
                   {kExitStopped,
                    "no variant ran to its end, or the sweep was refused (a quantity that cannot\n"
                    "change this deck's answer, no deck, sweep files exist and no --force, a\n"
                    "progress file and neither --resume nor --force), or the shard files do not\n"
                    "make one whole sweep"},
                   {kExitUsage,
                    "usage error: an unknown option, a malformed or contradictory argument"}},
      .run = sweepCommand,
  });
  // Without kTakesJob there is no JOB argument: dispatch hands over the -C folder with an empty
  // identifier, and the command names its input files through its own options. No row combines
  // kTakesJson with kTakesQuiet.
  t.push_back(Command{
      .name = "fit",
      .summary = "Fit the tundish volume fractions to a measured residence-time curve",
      .shared = kTakesFolder | kTakesJson,
      .fromFolder = "CURVE, the deck of --deck and FILE of -o are taken from there",
      .lead = "korva fit: ",
      .options = addFitOptions,
      .about = "Times are seconds from the start of the test, or clock times hh:mm[:ss]\n"
               "counted from the first point's (a clock that goes back is on the next day).\n"
               "The baseline is the trimmed mean of the points before the first appearance\n"
               "(the first of three points in a row more than four times the curve's noise\n"
               "and 2 % of its rise above the first points). A point further outside the\n"
               "range of its four neighbours than five times the noise is kept out of the\n"
               "fit and named. A curve whose last tenth averages less than half its highest\n"
               "rise is a pulse, any other a step; fitting one as the other is refused. A\n"
               "step test is normalised by its plateau, the mean of the last tenth of the\n"
               "points: that tenth is level when the rise of the straight line through its\n"
               "points is within four of its standard errors (from the larger of their\n"
               "scatter about the line and the curve's noise) or 0.5 % of the step. A pulse\n"
               "test is normalised by its integral.\n"
               "Time is made dimensionless as t Q / V. The fractions are fitted by least\n"
               "squares on the F curve (the E curve of a pulse), computed with korva's own\n"
               "compartment model at steady state, from the classic combined-model\n"
               "estimates, the curve's level and height fitted alongside. Their standard\n"
               "errors come from the scatter of the residuals; residuals in long runs (runs\n"
               "test) or well above the curve's noise get a note that the model does not\n"
               "describe the curve well. The output gives the larger mixed fraction to m1\n"
               "and splits the plug and dead fractions equally, unless --deck is given: then\n"
               "the deck's first row sets the order and split. Writes the page\n"
               "CURVE-fit.html beside the curve (the measured curve with its baseline and\n"
               "the points kept out, the measured and fitted F and E curves), replacing an\n"
               "earlier one; -o FILE is replaced likewise.",
      .statuses = {{kExitComplete, "fitted"},
                   {kExitStopped,
                    "the curve, the deck or a value cannot be fitted (fewer than 10 points,\n"
                    "times that go back, no plateau, a pulse fitted as a step, a volume or flow\n"
                    "of 0 or below, ...)"},
                   {kExitUsage, kUsage}},
      .run = fitCommand,
  });
  // withoutJob is used twice. Its mere presence makes addCommand register JOB as optional, and
  // after parsing dispatch calls it to decide whether to locate a job at all. Since CLI11 then no
  // longer insists on JOB, addCalibrateOptions has to demand it when --history is absent.
  t.push_back(Command{
      .name = "calibrate",
      .summary = "Fit model parameters of a past transition's deck to compositions sampled along "
                 "its product",
      .shared = kTakesJob | kTakesFolder | kTakesJson,
      .fromFolder = "JOB and SAMPLES are taken from there",
      .lead = "korva calibrate: ",
      .options = addCalibrateOptions,
      .about =
          "Each run of the deck is a whole run in memory with the parameters written in, as korva\n"
          "sweep runs its variants. Samples are weighed by each element's change from the old to\n"
          "the new heat. Writes JOB-calibration.html beside the deck and, with -o, FILE,\n"
          "replacing earlier ones; -o never names an input (the deck, its model-section\n"
          "file, the samples). The search starts from the best of the start and a coarse\n"
          "Halton set within the bounds; the report gives each sample's residual and says\n"
          "when the misfit stays well above the samples' own noise (from neighbouring\n"
          "samples) and which values the samples do not determine.",
      .statuses =
          {{kExitComplete, "fitted"},
           {kExitStopped,
            "the deck, the samples or a parameter cannot be fitted, the fit did not settle\n"
            "within --max-runs, or a fitted value is not determined by the samples (without\n"
            "--keep-undetermined) (the message says why; the report is still printed)"},
           {kExitUsage, kUsage}},
      .run = calibrateCommand,
      .withoutJob = [](const CommandValues& v) { return !v.calibrate.history.empty(); },
  });
  // Faults in the arguments, such as a first cut outside the product, are listed under 2; faults
  // in the deck or the orders file are listed under 1.
  t.push_back(Command{
      .name = "plan",
      .summary = "Cut a job's product into slabs, each sold as a grade it meets, at the fewest "
                 "downgraded tonnes",
      .shared = kTakesJob | kTakesFolder | kTakesJson,
      .fromFolder = "JOB, ORDERS and FILE are taken from there",
      .lead = "korva plan: ",
      .options = addPlanOptions,
      .about = planAbout(),
      .statuses = {{kExitComplete, "planned"},
                   {kExitStopped,
                    "the deck or the orders file cannot be planned on (the case stops, an\n"
                    "unknown element, a min above its max, ...), or the table or the page\n"
                    "exists and no --force"},
                   {kExitUsage,
                    "usage error: an unknown option, a malformed or contradictory argument\n"
                    "(lengths, a first cut outside the product or past the new grade)"}},
      .run = planCommand,
  });
  t.push_back(Command{
      .name = "history",
      .summary = "Keep the runs of many transitions and their plant samples in one database",
      .shared = kTakesFolder | kTakesJson,
      .fromFolder = "DB, TRANSITION and SAMPLES are taken from there",
      .lead = "korva history: ",
      .options = addHistoryOptions,
      .about = historyAbout(),
      .statuses = {{kExitComplete, "done"},
                   {kExitStopped,
                    "refused (the message says why): a job without JOB.json, samples that\n"
                    "cannot be read, a job not recorded, a file that is no korva history or\n"
                    "of a newer schema, a database that cannot be written"},
                   {kExitUsage, kUsage}},
      .run = historyCommand,
  });
  // Status 4 is not used here: a band in which no sample's answer holds is refused with 1. Only
  // run and check list kExitDoesNotHold.
  t.push_back(Command{
      .name = "band",
      .summary = "Run a job's deck over samples of its uncertain inputs: the spread of the cuts "
                 "and the cuts at a stated risk",
      .shared = kTakesJob | kTakesFolder | kTakesJson,
      .fromFolder = "JOB is taken from there",
      .lead = "korva band: ",
      .options = addBandOptions,
      .about = bandAbout(),
      .statuses = {{kExitComplete, "the band was written"},
                   {kExitStopped,
                    "the band was refused (a distribution with no value the deck accepts, a\n"
                    "quantity that cannot change this deck's answer, a deck that stops as\n"
                    "written, band files exist and no --force) or no sample's answer holds"},
                   {kExitUsage, kUsage}},
      .run = bandCommand,
  });
  // Takes neither --quiet nor --json. kTakesFolder is set in every row, so -C works for each
  // command and dispatch checks the folder before the run starts.
  t.push_back(Command{
      .name = "deck",
      .summary = "Write a copy of a job's deck with its casting-speed and tundish-content lines "
                 "from the caster's log",
      .shared = kTakesJob | kTakesFolder,
      .fromFolder = "JOB, LOG and FILE are taken from there",
      .lead = "korva deck: ",
      .options = addDeckOptions,
      .about = deckAbout(),
      .statuses = {{kExitComplete, "the deck was written"},
                   {kExitStopped,
                    "the deck or the log cannot be read or refused (the message names the row\n"
                    "and the value), a curve needs more than 20 lines at the tolerance, or -o\n"
                    "names an input or a name korva run does not take"},
                   {kExitUsage, kUsage}},
      .run = deckCommand,
  });
  return t;
}

// Text for roff: every hyphen a minus sign, a backslash kept, and a line
// that would read as a request guarded.
std::string roff(std::string_view text) {
  // Builds a new string in one pass over the input, so the backslashes added as escapes are not
  // escaped again.
  std::string s;
  for (char c : text) {
    if (c == '\\') {
      s += "\\\\";
    } else if (c == '-') {
      // A bare hyphen may be typeset as a typographic one, which a shell does not accept when
      // copied from the page. `--force` becomes `\-\-force`.
      s += "\\-";
    } else if (c == '\n') {
      // The breaks in the texts suit a terminal, while roff fills its own lines. Joining them also
      // leaves a single line, so the guard below needs to look at the first character only.
      s += ' ';
    } else {
      s += c;
    }
  }
  // `\&` is a zero-width character: `.inp is missing` becomes `\&.inp is missing` and is printed,
  // not run as a request. The empty test has to come first because s[0] is read next.
  if (!s.empty() && (s[0] == '.' || s[0] == '\'')) s.insert(0, "\\&");
  return s;
}

// Appends one tagged paragraph for each status: .TP takes the next line, the bold number, as its
// tag and the text after it as the body. Requests count only at the start of a line, so s must end
// with a newline on entry, and each entry leaves it that way.
void manStatuses(std::string& s, std::span<const ExitCase> statuses) {
  for (const ExitCase& e : statuses) {
    s += ".TP\n.B " + std::to_string(e.status) + "\n" + roff(e.meaning) + "\n";
  }
}

}  // namespace

std::span<const Command> commandTable() {
  // Built on the first call and not changed afterwards, so the span and pointers to its rows stay
  // valid while the program runs. runCommandLine relies on this when it stores the address of each
  // row beside its parsed subcommand.
  static const std::vector<Command> table = makeTable();
  return table;
}

std::span<const ExitCase> programStatuses() {
  // The wording for the program as a whole, shown by `korva --help` and at the head of the manual
  // section. A row's own list is narrower and more exact: 0 is "fitted" for fit, but "the command
  // went to its end" here. A new status code belongs in both places.
  static const std::vector<ExitCase> statuses = {
      {kExitComplete, "complete: the command went to its end"},
      {kExitStopped, "an input error, a stopped run or a refused command (the message says why)"},
      {kExitUsage, kUsage},
      {kExitWarnings, "--strict only: complete, but the run gave warnings (notes do not count)"},
      {kExitDoesNotHold, kDoesNotHold}};
  return statuses;
}

std::string exitStatusHelp(std::span<const ExitCase> statuses) {
  std::string s = "Exit status:\n";
  for (const ExitCase& e : statuses) {
    s += "  " + std::to_string(e.status) + "  ";
    // A line break in the text becomes a break and five spaces, the width of the two spaces, one
    // digit and two spaces before the first line. The columns therefore line up for one-digit
    // statuses only. Both branches make a std::string so that the conditional has one type.
    for (char c : e.meaning) s += c == '\n' ? std::string("\n     ") : std::string(1, c);
    s += '\n';
  }
  return s;
}

// Gives the general meanings first and then one subsection for each row of the table, so a new
// command enters the manual without a change here.
std::string exitStatusManSection() {
  std::string s =
      ".SH EXIT STATUS\n"
      "Every status means one thing for every command:\n";
  manStatuses(s, programStatuses());
  // This literal contains roff requests, so it cannot go through roff(), which would join its
  // lines and escape its backslashes again; its hyphens are escaped by hand instead.
  s += ".PP\nEach command ends with the statuses listed for it here, as its\n"
       ".B \\-\\-help\nlists them.\n";
  for (const Command& c : commandTable()) {
    // The name goes in unescaped, which works because no name in the table contains a hyphen or a
    // backslash.
    s += ".SS korva " + c.name + "\n";
    manStatuses(s, c.statuses);
  }
  return s;
}

std::span<const EnvironmentCase> environmentVariables() {
  // The name is taken from a shared constant, so the help and the manual cannot spell it
  // differently. As with the command table, the static keeps the returned span valid.
  static const std::vector<EnvironmentCase> variables = {
      {kSourceDateEpoch,
       "A whole number of seconds since 1970-01-01 UTC: every result records\n"
       "that UTC day as its run date (JOB.json, the sweep, fit and calibration\n"
       "results and their pages), so that two runs of one deck write the same\n"
       "bytes. Unset, or not a whole number of seconds, the clock gives the day."}};
  return variables;
}

std::string environmentHelp() {
  std::string s = "Environment:\n";
  for (const EnvironmentCase& e : environmentVariables()) {
    // The name stands alone on its line and the meaning starts on the next, indented by the same
    // five spaces that follow each break inside the text.
    s += "  " + e.name + "\n     ";
    for (char c : e.meaning) s += c == '\n' ? std::string("\n     ") : std::string(1, c);
    s += '\n';
  }
  return s;
}

std::string environmentManSection() {
  std::string s = ".SH ENVIRONMENT\n";
  // Here .B comes before the name, so the name cannot be read as a request; the meaning starts a
  // line and does depend on roff()'s guard.
  for (const EnvironmentCase& e : environmentVariables())
    s += ".TP\n.B " + roff(e.name) + "\n" + roff(e.meaning) + "\n";
  return s;
}

// Registers one row and returns its subcommand, which app owns; the caller later asks it whether
// it was parsed. The options hold references into values, so values must outlive the parse. The
// subcommands write to the same SharedValues, which works because the app requires exactly one
// command per call.
CLI::App* addCommand(CLI::App& app, const Command& c, CommandValues& values) {
  CLI::App* sub = app.add_subcommand(c.name, c.summary);
  SharedValues& v = values.shared;
  // JOB is added before the row's own options for two reasons: CLI11 fills positional arguments in
  // the order they were added, so JOB comes before SAMPLES, and addCalibrateOptions looks JOB up
  // by name.
  if (c.shared & kTakesJob) {
    // Required unless the row has a withoutJob test, whose answer is not known until the options
    // have been parsed.
    sub->add_option("JOB", v.job,
                    "The job: its four-character identifier (the deck JOB.inp in the folder), or "
                    "the path of its deck (the folder is the deck's, the identifier its stem)" +
                        c.jobAlso)
        ->check(nameOption())
        ->required(c.withoutJob == nullptr);
  }
  if (c.shared & kTakesFolder) {
    sub->add_option("-C", v.directory, "Work in folder DIR: " + c.fromFolder)
        ->type_name("DIR")
        ->check(nameOption());
  }
  // The flag is only recorded here. dispatch acts on it by giving the command a stream that
  // discards its output, while the error stream stays as it is.
  if (c.shared & kTakesQuiet) {
    sub->add_flag("-q,--quiet", v.quiet, "Write nothing to standard output");
  }
  if (c.shared & kTakesStrict) {
    sub->add_flag("--strict", v.strict,
                  "End with status 3 when the case ran to its end with warnings (notes do not "
                  "count; an answer that does not hold still ends with 4)");
  }
  // A row may leave options out, hence the null test. --json is added after them and so comes last
  // among the options in the help.
  if (c.options != nullptr) c.options(*sub, values);
  if (c.shared & kTakesJson) sub->add_flag("--json", v.json, "Print the report as JSON");
  // The footer is made from the row's own status list, so --help and the manual section give the
  // same statuses for a command.
  sub->footer(c.about + "\n\n" + exitStatusHelp(c.statuses));
  return sub;
}

// Writes to err, so the reason is seen under --quiet as well. Returning the status lets a run
// function end with `return call.refuse(error)`; the row's lead, such as `korva plan: `, names the
// command that refused.
int Invocation::refuse(const Error& error) const {
  err << lead << error.text() << '\n';
  return kExitStopped;
}

}  // namespace korva
