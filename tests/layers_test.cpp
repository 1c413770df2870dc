// The floors of the house: a file may include headers and call functions
// of its own floor and the floors below it only, nothing but render/ calls
// OpenGL, and no two files call each other, directly or round a circle.
// Includes are read from the sources; calls (and shared data) from the
// symbols of the game's own static library, so a declaration written by
// hand instead of an include is caught as well.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdio.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What each floor may use besides itself, top to bottom.
const std::map<std::string, std::set<std::string>> kMayUse = {
    {"game", {"render", "combat", "sim", "core", "assets", "coldet"}},
    {"render", {"combat", "sim", "core", "assets"}},
    {"combat", {"sim", "core", "assets", "coldet"}},
    {"sim", {"core", "assets"}},
    {"core", {"assets"}},
    {"assets", {}},
    {"coldet", {}},
};

bool may_use(const std::string& from, const std::string& to)
{
  if (from == to)
    return true;
  auto it = kMayUse.find(from);
  return it != kMayUse.end() && it->second.count(to) != 0;
}

typedef std::map<std::string, std::set<std::string>> Graph;

// Every file that lies on a circle of the graph, one circle per entry
// (Tarjan's strongly connected components of more than one file).
std::vector<std::set<std::string>> circles(const Graph& g)
{
  std::map<std::string, int> index, low;
  std::vector<std::string> stack;
  std::set<std::string> on_stack;
  std::vector<std::set<std::string>> found;
  int next = 0;

  std::function<void(const std::string&)> visit = [&](const std::string& v) {
    index[v] = low[v] = next++;
    stack.push_back(v);
    on_stack.insert(v);
    auto out = g.find(v);
    if (out != g.end()) {
      for (const std::string& w : out->second) {
        if (!index.count(w)) {
          visit(w);
          low[v] = std::min(low[v], low[w]);
        } else if (on_stack.count(w)) {
          low[v] = std::min(low[v], index[w]);
        }
      }
    }
    if (low[v] != index[v])
      return;
    std::set<std::string> part;
    std::string w;
    do {
      w = stack.back();
      stack.pop_back();
      on_stack.erase(w);
      part.insert(w);
    } while (w != v);
    if (part.size() > 1)
      found.push_back(part);
  };
  for (const auto& node : g)
    if (!index.count(node.first))
      visit(node.first);
  return found;
}

// The game's folders and their files: name -> folder.
const char* const kFolders[] = {"game", "render", "combat", "sim", "core", "assets", "coldet"};

std::map<std::string, std::string> files_by_name(std::vector<std::string>* clashes)
{
  std::map<std::string, std::string> folder_of;
  for (const char* folder : kFolders) {
    std::string dir = std::string(PARALLAX_SOURCE_DIR) + folder;
    DIR* d = opendir(dir.c_str());
    if (!d)
      continue;
    while (struct dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name.size() < 3 || (name.substr(name.size() - 2) != ".h" && name.substr(name.size() - 4) != ".cpp"))
        continue;
      if (folder_of.count(name))
        clashes->push_back(name + " in " + folder_of[name] + "/ and " + folder);
      folder_of[name] = folder;
    }
    closedir(d);
  }
  return folder_of;
}

std::vector<std::string> quoted_includes(const std::string& path)
{
  std::ifstream in(path);
  std::vector<std::string> names;
  std::string line;
  while (std::getline(in, line)) {
    size_t at = line.find("#include \"");
    if (at == std::string::npos)
      continue;
    size_t start = at + 10, end = line.find('"', start);
    if (end != std::string::npos)
      names.push_back(line.substr(start, end - start));
  }
  return names;
}

// The library's objects: which symbols each defines and which it needs.
struct Symbols {
  std::map<std::string, std::string> defined_in;  // symbol -> object
  std::map<std::string, std::set<std::string>> needs;  // object -> symbols
};

Symbols read_symbols(const std::string& nm_text)
{
  Symbols s;
  std::istringstream in(nm_text);
  std::string line;
  // nm -A: "archive:object: [address] type symbol".
  while (std::getline(in, line)) {
    size_t c1 = line.find(':');
    size_t c2 = c1 == std::string::npos ? c1 : line.find(':', c1 + 1);
    if (c2 == std::string::npos)
      continue;
    std::string object = line.substr(c1 + 1, c2 - c1 - 1);
    std::istringstream rest(line.substr(c2 + 1));
    std::string first, type, symbol;
    rest >> first;
    if (first == "U") {
      std::getline(rest >> std::ws, symbol);
      s.needs[object].insert(symbol);
    } else if (rest >> type && type.size() == 1 && std::string("TDBRC").find(type) != std::string::npos) {
      // Demangled names hold spaces: the symbol is the rest of the line.
      std::getline(rest >> std::ws, symbol);
      s.defined_in[symbol] = object;
    }
  }
  return s;
}

// "scene.cpp.o" -> "scene.cpp".
std::string source_of(const std::string& object)
{
  return object.size() > 2 && object.substr(object.size() - 2) == ".o" ? object.substr(0, object.size() - 2) : object;
}

bool is_opengl(const std::string& symbol)
{
  return symbol.size() > 2 && symbol[0] == 'g' && symbol[1] == 'l' &&
         (isupper((unsigned char)symbol[2]) || (symbol.compare(0, 3, "glu") == 0 && symbol.size() > 3 &&
                                                 isupper((unsigned char)symbol[3])));
}

struct Findings {
  std::vector<std::string> upward, opengl;
  std::vector<std::set<std::string>> circles;
};

// Judges one library's symbols against the folders of its sources.
Findings judge_calls(const Symbols& s, const std::map<std::string, std::string>& folder_of)
{
  Findings f;
  Graph calls;
  for (const auto& object : s.needs) {
    std::string from = source_of(object.first);
    auto from_folder = folder_of.find(from);
    std::string ff = from_folder == folder_of.end() ? "?" : from_folder->second;
    calls[from];
    for (const std::string& symbol : object.second) {
      if (is_opengl(symbol) && ff != "render")
        f.opengl.push_back(from + " calls " + symbol);
      auto def = s.defined_in.find(symbol);
      if (def == s.defined_in.end() || def->second == object.first)
        continue;
      std::string to = source_of(def->second);
      auto to_folder = folder_of.find(to);
      std::string tf = to_folder == folder_of.end() ? "?" : to_folder->second;
      calls[from].insert(to);
      if (!may_use(ff, tf))
        f.upward.push_back(ff + "/" + from + " uses " + symbol + " of " + tf + "/" + to);
    }
  }
  f.circles = circles(calls);
  return f;
}

std::string joined(const std::vector<std::string>& lines)
{
  std::string all;
  for (const std::string& l : lines)
    all += "  " + l + "\n";
  return all;
}

std::string joined(const std::vector<std::set<std::string>>& sets)
{
  std::string all;
  for (const auto& set : sets) {
    all += " ";
    for (const std::string& s : set)
      all += " " + s;
    all += "\n";
  }
  return all;
}

std::string run_nm(const std::string& archive)
{
  std::string cmd = "nm -A -C '" + archive + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p)
    return "";
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
    out.append(buf, n);
  pclose(p);
  return out;
}

}  // namespace

TEST(Layers, EveryIncludeLooksDownOrSideways)
{
  std::vector<std::string> clashes, faults;
  std::map<std::string, std::string> folder_of = files_by_name(&clashes);
  ASSERT_GT(folder_of.size(), 40u) << "the game's sources were not found under " << PARALLAX_SOURCE_DIR;
  // One name, one file: the includes and the objects are named by file alone.
  EXPECT_TRUE(clashes.empty()) << joined(clashes);

  for (const auto& file : folder_of) {
    std::string path = std::string(PARALLAX_SOURCE_DIR) + file.second + "/" + file.first;
    for (const std::string& header : quoted_includes(path)) {
      auto to = folder_of.find(header);
      if (to == folder_of.end()) {
        faults.push_back(file.second + "/" + file.first + " includes \"" + header + "\", which is no game header");
        continue;
      }
      if (!may_use(file.second, to->second))
        faults.push_back(file.second + "/" + file.first + " includes " + to->second + "/" + header);
    }
  }
  EXPECT_TRUE(faults.empty()) << joined(faults);
}

TEST(Layers, CallsLookDownOnlyRenderCallsOpenGLAndNoCircles)
{
  std::vector<std::string> clashes;
  std::map<std::string, std::string> folder_of = files_by_name(&clashes);
  Symbols s = read_symbols(run_nm(PARALLAX_GAME_LIBRARY));
  // The library has an object for every game source but main.
  ASSERT_GT(s.needs.size(), 20u) << "nm could not read " << PARALLAX_GAME_LIBRARY;
  ASSERT_TRUE(s.defined_in.count("chrono")) << "the world's clock is defined nowhere";

  Findings f = judge_calls(s, folder_of);
  EXPECT_TRUE(f.upward.empty()) << "calls to a floor above:\n" << joined(f.upward);
  EXPECT_TRUE(f.opengl.empty()) << "OpenGL called outside render/:\n" << joined(f.opengl);
  EXPECT_TRUE(f.circles.empty()) << "files that call each other round a circle:\n" << joined(f.circles);
}

// The judge itself, on small hand-made libraries: each fault it exists to
// find, and a clean house that it must let pass.
struct JudgeCase {
  const char* name;
  const char* nm;
  size_t upward, opengl, circles;
};

const JudgeCase kJudgeCases[] = {
    {"clean: top down, data shared from core",
     "lib.a:gameloop.cpp.o:                 U render\n"
     "lib.a:gameloop.cpp.o:                 U chrono\n"
     "lib.a:frame.cpp.o:0000000000000000 T render\n"
     "lib.a:frame.cpp.o:                 U chrono\n"
     "lib.a:frame.cpp.o:                 U glClear\n"
     "lib.a:variablen.cpp.o:0000000000000000 B chrono\n",
     0, 0, 0},
    {"core calls up into game",
     "lib.a:maths.cpp.o:                 U game_pass\n"
     "lib.a:gameloop.cpp.o:0000000000000000 T game_pass\n",
     1, 0, 0},
    {"sim and combat use each other",
     "lib.a:units.cpp.o:                 U check_unit_death\n"
     "lib.a:damage.cpp.o:0000000000000000 T check_unit_death\n"
     "lib.a:damage.cpp.o:                 U proceed_units\n"
     "lib.a:units.cpp.o:0000000000000000 T proceed_units\n",
     1, 0, 1},
    {"combat draws with OpenGL",
     "lib.a:explode.cpp.o:                 U glDrawArrays\n"
     "lib.a:explode.cpp.o:                 U gluPerspective\n",
     0, 2, 0},
    {"a circle of three files on one floor",
     "lib.a:frame.cpp.o:                 U draw_a\n"
     "lib.a:scene.cpp.o:0000000000000000 T draw_a\n"
     "lib.a:scene.cpp.o:                 U draw_b\n"
     "lib.a:cockpit.cpp.o:0000000000000000 T draw_b\n"
     "lib.a:cockpit.cpp.o:                 U draw_c\n"
     "lib.a:frame.cpp.o:0000000000000000 T draw_c\n",
     0, 0, 1},
};

TEST(Layers, TheJudgeFindsWhatItLooksFor)
{
  const std::map<std::string, std::string> folder_of = {
      {"gameloop.cpp", "game"}, {"frame.cpp", "render"},   {"scene.cpp", "render"},
      {"cockpit.cpp", "render"}, {"units.cpp", "sim"},      {"damage.cpp", "combat"},
      {"explode.cpp", "combat"}, {"maths.cpp", "core"},     {"variablen.cpp", "core"},
  };
  for (const JudgeCase& c : kJudgeCases) {
    Findings f = judge_calls(read_symbols(c.nm), folder_of);
    EXPECT_EQ(f.upward.size(), c.upward) << c.name << "\n" << joined(f.upward);
    EXPECT_EQ(f.opengl.size(), c.opengl) << c.name << "\n" << joined(f.opengl);
    EXPECT_EQ(f.circles.size(), c.circles) << c.name << "\n" << joined(f.circles);
  }
}
