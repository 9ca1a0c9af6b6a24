/*
 * Looks settings up in several sources in turn and records in each FbbSetting where its value came
 * from. FindFbbSettings does the full search: the override file, then a child process that answers
 * for all keys or for none, then the files, key by key. ReadFirstFbbConf is that last step and
 * also stands alone. The child's output lands in a static buffer, so two threads must not run the
 * full search at once.
 */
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

// Cuts an overlong path silently; the target must hold kMaxPath bytes. The copy is just for
// reporting, as the file is opened by the full path.
void CopyPath(const char* from, char* to) {
  std::size_t n = std::strlen(from);
  if (n >= kMaxPath) n = kMaxPath - 1;
  std::memcpy(to, from, n);
  to[n] = '\0';
}

// Success means that the file could be opened, even if no line sets the key: has_value tells that.
// On failure source keeps its value.
int ReadFbbConf(const char* path, std::string_view key, FbbSetting& s) {
  if (int error = ReadFbbConfKey(path, key, s.value, &s.has_value)) return error;
  s.source = FbbSettingSource::kFile;
  CopyPath(path, s.file);
  return 0;
}

long MillisecondsSince(const timespec& start) {
  timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // The nanosecond part may be negative: from 1.9 s to 3.1 s gives 2000 - 800 = 1200.
  return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

// kNotRun lets the caller try the next location; kFailed means a program did start, and no other
// is tried.
enum class RunResult { kNotRun, kFailed, kOk };

// What "fbbgetconf KEY..." printed: one line a key, in their order.
struct GetConfOutput {
  char text[kMaxFbbKeys * (kMaxText + 1)];
  std::size_t length = 0;
};

// Runs "program key..." with its standard output on a pipe and waits for it
// at most kFbbGetConfMilliseconds; a child still running then is killed.
// kOk when it ended with status 0; out gets what it printed.
RunResult RunFbbGetConf(const char* program, bool search_path, const std::string_view* keys,
                        int count, GetConfOutput& out) {
  int pipe_fds[2];
  // Close-on-exec keeps both pipe ends out of the child, apart from the copy made on its
  // descriptor 1.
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
  // The signal and group settings take effect only with these flags.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  char arg0[] = "fbbgetconf";
  char args[kMaxFbbKeys][kMaxText + 1];
  char* argv[kMaxFbbKeys + 2] = {arg0};
  for (int i = 0; i < count; ++i) {
    // The keys need not end in a NUL, which argv requires, so they are copied. count must not
    // exceed kMaxFbbKeys; FindFbbSettings sees to that.
    const std::size_t n = keys[i].size() < kMaxText ? keys[i].size() : kMaxText;
    std::memcpy(args[i], keys[i].data(), n);
    args[i][n] = '\0';
    argv[i + 1] = args[i];
  }
  argv[count + 1] = nullptr;
  pid_t pid = -1;
  int error = search_path ? ::posix_spawnp(&pid, program, &actions, &attr, argv, environ)
                          : ::posix_spawn(&pid, program, &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(pipe_fds[1]);
  // The parent's write end is closed by now; left open, it would keep the read loop from seeing
  // the end of the output.
  if (error != 0) {
    ::close(pipe_fds[0]);
    return RunResult::kNotRun;
  }

  timespec start;
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  char* text = out.text;
  std::size_t got = 0;
  bool in_time = true;
  for (;;) {
    // Worked out anew each turn, so neither signals nor output that trickles in can stretch the
    // limit.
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
    // Output beyond the buffer is still read but dropped, so the child does not block on a full
    // pipe.
    for (ssize_t i = 0; i < n && got < sizeof out.text; ++i) text[got++] = chunk[i];
  }
  ::close(pipe_fds[0]);

  // The output is closed; the child ends at once, or is stopped.
  int status = 0;
  pid_t done = 0;
  // A child can close its output and keep running, so its exit is polled within the same limit.
  // After a timeout the loop is skipped and done stays 0.
  while (in_time && (done = ::waitpid(pid, &status, WNOHANG)) == 0 &&
         MillisecondsSince(start) < kFbbGetConfMilliseconds) {
    timespec pause = {0, 10 * 1000 * 1000};
    ::nanosleep(&pause, nullptr);
  }
  // The negative pid reaches the whole process group. The wait that follows collects the child, so
  // that no zombie remains.
  if (done != pid) {
    ::kill(-pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return RunResult::kFailed;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return RunResult::kFailed;
  out.length = got;
  return RunResult::kOk;
}

// The line-th line (from 0) of what fbbgetconf printed; false when it printed
// fewer lines.
bool PrintedLine(const GetConfOutput& out, int line, std::string_view* value) {
  std::string_view rest(out.text, out.length);
  for (int i = 0; i < line; ++i) {
    const std::size_t lf = rest.find('\n');
    if (lf == std::string_view::npos) return false;
    rest.remove_prefix(lf + 1);
  }
  if (rest.empty() && line > 0) return false;
  *value = rest.substr(0, rest.find('\n'));
  return true;
}

}  // namespace

// With key "import", "  IMPORT = /x" gives "/x", and "impossible=1" matches too. A key of fewer
// than four letters matches nothing.
bool FbbConfKeyLine(std::string_view line, std::string_view key, std::string_view* value) {
  std::string_view start = SkipBlanks(line);
  if (start.size() < kFbbKeyLetters || key.size() < kFbbKeyLetters) return false;
  for (std::size_t i = 0; i < kFbbKeyLetters; ++i) {
    if (ToUpper(start[i]) != ToUpper(key[i])) return false;
  }
  std::size_t eq = line.find('=');
  *value = eq == std::string_view::npos ? std::string_view() : SkipBlanks(Tail(line, eq + 1));
  return true;
}

// value keeps its old content when no line sets the key, so look at *found first. The loop runs to
// the end to let the last line win.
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

void FindFbbSettings(const std::string_view* keys, int count, FbbSetting* settings) {
  // Settings beyond the limit are not touched, not even reset.
  if (count > kMaxFbbKeys) count = kMaxFbbKeys;
  for (int i = 0; i < count; ++i) settings[i] = FbbSetting{};
  const char* named = std::getenv(kFbbConfOverride);
  if (named != nullptr && named[0] != '\0') {
    for (int i = 0; i < count; ++i) {
      settings[i].from_override = true;
      CopyPath(named, settings[i].file);
      // A failed open ends here with its errno kept; no other source is tried.
      settings[i].error = ReadFbbConf(named, keys[i], settings[i]);
    }
    return;
  }
  // The first fbbgetconf that can be started answers for every key at
  // once, or none does; it prints one line a key.
  static GetConfOutput printed;
  printed.length = 0;
  RunResult run = RunFbbGetConf("fbbgetconf", true, keys, count, printed);
  if (run == RunResult::kNotRun) {
    run = RunFbbGetConf("/usr/sbin/fbbgetconf", false, keys, count, printed);
  }
  if (run == RunResult::kNotRun) {
    run = RunFbbGetConf("/usr/local/sbin/fbbgetconf", false, keys, count, printed);
  }
  std::string_view line;
  bool answered = run == RunResult::kOk;
  // Checked for all keys before any value is stored: two lines for three keys send all three to
  // the files.
  for (int i = 0; i < count && answered; ++i) answered = PrintedLine(printed, i, &line);
  for (int i = 0; i < count; ++i) {
    FbbSetting& s = settings[i];
    s.fbbgetconf_ran = run != RunResult::kNotRun;
    if (answered) {
      PrintedLine(printed, i, &line);
      Assign(s.value, line);
      s.source = FbbSettingSource::kFbbGetConf;
      s.has_value = true;
      continue;
    }
    ReadFirstFbbConf(keys[i], s);
  }
}

void ReadFirstFbbConf(std::string_view key, FbbSetting& s) {
  const char* fbbconf = std::getenv("FBBCONF");
  const char* places[] = {fbbconf, "/etc/ax25/fbb/fbb.conf", "/etc/ax25/fbb.conf",
                          "/usr/local/etc/ax25/fbb/fbb.conf", "/usr/local/etc/ax25/fbb.conf"};
  for (const char* place : places) {
    // The first file that opens ends the search even if it lacks the key; later files are not
    // asked.
    if (place != nullptr && place[0] != '\0' && ReadFbbConf(place, key, s) == 0) return;
  }
}

void FindFbbSetting(std::string_view key, FbbSetting& s) {
  FindFbbSettings(&key, 1, &s);
}

}  // namespace msgsieve
