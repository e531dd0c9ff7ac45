#include "cli/fit_command.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <system_error>

#include "cli/exit_status.h"
#include "cli/job_argument.h"
#include "cli/number_option.h"
#include "fit/classic_estimates.h"
#include "fit/deck_tundish.h"
#include "fit/fit_page.h"
#include "fit/fit_report.h"
#include "fit/fraction_fit.h"
#include "fit/tracer_curve.h"
#include "store/whole_file.h"
#include "version/version.h"

namespace korva {

namespace fs = std::filesystem;

namespace {

int refuse(std::ostream& err, const std::string& message) {
  err << "korva fit: " << message << '\n';
  return kExitStopped;
}

bool sameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec);
}


}  // namespace

CLI::App* addFitCommand(CLI::App& app, FitOptions& o) {
  CLI::App* fit = app.add_subcommand(
      "fit", "Fit the tundish volume fractions to a measured residence-time curve");
  fit->add_option("CURVE", o.curve,
                  "CSV file of the tracer test: time (s from the start of the test) and outlet "
                  "concentration (any unit), an optional header row")
      ->required();
  fit->add_option("--volume", o.volume, "Tundish content during the test (m3)")->type_name("V")->check(decimalOption());
  fit->add_option("--flow", o.flow, "Flow through the tundish during the test (m3/s)")
      ->type_name("Q")
      ->check(decimalOption());
  fit->add_flag("--pulse", o.pulse,
                "A pulse test (tracer added at once); the default is a step test");
  CLI::Option* deck = fit->add_option(
      "--deck", o.deck,
      "Take the volume and flow from deck JOB (its last tundish content and casting speed), and "
      "the row's layout from its first volume-fraction row");
  deck->type_name("JOB");
  fit->add_option("-o", o.output,
                  "Write FILE: a copy of the deck's model-section file with the fitted row in "
                  "place of its rows (the deck is never edited)")
      ->type_name("FILE")
      ->needs(deck);
  fit->add_flag("--json", o.json, "Write the report as JSON, with standard errors");
  fit->footer(
      "The baseline is the first point's concentration. A step test is normalised by\n"
      "its plateau, the mean of the last tenth of the points (the two halves of that\n"
      "tenth must agree within 2 % of the step); a pulse test by its integral.\n"
      "Time is made dimensionless as t Q / V. The fractions are fitted by least\n"
      "squares on the F curve, computed with korva's own compartment model at\n"
      "steady state, from the classic combined-model estimates. The output gives the\n"
      "larger mixed fraction to m1 and splits the plug and dead fractions equally,\n"
      "unless --deck is given: then the deck's first row sets the order and split.\n"
      "Writes the page CURVE-fit.html beside the curve (the measured and fitted F\n"
      "and E curves), replacing an earlier one; -o FILE is replaced likewise.\n\n"
      "Exit status:\n"
      "  0  fitted\n"
      "  1  the curve, the deck or a value cannot be fitted (fewer than 10 points,\n"
      "     times that go back, no plateau, a volume or flow of 0 or below, ...)\n"
      "  2  usage error: an unknown option, a missing or malformed argument\n");
  return fit;
}

int runFit(const FitOptions& o, std::ostream& out, std::ostream& err) {
  if (o.deck.empty() && (!o.volume || !o.flow)) {
    err << "korva fit: give --volume V and --flow Q, or --deck JOB\n";
    return kExitUsage;
  }

  FitOutcome outcome;
  outcome.curveName = o.curve.string();
  FitSetup setup;
  double volume = o.volume.value_or(0), flow = o.flow.value_or(0);
  if (!o.deck.empty()) {
    std::string error;
    const std::optional<JobLocation> job = locateJob(o.deck, {}, &error);
    if (!job) {
      err << "korva fit: --deck " << error << '\n';
      return kExitUsage;
    }
    const Result<DeckTundish> deck = readDeckTundish(jobFile(*job, ".inp"));
    if (!deck.ok()) return refuse(err, deck.error().text());
    outcome.deck = *deck;
    setup = setupFromDeck(*deck);
    if (!o.volume) volume = deck->volume;
    if (!o.flow) flow = deck->flow;
  }
  if (!o.output.empty() && outcome.deck &&
      (sameFile(o.output, outcome.deck->deck) || sameFile(o.output, outcome.deck->modelSection))) {
    return refuse(err, "-o " + o.output.string() +
                           " is the deck or its model-section file; the deck is never edited");
  }
  if (!o.output.empty() && sameFile(o.output, o.curve)) {
    return refuse(err, "-o " + o.output.string() + " is the curve being fitted; an input is never replaced");
  }
  if (!o.output.empty() && fs::absolute(o.output).lexically_normal() ==
                               fs::absolute(fitPagePath(o.curve)).lexically_normal()) {
    return refuse(err, "-o " + o.output.string() + " is the fit's page; name another file");
  }

  std::string curveText, why;
  if (!readWholeFile(o.curve, o.curve.string(), &curveText, &why)) return refuse(err, why);
  std::istringstream in(curveText);
  const Result<TracerCurve> curve = readTracerCurve(in, o.curve.string());
  if (!curve.ok()) return refuse(err, curve.error().text());
  const Result<NormalisedCurve> normal =
      normaliseCurve(*curve, o.pulse ? TestKind::Pulse : TestKind::Step, volume, flow);
  if (!normal.ok()) return refuse(err, normal.error().text());
  outcome.curve = *normal;
  outcome.classic = classicEstimates(*normal);
  const Result<FittedFractions> fit = fitFractions(*normal, outcome.classic, setup);
  if (!fit.ok()) return refuse(err, fit.error().text());
  outcome.fit = *fit;

  if (!o.output.empty()) {
    const Result<std::string> copy = withFittedRow(*outcome.deck, rowText(outcome.fit.row));
    if (!copy.ok()) return refuse(err, copy.error().text());
    std::string error;
    if (!writeWholeFile(o.output, o.output.string(), *copy, &error)) return refuse(err, error);
    outcome.modelSectionCopy = o.output.string();
  }

  // The page, beside the curve and named after it.
  const fs::path page = fitPagePath(o.curve);
  {
    std::string error;
    if (!writeWholeFile(page, page.string(), renderFitPage(outcome, std::string(programVersion())), &error)) {
      return refuse(err, error);
    }
    outcome.page = page.string();
  }

  if (o.json) {
    out << fitJson(outcome).dump(2) << '\n';
  } else {
    writeFitReport(outcome, out);
  }
  return kExitComplete;
}

}  // namespace korva
