/*
 * Decides which names may be used for jobs, decks and files, and words the refusal when one may
 * not. The checks return an empty string for an acceptable name and the message otherwise, so
 * callers test for emptiness. Typed text passes through shownText before it is quoted, which keeps
 * control bytes out of the messages. The deck output check builds on the deck name check and adds
 * a suggested name.
 */
#include "store/file_names.h"

#include <algorithm>
#include <cctype>

namespace korva {

namespace {

const char* const kAllowed =
    "printable ASCII characters (blanks allowed), without '/' or '\\', and not beginning with "
    "'.' or '-'";

}  // namespace

bool isSafeName(std::string_view text) {
  if (!text.empty() && (text.front() == '.' || text.front() == '-')) return false;
  for (char ch : text) {
    // Where char is signed, bytes from 0x80 up would be negative; the cast makes them compare
    // above 0x7e. Empty text passes this function.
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
    // The limit counts input bytes, not characters produced: an escaped byte takes four places but
    // counts once. Text of 40 bytes is shown whole, the 41st becomes the dots.
    if (++count > 40) {
      shown += "...";
      break;
    }
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c <= 0x7e) {
      shown += ch;
    } else {
      shown += "\\x";
      // The high four bits come first: byte 0x1b gives digits 1 and 11, shown as \x1b.
      shown += kHex[c >> 4];
      shown += kHex[c & 15];
    }
  }
  return shown;
}

int firstControlByte(std::string_view text) {
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f) return c;
  }
  // Minus one marks that none was found, because 0 is itself a possible result, for a NUL byte.
  return -1;
}

std::string controlByteProblem(std::string_view typed) {
  const int c = firstControlByte(typed);
  if (c < 0) return {};
  std::string text = "'";
  text.append(shownText(typed))
      .append("' holds the control character ")
      .append(shownText(std::string(1, static_cast<char>(c))))
      .append(", which no name given to korva may hold");
  return text;
}

std::string checkJobId(std::string_view typed) {
  if (isSafeName(typed)) return {};
  return "Error: job identifier '" + shownText(typed) +
         "' refused: a job identifier is up to four " + kAllowed;
}

namespace {

// A name in single quotes, shown as the messages show typed text.
std::string quotedName(std::string_view name) {
  std::string q = "'";
  q.append(shownText(name)).append("'");
  return q;
}

}  // namespace

std::string deckNameProblem(std::string_view fileName) {
  constexpr std::string_view kDeck = ".inp";
  if (!fileName.ends_with(kDeck)) return quotedName(fileName) + " does not end in .inp";
  // The suffix is known to be present here, so the subtraction cannot go below zero; a name of
  // just .inp leaves an empty id.
  const std::string_view id = fileName.substr(0, fileName.size() - kDeck.size());
  if (id.size() != kJobIdLength) {
    std::string problem = quotedName(id);
    problem.append(" has ").append(std::to_string(id.size())).append(" character");
    if (id.size() != 1) problem += 's';
    return problem;
  }
  if (!isSafeName(id)) return quotedName(id) + " is not a name a job identifier may have";
  return {};
}

std::string suggestedDeckName(std::string_view jobId, char mark) {
  std::string id(jobId.substr(0, std::min(jobId.size(), kJobIdLength - 1)));
  // Cuts or pads to one less than the full length, leaving the last place for the mark. At length
  // 4, job ab with mark x gives ab_x.inp; job abcx would get its own name back, so the mark is
  // raised to abcX.inp.
  id.resize(kJobIdLength - 1, '_');
  id += mark;
  if (id == jobId) id.back() = static_cast<char>(std::toupper(static_cast<unsigned char>(mark)));
  return id + ".inp";
}

std::string deckOutputProblem(std::string_view output, std::string_view jobId, char mark) {
  const std::size_t slash = output.rfind('/');
  // Index of the first character after the last slash, or 0 without one: for out/ab.inp it is 4,
  // so out/ is kept in front of the suggestion.
  const std::size_t name = slash == std::string_view::npos ? 0 : slash + 1;
  const std::string problem = deckNameProblem(output.substr(name));
  if (problem.empty()) return {};
  return "-o " + shownText(output) + " writes a deck, and korva run takes a deck only by its " +
         std::to_string(kJobIdLength) + "-character job identifier and .inp (" + problem +
         "): name it " + std::string(output.substr(0, name)) + suggestedDeckName(jobId, mark) +
         ", for example";
}

std::string checkFileName(std::string_view typed) {
  if (isSafeName(typed)) return {};
  return "Error: file name '" + shownText(typed) + "' refused: a file name is " + kAllowed;
}

}  // namespace korva
