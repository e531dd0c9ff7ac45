/*
 * Runs one `korva history` action from its checks to its output, as text or as JSON. runHistoryJob
 * works in a fixed order: it refuses options that belong to another action, checks the times,
 * reads the input files of add and samples, then opens the database and branches on the action.
 * For add, recordedRun builds the run to store from the job's deck and result file. For samples,
 * samplesOf checks a CSV against the elements of the run already stored, and for report,
 * reportAccuracy hands runs and samples to the accuracy code. A step that fails returns its error
 * before the action prints its result.
 */
#include "history/history_job.h"

#include <cmath>
#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>

#include "calibrate/samples.h"
#include "history/history_db.h"
#include "history/history_page.h"
#include "history/history_report.h"
#include "run/case_in_memory.h"
#include "store/job_files.h"
#include "store/whole_file.h"
#include "textio/csv.h"
#include "textio/number_text.h"
#include "version/version.h"

namespace korva {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The size test comes first, so a caller may ask about positions past the end of s and get false;
// isoTimeProblem leans on this as it walks a text of unknown length. Only 0 to 9 pass, so a sign
// or blank that std::stoi would accept is refused.
bool digitsAt(const std::string& s, std::size_t from, std::size_t count) {
  if (s.size() < from + count) return false;
  for (std::size_t i = from; i < from + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

// Needs digitsAt to have passed for the same range, because std::stoi throws on text that starts
// with no number and nothing here catches it. From 5, count 2 of "2024-03-09" gives 3.
int numberAt(const std::string& s, std::size_t from, std::size_t count) {
  return std::stoi(s.substr(from, count));
}

// A text of nothing but blanks, tabs and carriage returns gives an empty string, which recordedRun
// then takes as a title that names no caster.
std::string trimmed(std::string_view s) {
  const std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string_view::npos) return {};
  const std::size_t b = s.find_last_not_of(" \t\r");
  return std::string(s.substr(a, b - a + 1));
}

// The caster a deck's title names: its text before the first ':', the
// whole title when it has none.
std::string casterOfTitle(const std::string& title) {
  // For a title without ':' find gives npos, and substr cuts that count at the end of the text, so
  // the whole title needs no case of its own. "CC2 : A to B" gives "CC2".
  return trimmed(std::string_view(title).substr(0, title.find(':')));
}

// Today's date (UTC) at the clock time of the ladle opening.
std::string ladleOpenToday(float clockSeconds) {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  long s = std::lround(static_cast<double>(clockSeconds));
  // In C++ the remainder keeps the sign of the dividend, hence the second step, which brings any
  // count into 0 to 86399: -60 becomes 86340, that is 23:59:00, and 90000 becomes 3600, 01:00:00.
  // The date stays today's in both cases.
  s = ((s % 86400) + 86400) % 86400;
  tm.tm_hour = static_cast<int>(s / 3600);
  tm.tm_min = static_cast<int>(s / 60 % 60);
  tm.tm_sec = static_cast<int>(s % 60);
  char text[32];
  // No zone is written, and isoSeconds applies no offset to a time without one. The text takes 19
  // characters and its terminator, well within the buffer.
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &tm);
  return text;
}

json entryJson(const HistoryEntry& e) {
  return json{{"job", e.job},
              {"caster", e.caster},
              {"at", e.at},
              {"holds", e.holds},
              {"samples", e.samples}};
}

// A cut that is absent becomes null, so its key is still there for whoever reads the JSON.
json cutJson(const std::optional<double>& d) { return d ? json(*d) : json(); }

std::string cutText(const std::optional<double>& d) {
  return d ? fixedText(*d, 3) + " m" : std::string("none");
}

// Undoes the comma join of recordedRun, which works as long as no code holds a comma itself. "a,b"
// gives two entries; an empty text gives none, so show prints an empty array. Without a further
// comma, from ends up past the size and the loop stops.
std::vector<std::string> splitReasons(const std::string& reasons) {
  std::vector<std::string> all;
  std::size_t from = 0;
  while (from < reasons.size()) {
    const std::size_t comma = reasons.find(',', from);
    const std::size_t end = comma == std::string::npos ? reasons.size() : comma;
    all.push_back(reasons.substr(from, end - from));
    from = end + 1;
  }
  return all;
}

std::string holdsText(bool holds, const std::string& reasons) {
  return holds ? "the answer holds" : "the answer does not hold (" + reasons + ")";
}

// The run of a job as recorded: its deck, the model-section file it names,
// its JOB.json and what they say.
Result<HistoryRun> recordedRun(const HistoryJob& job) {
  HistoryRun r;
  r.job = job.jobId;
  r.deckName = job.jobId + ".inp";
  std::string error;
  // The deck is kept whole, as text, because the history stores the run's inputs and not only
  // their results.
  if (!readWholeFile(inFolder(job.folder, r.deckName), r.deckName, &r.deckText, &error)) {
    return Error::plain(error);
  }
  CaseInput input;
  input.jobId = job.jobId;
  input.deckText = r.deckText;
  input.folder = job.folder;
  // The deck is parsed from the text just read and not from the disk again, so the title, the
  // ladle opening and the model-section name used below belong to the very text that is recorded.
  const std::unique_ptr<CaseStore> read = readDeckInMemory(input);
  if (read == nullptr) {
    return Error::inFile(r.deckName, "the deck cannot be read (korva check " + job.jobId +
                                         " says why); nothing recorded");
  }
  r.modelName = modelSectionFile(*read);
  // A deck that names no model-section file leaves both the name and the text empty, and show
  // prints "none" for it. A file that is named has to be readable, or the job is not recorded.
  if (!r.modelName.empty() &&
      !readWholeFile(inFolder(job.folder, r.modelName), r.modelName, &r.modelText, &error)) {
    return Error::plain(error);
  }
  const std::string jsonName = job.jobId + ".json";
  if (!readWholeFile(inFolder(job.folder, jsonName), jsonName, &r.resultJson, &error)) {
    return Error::plain(error + " (korva run " + job.jobId + " writes it)");
  }
  // One handler serves the whole block: parse throws json::exception on malformed text, and at and
  // get throw it for a missing key or a wrong type, so each of these ends as an error that names
  // the file.
  try {
    const json j = json::parse(r.resultJson);
    // Without this test a result copied or renamed from another job would be stored under this
    // job's name, with the other job's cuts.
    if (j.at("job").get<std::string>() != job.jobId) {
      return Error::inFile(jsonName, "is the result of job '" + j.at("job").get<std::string>() +
                                         "', not of '" + job.jobId + "'");
    }
    r.korvaVersion = j.at("program").at("version").get<std::string>();
    r.modelVersion = j.at("program").at("model_version").get<std::string>();
    r.holds = j.at("verdict").at("holds").get<bool>();
    // Results written before runs could be refined carry no resolution.
    r.resolution = j.contains("resolution") ? j.at("resolution").get<int>() : 1;
    // A reason may be a plain string or an object with a code. Both are reduced to the code and
    // joined with commas, the form that splitReasons takes apart again.
    for (const json& reason : j.at("verdict").at("reasons")) {
      const std::string code =
          reason.is_string() ? reason.get<std::string>() : reason.at("code").get<std::string>();
      r.reasons += (r.reasons.empty() ? "" : ",") + code;
    }
    const json& selected = j.at("selected");
    // A value that is no number, such as null, leaves the cut empty. The keys themselves must be
    // present, since at throws when one is missing.
    if (selected.at("dold").is_number()) r.dold = selected.at("dold").get<double>();
    if (selected.at("dnew").is_number()) r.dnew = selected.at("dnew").get<double>();
  } catch (const json::exception& e) {
    return Error::inFile(jsonName, std::string("not a result korva wrote: ") + e.what());
  }
  // The option wins over the title. An empty caster is refused just below, because the report can
  // be narrowed to a caster by its name.
  r.caster = job.caster.empty() ? casterOfTitle(read->deckTitle) : job.caster;
  if (r.caster.empty()) {
    return Error::inFile(r.deckName, "its title names no caster; give one with --caster NAME");
  }
  // A time given with --at has already passed isoTimeProblem in runHistoryJob, and it is stored as
  // it was typed.
  r.at = job.at.empty() ? ladleOpenToday(read->ladleOpenTime) : job.at;
  r.tag = job.tag;
  return r;
}

// The samples of a file, the calibration's columns with the optional slab,
// time and method, each row checked against the recorded run's elements.
Result<std::vector<HistorySample>> samplesOf(const std::string& text, const std::string& name,
                                             const HistoryRun& run) {
  // The text is read twice: readSamples gives the typed columns that the calibration knows, and
  // readCsv gives the optional columns by name. The line number joins the two further down.
  const Result<std::vector<Sample>> read = readSamples(text, name);
  if (!read.ok()) return read.error();
  const Result<CsvTable> table = readCsv(text, name);
  if (!table.ok()) return table.error();
  // The names come from the recorded result and not from the job's folder, so samples can be
  // attached when that folder has changed or gone.
  std::vector<std::string> elements;
  try {
    const json result = json::parse(run.resultJson);
    for (const json& e : result.at("case").at("elements")) {
      elements.push_back(trimmed(e.at("name").get<std::string>()));
    }
  } catch (const json::exception&) {
    return Error::plain("the recorded result of " + run.job + " names no elements");
  }
  const CsvRow& header = table->rows.front();
  // A column the header lacks has a negative index, which the copy loop below skips, so its field
  // stays empty.
  const int extra[3] = {csvColumn(header, "slab"), csvColumn(header, "time"),
                        csvColumn(header, "method")};
  std::vector<HistorySample> all;
  for (const Sample& s : *read) {
    bool known = false;
    for (const std::string& e : elements) known = known || e == trimmed(s.element);
    // One unknown element refuses the whole file with the line it stands on, so no partial set is
    // returned.
    if (!known) {
      return Error::at(name, s.line,
                       "element '" + s.element + "' is not one of " + run.job + "'s elements");
    }
    // The profile is kept as text because the report later selects samples by the profile's name.
    HistorySample h{s.line, s.position, s.element, profileKindName(s.where), s.value, {}, {}, {}};
    for (const CsvRow& row : table->rows) {
      // Rows are matched by line number and not by index, since the table's first row is the
      // header and the samples have none.
      if (row.line != s.line) continue;
      std::string* into[3] = {&h.slab, &h.time, &h.method};
      for (int k = 0; k < 3; ++k) {
        const int c = extra[k];
        // A row may be shorter than the header; a field beyond its end is left empty instead of
        // being read.
        if (c >= 0 && static_cast<std::size_t>(c) < row.fields.size()) *into[k] = row.fields[c];
      }
    }
    all.push_back(std::move(h));
  }
  return all;
}

// Add and samples ask this before they read their files, show and remove once the database is
// open.
Status needJob(const HistoryJob& job) {
  if (job.jobId.empty()) return Error::plain("'" + job.action + "' needs TRANSITION, a job");
  return Status::fine();
}

// Tells two failures apart: a query that fails returns its own error, while one that finds nothing
// gives an empty optional, which becomes an error naming the database. On success both layers are
// taken off, so callers get the plain run.
Result<HistoryRun> recorded(HistoryDb& db, const HistoryJob& job, const std::string& dbName) {
  const Result<std::optional<HistoryRun>> r = db.run(job.jobId);
  if (!r.ok()) return r.error();
  if (!*r) return Error::inFile(dbName, "records no job '" + job.jobId + "'");
  return **r;
}

// The accuracy report: every run and every sample read in one query each,
// the page written whole before the report is printed.
Status reportAccuracy(HistoryDb& db, const HistoryJob& job, const std::string& dbName,
                      std::ostream& out) {
  const Result<std::vector<HistoryReportRun>> runs = db.reportRuns(job.caster);
  if (!runs.ok()) return runs.error();
  // The samples of all jobs are fetched, whatever the filter; accuracyReport uses only those whose
  // run is among the runs it is given.
  const Result<std::vector<HistoryJobSample>> samples = db.allSamples();
  if (!samples.ok()) return samples.error();
  const ReportFilter filter{job.caster, job.since};
  const Result<AccuracyReport> report = accuracyReport(*runs, *samples, filter);
  if (!report.ok()) return report.error();
  if (!job.page.empty()) {
    std::string error;
    if (!writeWholeFile(inFolder(job.base, job.page), job.page.string(),
                        historyPage(*report, dbName, filter), &error)) {
      return Error::plain(error);
    }
  }
  if (job.json) {
    out << accuracyJson(*report);
  } else {
    // The line naming the page goes with the text alone, because with json the stream must hold a
    // single JSON document.
    out << accuracyText(*report, dbName);
    if (!job.page.empty()) out << "page: " << job.page.string() << '\n';
  }
  return Status::fine();
}

}  // namespace

// Walks the text by position, each part checked for length, digits and range before the next.
// isoSeconds reads its fields at the same offsets with no checks of its own, so a form admitted
// here has to be understood there too.
std::string isoTimeProblem(const std::string& s) {
  const std::string why = "'" + s + "' is no date and time as YYYY-MM-DD[THH:MM[:SS]][Z|+HH:MM]";
  // The length is tested before positions 4 and 7 are looked at, so a short text is refused
  // without reading past its end.
  if (!digitsAt(s, 0, 4) || s.size() < 10 || s[4] != '-' || !digitsAt(s, 5, 2) || s[7] != '-' ||
      !digitsAt(s, 8, 2)) {
    return why;
  }
  const int month = numberAt(s, 5, 2), day = numberAt(s, 8, 2);
  if (month < 1 || month > 12 || day < 1 || day > 31) return why;
  // From here on, at is the first position not yet accepted, and each part that passes moves it
  // on. For "2024-03-09T14:30:05Z" it goes 10, 16, 19, 20, which is the size, so the text is
  // valid; anything left over fails the last test.
  std::size_t at = 10;
  if (at < s.size() && (s[at] == 'T' || s[at] == ' ')) {
    if (!digitsAt(s, at + 1, 2) || s.size() < at + 6 || s[at + 3] != ':' ||
        !digitsAt(s, at + 4, 2)) {
      return why;
    }
    if (numberAt(s, at + 1, 2) > 23 || numberAt(s, at + 4, 2) > 59) return why;
    at += 6;
    if (at < s.size() && s[at] == ':') {
      // 60 is admitted for a leap second.
      if (!digitsAt(s, at + 1, 2) || numberAt(s, at + 1, 2) > 60) return why;
      at += 3;
    }
    if (at < s.size() && s[at] == 'Z') {
      ++at;
    } else if (at < s.size() && (s[at] == '+' || s[at] == '-')) {
      // An offset has to end the text, hence the exact size. A zone is looked for only after a
      // time of day: "2024-03-09Z" leaves at on 10 of 11 characters and is refused.
      if (!digitsAt(s, at + 1, 2) || s.size() != at + 6 || s[at + 3] != ':' ||
          !digitsAt(s, at + 4, 2)) {
        return why;
      }
      at += 6;
    }
  }
  return at == s.size() ? std::string() : why;
}

// The action must already be one of kHistoryActions: there is no branch for an unknown one, and
// whatever no earlier branch takes ends in show.
Status runHistoryJob(const HistoryJob& job, std::ostream& out) {
  const std::string dbName = job.database.string();
  // dbName is the path as typed and serves the messages; dbPath is the same path taken from the
  // base folder and serves to open the database.
  const fs::path dbPath = inFolder(job.base, job.database);
  const bool adding = job.action == "add";
  const bool reporting = job.action == "report";
  if (job.action != "samples" && !job.samples.empty()) {
    return Error::plain("'" + job.action + "' takes no SAMPLES");
  }
  if ((job.action == "list" || reporting) && !job.jobId.empty()) {
    return Error::plain("'" + job.action + "' takes no TRANSITION");
  }
  // An option the action has no use for is refused, so that a misplaced one is noticed instead of
  // being ignored. --caster serves two actions, naming the caster for add and narrowing the
  // report, so report is exempt here and has its own test for --at and --tag.
  if (!adding && !reporting && (!job.caster.empty() || !job.at.empty() || !job.tag.empty())) {
    return Error::plain("--caster, --at and --tag belong to 'add'");
  }
  if (reporting && (!job.at.empty() || !job.tag.empty())) {
    return Error::plain("--at and --tag belong to 'add'");
  }
  if (!reporting && (!job.since.empty() || !job.page.empty())) {
    return Error::plain("--since and -o belong to 'report'");
  }
  if (!job.since.empty()) {
    // The same function guards both times, so a text refused here would be refused by isoSeconds
    // as well when the report converts it.
    if (const std::string problem = isoTimeProblem(job.since); !problem.empty()) {
      return Error::plain("--since " + problem);
    }
  }
  if (!job.at.empty()) {
    if (const std::string problem = isoTimeProblem(job.at); !problem.empty()) {
      return Error::plain("--at " + problem);
    }
  }
  // Every input is read and checked before the database is opened: a failed
  // add changes nothing.
  HistoryRun run;
  if (adding) {
    if (const Status s = needJob(job); !s.ok()) return s;
    Result<HistoryRun> r = recordedRun(job);
    if (!r.ok()) return r.error();
    run = std::move(*r);
  }
  std::string samplesText;
  // Only the raw text can be read this early. Checking its rows needs the elements of the recorded
  // run, which are known once the database is open.
  if (job.action == "samples") {
    if (const Status s = needJob(job); !s.ok()) return s;
    if (job.samples.empty()) return Error::plain("'samples' needs TRANSITION and SAMPLES");
    std::string error;
    if (!readWholeFile(inFolder(job.base, job.samples), job.samples.string(), &samplesText,
                       &error)) {
      return Error::plain(error);
    }
  }
  Result<HistoryDb> opened = HistoryDb::open(dbPath, dbName, adding);
  if (!opened.ok()) return opened.error();
  // db refers into opened, which therefore has to live until the function returns.
  HistoryDb& db = *opened;

  if (adding) {
    if (const Status s = db.add(run); !s.ok()) return s;
    // The number of samples is asked of the database after the add instead of being taken as zero.
    const Result<std::vector<HistorySample>> kept = db.samples(run.job);
    if (!kept.ok()) return kept.error();
    const HistoryEntry e{run.job, run.caster, run.at, run.holds,
                         static_cast<std::int64_t>(kept->size())};
    if (job.json) {
      out << entryJson(e).dump(2) << '\n';
    } else {
      out << "recorded " << run.job << " in " << dbName << ": caster '" << run.caster << "', at "
          << run.at << ", " << holdsText(run.holds, run.reasons) << ", " << e.samples
          << " samples\n";
    }
    return Status::fine();
  }
  if (job.action == "list") {
    const Result<std::vector<HistoryEntry>> all = db.list();
    if (!all.ok()) return all.error();
    if (job.json) {
      // Starts as an array so that an empty history prints [] and not null.
      json list = json::array();
      for (const HistoryEntry& e : *all) list.push_back(entryJson(e));
      out << list.dump(2) << '\n';
      return Status::fine();
    }
    out << "job   at                         holds  samples  caster\n";
    for (const HistoryEntry& e : *all) {
      // The widths 6, 27, 7 and 7 are those of the heading above; the two have to be changed
      // together.
      out << padRight(e.job, 6) << padRight(e.at, 27) << padRight(e.holds ? "yes" : "no", 7)
          << padLeft(std::to_string(e.samples), 7) << "  " << e.caster << '\n';
    }
    return Status::fine();
  }
  // Report takes no job, so it has to leave before the test for one.
  if (reporting) return reportAccuracy(db, job, dbName, out);
  if (const Status s = needJob(job); !s.ok()) return s;
  if (job.action == "remove") {
    const Result<bool> removed = db.remove(job.jobId);
    if (!removed.ok()) return removed.error();
    // A query that succeeds may still have found nothing to remove. That is reported as an error,
    // so that a mistyped job does not look removed.
    if (!*removed) return Error::inFile(dbName, "records no job '" + job.jobId + "'");
    if (job.json) {
      out << json{{"job", job.jobId}, {"removed", true}}.dump(2) << '\n';
    } else {
      out << "removed " << job.jobId << " and its samples from " << dbName << '\n';
    }
    return Status::fine();
  }
  // Both remaining actions need the stored run: samples for the elements its rows may name, show
  // for its content. A job that is not recorded ends here for both.
  const Result<HistoryRun> r = recorded(db, job, dbName);
  if (!r.ok()) return r.error();
  if (job.action == "samples") {
    // Only the file's own name, without its folders, goes into the messages and to the database.
    const std::string name = job.samples.filename().string();
    const Result<std::vector<HistorySample>> set = samplesOf(samplesText, name, *r);
    if (!set.ok()) return set.error();
    // The set is complete and checked before it is handed over, so a file with one bad row leaves
    // the job's earlier samples as they were.
    if (const Status s = db.setSamples(job.jobId, name, *set); !s.ok()) return s;
    if (job.json) {
      out << json{{"job", job.jobId}, {"samples", set->size()}}.dump(2) << '\n';
    } else {
      out << "attached " << set->size() << " samples of " << name << " to " << job.jobId << " in "
          << dbName << '\n';
    }
    return Status::fine();
  }
  // show
  const Result<std::vector<HistorySample>> set = db.samples(job.jobId);
  if (!set.ok()) return set.error();
  if (job.json) {
    // A missing model section and a missing cut are written as null and the reasons as an array,
    // so the document has the same keys for every job.
    json j{{"job", r->job},
           {"caster", r->caster},
           {"at", r->at},
           {"tag", r->tag},
           {"deck", r->deckName},
           {"model_section", r->modelName.empty() ? json() : json(r->modelName)},
           {"korva_version", r->korvaVersion},
           {"model_version", r->modelVersion},
           {"resolution", r->resolution},
           {"holds", r->holds},
           {"reasons", splitReasons(r->reasons)},
           {"predicted", {{"dold", cutJson(r->dold)}, {"dnew", cutJson(r->dnew)}}},
           {"samples", set->size()},
           {"added_at", r->addedAt}};
    out << j.dump(2) << '\n';
    return Status::fine();
  }
  // The labels are padded by hand to 15 characters so that the values stand in one column.
  out << "job            " << r->job << "\ncaster         " << r->caster << "\nat             "
      << r->at << "\ntag            " << r->tag << "\ndeck           " << r->deckName
      << "\nmodel section  " << (r->modelName.empty() ? "none" : r->modelName)
      << "\nkorva          " << r->korvaVersion << " (model " << r->modelVersion << ", resolution "
      << r->resolution << ")\nverdict        " << holdsText(r->holds, r->reasons)
      << "\npredicted dold " << cutText(r->dold) << "\npredicted dnew " << cutText(r->dnew)
      << "\nsamples        " << set->size() << "\nadded          " << r->addedAt << '\n';
  return Status::fine();
}

}  // namespace korva
