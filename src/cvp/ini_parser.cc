/*
 * Loads a whole INI file in the constructor and answers lookups from memory afterwards. AddLine
 * puts each key under the section opened last, and the first fault drops all that was gathered.
 * Values stay text until Integer finds one by linear search and converts it.
 */
#include "cvp/ini_parser.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/buffer.h"
#include "base/saturate.h"

namespace lumiset {
namespace {

constexpr int kLineBytes = 1024;  // the rest of a longer line counts as another line

std::string_view Trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == text.npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) + 1 - first);
}

// Seeks to the end to learn the size, then back, because reading must begin at the first byte. A
// stream that cannot seek counts as having no content.
bool HasContent(FILE* file) {
  return std::fseek(file, 0, SEEK_END) == 0 && std::ftell(file) > 0 &&
         std::fseek(file, 0, SEEK_SET) == 0;
}

template <typename Named>
const Named* FindByName(const std::vector<Named>& list, std::string_view name) {
  const auto found =
      std::find_if(list.begin(), list.end(), [&](const Named& item) { return item.name == name; });
  return found == list.end() ? nullptr : &*found;
}

}  // namespace

MyINIParser::MyINIParser(const char* path) {
  const Owner<FILE, fclose> file(std::fopen(path, "r"));
  if (!file || !HasContent(file.get())) return;
  char line[kLineBytes];
  while (std::fgets(line, sizeof(line), file.get())) {
    if (const char* fault = AddLine(Trimmed(line))) {
      std::printf("%s", fault);
      sections_.clear();
      return;
    }
  }
}

const char* MyINIParser::AddLine(std::string_view line) {
  if (line.empty() || line.front() == '#') return nullptr;
  if (line.front() == '[') {
    // The last bracket ends the name, so "[a]b]" opens the section "a]b". The name is not trimmed,
    // unlike keys and values.
    const size_t close = line.rfind(']');
    if (close == line.npos) return "INI format erro ,less right bracket!!!!";
    sections_.push_back({std::string(line.substr(1, close - 1))});
    return nullptr;
  }
  // The first sign splits the line: "a = b=c" gives the key "a" and the value "b=c".
  const size_t equals = line.find('=');
  if (equals == line.npos) return "INI format erro no = !!!!";
  if (sections_.empty()) return "INI format erro (pCurrentSection == NULL) !!!!";
  sections_.back().keys.push_back({std::string(Trimmed(line.substr(0, equals))),
                                   std::string(Trimmed(line.substr(equals + 1)))});
  return nullptr;
}

std::optional<int32_t> MyINIParser::Integer(std::string_view section, std::string_view key) const {
  const Section* in = FindByName(sections_, section);
  const Key* found = in ? FindByName(in->keys, key) : nullptr;
  if (!found) return std::nullopt;
  // Parsed as 64 bits first, so that 3000000000 reaches Saturate whole.
  return Saturate<int32_t>(std::strtoll(found->value.c_str(), nullptr, 10));
}

}  // namespace lumiset
