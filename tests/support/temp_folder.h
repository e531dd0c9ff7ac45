// A folder of a test's own and the files in it: a fresh empty folder under
// the system's temporary folder, removed at the end of its scope, and whole
// files read and written as bytes. The benchmarks and the fuzz targets use
// the folder too.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace korva::testing {

namespace fs = std::filesystem;

// Named after the process and a counter, so that the tests of several
// processes (ctest -j) and several folders of one test never meet.
struct TempFolder {
  fs::path path;
  TempFolder() {
    static std::atomic<int> counter{0};
    path = fs::temp_directory_path() /
           ("korva-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
};

inline std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// The text with CR LF line ends, as an editor on Windows saves it.
inline std::string withCrLf(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

#ifdef KORVA_SOURCE_DIR
// A file of the source tree (examples, docs, the reference set).
inline fs::path sourcePath(const std::string& relative) {
  return fs::path(KORVA_SOURCE_DIR) / relative;
}
#endif

}  // namespace korva::testing
