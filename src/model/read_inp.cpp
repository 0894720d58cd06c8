// The deck is read line by line: keyword lines begin with "*" ("**" is a comment), data lines
// are comma-separated fields. An element's record continues on the next line while it ends in a
// comma or has fewer nodes than its type.
#include "model/read_inp.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string_view>

#include "model/id_index.h"
#include "model/safe_file.h"

namespace quarzel {

namespace {

// The solid element types read, and the nodes of each.
struct SolidType {
  const char* name;
  int npe;
};
// Suffixed variants share the node count of their base type and are read alike: a C3D8R element
// becomes the same eight-node record as a C3D8 one. The names are upper case because npe_of_type
// compares them exactly.
constexpr SolidType kSolidTypes[] = {
    {"C3D4", 4}, {"C3D4H", 4}, {"C3D10", 10}, {"C3D10H", 10}, {"C3D10M", 10}, {"C3D10MH", 10},
    {"C3D8", 8}, {"C3D8H", 8}, {"C3D8I", 8},  {"C3D8IH", 8},  {"C3D8R", 8},   {"C3D8RH", 8},
};

int npe_of_type(const std::string& type) {
  for (const SolidType& t : kSolidTypes)
    if (type == t.name) return t.npe;
  // Zero marks a type the table lacks: read_element then lets the record itself set the node
  // count, and single_type refuses the type by name.
  return 0;
}

// Solid types the model has no element for (C3D20, C3D6, heat-transfer DC3D...): counted so
// that the refusal names them; every other type is of lower dimension and left out.
bool is_other_solid(const std::string& type) {
  return type.rfind("C3D", 0) == 0 || type.rfind("DC3D", 0) == 0;
}

std::string upper(std::string_view text) {
  std::string u(text);
  // The cast matters because std::toupper is undefined for negative values other than EOF, which a
  // plain char above 127 may hold.
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// The comma-separated fields of a line; a trailing comma gives no empty last field.
std::vector<std::string_view> fields_of(std::string_view line, bool& trailing_comma) {
  std::vector<std::string_view> fields;
  line = trim(line);
  // "1, 2," gives "1" and "2" with the flag set, while "1,,2" keeps its empty middle field. The
  // returned views point into the caller's text, which must outlive them.
  trailing_comma = !line.empty() && line.back() == ',';
  if (trailing_comma) line.remove_suffix(1);
  if (line.empty()) return fields;
  size_t start = 0;
  for (;;) {
    const size_t comma = line.find(',', start);
    // For the last field comma is npos, and substr cuts the oversized length back to the end of
    // the line.
    fields.push_back(trim(line.substr(start, comma - start)));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return fields;
}

struct Keyword {
  std::string name;                           // upper case, e.g. "ELEMENT"
  std::map<std::string, std::string> option;  // upper-case names; values as written
};

// The line must begin with "*", which is dropped. "*Element, type=C3D4, elset=Rod" gives the name
// ELEMENT and the options TYPE = "C3D4" and ELSET = "Rod".
Keyword keyword_of(std::string_view line) {
  bool trailing = false;
  std::vector<std::string_view> parts = fields_of(line.substr(1), trailing);
  Keyword k;
  if (parts.empty()) return k;
  k.name = upper(parts[0]);
  for (size_t i = 1; i < parts.size(); ++i) {
    const size_t eq = parts[i].find('=');
    const std::string name = upper(trim(parts[i].substr(0, eq)));
    // An option without "=", such as GENERATE, is stored with an empty value, so callers test for
    // its presence with count. A repeated option keeps its last value.
    k.option[name] = eq == std::string_view::npos ? "" : std::string(trim(parts[i].substr(eq + 1)));
  }
  return k;
}

// The deck as written, before any cross-check. The node vectors run in parallel, node_xyz with
// three values per node, and so do the element vectors. Elements refer to nodes by deck number
// until build_mesh turns these into positions, so an element block may come before its nodes.
struct Deck {
  std::vector<long long> node_id;
  std::vector<double> node_xyz;
  std::vector<int> node_line;
  std::vector<long long> element_id;
  std::vector<std::string> element_type;
  std::vector<int> element_line;
  std::vector<size_t> element_start;  // into element_node; one more entry than elements
  std::vector<long long> element_node;
  long long lower_dimension = 0;
  // Sets by upper-case name: element numbers, and the names of sets they include.
  std::map<std::string, std::vector<long long>> elset;
  std::map<std::string, std::vector<std::string>> elset_refs;
  std::map<std::string, int> elset_line;
  std::vector<std::string> skipped;
};

// A cursor over text it does not own. The handlers share it, each taking the data lines of its own
// block and leaving the next keyword line for read_deck.
struct Reader {
  std::string_view text;
  size_t pos = 0;
  int line_number = 0;
  std::string error;

  bool next_line(std::string_view& line) {
    while (pos < text.size()) {
      // A last line without a newline makes find return npos; min turns that into the text size,
      // and pos then lands one past the end, which stops the loop.
      const size_t end = std::min(text.find('\n', pos), text.size());
      line = text.substr(pos, end - pos);
      pos = end + 1;
      // Counted before comments and blank lines are skipped, so that error messages give the
      // line's true place in the file.
      ++line_number;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.rfind("**", 0) == 0 || trim(line).empty()) continue;
      return true;
    }
    return false;
  }
  // The next line when it is a data line; a keyword line is left to be read again.
  bool next_data_line(std::string_view& line) {
    // Both the position and the line number are put back when a keyword line turns up, otherwise
    // reading it again would count it twice.
    const size_t at = pos;
    const int number = line_number;
    if (!next_line(line)) return false;
    if (trim(line).front() != '*') return true;
    pos = at;
    line_number = number;
    return false;
  }
  bool fail(const std::string& problem) {
    // The first problem is kept and later ones are ignored. The constant false lets callers fail
    // and return in one statement.
    if (error.empty()) error = "line " + std::to_string(line_number) + ": " + problem;
    return false;
  }
};

std::string quoted(std::string_view field) {
  return "\"" + std::string(field.substr(0, 40)) + "\"";
}

bool read_integer(Reader& r, std::string_view field, long long& value) {
  const char* end = field.data() + field.size();
  const auto [at, ec] = std::from_chars(field.data(), end, value);
  // The whole field must be consumed: "12a" stops at the "a" and is refused. A number beyond long
  // long is refused too, through ec.
  if (ec == std::errc() && at == end) return true;
  return r.fail(quoted(field) + " is not an integer");
}

bool read_real(Reader& r, std::string_view field, double& value) {
  // strtod needs a terminated string, which a view into the deck is not, hence the copy. It also
  // accepts "inf" and "nan", so read_nodes tests the result with isfinite.
  const std::string text(field);
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  if (!text.empty() && end == text.c_str() + text.size()) return true;
  return r.fail(quoted(field) + " is not a number");
}

bool read_nodes(Reader& r, const Keyword& k, Deck& d) {
  const auto system = k.option.find("SYSTEM");
  if (system != k.option.end() && upper(system->second) != "R")
    return r.fail("*NODE with SYSTEM=" + system->second + " is not read (rectangular only)");
  if (k.option.count("INPUT")) return r.fail("*NODE with INPUT= is not read");
  std::string_view line;
  while (r.next_data_line(line)) {
    bool trailing = false;
    const std::vector<std::string_view> f = fields_of(line, trailing);
    if (f.size() < 2 || f.size() > 4)
      return r.fail("a node line holds a number and 1 to 3 coordinates, not " +
                    std::to_string(f.size()) + " fields");
    long long id = 0;
    if (!read_integer(r, f[0], id)) return false;
    // Coordinates left off the line stay 0: "5, 1.5" puts node 5 at (1.5, 0, 0).
    double x[3] = {0.0, 0.0, 0.0};
    for (size_t c = 1; c < f.size(); ++c) {
      if (!read_real(r, f[c], x[c - 1])) return false;
      if (!std::isfinite(x[c - 1]))
        return r.fail("node " + std::to_string(id) + ": coordinate " + quoted(f[c]) +
                      " is not a finite number");
    }
    // Stored after every field has passed, so the three node vectors stay in step.
    d.node_id.push_back(id);
    d.node_xyz.insert(d.node_xyz.end(), x, x + 3);
    d.node_line.push_back(r.line_number);
  }
  return true;
}

// One element record: its number and nodes, over as many lines as it takes.
bool read_element(Reader& r, std::string_view line, int npe, Deck& d) {
  bool trailing = false;
  std::vector<std::string_view> f = fields_of(line, trailing);
  long long id = 0;
  if (f.empty() || !read_integer(r, f[0], id)) return f.empty() ? r.fail("empty element") : false;
  // Kept now because continuation lines move the reader on; later errors about this element should
  // name the line where it starts.
  const int first_line = r.line_number;
  size_t nodes = 0;
  for (;;) {
    for (size_t i = (nodes == 0 ? 1 : 0); i < f.size(); ++i) {
      long long n = 0;
      if (!read_integer(r, f[i], n)) return false;
      d.element_node.push_back(n);
      ++nodes;
    }
    // A C3D10 record with 7 nodes on its first line goes on to the next, with or without a
    // trailing comma, and ends once it has 10. With npe 0 just the trailing comma continues a
    // record.
    const bool short_of_nodes = npe > 0 && nodes < static_cast<size_t>(npe);
    if (!trailing && !short_of_nodes) break;
    std::string_view more;
    if (!r.next_data_line(more)) {
      // A complete record may still end in a comma; when no data line follows, that comma is
      // harmless.
      if (!short_of_nodes) break;
      return r.fail("element " + std::to_string(id) + " has " + std::to_string(nodes) + " of its " +
                    std::to_string(npe) + " nodes where its record ends");
    }
    f = fields_of(more, trailing);
  }
  if (npe > 0 && nodes != static_cast<size_t>(npe))
    return r.fail("element " + std::to_string(id) + " has " + std::to_string(nodes) +
                  " nodes; its type has " + std::to_string(npe));
  d.element_id.push_back(id);
  d.element_line.push_back(first_line);
  // This is the end of the element's nodes, not their start. Two C3D4 elements push 4 and 8, and
  // read_deck later puts the 0 in front.
  d.element_start.push_back(d.element_node.size());
  return true;
}

bool read_elements(Reader& r, const Keyword& k, Deck& d) {
  const auto type_option = k.option.find("TYPE");
  if (type_option == k.option.end()) return r.fail("*ELEMENT without TYPE=");
  if (k.option.count("INPUT")) return r.fail("*ELEMENT with INPUT= is not read");
  const std::string type = upper(type_option->second);
  const int npe = npe_of_type(type);
  const bool solid = npe > 0 || is_other_solid(type);
  const auto set = k.option.find("ELSET");
  std::vector<long long>* members = nullptr;
  if (solid && set != k.option.end()) {
    const std::string name = upper(set->second);
    // A name used before is extended, not replaced, so several blocks can fill one set. The
    // pointer stays valid while other sets are added, since std::map does not move its values.
    members = &d.elset[name];
    d.elset_line.emplace(name, r.line_number);
  }
  std::string_view line;
  while (r.next_data_line(line)) {
    if (!solid) {
      ++d.lower_dimension;
      continue;  // its continuation lines, if any, hold no number that matters here
    }
    if (!read_element(r, line, npe, d)) return false;
    // read_element has just stored the number, line and end of this element; the type completes
    // the entry and keeps the vectors parallel.
    d.element_type.push_back(type);
    if (members) members->push_back(d.element_id.back());
  }
  return true;
}

bool read_elset(Reader& r, const Keyword& k, Deck& d) {
  const auto set = k.option.find("ELSET");
  if (set == k.option.end()) return r.fail("*ELSET without ELSET=");
  const std::string name = upper(set->second);
  const bool generate = k.option.count("GENERATE") > 0;
  std::vector<long long>& members = d.elset[name];
  d.elset_line.emplace(name, r.line_number);
  std::string_view line;
  while (r.next_data_line(line)) {
    bool trailing = false;
    const std::vector<std::string_view> f = fields_of(line, trailing);
    if (generate) {
      // The step defaults to 1. "1, 10, 3" gives 1, 4, 7, 10, and "1, 9, 3" gives 1, 4, 7.
      long long v[3] = {0, 0, 1};
      if (f.size() < 2 || f.size() > 3) return r.fail("a GENERATE line holds first, last[, step]");
      for (size_t i = 0; i < f.size(); ++i)
        if (!read_integer(r, f[i], v[i])) return false;
      // A zero or negative step would keep the loop below from ending, and the cap on the number
      // of steps bounds the memory one short line can claim.
      if (v[2] <= 0 || v[1] < v[0] || (v[1] - v[0]) / v[2] > 100000000)
        return r.fail("GENERATE " + std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " +
                      std::to_string(v[2]) + " is not an ascending range");
      for (long long e = v[0]; e <= v[1]; e += v[2]) members.push_back(e);
      continue;
    }
    for (std::string_view field : f) {
      long long e = 0;
      // Parsed without read_integer because a field that is not a number is no error here: it
      // names another set. The name is looked up in collect_set, so that set may be defined later
      // in the deck.
      const char* end = field.data() + field.size();
      const auto [at, ec] = std::from_chars(field.data(), end, e);
      if (ec == std::errc() && at == end)
        members.push_back(e);
      else
        d.elset_refs[name].push_back(upper(field));
    }
  }
  return true;
}

// A keyword the mesh does not need, with its data lines; its name is kept once for the notice.
void skip_keyword(Reader& r, const Keyword& k, Deck& d) {
  if (std::find(d.skipped.begin(), d.skipped.end(), k.name) == d.skipped.end())
    d.skipped.push_back(k.name);
  std::string_view line;
  while (r.next_data_line(line)) {
  }
}

bool read_deck(Reader& r, Deck& d) {
  std::string_view line;
  while (r.next_line(line)) {
    line = trim(line);
    // Each handler reads on to the next keyword line, so a data line can arrive here only ahead of
    // the first keyword. front() is valid because next_line skips blank lines.
    if (line.front() != '*') return r.fail("data line " + quoted(line) + " before any keyword");
    const Keyword k = keyword_of(line);
    bool ok = true;
    if (k.name == "NODE")
      ok = read_nodes(r, k, d);
    else if (k.name == "ELEMENT")
      ok = read_elements(r, k, d);
    else if (k.name == "ELSET")
      ok = read_elset(r, k, d);
    else
      skip_keyword(r, k, d);
    if (!ok) return false;
  }
  // With the leading 0, element e owns the entries from element_start[e] up to element_start[e +
  // 1], the last element included.
  d.element_start.insert(d.element_start.begin(), 0);
  return true;
}

// The set's element numbers with those of the sets it names, each set taken once.
bool collect_set(const Deck& d, const std::string& name, std::vector<long long>& out,
                 std::vector<std::string>& seen, std::string& error) {
  // Besides avoiding repeats, this ends the recursion when sets name each other, as when A
  // includes B and B includes A.
  if (std::find(seen.begin(), seen.end(), name) != seen.end()) return true;
  seen.push_back(name);
  const auto set = d.elset.find(name);
  if (set == d.elset.end()) {
    error = "the deck has no *ELSET \"" + name + "\"";
    std::string names;
    for (const auto& [n, members] : d.elset) names += (names.empty() ? "" : ", ") + n;
    error += names.empty() ? " (it has none)" : " (it has " + names + ")";
    return false;
  }
  out.insert(out.end(), set->second.begin(), set->second.end());
  const auto refs = d.elset_refs.find(name);
  if (refs == d.elset_refs.end()) return true;
  for (const std::string& ref : refs->second)
    if (!collect_set(d, ref, out, seen, error)) return false;
  return true;
}

// Positions of the chosen elements in the deck, in deck order.
bool chosen_elements(const Deck& d, const std::string& elset, std::vector<int>& chosen,
                     std::string& error) {
  IdIndex elements;
  size_t repeat = 0;
  // Checked over the whole deck, even when a set is asked for, since a repeated number would make
  // the lookup of set members ambiguous.
  if (!elements.build(d.element_id, repeat)) {
    error = "line " + std::to_string(d.element_line[repeat]) + ": element " +
            std::to_string(d.element_id[repeat]) + " is defined again";
    return false;
  }
  if (elset.empty()) {
    for (size_t e = 0; e < d.element_id.size(); ++e) chosen.push_back(static_cast<int>(e));
    return true;
  }
  std::vector<long long> members;
  std::vector<std::string> seen;
  if (!collect_set(d, upper(elset), members, seen, error)) return false;
  // Marking positions drops duplicates and restores deck order: members 9, 4, 9 mark two elements,
  // and the one that comes first in the deck is chosen first.
  std::vector<char> taken(d.element_id.size(), 0);
  for (long long id : members) {
    const int e = elements.find(id);
    if (e < 0) continue;  // a set may name elements of lower dimension, which are not read
    taken[e] = 1;
  }
  for (size_t e = 0; e < taken.size(); ++e)
    if (taken[e]) chosen.push_back(static_cast<int>(e));
  return true;
}

// One element type in the chosen elements, and one the model has.
bool single_type(const Deck& d, const std::vector<int>& chosen, int& npe, std::string& error) {
  std::map<std::string, long long> count;
  for (int e : chosen) ++count[d.element_type[e]];
  if (count.empty()) {
    error = "the deck holds no solid elements (C3D4, C3D10, C3D8)";
    return false;
  }
  // Grouped by node count, not by name: C3D8 and C3D8R together are one kind, while C3D4 and C3D10
  // are two.
  std::map<int, long long> kinds;
  bool unknown = false;
  std::string counts;
  for (const auto& [type, n] : count) {
    counts += (counts.empty() ? "" : ", ") + std::to_string(n) + " " + type;
    const int k = npe_of_type(type);
    unknown = unknown || k == 0;
    kinds[k] += n;
  }
  // Tested before the number of kinds, so that a key of 0 can never be returned as npe.
  if (unknown) {
    error = "the deck holds " + counts +
            " elements; the model has 4- and 10-node tetrahedra and 8-node hexahedra only";
    return false;
  }
  if (kinds.size() > 1) {
    error = "the elements are of several kinds (" + counts + "); a model holds one element type";
    return false;
  }
  npe = kinds.begin()->first;
  return true;
}

bool build_mesh(const Deck& d, const std::string& elset, ImportedMesh& mesh, std::string& error) {
  IdIndex nodes;
  size_t repeat = 0;
  if (!nodes.build(d.node_id, repeat)) {
    error = "line " + std::to_string(d.node_line[repeat]) + ": node " +
            std::to_string(d.node_id[repeat]) + " is defined again";
    return false;
  }
  std::vector<int> chosen;
  int npe = 0;
  if (!chosen_elements(d, elset, chosen, error) || !single_type(d, chosen, npe, error))
    return false;
  // The mesh is untouched if an earlier check fails, but a missing node found below leaves it
  // partly filled; callers must go by the return value.
  mesh = ImportedMesh{};
  mesh.npe = npe;
  // All nodes of the deck are copied, including those no chosen element uses, so that a position
  // found in the index is also the position in the mesh.
  mesh.node_id = d.node_id;
  mesh.node_xyz = d.node_xyz;
  mesh.skipped_elements = d.lower_dimension;
  mesh.element_id.reserve(chosen.size());
  mesh.element_node.reserve(chosen.size() * npe);
  for (int e : chosen) {
    mesh.element_id.push_back(d.element_id[e]);
    for (size_t k = d.element_start[e]; k < d.element_start[e + 1]; ++k) {
      // The deck's node number becomes a 0-based position in node_id: with nodes 10, 20 and 30, a
      // reference to 30 is stored as 2.
      const int n = nodes.find(d.element_node[k]);
      if (n < 0) {
        error = "line " + std::to_string(d.element_line[e]) + ": element " +
                std::to_string(d.element_id[e]) + " refers to node " +
                std::to_string(d.element_node[k]) + ", which the deck does not define";
        return false;
      }
      mesh.element_node.push_back(n);
    }
  }
  return true;
}

}  // namespace

bool read_inp_file(const char* path, const std::string& elset, ImportedMesh& mesh,
                   std::vector<std::string>& skipped_keywords, std::string& error) {
  std::string text;
  const ReadStatus status = read_regular_file(path, kMaxTextFileBytes, text);
  if (status != ReadStatus::kOk) {
    error =
        status == ReadStatus::kCannotOpen ? "the file cannot be opened" : "the file cannot be read";
    return false;
  }
  Reader r;
  // The reader only views text, which therefore has to stay alive and unchanged until read_deck
  // returns. The deck keeps its own copies of names and numbers.
  r.text = text;
  Deck d;
  if (!read_deck(r, d)) {
    error = r.error;
    return false;
  }
  // Set as soon as the deck is parsed, so the caller has the list even when build_mesh then fails.
  skipped_keywords = d.skipped;
  return build_mesh(d, elset, mesh, error);
}

}  // namespace quarzel
