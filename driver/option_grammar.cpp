#include "driver/option_grammar.h"

const OptionSpec* find_option(const OptionTable& table, const std::string& name) {
  for (std::size_t i = 0; i < table.size; ++i) {
    const OptionSpec& entry = table.specs[i];
    if (name == entry.name) return &entry;
    if (entry.short_name != 0 && name.size() == 2 && name[0] == '-' && name[1] == entry.short_name) return &entry;
  }
  return nullptr;
}

bool read_options(const std::vector<std::string>& words, const OptionTable& table,
                  std::vector<ParsedOption>& options, std::string& problem) {
  options.clear();
  problem.clear();
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // "-" alone, "--" and anything without a leading dash end the options
    // for the engine: what follows would be the image, its command, or a
    // second build context.
    if (word.size() < 2 || word[0] != '-' || word == "--") {
      ParsedOption positional;
      positional.name = positional.written = word;
      positional.positional = true;
      options.push_back(positional);
      return true;
    }
    if (word[1] == '-') {
      std::size_t equals = word.find('=');
      ParsedOption option;
      option.name = word.substr(0, equals);
      option.written = word;
      option.entry = find_option(table, option.name);
      if (option.entry == nullptr) {
        options.push_back(option);
        return true;
      }
      if (equals != std::string::npos) {
        option.value = word.substr(equals + 1);
        option.has_value = true;
      } else if (option.entry->arity == OptionArity::required) {
        if (i + 1 == words.size()) {
          problem = option.name + " needs a value";
          return false;
        }
        option.value = words[++i];
        option.has_value = true;
        option.written += " " + option.value;
      }
      options.push_back(option);
      continue;
    }
    // A cluster of short options: each takes the rest of the word as its
    // value when it takes one, else the next word; "=" and at least one
    // more byte after a short option give it that value, switch or not.
    for (std::size_t at = 1; at < word.size(); ++at) {
      ParsedOption option;
      option.name = std::string("-") + word[at];
      option.written = word;
      option.entry = find_option(table, option.name);
      if (option.entry == nullptr) {
        options.push_back(option);
        return true;
      }
      std::string rest = word.substr(at + 1);
      if (rest.size() >= 2 && rest[0] == '=') {
        option.value = rest.substr(1);
        option.has_value = true;
        options.push_back(option);
        break;
      }
      if (option.entry->arity == OptionArity::required) {
        if (!rest.empty()) {
          option.value = rest;
        } else if (i + 1 < words.size()) {
          option.value = words[++i];
          option.written += " " + option.value;
        } else {
          problem = option.name + " needs a value";
          return false;
        }
        option.has_value = true;
        options.push_back(option);
        break;
      }
      options.push_back(option);
    }
  }
  return true;
}
