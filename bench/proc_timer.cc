// Times two commands side by side, as whole processes:
//
//   proc_timer [-n RUNS] [-w WARMUP] [-p PREPARE] [-o OUTPUT] -- A... -- B...
//
// Each round runs A and B once, in turns (A first in even rounds, B first in
// odd ones), after WARMUP untimed rounds. PREPARE, when given, is a shell
// command run untimed right before each run of A (to restore a file that A
// changes). Both commands get /dev/null as standard input, OUTPUT (truncated
// at every run; default /dev/null) as standard output and /dev/null as
// standard error; FBB too sends the filter's output to a file. The wall
// time of a run is taken from just before the spawn to the end of wait4.
//
// Prints one line: the median wall time of A and of B in seconds, the peak
// resident memory of A and of B in KiB (ru_maxrss, the largest over three
// more runs of each after the timed ones) and the exit codes of A's and B's
// last runs.
//
// The kernel counts the memory a child has when it calls exec into its
// ru_maxrss. The timed runs are spawned (posix_spawn, a vfork), which is
// quick but charges the child all of this program's memory, about 650 KiB;
// the runs that measure memory fork instead, which charges only the pages
// the child copies, about 150 KiB (a run of bench/no_libc_floor.cc shows
// the figure's floor). This program stays small: linked statically, no
// stream library, no heap beyond the run times.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace {

struct Command {
  char** argv = nullptr;
  std::vector<double> seconds;
  long max_rss_kib = 0;
  int exit_code = -1;
};

const char* g_output = "/dev/null";

double Now() {
  struct timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Starts a forked child with the standard handles of a run.
pid_t ForkRun(const Command& c) {
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  int in = ::open("/dev/null", O_RDONLY);
  int out = ::open(g_output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int err = ::open("/dev/null", O_WRONLY);
  if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
      ::dup2(err, 2) < 0) {
    ::_exit(126);
  }
  for (int fd : {in, out, err}) {
    if (fd > 2) ::close(fd);
  }
  ::execve(c.argv[0], c.argv, environ);
  ::_exit(127);
}

enum class Mode { kWarmUp, kTimed, kMemory };

// A warm-up or timed run (spawned) or a run that measures memory (forked).
bool RunOnce(Command& c, Mode mode) {
  double start = Now();
  pid_t pid;
  if (mode != Mode::kMemory) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, g_output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int err = posix_spawn(&pid, c.argv[0], &actions, nullptr, c.argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0) {
      std::fprintf(stderr, "proc_timer: cannot start %s: %s\n", c.argv[0], std::strerror(err));
      return false;
    }
  } else {
    pid = ForkRun(c);
    if (pid < 0) {
      std::perror("proc_timer: fork");
      return false;
    }
  }
  int status = 0;
  struct rusage usage;
  if (::wait4(pid, &status, 0, &usage) != pid) {
    std::perror("proc_timer: wait4");
    return false;
  }
  double end = Now();
  if (!WIFEXITED(status)) {
    std::fprintf(stderr, "proc_timer: %s did not exit normally\n", c.argv[0]);
    return false;
  }
  c.exit_code = WEXITSTATUS(status);
  if (mode == Mode::kTimed) {
    c.seconds.push_back(end - start);
  } else if (mode == Mode::kMemory) {
    c.max_rss_kib = std::max(c.max_rss_kib, usage.ru_maxrss);
  }
  return true;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int Usage() {
  std::fprintf(
      stderr, "usage: proc_timer [-n RUNS] [-w WARMUP] [-p PREPARE] [-o OUTPUT] -- A... -- B...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 21;
  int warmup = 3;
  const char* prepare = nullptr;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; i += 2) {
    if (i + 1 >= argc) return Usage();
    if (std::strcmp(argv[i], "-n") == 0) {
      runs = std::atoi(argv[i + 1]);
    } else if (std::strcmp(argv[i], "-w") == 0) {
      warmup = std::atoi(argv[i + 1]);
    } else if (std::strcmp(argv[i], "-p") == 0) {
      prepare = argv[i + 1];
    } else if (std::strcmp(argv[i], "-o") == 0) {
      g_output = argv[i + 1];
    } else {
      return Usage();
    }
  }
  // argv[i] is the first "--"; A runs up to the second one, B to the end.
  if (i >= argc || runs < 1 || warmup < 0) return Usage();
  Command a, b;
  a.argv = argv + i + 1;
  int j = i + 1;
  while (j < argc && std::strcmp(argv[j], "--") != 0) ++j;
  if (j >= argc - 1 || j == i + 1) return Usage();
  argv[j] = nullptr;  // ends A's argument list
  b.argv = argv + j + 1;

  // The warm-up rounds, the timed rounds, then three rounds that measure
  // memory.
  for (int round = 0; round < warmup + runs + 3; ++round) {
    Mode mode = round < warmup          ? Mode::kWarmUp
                : round < warmup + runs ? Mode::kTimed
                                        : Mode::kMemory;
    bool a_first = round % 2 == 0;
    for (int k = 0; k < 2; ++k) {
      bool run_a = (k == 0) == a_first;
      if (run_a && prepare && std::system(prepare) != 0) {
        std::fprintf(stderr, "proc_timer: prepare command failed: %s\n", prepare);
        return 1;
      }
      Command& c = run_a ? a : b;
      if (!RunOnce(c, mode)) return 1;
    }
  }
  std::printf("%.6f %.6f %ld %ld %d %d\n", Median(a.seconds), Median(b.seconds), a.max_rss_kib,
              b.max_rss_kib, a.exit_code, b.exit_code);
  return 0;
}
