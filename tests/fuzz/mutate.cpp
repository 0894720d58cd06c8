// quarzel_mutate SOURCE_DIR WORK_DIR SEED [RESULTS_DIR]
//
// Makes one fuzz case from the bundled inputs of SOURCE_DIR (data/, setting/ and tests/fixtures/)
// and the result, displacement and history files of RESULTS_DIR/log (written there by runs of
// the bundled models): picks an input by SEED, damages it with a few grammar-aware edits (tokens
// and lines changed or repeated, extreme and non-finite numbers, long tokens and expressions,
// deep nesting, parts without elements, rigid-element sections, non-UTF-8 bytes, CRLF line ends,
// truncation, binary STL), at times also damages the settings or sets their thread count, and
// lays out WORK_DIR as a working folder (data/, setting/, log/) in which that input replaces the
// bundled one. Prints "ANALYSIS MODEL INPUT [OPTIONS]" for the run script, ANALYSIS being one of
// the program's batch analyses or read-result, read-disp, read-history for a damaged file of
// the readers only the window reaches; the same SEED always gives the same case.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Rng = std::mt19937_64;

// An input the mutator starts from: the file it damages, where the damaged copy goes in the
// working folder, and the model whose run reads it (empty: any bundled model).
struct Seed {
  fs::path from;
  std::string as;
  std::string model;
};

std::size_t pick(Rng& rng, std::size_t n) {
  return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
}

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bundled models whose every analysis runs for minutes: a case of them only meets the time limit.
bool is_long_running(const std::string& model) {
  return model == "data/pipe_fold.txt";
}

std::vector<std::string> bundled_models(const fs::path& source) {
  std::vector<std::string> models;
  for (const auto& e : fs::directory_iterator(source / "data"))
    if (e.path().extension() == ".txt" && !is_long_running("data/" + e.path().filename().string()))
      models.push_back("data/" + e.path().filename().string());
  std::sort(models.begin(), models.end());
  return models;
}

// The files a run of each of these models leaves in RESULTS_DIR/log, and the reader of each.
struct ResultSeed {
  const char* file;
  const char* model;
  const char* reader;
};
const ResultSeed kResultSeeds[] = {
    {"result_cantilever.txt", "data/cantilever.txt", "read-result"},
    {"result_cantilever_eigen.txt", "data/cantilever_eigen.txt", "read-result"},
    {"result_axial_bar.txt", "data/axial_bar.txt", "read-result"},
    {"disp_axial_bar.txt", "data/axial_bar.txt", "read-disp"},
    {"disp_block_drop.txt", "data/block_drop.txt", "read-disp"},
    {"history_axial_bar.csv", "data/axial_bar.txt", "read-history"},
    {"history_block_drop.csv", "data/block_drop.txt", "read-history"}};

std::vector<Seed> seeds(const fs::path& source, const fs::path& results) {
  std::vector<Seed> list;
  if (!results.empty())
    for (const ResultSeed& r : kResultSeeds)
      if (fs::exists(results / "log" / r.file))
        list.push_back({results / "log" / r.file, std::string("log/") + r.file, r.model});
  for (const std::string& model : bundled_models(source)) {
    list.push_back({source / model, model, model});
    const std::string ana = model.substr(0, model.size() - 4) + ".ana";
    if (fs::exists(source / ana)) list.push_back({source / ana, ana, model});
  }
  const std::string stl = "data/cube_20mm.stl", tet4 = "data/tet_block.vol",
                    tet10 = "data/cylinder_r10_l100_tet10.vol";
  list.push_back({source / stl, stl, "data/stl_cube.txt"});
  list.push_back({source / tet4, tet4, "data/tet_block.txt"});
  list.push_back({source / tet10, tet10, "data/vol_cylinder.txt"});
  list.push_back({source / "tests/fixtures/cube.stl", stl, "data/stl_cube.txt"});
  for (const char* mesh : {"cube_tet4.vol", "cylinder_tet4.vol"})
    list.push_back({source / "tests/fixtures" / mesh, tet4, "data/tet_block.txt"});
  for (const char* mesh : {"cube_tet10.vol", "cylinder_tet10.vol"})
    list.push_back({source / "tests/fixtures" / mesh, tet10, "data/vol_cylinder.txt"});
  list.push_back({source / "setting/setting.txt", "setting/setting.txt", ""});
  return list;
}

// Numbers at the edges of what a reader converts and what the meshers and solvers can take.
const char* const kExtremes[] = {"0",
                                 "-0",
                                 "-1",
                                 "1e308",
                                 "-1e308",
                                 "1e-308",
                                 "4.9e-324",
                                 "1e999",
                                 "nan",
                                 "inf",
                                 "-inf",
                                 "1/0",
                                 "0/0",
                                 "0^(0-1)",
                                 "2147483647",
                                 "2147483648",
                                 "-2147483648",
                                 "9223372036854775808",
                                 "99999999999999999999",
                                 "0x10",
                                 "1e",
                                 ".",
                                 "-",
                                 "+1",
                                 "3em",
                                 "1,5",
                                 "0.5",
                                 "1e6",
                                 "-1e6",
                                 "0.4999999",
                                 "2"};

// Words of the model, analysis-information and mesh grammars, put where they do not belong.
const char* const kWords[] = {"%",
                              "END",
                              "part_info",
                              "material_info",
                              "parameter",
                              "mode_num",
                              "step_num",
                              "iteration",
                              "boundary_condition",
                              "apply_force",
                              "rigid_element",
                              "rigid_force",
                              "rigid_combine",
                              "explicit",
                              "MATERIAL_EXTRA_INFO",
                              "RIGID_WALL",
                              "d_time",
                              "end_time",
                              "points",
                              "volumeelements",
                              "surfaceelements",
                              "endmesh",
                              "solid",
                              "facet",
                              "normal",
                              "outer",
                              "loop",
                              "vertex",
                              "endloop",
                              "endfacet",
                              "endsolid",
                              "RECT",
                              "HOLLOWCYLI",
                              "TRAPEZOID",
                              "SPHERE",
                              "STL",
                              "VOL",
                              "MAX",
                              "time"};

struct Text {
  std::vector<std::string> lines;

  explicit Text(const std::string& bytes) {
    std::string line;
    std::istringstream in(bytes);
    while (std::getline(in, line)) lines.push_back(line);
    if (lines.empty()) lines.emplace_back();
  }
  // The lines a reader reads: those before an END line (all when there is none).
  std::size_t read_lines() const {
    for (std::size_t l = 0; l < lines.size(); ++l)
      if (lines[l].rfind("END", 0) == 0) return std::max<std::size_t>(l, 1);
    return lines.size();
  }
  std::string joined() const {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
  }
  // Start and length of a random whitespace-separated token of line l (length 0 when none).
  std::pair<std::size_t, std::size_t> token(Rng& rng, std::size_t l) const {
    const std::string& s = lines[l];
    std::vector<std::pair<std::size_t, std::size_t>> tokens;
    for (std::size_t i = 0; i < s.size();) {
      while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
      const std::size_t start = i;
      while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
      if (i > start) tokens.emplace_back(start, i - start);
    }
    if (tokens.empty()) return {0, 0};
    return tokens[pick(rng, tokens.size())];
  }
};

std::string nested(std::size_t depth) {
  return std::string(depth, '(') + "1" + std::string(depth, ')');
}

// The same value as `token`, written as an expression of about `width` characters.
std::string padded_expression(const std::string& token, std::size_t width) {
  std::string e = "(" + token + ")";
  while (e.size() + 2 <= width) e += "+0";
  return e;
}

// A rigid element (given once or twice) over a box that holds every node, a plane of them, none
// or a few, and a rigid force on it: sections inserted before END.
std::vector<std::string> rigid_snippet(Rng& rng) {
  const char* const boxes[] = {"-1e3 1e3 -1e3 1e3 -1e3 1e3", "-1e3 1e3 -1e3 1e3 0 0",
                               "-1e3 1e3 -1e3 1e3 1e3 1e3", "-0.01 0.01 -0.01 0.01 -1e3 1e3"};
  const char* const forces[] = {"f rb z 1e3", "m rb rz 10", "f other x 1"};
  const std::string element = std::string("  rb 0 0 0 area ") + boxes[pick(rng, std::size(boxes))];
  std::vector<std::string> lines = {"rigid_element", element};
  if (pick(rng, 2) == 0)
    lines.push_back(pick(rng, 2) == 0
                        ? element
                        : std::string("  rb2 0 0 0 area ") + boxes[pick(rng, std::size(boxes))]);
  lines.insert(lines.end(), {"%", "rigid_force", std::string("  ") + forces[pick(rng, 3)], "%"});
  return lines;
}

// A line of the part_info section, or none (the size of lines).
std::size_t part_line(Rng& rng, const Text& t) {
  std::vector<std::size_t> in_parts;
  bool inside = false;
  for (std::size_t l = 0; l < t.read_lines(); ++l) {
    if (t.lines[l].rfind("part_info", 0) == 0)
      inside = true;
    else if (t.lines[l].rfind("%", 0) == 0)
      inside = false;
    else if (inside)
      in_parts.push_back(l);
  }
  return in_parts.empty() ? t.lines.size() : in_parts[pick(rng, in_parts.size())];
}

void mutate_text(Rng& rng, Text& t) {
  // Mostly a line the reader reads: the text after END is a description.
  const std::size_t l = pick(rng, 16) == 0 ? pick(rng, t.lines.size()) : pick(rng, t.read_lines());
  const auto [at, len] = t.token(rng, l);
  std::string& line = t.lines[l];
  switch (pick(rng, 15)) {
    case 0:
      line.replace(at, len, kExtremes[pick(rng, std::size(kExtremes))]);
      break;
    case 1:
      line.erase(at, len);
      break;
    case 2:
      line.insert(at, line.substr(at, len) + " ");
      break;
    case 3:
      line.insert(at, std::string(300 + pick(rng, 20000), "a9(_.%"[pick(rng, 6)]) + " ");
      break;
    case 4: {
      const std::size_t depths[] = {50, 100, 101, 2000, 30000};
      line.replace(at, len, nested(depths[pick(rng, std::size(depths))]));
      break;
    }
    case 5:
      if (t.lines.size() > 1) t.lines.erase(t.lines.begin() + static_cast<long>(l));
      break;
    case 6:
      t.lines.insert(t.lines.begin() + static_cast<long>(l), line);
      break;
    case 7:
      std::swap(t.lines[l], t.lines[pick(rng, t.lines.size())]);
      break;
    case 8: {
      const char bad[][3] = {
          {'\xff', '\xfe', 0}, {'\xc3', '\x28', 0}, {'\xe2', '\x82', 0}, {'\0', '\x01', 0}};
      line.insert(std::min(at, line.size()), std::string(bad[pick(rng, 4)], 2));
      break;
    }
    case 9:
      for (std::string& s : t.lines) s += "\r";
      break;
    case 10:
      line.insert(at, std::string(kWords[pick(rng, std::size(kWords))]) + " ");
      break;
    case 11: {
      // About the widths a field may hold, and beyond.
      const std::size_t widths[] = {62, 64, 127, 129, 255, 257, 300};
      if (len > 0)
        line.replace(at, len,
                     padded_expression(line.substr(at, len), widths[pick(rng, std::size(widths))]));
      break;
    }
    case 12: {
      const std::vector<std::string> snippet = rigid_snippet(rng);
      t.lines.insert(t.lines.begin() + static_cast<long>(t.read_lines()), snippet.begin(),
                     snippet.end());
      break;
    }
    case 13: {
      // A part whose divisions or sizes give no elements, or more than an int counts (a count
      // below that is a model of its size, which only the machine's memory refuses).
      const std::size_t p = part_line(rng, t);
      if (p == t.lines.size()) break;
      const auto [pat, plen] = t.token(rng, p);
      const char* const counts[] = {"0", "-2", "3e9", "0.4"};
      t.lines[p].replace(pat, plen, counts[pick(rng, std::size(counts))]);
      break;
    }
    default: {
      const std::size_t other = pick(rng, t.lines.size());
      const auto [at2, len2] = t.token(rng, other);
      const std::string a = line.substr(at, len), b = t.lines[other].substr(at2, len2);
      if (other == l) break;
      line.replace(at, len, b);
      t.lines[other].replace(at2, len2, a);
      break;
    }
  }
}

// A binary STL: header, facet count (true, zero, or far beyond the file), and facets of
// random, extreme or NaN coordinates.
std::string binary_stl(Rng& rng) {
  const std::uint32_t facets = static_cast<std::uint32_t>(pick(rng, 50));
  const std::uint32_t counts[] = {facets, 0u, 0xffffffffu, facets + 1};
  const std::uint32_t count = counts[pick(rng, 4)];
  std::string out(80, ' ');
  out.replace(0, 5, pick(rng, 2) ? "solid" : "QUARZ");
  out.append(reinterpret_cast<const char*>(&count), 4);
  std::uniform_real_distribution<float> coord(-100.0f, 100.0f);
  for (std::uint32_t f = 0; f < facets; ++f) {
    for (int k = 0; k < 12; ++k) {
      float v = coord(rng);
      if (pick(rng, 20) == 0) v = std::numeric_limits<float>::quiet_NaN();
      if (pick(rng, 20) == 0) v = std::numeric_limits<float>::max();
      out.append(reinterpret_cast<const char*>(&v), 4);
    }
    out.append(2, '\0');
  }
  return out;
}

std::string mutated(Rng& rng, const Seed& seed) {
  if (seed.as.size() > 4 && seed.as.compare(seed.as.size() - 4, 4, ".stl") == 0 &&
      pick(rng, 4) == 0)
    return binary_stl(rng);
  Text text(read_bytes(seed.from));
  const std::size_t edits = 1 + pick(rng, 3);
  for (std::size_t e = 0; e < edits; ++e) mutate_text(rng, text);
  std::string bytes = text.joined();
  if (pick(rng, 8) == 0) bytes.resize(pick(rng, bytes.size() + 1));  // cut mid-file
  return bytes;
}

// The working folder: every bundled file linked in, the damaged ones written in their place.
void lay_out(const fs::path& source, const fs::path& work,
             const std::vector<std::pair<std::string, std::string>>& written) {
  fs::create_directories(work / "data");
  fs::create_directories(work / "setting");
  fs::create_directories(work / "log");
  for (const auto& e : fs::directory_iterator(source / "data"))
    fs::create_symlink(e.path(), work / "data" / e.path().filename());
  fs::create_symlink(source / "setting/setting.txt", work / "setting/setting.txt");
  for (const auto& [as, bytes] : written) {
    fs::remove(work / as);
    std::ofstream(work / as, std::ios::binary) << bytes;
  }
}

// The bundled settings with N_THREADS set to n.
std::string settings_on_threads(const fs::path& source, int n) {
  Text t(read_bytes(source / "setting/setting.txt"));
  for (std::string& line : t.lines)
    if (line.rfind("N_THREADS", 0) == 0) line = "N_THREADS " + std::to_string(n);
  return t.joined();
}

// Runs that outlast the time limit even undamaged (the sanitizer build is several times slower).
bool too_slow(const std::string& analysis, const std::string& model) {
  return analysis == "explicit" && model == "data/vol_cylinder.txt";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: quarzel_mutate SOURCE_DIR WORK_DIR SEED [RESULTS_DIR]\n");
    return 2;
  }
  const fs::path source = fs::absolute(argv[1]), work = argv[2];
  const fs::path results = argc == 5 ? fs::absolute(argv[4]) : fs::path();
  Rng rng(std::stoull(argv[3]));
  const std::vector<Seed> list = seeds(source, results);
  const Seed& seed = list[pick(rng, list.size())];
  // Every analysis; the check, which reads everything, a little more often.
  const char* const analyses[] = {"check",          "check",     "static",  "eigen-lanczos",
                                  "eigen-subspace", "nonlinear", "explicit"};
  std::string analysis = analyses[pick(rng, std::size(analyses))];
  std::string model = seed.model;
  if (model.empty()) {
    const std::vector<std::string> models = bundled_models(source);
    model = models[pick(rng, models.size())];
  }
  if (seed.as.rfind("log/", 0) == 0) {
    const ResultSeed* r = nullptr;
    for (const ResultSeed& candidate : kResultSeeds)
      if (seed.as == std::string("log/") + candidate.file) r = &candidate;
    analysis = r->reader;
  }
  if (too_slow(analysis, model)) analysis = "check";
  std::vector<std::pair<std::string, std::string>> written = {{seed.as, mutated(rng, seed)}};
  // A quarter of the runs on damaged settings as well, half of the others on 1 to 3 threads.
  const Seed settings{source / "setting/setting.txt", "setting/setting.txt", ""};
  if (seed.as != settings.as) {
    if (pick(rng, 4) == 0)
      written.emplace_back(settings.as, mutated(rng, settings));
    else if (pick(rng, 2) == 0)
      written.emplace_back(settings.as,
                           settings_on_threads(source, 1 + static_cast<int>(pick(rng, 3))));
  }
  // A model without analysis information runs the explicit analysis with another's.
  const std::string ana = model.substr(0, model.size() - 4) + ".ana";
  if (analysis == "explicit" && seed.as != ana && !fs::exists(source / ana) && pick(rng, 2) == 0) {
    const fs::path from =
        source / (pick(rng, 2) == 0 ? "data/block_drop.ana" : "data/buckle_pipe_plastic2_v207.ana");
    written.emplace_back(ana, read_bytes(from));
  }
  lay_out(source, work, written);
  // The batch runs write their summary; some export their results too.
  std::string options;
  if (analysis.rfind("read-", 0) != 0) options = pick(rng, 4) == 0 ? " --vtk vtk" : "";
  std::printf("%s %s %s%s\n", analysis.c_str(), model.c_str(), seed.as.c_str(), options.c_str());
  return 0;
}
