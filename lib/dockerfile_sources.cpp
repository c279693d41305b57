/*
 * Scans recipe text line by line, joining lines that end in a backslash into one instruction that
 * keeps the number of its first line. Each finished COPY or ADD is split into flags, sources and
 * destination, and json_words reads the bracket form.
 */
#include "lib/dockerfile_sources.h"

#include <cctype>
#include <sstream>

namespace {

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The words of ["a", "b"]: the strings between double quotes, with \" and
// \\ read as the characters.
std::vector<std::string> json_words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  // Each pass starts at the next opening quote, so commas and spaces between words are skipped.
  // After the closing quote i steps past it, so the next search begins beyond the word: ["x", "y"]
  // gives x and y.
  while ((i = text.find('"', i)) != std::string::npos) {
    std::string word;
    for (++i; i < text.size() && text[i] != '"'; ++i) {
      // The backslash is dropped and the character after it kept, so an escaped quote stays inside
      // the word instead of ending it.
      if (text[i] == '\\' && i + 1 < text.size()) ++i;
      word += text[i];
    }
    ++i;
    words.push_back(word);
  }
  return words;
}

}  // namespace

std::vector<RECIPE_SOURCE> recipe_sources(const std::string& text) {
  std::vector<RECIPE_SOURCE> found;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  std::string instruction;
  int first_line = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t start = line.find_first_not_of(" \t");
    // Comments and blank lines, also inside a continued instruction.
    if (start == std::string::npos || line[start] == '#') continue;
    // Only the first line of an instruction is recorded, and comment lines inside a continuation
    // don't reset it.
    if (instruction.empty()) first_line = number;
    bool continued = !line.empty() && line.back() == '\\';
    if (continued) line.pop_back();
    // The trailing space keeps the last word of one piece from running into the first word of the
    // next.
    instruction += line + " ";
    if (continued) continue;
    std::string whole;
    whole.swap(instruction);
    std::istringstream words(whole);
    std::string keyword;
    words >> keyword;
    keyword = upper(keyword);
    if (keyword != "COPY" && keyword != "ADD") continue;
    std::string rest;
    std::getline(words, rest);
    std::vector<std::string> arguments;
    std::istringstream split(rest);
    std::string word;
    bool from_elsewhere = false;
    // Flags first: --chown=..., --from=... (another stage's files).
    while (split >> word && word.rfind("--", 0) == 0) {
      if (word.rfind("--from", 0) == 0) from_elsewhere = true;
    }
    if (from_elsewhere || word.empty()) continue;
    std::string remaining;
    std::getline(split, remaining);
    std::string listed = word + remaining;
    // The stream has already taken the first word, so listed joins it back onto the rest before
    // either form is read.
    if (word[0] == '[') {
      arguments = json_words(listed);
    } else {
      std::istringstream plain(listed);
      while (plain >> word) arguments.push_back(word);
    }
    // A single word is only the destination, so there is no source to report.
    if (arguments.size() < 2) continue;
    arguments.pop_back();  // the destination
    for (const auto& source : arguments) {
      // ADD fetches URLs and git@ remotes itself, so only its sources are dropped; a COPY source
      // is kept as written.
      bool url = source.find("://") != std::string::npos || source.rfind("git@", 0) == 0;
      if (keyword == "ADD" && url) continue;
      found.push_back({first_line, keyword, source});
    }
  }
  return found;
}
