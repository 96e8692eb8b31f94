// Keyword lookup and the value syntax of the startup file.
#include "station/startup_keywords.h"

#include <cstdlib>
#include <regex>

namespace station {

// Turns a startup-file word into a keyword index or a decimal value and words the errors for
// missing or malformed values; only a word with its leading '-' can name a keyword, so "location"
// gives -1.
int keyword_of_word(const std::string& word) {
  if (word.empty() || word[0] != '-') return -1;
  return match_keyword(std::string_view(word).substr(1), kKeywords);
}

std::optional<double> decimal_number(const std::string& word) {
  static const std::regex kDecimal(R"([-+]?([0-9]+\.?[0-9]*|\.[0-9]+))");
  // The whole word must match first, since strtod alone would take 78 from "78,1" and read "1e2"
  // as 100.
  if (!std::regex_match(word, kDecimal)) return std::nullopt;
  return std::strtod(word.c_str(), nullptr);
}

std::string missing_value_message(const char* keyword, const std::string& path) {
  return "ERROR: Value expected after '-" + std::string(keyword) +
         "' at the end of startup file '" + path + "'\n";
}

std::string not_decimal_message(const std::string& word, const std::string& path) {
  return "ERROR: Decimal value expected, not '" + word + "', in startup file '" + path + "'\n";
}

}  // namespace station
