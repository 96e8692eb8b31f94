// File fault rules.
#include "platform/file_faults.h"

#include <fnmatch.h>

#include <array>
#include <cerrno>
#include <sstream>

namespace platform {

namespace {

// Parses fault rules from text and decides for each file operation whether one of them makes it
// fail. Both allowed_write and fail go through failing_rule, which advances the counters of the
// matching rules, so asking is itself counted as an operation. The name tables are indexed by enum
// value: the asserts check their length, but their order must be kept in step with the enums by
// hand.
constexpr std::array<const char*, 3> kKindNames = {"eio", "enospc", "partial"};
static_assert(kKindNames.size() == size_t(FileFaults::Kind::kPartial) + 1);
constexpr std::array<const char*, 4> kOperationNames = {"write", "open", "commit", "rename"};
static_assert(kOperationNames.size() == size_t(FileFaults::Operation::kRename) + 1);

// Index of `word` in `names`, or -1.
template <size_t N>
int find_name(const std::array<const char*, N>& names, const std::string& word) {
  for (size_t i = 0; i < N; ++i)
    if (word == names[i]) return static_cast<int>(i);
  return -1;
}

}  // namespace

bool FileFaults::add(const std::string& text) {
  std::istringstream in(text);
  Rule rule;
  std::string kind, operation = "write", extra;
  long long nth = 0;
  // Read as signed, so that a negative count is rejected here instead of wrapping to a huge
  // unsigned one.
  if (!(in >> rule.pattern >> nth >> kind) || nth < 1) return false;
  in >> operation;
  if (in >> extra) return false;
  const int k = find_name(kKindNames, kind), op = find_name(kOperationNames, operation);
  if (k < 0 || op < 0) return false;
  rule.kind = static_cast<Kind>(k);
  rule.operation = static_cast<Operation>(op);
  if (rule.kind == Kind::kPartial && rule.operation != Operation::kWrite) return false;
  rule.nth = static_cast<uint64_t>(nth);
  rules_.push_back(rule);
  return true;
}

const FileFaults::Rule* FileFaults::failing_rule(Operation operation,
                                                 const std::string& host_path) {
  // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
  std::string name = host_path.substr(host_path.find_last_of('/') + 1);
  const Rule* failing = nullptr;
  for (Rule& r : rules_) {
    if (r.operation != operation) continue;
    if (fnmatch(r.pattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
    ++r.seen;
    // With nth = 3, an I/O error hits the third match alone, while the other kinds hit the third
    // and all later ones.
    bool fails = r.kind == Kind::kIoError ? r.seen == r.nth : r.seen >= r.nth;
    // The earliest failing rule wins, but the loop goes on so that later rules count this
    // operation too.
    if (fails && !failing) failing = &r;
  }
  if (failing) errno = failing->kind == Kind::kIoError ? EIO : ENOSPC;
  return failing;
}

size_t FileFaults::allowed_write(const std::string& host_path, size_t bytes) {
  const Rule* r = failing_rule(Operation::kWrite, host_path);
  if (!r) return bytes;
  // The disk fills in the middle of the first failing write; after it nothing goes out.
  return r->kind == Kind::kPartial && r->seen == r->nth ? bytes / 2 : 0;
}

bool FileFaults::fail(Operation operation, const std::string& host_path) {
  return failing_rule(operation, host_path) != nullptr;
}

}  // namespace platform
