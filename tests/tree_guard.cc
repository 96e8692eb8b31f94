// Keeps the tree clean: when the test binary runs in the source tree or the build
// directory (ctest runs it in build/test-cwd, an empty directory of its own), anything a
// test leaves in its current directory fails the run, named. Tests write into their own
// temporary directories (tests/temp_dir.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace qx_test {
namespace {

namespace fs = std::filesystem;

std::set<std::string> entries_of(const fs::path& dir) {
  std::set<std::string> names;
  std::error_code error;
  for (auto it = fs::directory_iterator(dir, error); !error && it != fs::directory_iterator();
       it.increment(error))
    names.insert(it->path().filename().string());
  return names;
}

bool is_within(const fs::path& dir, const fs::path& root) {
  std::error_code error;
  const fs::path relative = fs::relative(dir, root, error);
  return !error && !relative.empty() && *relative.begin() != "..";
}

class TreeGuard : public testing::Environment {
 public:
  void SetUp() override {
    std::error_code error;
    cwd_ = fs::current_path(error);
    guarded_ = !error && (is_within(cwd_, QX_SOURCE_DIR) || is_within(cwd_, QX_BUILD_DIR));
    if (guarded_) before_ = entries_of(cwd_);
  }
  void TearDown() override {
    if (!guarded_) return;
    for (const std::string& name : entries_of(cwd_))
      if (!before_.contains(name))
        ADD_FAILURE() << "a test left " << (cwd_ / name).string()
                      << " in the tree; tests write into their own temporary directory";
  }

 private:
  fs::path cwd_;
  bool guarded_ = false;
  std::set<std::string> before_;
};

[[maybe_unused]] testing::Environment* const kTreeGuard =
    testing::AddGlobalTestEnvironment(new TreeGuard);

}  // namespace
}  // namespace qx_test
