/*
 * Runs a fit on a tracer curve, with the volume and flow given directly or taken from a deck.
 * Parsing fills values.fit and values.fitDeck; fitCommand checks that one of the two sources is
 * there, locates the deck if one is named, adds the shared settings to a copy of the job and
 * passes it to runFitJob.
 */
#include "cli/fit_command.h"

#include <CLI/CLI.hpp>
#include <ostream>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/name_option.h"
#include "cli/number_option.h"

namespace korva {

void addFitOptions(CLI::App& command, CommandValues& values) {
  FitJob& o = values.fit;
  command
      .add_option("CURVE", o.curve,
                  "CSV file of the tracer test: time (s from the start of the test, or clock "
                  "times hh:mm[:ss]) and outlet concentration (any unit), an optional header "
                  "row")
      ->check(nameOption())
      ->required();
  command.add_option("--volume", o.volume, "Tundish content during the test (m3)")
      ->type_name("V")
      ->check(decimalOption());
  command.add_option("--flow", o.flow, "Flow through the tundish during the test (m3/s)")
      ->type_name("Q")
      ->check(decimalOption());
  command.add_flag("--pulse", o.pulse,
                   "A pulse test (tracer added at once); the default is a step test");
  CLI::Option* deck = command.add_option(
      "--deck", values.fitDeck,
      "Take the volume and flow from deck JOB (its last tundish content and casting speed), and "
      "the row's layout from its first volume-fraction row");
  deck->type_name("JOB")->check(nameOption());
  // needs(deck) makes -o without --deck a parse error, since the file written is a copy of the
  // deck's model-section file.
  command
      .add_option("-o", o.output,
                  "Write FILE: a copy of the deck's model-section file with the fitted row in "
                  "place of its rows (the deck is never edited); a copy of the deck itself is "
                  "named as korva run takes a deck (JOB.inp, JOB four characters)")
      ->type_name("FILE")
      ->check(nameOption())
      ->needs(deck);
  addResolution(command, values,
                "doubles N, the steady outlet 99 N steps over the curve, until the fitted "
                "fractions move by less than 0.001 between two levels, and reports the finer");
}

int fitCommand(const Invocation& call) {
  const CommandValues& v = call.values;
  // Neither value is required() because --deck can stand in for both. Without a deck, one is not
  // enough: --volume 12 alone ends here with status 2.
  if (v.fitDeck.empty() && (!v.fit.volume || !v.fit.flow)) {
    call.err << call.lead << "give --volume V and --flow Q, or --deck JOB\n";
    return kExitUsage;
  }
  FitJob job = v.fit;
  job.folder = v.shared.directory;
  job.json = v.shared.json;
  // 0, which stands for converged, is passed on as it is.
  job.resolution = v.resolution;
  if (!v.fitDeck.empty()) {
    std::string error;
    // This deck comes from an option, not from the JOB argument, so it is located here, relative
    // to -C DIR. A failure counts as a usage error, status 2.
    const std::optional<JobLocation> deck = locateJob(v.fitDeck, v.shared.directory, &error);
    if (!deck) {
      call.err << call.lead << "--deck " << error << '\n';
      return kExitUsage;
    }
    job.deck = jobFile(*deck, ".inp");
  }
  // Notes go to standard error, so --quiet does not silence them.
  job.notes = &call.err;
  const Status done = runFitJob(job, call.out);
  return done.ok() ? kExitComplete : call.refuse(done.error());
}

}  // namespace korva
