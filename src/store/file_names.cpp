#include "store/file_names.h"

namespace korva {

namespace {

const char* const kAllowed =
    "printable ASCII characters (blanks allowed), without '/' or '\\', and not beginning with "
    "'.' or '-'";

}  // namespace

bool isSafeName(std::string_view text) {
  if (!text.empty() && (text.front() == '.' || text.front() == '-')) return false;
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c > 0x7e || c == '/' || c == '\\') return false;
  }
  return true;
}

std::string shownText(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string shown;
  std::size_t count = 0;
  for (char ch : text) {
    if (++count > 40) {
      shown += "...";
      break;
    }
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c <= 0x7e) {
      shown += ch;
    } else {
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 15];
    }
  }
  return shown;
}

std::string checkJobId(std::string_view typed) {
  if (isSafeName(typed)) return {};
  return "Error: job identifier '" + shownText(typed) +
         "' refused: a job identifier is up to four " + kAllowed;
}

std::string checkFileName(std::string_view typed) {
  if (isSafeName(typed)) return {};
  return "Error: file name '" + shownText(typed) + "' refused: a file name is " + kAllowed;
}

}  // namespace korva
