// The modules of src/ (a header and its source file together) include each other one way only:
// no module reaches itself through its includes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace kvztest {
namespace {

namespace fs = std::filesystem;

using IncludeGraph = std::map<std::string, std::set<std::string>>;

// "platform/failure" for src/platform/failure.h and src/platform/failure.cpp.
std::string moduleOf(const fs::path& relative) {
  return relative.parent_path().string() + "/" + relative.stem().string();
}

// Each module and the modules of src/ its files include ("..." includes, resolved from src/ or
// from the including file's folder).
IncludeGraph includeGraph(const fs::path& source) {
  static const std::regex include(R"re(^\s*#\s*include\s+"([^"]+)\.(h|inc)")re");
  IncludeGraph graph;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source)) {
    const fs::path& file = entry.path();
    if (file.extension() != ".h" && file.extension() != ".cpp") continue;
    const fs::path relative = fs::relative(file, source);
    const std::string module = moduleOf(relative);
    std::set<std::string>& included = graph[module];
    std::ifstream text(file);
    for (std::string line; std::getline(text, line);) {
      std::smatch match;
      if (!std::regex_search(line, match, include)) continue;
      const std::string name = match[1].str() + "." + match[2].str();
      fs::path target = fs::path(name);
      if (!fs::exists(source / target)) target = relative.parent_path() / name;
      if (!fs::exists(source / target)) continue;  // generated, or outside src/
      const std::string other = moduleOf(target.lexically_normal());
      if (other != module) included.insert(other);
    }
  }
  return graph;
}

// A circle through `module`, as the modules on it, or empty when there is none reachable.
std::vector<std::string> circleFrom(const IncludeGraph& graph, const std::string& module,
                                    std::vector<std::string>& path, std::set<std::string>& done) {
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == module) return {path.begin() + static_cast<std::ptrdiff_t>(i), path.end()};
  }
  if (done.contains(module)) return {};
  path.push_back(module);
  if (const auto found = graph.find(module); found != graph.end()) {
    for (const std::string& next : found->second) {
      std::vector<std::string> circle = circleFrom(graph, next, path, done);
      if (!circle.empty()) return circle;
    }
  }
  path.pop_back();
  done.insert(module);
  return {};
}

TEST(Source, NoModuleIncludesItselfThroughOthers) {
  const IncludeGraph graph = includeGraph(KVZ_SOURCE_DIR "/src");
  ASSERT_TRUE(graph.contains("platform/failure"));
  std::set<std::string> done;
  std::string circles;  // each found once, its modules then done
  for (const auto& [module, included] : graph) {
    std::vector<std::string> path;
    const std::vector<std::string> circle = circleFrom(graph, module, path, done);
    for (const std::string& step : circle) {
      circles += step + " -> ";
      done.insert(step);
    }
    if (!circle.empty()) circles += circle.front() + "\n";
  }
  EXPECT_EQ(circles, "");
}

}  // namespace
}  // namespace kvztest
