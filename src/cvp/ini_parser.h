// A reader of INI files: "[section]" lines, "key = value" lines and "#" comment lines.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumiset {

class MyINIParser {
 public:
  // A file that is missing or empty has no keys. Nor has a malformed one, whose first fault is
  // printed to standard output. Throws only for lack of memory.
  explicit MyINIParser(const char* path);

  // The decimal number that a value begins with, 0 if none. Of sections or keys with the same name,
  // only the first counts.
  std::optional<int32_t> Integer(std::string_view section, std::string_view key) const;

 private:
  struct Key {
    std::string name;
    std::string value;
  };
  struct Section {
    std::string name;
    std::vector<Key> keys;
  };

  // The message for what is wrong with the line, or null.
  const char* AddLine(std::string_view line);

  std::vector<Section> sections_;
};

}  // namespace lumiset
