#include "host/fbb_conf.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "base/lf_lines.h"

extern char** environ;

namespace msgsieve {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view SkipBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  return s;
}

void CopyPath(const char* from, char* to) {
  std::size_t n = std::strlen(from);
  if (n >= kMaxPath) n = kMaxPath - 1;
  std::memcpy(to, from, n);
  to[n] = '\0';
}

int ReadFbbConf(const char* path, std::string_view key, FbbSetting& s) {
  if (int error = ReadFbbConfKey(path, key, s.value, &s.has_value)) return error;
  s.source = FbbImportSource::kFile;
  CopyPath(path, s.file);
  return 0;
}

long MillisecondsSince(const timespec& start) {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

enum class RunResult { kNotRun, kFailed, kOk };

// Runs "program key" with its standard output on a pipe and waits for it
// at most kFbbGetConfMilliseconds; a child still running then is killed.
// kOk when it ended with status 0; out gets the first line it printed.
RunResult RunFbbGetConf(const char* program, bool search_path, std::string_view key, Text255& out) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return RunResult::kNotRun;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);  // msgsieve ignores it; the child need not
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // A process group of its own, so that a child that has to be stopped is
  // stopped with everything it started.
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  char arg0[] = "fbbgetconf";
  char arg1[kMaxText + 1];
  const std::size_t key_length = key.size() < kMaxText ? key.size() : kMaxText;
  std::memcpy(arg1, key.data(), key_length);
  arg1[key_length] = '\0';
  char* argv[] = {arg0, arg1, nullptr};
  pid_t pid = -1;
  int error = search_path ? ::posix_spawnp(&pid, program, &actions, &attr, argv, environ)
                          : ::posix_spawn(&pid, program, &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(pipe_fds[1]);
  if (error != 0) {
    ::close(pipe_fds[0]);
    return RunResult::kNotRun;
  }

  timespec start;
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  char text[kMaxText + 1];
  std::size_t got = 0;
  bool in_time = true;
  for (;;) {
    long left = kFbbGetConfMilliseconds - MillisecondsSince(start);
    if (left <= 0) {
      in_time = false;
      break;
    }
    pollfd p = {pipe_fds[0], POLLIN, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) in_time = false;
    if (ready <= 0) break;
    char chunk[512];
    ssize_t n = ::read(pipe_fds[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the child closed its output
    for (ssize_t i = 0; i < n && got < sizeof text; ++i) text[got++] = chunk[i];
  }
  ::close(pipe_fds[0]);

  // The output is closed; the child ends at once, or is stopped.
  int status = 0;
  pid_t done = 0;
  while (in_time && (done = ::waitpid(pid, &status, WNOHANG)) == 0 &&
         MillisecondsSince(start) < kFbbGetConfMilliseconds) {
    timespec pause = {0, 10 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
  if (done != pid) {
    ::kill(-pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return RunResult::kFailed;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return RunResult::kFailed;
  std::string_view printed(text, got);
  std::size_t lf = printed.find('\n');
  Assign(out, lf == std::string_view::npos ? printed : printed.substr(0, lf));
  return RunResult::kOk;
}

}  // namespace

bool FbbConfKeyLine(std::string_view line, std::string_view key, std::string_view* value) {
  std::string_view start = SkipBlanks(line);
  if (start.size() < kFbbKeyLetters || key.size() < kFbbKeyLetters) return false;
  for (std::size_t i = 0; i < kFbbKeyLetters; ++i) {
    if (ToUpper(start[i]) != ToUpper(key[i])) return false;
  }
  std::size_t eq = line.find('=');
  *value = eq == std::string_view::npos ? std::string_view() : SkipBlanks(line.substr(eq + 1));
  return true;
}

int ReadFbbConfKey(const char* path, std::string_view key, Text255& value, bool* found) {
  LfLineReader reader;
  if (int error = OpenLfLines(reader, path)) return error;
  *found = false;
  std::string_view line, v;
  while (NextLfLine(reader, &line)) {
    if (FbbConfKeyLine(line, key, &v)) {
      *found = true;
      Assign(value, v);
    }
  }
  CloseLfLines(reader);
  return 0;
}

void FindFbbSetting(std::string_view key, FbbSetting& s) {
  s = FbbSetting{};
  const char* named = std::getenv(kFbbConfOverride);
  if (named != nullptr && named[0] != '\0') {
    s.from_override = true;
    CopyPath(named, s.file);
    s.error = ReadFbbConf(named, key, s);
    return;
  }
  // The first fbbgetconf that can be started answers, or none does.
  RunResult run = RunFbbGetConf("fbbgetconf", true, key, s.value);
  if (run == RunResult::kNotRun) run = RunFbbGetConf("/usr/sbin/fbbgetconf", false, key, s.value);
  if (run == RunResult::kNotRun) {
    run = RunFbbGetConf("/usr/local/sbin/fbbgetconf", false, key, s.value);
  }
  s.fbbgetconf_ran = run != RunResult::kNotRun;
  if (run == RunResult::kOk) {
    s.source = FbbImportSource::kFbbGetConf;
    s.has_value = true;
    return;
  }
  ReadFirstFbbConf(key, s);
}

void ReadFirstFbbConf(std::string_view key, FbbSetting& s) {
  const char* fbbconf = std::getenv("FBBCONF");
  const char* places[] = {fbbconf, "/etc/ax25/fbb/fbb.conf", "/etc/ax25/fbb.conf",
                          "/usr/local/etc/ax25/fbb/fbb.conf", "/usr/local/etc/ax25/fbb.conf"};
  for (const char* place : places) {
    if (place != nullptr && place[0] != '\0' && ReadFbbConf(place, key, s) == 0) return;
  }
}

}  // namespace msgsieve
