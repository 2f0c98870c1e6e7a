// A whole folder in memory: every file below it by its relative path with its bytes, and
// every folder as "path/" with nothing, so that two states of a folder compare as one value.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace torvex::testing {

using FolderTree = std::map<std::string, std::string>;

inline FolderTree ReadTree(const std::filesystem::path& dir) {
  FolderTree tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    std::string name = entry.path().lexically_relative(dir).string();
    if (entry.is_directory()) {
      tree[name + "/"] = "";
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      tree[name] = {std::istreambuf_iterator<char>(in), {}};
    }
  }
  return tree;
}

// Makes the folder hold exactly tree: whatever else is there goes.
inline void PutTree(const std::filesystem::path& dir, const FolderTree& tree) {
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::filesystem::remove_all(entry.path());
  }
  for (const auto& [name, bytes] : tree) {
    if (name.back() == '/') {
      std::filesystem::create_directories(dir / name);
    } else {
      std::ofstream(dir / name, std::ios::binary) << bytes;
    }
  }
}

}  // namespace torvex::testing
