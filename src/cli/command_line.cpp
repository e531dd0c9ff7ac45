#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/command_table.h"
#include "cli/exit_status.h"
#include "store/file_names.h"
#include "version/version.h"

namespace korva {

namespace {

// Standard output under --quiet: takes everything and keeps nothing.
class Discard : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Locates the JOB of a command that takes it, relative to -C; JOB may also
// name the job's further file that the row allows (report's JOB.json).
std::optional<JobLocation> locate(const Command& c, const SharedValues& v, std::string* error) {
  if ((c.shared & kTakesJob) == 0) return JobLocation{v.directory, ""};
  std::filesystem::path argument(v.job);
  if (!c.jobExtension.empty() && argument.extension() == c.jobExtension) {
    argument.replace_extension(".inp");
  }
  return locateJob(argument.string(), v.directory, error);
}

// Why -C DIR cannot be worked in, or empty when it can: the folder named
// as typed, so that a mistyped path is seen at once.
std::string folderProblem(const std::filesystem::path& folder) {
  if (folder.empty()) return {};
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(folder, ec);
  if (st.type() == std::filesystem::file_type::not_found) {
    return "-C " + folder.string() + ": no such folder";
  }
  if (ec) return "-C " + folder.string() + ": " + ec.message();
  if (!std::filesystem::is_directory(st)) return "-C " + folder.string() + ": not a folder";
  return {};
}

int dispatch(const Command& c, const CommandValues& values, std::ostream& out, std::ostream& err,
             bool oneScreen) {
  std::string error = (c.shared & kTakesFolder) ? folderProblem(values.shared.directory) : "";
  if (!error.empty()) {
    err << c.lead << error << '\n';
    return kExitUsage;
  }
  const std::optional<JobLocation> job = c.withoutJob && c.withoutJob(values)
                                             ? JobLocation{values.shared.directory, ""}
                                             : locate(c, values.shared, &error);
  if (!job) {
    err << c.lead << error << '\n';
    return kExitUsage;
  }
  Discard nothing;
  std::ostream quiet(&nothing);
  const bool shownOnce = oneScreen && !values.shared.quiet;  // quiet: err is all there is
  const Invocation call{values, *job, values.shared.quiet ? quiet : out, err, c.lead, shownOnce};
  const int status = c.run(call);
  // A command that completed but could not write its standard output did
  // not complete (main.cpp says why).
  return status == kExitComplete && !out ? kExitStopped : status;
}

}  // namespace

int runCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                   bool oneScreen) {
  CLI::App app{
      "korva predicts the intermixed product of a continuous caster's grade change.\n"
      "Without arguments it asks for the job at the console, as it always has.",
      "korva"};
  app.set_version_flag("--version", versionLine(), "Show the program's and the model's version");
  app.require_subcommand(1);
  app.footer(exitStatusHelp(programStatuses()) +
             "Each command's --help lists the statuses it can end with.\n" + environmentHelp());

  CommandValues values;
  std::vector<std::pair<const Command*, const CLI::App*>> commands;
  for (const Command& c : commandTable()) commands.emplace_back(&c, addCommand(app, c, values));

  // A first word that is neither an option nor a command is a mistyped
  // command, not a missing one.
  if (argc > 1 && argv[1][0] != '-') {
    const std::string_view word = argv[1];
    bool known = false;
    for (const Command& c : commandTable()) known = known || c.name == word;
    if (!known) {
      err << "korva: unknown command '" << shownText(word)
          << "'; korva --help lists the commands\n";
      return kExitUsage;
    }
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e, out, err);
    return status == 0 ? kExitComplete : kExitUsage;
  }
  for (const auto& [command, parsed] : commands) {
    if (parsed->parsed()) return dispatch(*command, values, out, err, oneScreen);
  }
  err << "korva: give a command; korva --help lists them\n";
  return kExitUsage;
}

}  // namespace korva
