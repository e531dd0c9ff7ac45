#include "run/tundish_choice.h"

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>

#include "run/console_answer.h"
#include "run/job_setup.h"
#include "store/checked_file.h"
#include "store/file_names.h"
#include "store/job_files.h"
#include "textio/layout.h"
#include "tundish/tundish_model.h"

namespace korva {

namespace {

const Layout& existsLayout() {
  static const Layout k = parseLayout(
      R"((/,/,' The file ',A,'  EXISTS.',/,' Do you want to overwrite this file (y/n)'))");
  return k;
}

const Layout& renameLayout() {
  static const Layout k =
      parseLayout(R"((' Please reinput name of the',' file to store tundish data:'))");
  return k;
}

[[noreturn]] void cannotCreate(RunStreams& rs, const std::string& name, int err = 0) {
  inputError(rs, "Error: Can not create file '" + name + "' for the tundish data" +
                     (err != 0 ? ": " + reasonOf(err) : std::string()));
}

// A typed name must name a file of the run's folder other than the job's own
// deck and result files, which this run reads or writes itself.
void checkTypedName(const CaseStore& s, RunStreams& rs, const std::string& fileName) {
  const std::string refused = checkFileName(fileName);
  if (!refused.empty()) inputError(rs, refused);
  bool own = fileName == s.dataFileName.trimmed();
  for (const JobFile& f : jobFiles()) {
    own = own || (ownFileOfRun(f) && fileName == jobFileName(s, f.extension));
  }
  if (own) {
    inputError(rs, "Error: file name '" + fileName +
                       "' refused: it is a file of this job, not a place for the tundish data");
  }
}

// The most characters a typed name of the tundish data may have: the
// file's name field holds eight.
constexpr std::size_t kTypedNameLength = 8;

// The new name typed after a no: the line as typed, without the blanks
// around it. A name longer than the field is refused on the console and
// asked for again; one that could name no file of the folder is left to
// checkTypedName, which stops the run.
std::string retypedName(RunStreams& rs) {
  for (;;) {
    writeRecord(rs, {Dest::Console}, renameLayout());
    std::string typed = readConsoleAnswer(rs);
    const std::size_t b = typed.find_first_not_of(" \t");
    typed = b == std::string::npos ? std::string()
                                   : typed.substr(b, typed.find_last_not_of(" \t") + 1 - b);
    if (typed.size() <= kTypedNameLength || !isSafeName(typed)) return typed;
    writeLine(rs, {Dest::Console},
              {"File name '" + shownText(typed) + "' refused: the name holds at most " +
               std::to_string(kTypedNameLength) + " characters"});
  }
}

// The name of the .tun file for the compute mode, after the overwrite
// dialogue.
std::string tundishFileChoice(CaseStore& s, RunStreams& rs) {
  const std::string name = tundishFileName(s);
  std::error_code ec;
  if (!rs.askBeforeReplacing || !std::filesystem::exists(jobPath(rs, name), ec)) return name;
  writeRecord(rs, {Dest::Console}, existsLayout(), {name});
  // Only a clear yes replaces the stored result; a no asks for another
  // name, anything else asks again.
  if (askYesNo(rs, "Do you want to overwrite this file (y/n)",
               "Error: console input ended before an answer")) {
    return name;
  }
  const std::string typed = retypedName(rs);
  if (typed.empty())
    inputError(rs, "Error: Can not create file '' for the tundish data: no name was typed");
  checkTypedName(s, rs, typed);
  return typed;
}

}  // namespace

std::string tundishFileName(const CaseStore& s) {
  return jobFileName(s, jobFileOf(Dest::Tun).extension);
}

void runTundishStage(CaseStore& s, RunStreams& rs) {
  if (s.tundishMode < 0) {
    s.tundishFlag = 1;
    // Without a volume-fraction row there are no compartments to model.
    if (s.vfRowCount < 1) {
      inputError(
          rs,
          "Input error: the tundish model needs at least one volume-fraction row; vfRowCount= " +
              std::to_string(s.vfRowCount));
    }
    // A refined history has more rows than the stored result holds: it is
    // computed for this run alone, and no file is written or replaced.
    if (s.grid.resolution > 1) {
      runTundishModel(s, rs, s.nstrand, s.sectionDim1, s.sectionDim2, s.lastContentTonnes);
      s.ntds = s.ntendtds;
      return;
    }
    const std::string fileName = tundishFileChoice(s, rs);
    // The history is written to the file only once it is complete, so that a
    // run stopped inside the model leaves an earlier stored result intact.
    std::ostringstream history;
    rs.tun = &history;
    try {
      runTundishModel(s, rs, s.nstrand, s.sectionDim1, s.sectionDim2, s.lastContentTonnes);
    } catch (...) {
      rs.tun = nullptr;
      throw;
    }
    rs.tun = nullptr;
    // Written under a temporary name and put in place once complete: a run
    // that stops before leaves the earlier stored result as it was.
    int err = 0;
    if (!replaceFile(rs, fileName, history.str(), &err)) cannotCreate(rs, fileName, err);
    s.ntds = s.ntendtds;
  } else if (s.tundishMode > 0) {
    s.tundishFlag = 1;
    const std::string name = tundishFileName(s);
    if (s.grid.resolution > 1) {
      inputError(rs, "Error: the deck reuses the stored tundish result " + name + " (tundishMode " +
                         std::to_string(s.tundishMode) +
                         "), which holds the outlet history of resolution 1 only; run it at "
                         "resolution 1, or compute the history (tundishMode -1)");
    }
    std::error_code ec;
    const bool present =
        rs.givenFiles.contains(name) || std::filesystem::exists(jobPath(rs, name), ec);
    std::istream* in = present ? openForReading(rs, name) : nullptr;
    if (!in) stopWith(rs, {Dest::Console}, {"Error: Can not find data file ", name});
    rs.tunIn.in = in;
    rs.tunIn.name = name;
    rs.tunIn.lineNo = 0;
    readTundishResult(s, rs, rs.tunIn);
    // Without a volume-fraction row the deck gives no history of its own to
    // hold the stored one to.
    if (rs.storedTundishMustFit && s.vfRowCount >= 1) {
      const auto deck = std::make_unique<CaseStore>(s);
      const std::string misfit = storedHistoryMisfit(s, *deck, s.nstrand, s.sectionDim1,
                                                     s.sectionDim2, s.lastContentTonnes);
      if (!misfit.empty()) {
        inputError(rs, "Error: the stored tundish result " + name +
                           " is not the history this deck gives: " + misfit +
                           "; compute it again (tundishMode -1), or korva run --force reuses it "
                           "as it stands");
      }
    }
  } else {
    s.tundishFlag = 0;
  }
}

}  // namespace korva
