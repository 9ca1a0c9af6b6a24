/*
 * Parses "name = value" lines into Settings and keeps the faults it meets for a later warning.
 * ReadSettings clears both structures, opens the file, turns away what is no regular file and
 * feeds each line to TakeSettingsLine, which sets a value or records a fault through Note. Reading
 * prints nothing: FormatSettingsWarning builds one line from the file facts and the first problem,
 * and WarnSettingsProblems emits it. A caller that feeds lines itself must call StartSettings
 * first, or line numbers and problems run on from the last use.
 */
#include "config/settings.h"

#include <errno.h>
#include <sys/stat.h>

#include <cstring>

#include "base/lf_lines.h"
#include "host/fbb_host.h"

namespace msgsieve {

namespace {

// A whole number of one to three digits from 1 to 100, or 0.
int ParseLimit(std::string_view v) {
  // Three digits at most keep n at 999 or less, so it cannot overflow. "007" gives 7, while "0",
  // "101" and "+5" give 0.
  if (v.empty() || v.size() > 3) return 0;
  int n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n >= kLowestGarbageLimit && n <= kHighestGarbageLimit ? n : 0;
}

void Note(Settings& s, std::int64_t line, SettingsFault fault, std::string_view what) {
  // The count runs on past the array, so check an index against kKeptSettingsProblems too: ten
  // faults leave eight entries and a count of 10.
  if (s.problem_count < kKeptSettingsProblems) {
    SettingsProblem& p = s.problems[s.problem_count];
    p.line = line;
    p.fault = fault;
    Assign(p.what, what);
  }
  ++s.problem_count;
}

template <std::size_t N>
void Append(BoundedString<N>& t, std::string_view text) {
  for (char c : text) {
    if (t.length == N) return;
    t.chars[t.length++] = c;
  }
}

template <std::size_t N>
void AppendInt(BoundedString<N>& t, std::int64_t v) {
  char digits[24];
  int n = 0;
  // Digits come out lowest first and are appended in reverse; the do loop makes 0 give "0". v must
  // not be negative.
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  while (n > 0) Append(t, std::string_view(&digits[--n], 1));
}

// The text quoted, with every byte that is no printable ASCII as "?", so
// that the warning stays one plain line.
template <std::size_t N>
void AppendQuoted(BoundedString<N>& t, std::string_view text) {
  // The line's bytes as every diagnostic shows outside text: "\xNN" for a
  // byte outside 0x20-0x7E and for the backslash.
  char escaped[N + 1];
  Append(t, "\"");
  Append(t, std::string_view(escaped, EscapeField(text, escaped, sizeof escaped)));
  Append(t, "\"");
}

}  // namespace

void StartSettings(Settings& s, SettingsReader& reader) {
  s = Settings{};
  reader = SettingsReader{};
}

void TakeSettingsLine(SettingsReader& r, std::string_view line, Settings& s) {
  // Counted before the early returns, so that comments and empty lines keep the number in step
  // with the file.
  ++r.line;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::size_t hash = line.find('#');
  // The cut comes before the search for "=", so in "text # = utf-8" no "=" is found.
  if (hash != std::string_view::npos) line = line.substr(0, hash);
  line = TrimBlanks(line);
  if (line.empty()) return;
  // The first "=" splits the line: "text = a=b" has the value "a=b", which is refused.
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) {
    Note(s, r.line, SettingsFault::kNoEquals, line);
    return;
  }
  const std::string_view name = TrimBlanks(line.substr(0, eq));
  const std::string_view value = TrimBlanks(Tail(line, eq + 1));
  if (EqualIgnoringCase(name, kTextName)) {
    if (EqualIgnoringCase(value, kCp437Value)) {
      s.text = TextSetting::kCp437;
    } else if (EqualIgnoringCase(value, kUtf8Value)) {
      s.text = TextSetting::kUtf8;
    } else {
      Note(s, r.line, SettingsFault::kBadText, value);
      return;
    }
    s.text_line = r.line;
  } else if (EqualIgnoringCase(name, kGarbageLimitName)) {
    const int limit = ParseLimit(value);
    // 0 can stand for failure because the lowest limit allowed is 1.
    if (limit == 0) {
      Note(s, r.line, SettingsFault::kBadGarbageLimit, value);
      return;
    }
    s.garbage_limit = limit;
    s.garbage_limit_line = r.line;
  } else {
    Note(s, r.line, SettingsFault::kUnknownName, name);
  }
}

SettingsFileFacts ReadSettings(Settings& s) {
  SettingsFileFacts facts;
  SettingsReader reader;
  // The defaults are in place before anything can fail, so every early return below leaves usable
  // settings.
  StartSettings(s, reader);
  if (!FbbDirectoryFile(kSettingsFileName, facts.path, sizeof facts.path)) return facts;
  static LfLineReader lines;
  const int error = OpenLfLines(lines, facts.path);
  // Both errors mean there is no such file: found stays false and no warning follows. Any other
  // error is reported with found true.
  if (error == ENOENT || error == ENOTDIR) return facts;
  facts.found = true;
  if (error != 0) {
    facts.read_error = error;
    return facts;
  }
  // Only a regular file has an end: a device or a FIFO could hold the run.
  struct stat st;
  // The open descriptor is checked, not the path, so the answer is about the very file to be read.
  // st is filled only when fstat succeeds, hence the order of the tests.
  if (::fstat(lines.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    facts.not_regular = true;
    CloseLfLines(lines);
    return facts;
  }
  std::string_view line;
  while (NextLfLine(lines, &line)) TakeSettingsLine(reader, line, s);
  CloseLfLines(lines);
  return facts;
}

BoundedString<120> DescribeSettingsProblem(const SettingsProblem& p) {
  BoundedString<120> t;
  Append(t, "line ");
  AppendInt(t, p.line);
  Append(t, ": ");
  switch (p.fault) {
    case SettingsFault::kNoEquals:
      AppendQuoted(t, p.what);
      Append(t, " is no \"name = value\" line, ignored");
      break;
    case SettingsFault::kUnknownName:
      Append(t, "no setting is called ");
      AppendQuoted(t, p.what);
      Append(t, ", ignored");
      break;
    case SettingsFault::kBadText:
      Append(t, "text ");
      AppendQuoted(t, p.what);
      Append(t, " is neither cp437 nor utf-8, cp437 stands");
      break;
    case SettingsFault::kBadGarbageLimit:
      Append(t, "garbage-limit ");
      AppendQuoted(t, p.what);
      Append(t, " is no whole number from 1 to 100, the default stands");
      break;
  }
  return t;
}

bool FormatSettingsWarning(const SettingsFileFacts& facts, const Settings& s, StderrLine& line) {
  if (!facts.found) return false;
  if (facts.read_error == 0 && !facts.not_regular && s.problem_count == 0) return false;
  StartStderrLine(line);
  AddText(line, "settings ");
  AddField(line, facts.path);
  if (facts.read_error != 0) {
    AddText(line, " cannot be read (");
    AddText(line, std::strerror(facts.read_error));
    AddText(line, "): every setting at its default");
  } else if (facts.not_regular) {
    AddText(line, " is no regular file, not read: every setting at its default");
  } else {
    AddText(line, " ");
    // The first entry exists here, since a count of 0 has returned above. Three problems show the
    // first, then "; and 2 more problems".
    AddText(line, DescribeSettingsProblem(s.problems[0]).View());
    if (s.problem_count > 1) {
      AddText(line, "; and ");
      AddInt(line, s.problem_count - 1);
      AddText(line, s.problem_count == 2 ? " more problem" : " more problems");
    }
  }
  AddText(line, " (msgsieve --check tells more)");
  return true;
}

void WarnSettingsProblems(const SettingsFileFacts& facts, const Settings& s) {
  static StderrLine line;
  if (FormatSettingsWarning(facts, s, line)) EmitStderrLine(line);
}

}  // namespace msgsieve
