// Checks the shape of the message catalogue ZEVMSGS: one well-formed line per
// message, identifiers unique and ascending, parameters %1..%N without gaps.
// Whether N matches the message table is checked where the table lives.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The log hands the catalogue a 256-byte buffer; a line whose fixed text
// already fills it could never show its parameters.
constexpr std::size_t kTextCapacity = 256;
// The highest parameter number a text may use. It also stops the digit loop early:
// "%12345678901234567890" reads 1, then 12, and stops there, so n never overflows and the line is
// reported as outside %1 to %10.
constexpr int kMaxParms = 10;

// The parsed parts of one line. checkLine fills it only for a line it accepts.
struct CatalogueLine {
  int number = 0;
  char severity = ' ';
  std::string text;
  int numParms = 0;
};

// This compares ASCII codes directly, so the result does not depend on the locale.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Returns an empty string when the line is well formed (and fills *out),
// otherwise what is wrong with it.
std::string checkLine(const std::string& line, CatalogueLine* out) {
  // The limit applies to the whole line, identifier included, and is checked first. A line of
  // exactly 256 characters passes.
  if (line.size() > kTextCapacity) return "longer than " + std::to_string(kTextCapacity) + " characters";
  for (char c : line) {
    // With a signed char, bytes 0x80 and up are negative and fall under 0x20. With an unsigned
    // char they exceed 0x7E. Either way a non-ASCII byte is rejected, and so are tab and carriage
    // return.
    if (c < 0x20 || c > 0x7E) return "contains a character that is not printable ASCII";
  }
  // Ten is eight identifier characters, one blank and at least one text character. So "ZEV0007I "
  // (nine characters) is too short.
  if (line.size() < 10) return "is too short for an identifier and a text";
  if (line.compare(0, 3, "ZEV") != 0) return "does not start with ZEV";
  // Positions 3 to 6 must be digits. "ZEV007I" fails here at 'I'. "ZEV12345I" passes here, and its
  // fifth digit then fails the severity check.
  for (std::size_t i = 3; i < 7; ++i) {
    if (!isDigit(line[i])) return "identifier has no four-digit number";
  }
  const char severity = line[7];
  if (severity != 'I' && severity != 'W' && severity != 'E' && severity != 'S') {
    return "identifier has no severity letter I, W, E or S";
  }
  if (line[8] != ' ') return "identifier is not followed by one blank";
  const std::string text = line.substr(9);
  if (text.empty()) return "text is empty";
  if (text.front() == ' ') return "text starts with a blank";
  if (text.back() == ' ') return "text ends with a blank";

  // Parameter numbers seen so far. Its size and its highest member reveal duplicates and gaps.
  std::set<int> used;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    std::size_t j = i + 1;
    int n = 0;
    while (j < text.size() && isDigit(text[j]) && n <= kMaxParms) n = n * 10 + (text[j++] - '0');
    // No digit follows the '%', as in "Fifty % done" or a '%' at the end of the line.
    if (j == i + 1) return "has a % that is not a parameter %1 to %10";
    if (n < 1 || n > kMaxParms) return "has a parameter outside %1 to %10";
    if (!used.insert(n).second) return "uses parameter %" + std::to_string(n) + " twice";
    // The loop's ++i then lands on the first character after the digits.
    i = j - 1;
  }
  // The set holds distinct positive numbers, so its size equals its highest member only when it is
  // exactly 1..N. For {1,3} the size is 2 and the maximum is 3, which is a gap. For {2} the size
  // is 1 and the maximum is 2.
  const int numParms = used.empty() ? 0 : *used.rbegin();
  if (static_cast<int>(used.size()) != numParms) return "parameters are not %1..%N without gaps";

  if (out != nullptr) {
    // The four characters were checked to be digits above, so stoi sees only "0000".."9999".
    out->number = std::stoi(line.substr(3, 4));
    out->severity = severity;
    out->text = text;
    out->numParms = numParms;
  }
  // An empty string means the line is well formed.
  return "";
}

// A non-empty ZEV_MSG_PATH wins over the build-time ZEV_MESSAGES_DIR. With neither, the result is
// the bare name ZEVMSGS, opened relative to the working directory.
std::string cataloguePath() {
  std::string dir;
  if (const char* env = std::getenv("ZEV_MSG_PATH"); env != nullptr && *env != '\0') {
    dir = env;
  } else {
#ifdef ZEV_MESSAGES_DIR
    dir = ZEV_MESSAGES_DIR;
#endif
  }
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + "ZEVMSGS";
}

// The file is read in binary so carriage returns and the final line end survive for
// EveryLineIsWellFormed to see. getline drops each '\n' but keeps any '\r'.
class MessageCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = cataloguePath();
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "cannot open " << path;
    contents_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ASSERT_FALSE(contents_.empty()) << path << " is empty";
    std::istringstream lines(contents_);
    // A final '\n' yields no extra empty line. An empty line in the middle becomes an empty string
    // and fails as too short.
    for (std::string line; std::getline(lines, line);) lines_.push_back(line);
  }

  std::string contents_;
  std::vector<std::string> lines_;
};

TEST_F(MessageCatalogue, EveryLineIsWellFormed) {
  // back() is valid because SetUp asserted the contents are not empty, and a failed assertion in
  // SetUp skips the test body.
  EXPECT_EQ(contents_.back(), '\n') << "the last line has no line end";
  EXPECT_EQ(contents_.find('\r'), std::string::npos) << "the catalogue has carriage returns";
  std::string errors;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::string why = checkLine(lines_[i], nullptr);
    if (!why.empty()) errors += "line " + std::to_string(i + 1) + ": " + why + ": " + lines_[i] + "\n";
  }
  EXPECT_TRUE(errors.empty()) << errors;
}

TEST_F(MessageCatalogue, IdentifiersAreUniqueAndAscending) {
  int previous = 0;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    CatalogueLine parsed;
    // Only well-formed lines take part, so ordering is judged among them alone. previous starting
    // at 0 also makes the first number positive.
    if (!checkLine(lines_[i], &parsed).empty()) continue;  // reported by the test above
    EXPECT_GT(parsed.number, previous) << "line " << i + 1 << " is out of order or repeats a number: "
                                       << lines_[i];
    EXPECT_GT(parsed.number, 0) << "line " << i + 1 << " has message number 0";
    previous = parsed.number;
  }
}

// The checker must catch the faults it exists for, or the tests above prove nothing.
TEST(MessageCatalogueChecker, AcceptsGoodLinesAndRejectsBadOnes) {
  struct Case {
    const char* line;
    int numParms;     // when well formed
    const char* why;  // a part of the complaint when malformed, else null
  };
  const Case cases[] = {
      {"ZEV0001I The agent has started.", 0, nullptr},
      {"ZEV0007I Server %1 has status %2.", 2, nullptr},
      {"ZEV0072E Command %1 failed for %3: %2.", 3, nullptr},
      {"ZEV0110I %1 %2 %3 %4 %5 %6 %7 %8 %9 %10", 10, nullptr},
      {"ZEV12345I Too many digits.", 0, "severity"},
      {"ZEV007I Too few digits.", 0, "four-digit"},
      {"ZEV0007X Bad letter.", 0, "severity"},
      {"ZEV0007I  Two blanks.", 0, "starts with a blank"},
      {"ZEV0007I", 0, "too short"},
      {"ZEV0007I ", 0, "too short"},
      {"MSG0007I Wrong prefix.", 0, "does not start"},
      {"ZEV0007I Server %1 has status %3.", 0, "without gaps"},
      {"ZEV0007I Server %2 only.", 0, "without gaps"},
      {"ZEV0007I Server %1 and %1 again.", 0, "twice"},
      {"ZEV0007I Value %0.", 0, "outside"},
      {"ZEV0007I Value %11.", 0, "outside"},
      {"ZEV0007I Value %12345678901234567890.", 0, "outside"},
      {"ZEV0007I Fifty % done.", 0, "not a parameter"},
      {"ZEV0007I Trailing percent %", 0, "not a parameter"},
      {"ZEV0007I Tab\there.", 0, "printable"},
      {"ZEV0007I Trailing blank. ", 0, "ends with a blank"},
  };
  for (const Case& c : cases) {
    CatalogueLine parsed;
    const std::string why = checkLine(c.line, &parsed);
    if (c.why == nullptr) {
      EXPECT_EQ(why, "") << c.line;
      EXPECT_EQ(parsed.numParms, c.numParms) << c.line;
    } else {
      // Only a part of the complaint has to match, so the wording can change around it.
      EXPECT_NE(why.find(c.why), std::string::npos) << c.line << " gave: \"" << why << "\"";
    }
  }
  // Nine identifier characters plus 256 text characters make 265, over the limit.
  EXPECT_NE(checkLine("ZEV0007I " + std::string(kTextCapacity, 'x'), nullptr).find("longer"), std::string::npos);
}

}  // namespace
