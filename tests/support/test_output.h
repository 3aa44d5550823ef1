// Where tests put the pictures a person may open: <working folder>/test-output/<name>.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

inline std::string TestOutputFile(const std::string& name) {
  const std::filesystem::path dir = std::filesystem::current_path() / "test-output";
  std::error_code ignored;
  std::filesystem::create_directories(dir, ignored);
  return (dir / name).string();
}

}  // namespace testsupport
