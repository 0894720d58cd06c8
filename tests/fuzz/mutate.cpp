// quarzel_mutate SOURCE_DIR WORK_DIR SEED
//
// Makes one fuzz case from the bundled inputs of SOURCE_DIR (data/, setting/ and tests/fixtures/):
// picks an input by SEED, damages it with a few grammar-aware edits (tokens and lines changed,
// extreme numbers, long tokens, deep nesting, non-UTF-8 bytes, CRLF line ends, truncation, binary
// STL), and lays out WORK_DIR as a working folder (data/, setting/, log/) in which that input
// replaces the bundled one. Prints "ANALYSIS MODEL INPUT" for the run script; the same SEED
// always gives the same case.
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

std::vector<Seed> seeds(const fs::path& source) {
  std::vector<Seed> list;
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

void mutate_text(Rng& rng, Text& t) {
  const std::size_t l = pick(rng, t.lines.size());
  const auto [at, len] = t.token(rng, l);
  std::string& line = t.lines[l];
  switch (pick(rng, 12)) {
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

// The working folder: every bundled file linked in, the damaged one written in its place.
void lay_out(const fs::path& source, const fs::path& work, const Seed& seed,
             const std::string& bytes) {
  fs::create_directories(work / "data");
  fs::create_directories(work / "setting");
  fs::create_directories(work / "log");
  for (const auto& e : fs::directory_iterator(source / "data"))
    fs::create_symlink(e.path(), work / "data" / e.path().filename());
  fs::create_symlink(source / "setting/setting.txt", work / "setting/setting.txt");
  fs::remove(work / seed.as);
  std::ofstream(work / seed.as, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: quarzel_mutate SOURCE_DIR WORK_DIR SEED\n");
    return 2;
  }
  const fs::path source = fs::absolute(argv[1]), work = argv[2];
  Rng rng(std::stoull(argv[3]));
  const std::vector<Seed> list = seeds(source);
  const Seed& seed = list[pick(rng, list.size())];
  // Mostly the check, which reads everything; the analyses reach the element checks and solvers.
  const char* const analyses[] = {"check",  "check",         "check",         "static",
                                  "static", "eigen-lanczos", "eigen-subspace"};
  const char* analysis = analyses[pick(rng, std::size(analyses))];
  std::string model = seed.model;
  if (model.empty()) {
    const std::vector<std::string> models = bundled_models(source);
    model = models[pick(rng, models.size())];
  }
  lay_out(source, work, seed, mutated(rng, seed));
  std::printf("%s %s %s\n", analysis, model.c_str(), seed.as.c_str());
  return 0;
}
