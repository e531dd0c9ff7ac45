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

}  // namespace korva::testing
