/*
 * Binds the plant-log options, supplies the help footer and runs the command. Parsing writes
 * straight into values.deck; deckCommand then copies that job, adds the -C directory and the
 * located job's folder and id, and hands it to runDeckJob, so the options have to be parsed before
 * it runs.
 */
#include "cli/deck_command.h"

#include <CLI/CLI.hpp>

#include "cli/exit_status.h"
#include "cli/name_option.h"

namespace korva {

// CLI11 keeps references to the fields of values.deck, so values must outlive the parse. An option
// left out leaves its field untouched: the defaults named in the help, such as 0.01,0.2 for
// --tolerance, are text only and are not set here.
void addDeckOptions(CLI::App& command, CommandValues& values) {
  DeckJob& o = values.deck;
  // required() rejects a command line without --log during parsing, so deckCommand does not test
  // for it.
  command
      .add_option("--log", o.log,
                  "CSV of the caster's log: a header and columns time, speed_m_per_min (or "
                  "speed_m_per_s), tundish_t (or tundish_kg), optionally counter_m and "
                  "ladle_open")
      ->type_name("LOG.csv")
      ->check(nameOption())
      ->required();
  command
      .add_option("--columns", o.columns,
                  "The log's own column names: time=NAME,speed=NAME[:m/min|:m/s],"
                  "content=NAME[:t|:kg], and optionally counter=NAME (m) and open=NAME (the "
                  "ladle-open event)")
      ->type_name("SPEC");
  command
      .add_option("--open", o.open,
                  "The time of the ladle opening, as the log writes its times (a clock time "
                  "hh:mm[:ss] also on a log of date-times), in place of the event column")
      ->type_name("TIME");
  command.add_option("--from", o.from, "Use the log from time T0 on (default its first row)")
      ->type_name("T0");
  command.add_option("--to", o.to, "Use the log up to time T1 (default its last row)")
      ->type_name("T1");
  command
      .add_option("--tolerance", o.tolerance,
                  "The largest deviation of the deck's curves from the log: casting speed "
                  "(m/min) and tundish content (t) (default 0.01,0.2)")
      ->type_name("SPEED_TOL,CONTENT_TOL");
  command
      .add_option("-o", o.output,
                  "Write the new deck to FILE (in DIR with -C), named as korva run takes a deck "
                  "(JOB.inp, JOB four characters; default the job's first three characters and "
                  "l beside the deck: slbl.inp for slb1); the deck itself is never replaced")
      ->type_name("FILE")
      ->check(nameOption());
}

// The limits in this text are typed in, not built from constants, so a change to them in the log
// code has to be repeated here. For the gap rule, a median step of 10 s makes a step of 51 s a
// gap, but not one of 50 s.
std::string deckAbout() {
  return "Writes a copy of the deck whose casting-speed and tundish-content lines come from\n"
         "the log, every other line as it was. Times are ISO 8601 date-times, clock times\n"
         "hh:mm[:ss] (a clock more than twelve hours behind the row before is on the next\n"
         "day) or seconds (put on the deck's clock, the ladle opening at the deck's). The\n"
         "ladle opens at the row where the event column turns marked (neither empty nor 0),\n"
         "or at --open. Each curve is reduced to the fewest points whose curve, as the model\n"
         "draws it (straight lines for the speed, the tundish stage's pieces for the content),\n"
         "lies within the tolerance of every logged value, measured vertically, the ladle\n"
         "opening and the first and last row kept; the tundish-content list starts at the\n"
         "ladle opening. Refused with the row and the value: a time, speed or content that is\n"
         "no number, a time that repeats or goes back, a gap (a step longer than five times\n"
         "the log's median step), a speed outside 0 to 20 m/min or a content not above 0, a\n"
         "ladle opening outside the log; a speed of 0 is kept. A curve that needs more than\n"
         "the deck's 20 lines is refused with the tolerance that would hold it.";
}

int deckCommand(const Invocation& call) {
  DeckJob job = call.values.deck;
  job.base = call.values.shared.directory;
  job.folder = call.job.folder;
  job.jobId = call.job.jobId;
  // --quiet silences what is written to call.out, but not an error, which refuse writes to
  // standard error before returning status 1.
  const Status done = runDeckJob(job, call.out);
  return done.ok() ? kExitComplete : call.refuse(done.error());
}

}  // namespace korva
