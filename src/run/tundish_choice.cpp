#include "run/tundish_choice.h"

#include <filesystem>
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
void checkTypedName(const CaseStore& s, RunStreams& rs, const std::string& typed,
                    const std::string& fileName) {
  const std::string refused = checkFileName(typed);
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

// The name of the .tun file for the compute mode, after the overwrite
// dialogue (trailing blanks of the typed field dropped).
std::string tundishFileChoice(CaseStore& s, RunStreams& rs) {
  std::string name = tundishFileName(s);
  // The file's name: a typed field's trailing blanks are padding, not part
  // of it.
  std::string fileName = name;
  std::string retyped;  // the new name as typed, when one was
  std::error_code ec;
  if (rs.askBeforeReplacing && std::filesystem::exists(jobPath(rs, name), ec)) {
    writeRecord(rs, {Dest::Console}, existsLayout(), {name});
    // Only a clear yes replaces the stored result; a no asks for another
    // name, anything else asks again.
    if (!askYesNo(rs, "Do you want to overwrite this file (y/n)",
                  "Error: console input ended before an answer")) {
      writeRecord(rs, {Dest::Console}, renameLayout());
      // "(1X,A)": the first character is skipped, the next eight are the
      // name, padded with blanks.
      const std::string typed = readConsoleAnswer(rs);
      FixedText<8> field(typed.size() > 1 ? std::string_view(typed).substr(1) : std::string_view());
      name.assign(field.view());
      fileName.assign(field.trimmed());
      retyped = typed.size() > 1 ? typed.substr(1) : std::string();
      retyped.erase(retyped.find_last_not_of(' ') + 1);
    }
  }
  if (fileName.empty()) cannotCreate(rs, name);
  if (!retyped.empty()) checkTypedName(s, rs, retyped, fileName);
  return fileName;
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
    std::error_code ec;
    const bool present =
        rs.givenFiles.contains(name) || std::filesystem::exists(jobPath(rs, name), ec);
    std::istream* in = present ? openForReading(rs, name) : nullptr;
    if (!in) stopWith(rs, {Dest::Console}, {"Error: Can not find data file ", name});
    rs.tunIn.in = in;
    rs.tunIn.name = name;
    rs.tunIn.lineNo = 0;
    readTundishResult(s, rs, rs.tunIn);
  } else {
    s.tundishFlag = 0;
  }
}

}  // namespace korva
