// Headless Chromium for tests that load a page as a reader's browser would.
//
// The browser runs with a fresh profile folder of its own and with every
// background service off (no network use of its own), in headless mode; the
// sandbox is turned off only when the test runs as root, where Chromium
// refuses to start with it. Its log goes to standard error, where the test
// looks for the messages the page caused.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/korva_process.h"
#include "report/page_checks.h"

extern char** environ;

namespace korva::testing {

// The Chromium program: $KORVA_CHROMIUM, else the first of "chromium" and
// "chromium-browser" found on the PATH.
inline std::optional<fs::path> findChromium() {
  if (const char* given = std::getenv("KORVA_CHROMIUM"); given && *given) return fs::path(given);
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  for (const char* name : {"chromium", "chromium-browser"}) {
    std::istringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
      const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  return std::nullopt;
}

struct BrowserRun {
  int status = -1;       // exit status; -1 when it had to be stopped
  std::string output;    // standard output (the DOM with --dump-dom)
  std::string log;       // standard error: the browser's log
};

// Runs Chromium headless on the page at `page` with the extra arguments
// (--dump-dom, --screenshot=..., --print-to-pdf=...); stops it after
// `timeout` seconds.
inline BrowserRun runChromium(const fs::path& chromium, const fs::path& page,
                              const std::vector<std::string>& extra, const fs::path& work,
                              int timeout = 90) {
  const fs::path profile = work / "chromium-profile";
  fs::create_directories(profile);
  std::vector<std::string> args = {chromium.string(),
                                   "--headless",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--user-data-dir=" + profile.string(),
                                   "--enable-logging=stderr",
                                   "--v=0"};
  if (::geteuid() == 0) args.push_back("--no-sandbox");
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back("file://" + fs::absolute(page).string());

  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  const fs::path out = work / "chromium.out", err = work / "chromium.err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A process group of its own, so that a browser that hangs is stopped
  // together with the helpers it started.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = -1;
  BrowserRun run;
  const int spawned = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (spawned != 0) {
    run.log = "cannot start " + chromium.string();
    return run;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout);
  int raw = 0;
  for (;;) {
    const pid_t done = ::waitpid(pid, &raw, WNOHANG);
    if (done == pid) {
      run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &raw, 0);
      run.log = "stopped after " + std::to_string(timeout) + " s\n";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Helpers of the browser that outlived it.
  ::kill(-pid, SIGKILL);
  run.output = readFile(out);
  run.log += readFile(err);
  return run;
}

// The lines of the browser's log that the page caused: messages of its
// console (a blocked fetch, a parse error, a script error), failed loads.
// The log's other lines (the sandbox, D-Bus, the GPU of the machine) are not
// about the page.
inline std::vector<std::string> pageErrors(const std::string& log) {
  std::vector<std::string> found;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find(":CONSOLE") != std::string::npos || line.find("net::ERR") != std::string::npos ||
        line.find("Failed to load") != std::string::npos ||
        line.find("Page load failed") != std::string::npos ||
        line.find("Not allowed to load") != std::string::npos ||
        line.find("Content Security Policy") != std::string::npos)
      found.push_back(line);
  }
  return found;
}

// A page of a command loaded as a reader would load it: nothing to fetch, no
// error in the browser's log, and a screenshot of the given size that is
// more than a blank page. Returns the rendered DOM for the caller's checks
// (empty when the browser failed, which the checks here report).
inline std::string renderedPage(const fs::path& chromium, const fs::path& page, const fs::path& work,
                                const std::string& windowSize, std::size_t minPngBytes) {
  EXPECT_TRUE(fetchesIn(readFile(page)).empty()) << page;
  const BrowserRun dom = runChromium(chromium, page, {"--dump-dom"}, work);
  EXPECT_EQ(dom.status, 0) << dom.log;
  const auto errors = pageErrors(dom.log);
  EXPECT_TRUE(errors.empty()) << errors.front();
  const fs::path png = work / "page.png";
  const BrowserRun shot = runChromium(chromium, page,
                                      {"--window-size=" + windowSize, "--screenshot=" + png.string()},
                                      work);
  EXPECT_EQ(shot.status, 0) << shot.log;
  const std::string image = fs::exists(png) ? readFile(png) : std::string();
  EXPECT_EQ(image.substr(1, 3), "PNG");
  EXPECT_GT(image.size(), minPngBytes);  // a blank page compresses to a few kilobytes
  return dom.status == 0 ? dom.output : std::string();
}

// The pages of a PDF as Chromium writes it: the /Count of its page tree.
inline int pdfPages(const std::string& pdf) {
  std::smatch m;
  if (!std::regex_search(pdf, m, std::regex(R"(/Type /Pages[^>]*/Count (\d+))"))) return -1;
  return std::stoi(m[1]);
}

// The lines of text on each page of a PDF, by pdftotext (poppler-utils);
// empty where pdftotext is not installed.
inline std::vector<int> linesPerPage(const fs::path& pdf, int pages) {
  std::vector<int> out;
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) return out;
  for (int p = 1; p <= pages; ++p) {
    const std::string command = "pdftotext -layout -f " + std::to_string(p) + " -l " +
                                std::to_string(p) + " '" + pdf.string() + "' -";
    FILE* in = ::popen(command.c_str(), "r");
    if (!in) return {};
    int lines = 0;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, in))
      if (std::string(buffer).find_first_not_of(" \t\n\f") != std::string::npos) ++lines;
    ::pclose(in);
    out.push_back(lines);
  }
  return out;
}

// The page as A4 prints it, measured in the browser: a copy of the page with
// its print rules in force on a screen of the printed width (186 mm, A4
// less the margins, at 96 px to the inch) and a script, let in by the
// copy's policy alone, that writes onto the body what it measured: the
// smallest text in points (an SVG text's font size times its drawing's
// scale, any other text its font size) and which text it is, and the parts
// of the page in their order in the DOM.
struct PrintLook {
  std::string dom;
  double smallestPt = 0;
  std::string smallestText;
};

inline PrintLook lookAsPrinted(const fs::path& chromium, const fs::path& page,
                               const fs::path& work) {
  std::string text = readFile(page);
  const std::string policy = "style-src 'unsafe-inline'\">";
  const std::size_t at = text.find(policy);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos)
    text.replace(at, policy.size(), "style-src 'unsafe-inline'; script-src 'unsafe-inline'\">");
  for (std::size_t p = text.find("@media print"); p != std::string::npos;
       p = text.find("@media print", p))
    text.replace(p, 12, "@media all  ");
  text.insert(text.rfind("</body>"), R"(<script>
(function () {
  let least = 1e9, which = '';
  const take = (px, what) => { if (px < least) { least = px; which = what; } };
  for (const svg of document.querySelectorAll('svg')) {
    const scale = svg.getBoundingClientRect().width / svg.viewBox.baseVal.width;
    for (const t of svg.querySelectorAll('text'))
      take(parseFloat(getComputedStyle(t).fontSize) * scale, t.textContent);
  }
  for (const e of document.body.querySelectorAll('*')) {
    if (e.closest('svg') || e.tagName === 'SCRIPT') continue;
    for (const n of e.childNodes)
      if (n.nodeType === 3 && n.textContent.trim()) take(parseFloat(getComputedStyle(e).fontSize), n.textContent.trim());
  }
  document.body.setAttribute('data-smallest-pt', (least * 0.75).toFixed(2));
  document.body.setAttribute('data-smallest-text', which.slice(0, 60));
})();
</script>
)");
  const fs::path copy = work / "as-printed.html";
  writeFile(copy, text);
  const BrowserRun dom = runChromium(
      chromium, copy, {"--window-size=703,1200", "--hide-scrollbars", "--dump-dom"}, work);
  EXPECT_EQ(dom.status, 0) << dom.log;
  const auto errors = pageErrors(dom.log);
  EXPECT_TRUE(errors.empty()) << errors.front();
  PrintLook look;
  look.dom = dom.output;
  std::smatch m;
  if (std::regex_search(dom.output, m, std::regex(R"re(data-smallest-pt="([0-9.]+)")re")))
    look.smallestPt = std::stod(m[1]);
  if (std::regex_search(dom.output, m, std::regex(R"re(data-smallest-text="([^"]*)")re")))
    look.smallestText = m[1];
  return look;
}

// A page printed to A4 as a reader's browser prints it (no header or footer
// of the browser's own): the PDF's text, its number of pages and the lines
// of text on each.
struct PrintedPage {
  std::string pdf;
  int pages = -1;
  std::vector<int> lines;
};

inline PrintedPage printToA4(const fs::path& chromium, const fs::path& page, const fs::path& work) {
  const fs::path pdf = work / (page.stem().string() + ".pdf");
  const BrowserRun print = runChromium(
      chromium, page, {"--no-pdf-header-footer", "--print-to-pdf=" + pdf.string()}, work);
  EXPECT_EQ(print.status, 0) << print.log;
  PrintedPage printed;
  printed.pdf = fs::exists(pdf) ? readFile(pdf) : std::string();
  printed.pages = pdfPages(printed.pdf);
  printed.lines = linesPerPage(pdf, printed.pages);
  return printed;
}

// What is wrong with a print of an example's page, empty when nothing: A4,
// one to three pages, each a page's worth of text (a heading with a short
// table and a paragraph under it has some twenty lines); a page printed
// alone needs only more than a heading and a line or two.
inline std::string printProblem(const PrintedPage& printed) {
  if (printed.pdf.find("/MediaBox [0 0 594.9") == std::string::npos) return "not A4";
  if (printed.pages < 1 || printed.pages > 3) return std::to_string(printed.pages) + " pages";
  for (std::size_t p = 0; p < printed.lines.size(); ++p) {
    if (printed.lines[p] < (printed.lines.size() == 1 ? 8 : 30))
      return "page " + std::to_string(p + 1) + " holds " + std::to_string(printed.lines[p]) +
             " lines of text";
  }
  return "";
}

}  // namespace korva::testing
