// Threads on a busy desktop: whole runs of the program (quarzel --batch) on N cores with N
// threads while this benchmark keeps K of those cores busy with busy loops of its own, against
// runs on N - K threads and on one thread with the cores idle. The cases: the explicit run of a
// 64000-element hexahedral block (200 steps, plasticity on, a wall pressing its top), the
// linear static runs of a 30 x 30 x 30 hexahedral cube (the sparse solver) and of a
// 10 x 10 x 300 beam (the skyline solver; the bundled settings, SOLVER AUTO), the bundled
// default model's explicit run and, on request, Lanczos runs of 10 modes of a 20 x 20 x 20 cube
// (cube-eigen) and of the beam (beam-eigen). Prints the median wall time of each and the ratios
// busy / (N - K idle) and busy / (one thread), and the median CPU time (user and system) of the
// runs on one thread, on N idle and on N busy cores: on a machine that other programs keep
// loaded the wall times say little, while the CPU time beyond the one-thread run is what the
// threads cost the other programs.
//
// Run: bench_threads_under_load [--cores 0-7] [--busy 1] [--repeats 3] [--cases LIST]
// (cores: a list or range within this process's CPU affinity, default its first eight; LIST:
// explicit,cube,beam,pipe by default, and cube-eigen,beam-eigen).
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Case {
  std::string name, analysis, model;  // model: a file in the run folder or a bundled one
};

// Seconds of one run: wall clock, and the CPU time (user and system) of the process.
struct RunTime {
  double wall = -1.0, cpu = 0.0;
};

// The cores of a list such as "0-7" or "2,4,6-9".
std::vector<int> parse_cores(const std::string& list) {
  std::vector<int> cores;
  std::stringstream in(list);
  for (std::string item; std::getline(in, item, ',');) {
    const size_t dash = item.find('-');
    const int lo = std::stoi(item.substr(0, dash));
    const int hi = dash == std::string::npos ? lo : std::stoi(item.substr(dash + 1));
    for (int c = lo; c <= hi; c++) cores.push_back(c);
  }
  return cores;
}

std::vector<int> affinity() {
  cpu_set_t set;
  CPU_ZERO(&set);
  sched_getaffinity(0, sizeof set, &set);
  std::vector<int> cores;
  for (int c = 0; c < CPU_SETSIZE; c++)
    if (CPU_ISSET(c, &set)) cores.push_back(c);
  return cores;
}

cpu_set_t set_of(const std::vector<int>& cores) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int c : cores) CPU_SET(c, &set);
  return set;
}

// A block of nx x ny x nz hexahedra of 0.1 m (steel), held at z = 0 and pulled sideways on top;
// `modes` result sets (the modes of an eigen run).
void write_block(const fs::path& file, int nx, int ny, int nz, int modes = 1) {
  const double x = nx * 0.1, y = ny * 0.1, z = nz * 0.1;
  std::ofstream f(file);
  f << "mode_num " << modes << " %\n"
    << "material_info STEEL 7850 2.1e11 0.3 %\n"
    << "part_info bar blue STEEL RECT " << x << " " << y << " " << z << " " << nx << " " << ny
    << " " << nz << " 0 0 0 0 0 0 %\n"
    << "boundary_condition base xy inf 0 0 0 0 0 0 %\n"
    << "apply_force tip area x 1000 -1 " << x + 1 << " -1 " << y + 1 << " " << z << " " << z
    << " %\nEND\n";
}

// The explicit block: 40 x 40 x 40 hexahedra of 10 mm, plastic steel, 200 steps of 0.1 us with
// a plane wall coming down on its top at 20 m/s.
void write_explicit_block(const fs::path& file) {
  {
    std::ofstream f(file);
    f << "material_info STEEL 7800 2.06e11 0.3 %\n"
      << "part_info block blue STEEL RECT 0.4 0.4 0.4 40 40 40 0 0 0 0 0 0 %\n"
      << "boundary_condition base xy inf 0 0 0 0 0 0 %\nEND\n";
  }
  fs::path ana = file;
  ana.replace_extension(".ana");
  std::ofstream f(ana);
  f << "block explicit\nd_time 1e-7\nend_time 2e-5\noutput_frequency 100\nC_alfa 0.0\n"
    << "Gravity off\nPlastic on\nElement_contact off\nMATERIAL_EXTRA_INFO\n"
    << "STEEL 7.923e10 2.35e8 0\n%\nRIGID_WALL\n"
    << "top plane z - 2e-3 0.3 0.1 1e8 -1 1 -1 1 0.4 0.5 0 0 -20*time\n%\nEND\n";
}

// The bundled settings with N_THREADS set to `threads`.
void write_settings(const fs::path& folder, int threads) {
  fs::create_directories(folder / "setting");
  std::ifstream in(fs::path(QUARZEL_SOURCE_DIR) / "setting" / "setting.txt");
  std::ofstream out(folder / "setting" / "setting.txt");
  for (std::string line; std::getline(in, line);)
    out << (line.rfind("N_THREADS", 0) == 0 ? "N_THREADS " + std::to_string(threads) : line)
        << "\n";
}

// One run of the program in `folder` on `cores`; a negative wall time if it failed.
RunTime run_seconds(const fs::path& folder, const Case& c, const std::vector<int>& cores) {
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const cpu_set_t set = set_of(cores);
    sched_setaffinity(0, sizeof set, &set);
    if (chdir(folder.c_str()) != 0) _exit(127);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execl(QUARZEL_BINARY, QUARZEL_BINARY, "--batch", c.analysis.c_str(), c.model.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const auto seconds = [](const timeval& v) { return v.tv_sec + 1e-6 * v.tv_usec; };
  RunTime r{t, seconds(usage.ru_utime) + seconds(usage.ru_stime)};
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) r.wall = -1.0;
  return r;
}

// Busy loops pinned one to each of `cores`, from construction to destruction.
class BusyCores {
 public:
  explicit BusyCores(const std::vector<int>& cores) {
    for (int c : cores)
      threads_.emplace_back([this, c] {
        const cpu_set_t set = set_of({c});
        sched_setaffinity(0, sizeof set, &set);
        while (!stop_.load(std::memory_order_relaxed)) {
        }
      });
  }
  ~BusyCores() {
    stop_ = true;
    for (std::thread& t : threads_) t.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// The names of a comma-separated list.
std::vector<std::string> names_of(const std::string& list) {
  std::vector<std::string> names;
  std::stringstream in(list);
  for (std::string item; std::getline(in, item, ',');) names.push_back(item);
  return names;
}

// The case of a name, its model written into its folder under root; false for an unknown name.
bool make_case(const std::string& name, const fs::path& root, Case& c) {
  fs::create_directories(root / name / "log");
  const fs::path folder = root / name;
  if (name == "explicit") {
    write_explicit_block(folder / "block.txt");
    c = {name, "explicit", "block.txt"};
  } else if (name == "cube") {
    write_block(folder / "cube.txt", 30, 30, 30);
    c = {name, "static", "cube.txt"};
  } else if (name == "beam") {
    write_block(folder / "beam.txt", 10, 10, 300);
    c = {name, "static", "beam.txt"};
  } else if (name == "pipe") {
    c = {name, "explicit",
         (fs::path(QUARZEL_SOURCE_DIR) / "data" / "buckle_pipe_plastic2_v207.txt")};
  } else if (name == "cube-eigen") {
    write_block(folder / "cube.txt", 20, 20, 20, 10);
    c = {name, "eigen-lanczos", "cube.txt"};
  } else if (name == "beam-eigen") {
    write_block(folder / "beam.txt", 10, 10, 300, 10);
    c = {name, "eigen-lanczos", "beam.txt"};
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> cores = affinity();
  if (cores.size() > 8) cores.resize(8);
  int busy = 1, repeats = 3;
  std::string cases = "explicit,cube,beam,pipe";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    if (key == "--cores") cores = parse_cores(value);
    if (key == "--busy") busy = std::atoi(value.c_str());
    if (key == "--repeats") repeats = std::max(1, std::atoi(value.c_str()));
    if (key == "--cases") cases = value;
  }
  const int n = static_cast<int>(cores.size());
  busy = std::max(0, std::min(busy, n - 1));
  const std::vector<int> busy_cores(cores.end() - busy, cores.end());
  const fs::path root = fs::temp_directory_path() / ("quarzel_threads_" + std::to_string(getpid()));
  std::vector<Case> all;
  for (const std::string& name : names_of(cases)) {
    Case c;
    if (make_case(name, root, c))
      all.push_back(c);
    else
      std::printf("unknown case %s\n", name.c_str());
  }
  std::printf("%d cores, %d of them busy, median of %d runs (wall and CPU seconds)\n", n, busy,
              repeats);
  std::printf("%-10s %9s %9s %9s %9s %11s %7s | %9s %9s %9s\n", "case", "1 thread", "N idle",
              "N-K idle", "N busy", "busy/(N-K)", "busy/1", "CPU 1", "CPU N", "CPU busy");
  for (const Case& c : all) {
    const fs::path folder = root / c.name;
    std::vector<double> one, full, fewer, loaded, cpu_one, cpu_full, cpu_loaded;
    bool ok = true;
    for (int r = 0; r < repeats; r++) {
      const struct {
        int threads;
        bool load;
        std::vector<double>*wall, *cpu;
      } runs[] = {{1, false, &one, &cpu_one},
                  {n, false, &full, &cpu_full},
                  {n - busy, false, &fewer, nullptr},
                  {n, true, &loaded, &cpu_loaded}};
      for (const auto& run : runs) {
        write_settings(folder, run.threads);
        RunTime t;
        if (run.load) {
          BusyCores loops(busy_cores);
          t = run_seconds(folder, c, cores);
        } else {
          t = run_seconds(folder, c, cores);
        }
        ok &= t.wall >= 0;
        run.wall->push_back(t.wall);
        if (run.cpu != nullptr) run.cpu->push_back(t.cpu);
      }
    }
    if (!ok) {
      std::printf("%-10s a run failed\n", c.name.c_str());
      continue;
    }
    std::printf("%-10s %9.2f %9.2f %9.2f %9.2f %11.2f %7.2f | %9.2f %9.2f %9.2f\n", c.name.c_str(),
                median(one), median(full), median(fewer), median(loaded),
                median(loaded) / median(fewer), median(loaded) / median(one), median(cpu_one),
                median(cpu_full), median(cpu_loaded));
    std::fflush(stdout);
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}
