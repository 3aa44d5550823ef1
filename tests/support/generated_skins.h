// The generated skins for tests that only load them: each is written once per test process into a
// folder of its own and linked, read-only, into every test's program folder. Writing a skin takes
// about a second under the sanitizers; written in each test's set-up it made whole suites crawl on
// a loaded machine. The test target links qubo_tools_skin_gen.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "tests/support/temp_dir.h"
#include "tools/skin_gen/skin_gen.h"

namespace testsupport {

// One skin written by its writer on first use; removed with its folder when the process ends.
class WrittenSkin {
 public:
  using Writer = bool (*)(const std::string& folder, std::string* error);
  WrittenSkin(Writer write, std::string_view name) : m_folder(m_dir.File(name)) {
    m_ok = write(m_folder, &m_error);
  }
  // Links the skin's folder as `target` (a folder path, its parents made); false with the reason.
  bool LinkAs(const std::string& target, std::string* error) const {
    if (!m_ok) {
      *error = "the skin was not written: " + m_error;
      return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);
    if (!ec) std::filesystem::create_directory_symlink(m_folder, target, ec);
    if (ec) *error = target + ": " + ec.message();
    return !ec;
  }

 private:
  TempDir m_dir;
  std::string m_folder;
  std::string m_error;
  bool m_ok = false;
};

// The default skin (skingen::WriteDefaultSkin) as `target`, e.g. <program folder>/skins/skin1.
inline bool LinkDefaultSkin(const std::string& target, std::string* error) {
  static const WrittenSkin skin(&skingen::WriteDefaultSkin, "skin1");
  return skin.LinkAs(target, error);
}

// The second skin (skingen::WriteSecondSkin) as `target`, e.g. <program folder>/skins/skin2.
inline bool LinkSecondSkin(const std::string& target, std::string* error) {
  static const WrittenSkin skin(&skingen::WriteSecondSkin, "skin2");
  return skin.LinkAs(target, error);
}

}  // namespace testsupport
