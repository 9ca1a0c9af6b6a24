/*
 * Shows the settings of a run as text, each with its origin. CheckSettings has ReadSettings fill
 * one Settings object and prints from it in a fixed order: the path, the two values, then the
 * problems it kept, each with the fix FixFor picks by its fault. It stops early, with 0 problems
 * when no file is found and with 1 when the file cannot be read, since no value could then come
 * from it.
 */
#include "check/check_settings.h"

#include <cstring>

#include "config/settings.h"

namespace msgsieve {

namespace {

void PutSource(PlainOut& out, std::int64_t line) {
  if (line == 0) {
    PutLine(out, " (not set: the default)");
    return;
  }
  Put(out, " (line ");
  PutInt(out, line);
  PutLine(out, ")");
}

std::string_view FixFor(SettingsFault fault) {
  switch (fault) {
    case SettingsFault::kNoEquals:
      return "write each setting as name = value, or begin the line with # to keep it as a "
             "comment";
    case SettingsFault::kUnknownName:
      return "the settings are text and garbage-limit; remove the line or correct the name";
    case SettingsFault::kBadText:
      return "write text = cp437 or text = utf-8";
    case SettingsFault::kBadGarbageLimit:
      return "write garbage-limit = N with a whole percentage N from 1 to 100";
  }
  return "";
}

}  // namespace

int CheckSettings(PlainOut& out) {
  static Settings s;
  const SettingsFileFacts facts = ReadSettings(s);
  if (!facts.found) return 0;
  Put(out, "settings: ");
  PutLine(out, facts.path);
  if (facts.read_error != 0 || facts.not_regular) {
    Put(out, "problem: the settings file ");
    Put(out, facts.path);
    if (facts.read_error != 0) {
      Put(out, " cannot be read (");
      Put(out, std::strerror(facts.read_error));
      Put(out, "), so every setting stays at its default");
    } else {
      Put(out, " is no regular file, so it is not read and every setting stays at its default");
    }
    PutLine(out, "; fix: make it a plain text file that the user FBB runs as may read");
    return 1;
  }
  Put(out, "text: ");
  Put(out, s.text == TextSetting::kUtf8 ? kUtf8Value : kCp437Value);
  PutSource(out, s.text_line);
  Put(out, "garbage-limit: ");
  if (s.garbage_limit_line == 0) {
    PutLine(out, "the garbage rule's own limit (not set: the default)");
  } else {
    PutInt(out, s.garbage_limit);
    Put(out, " %");
    PutSource(out, s.garbage_limit_line);
  }
  // There can be more faults than the array holds, so the loop runs to the smaller of the two
  // numbers.
  const std::int64_t kept =
      s.problem_count < kKeptSettingsProblems ? s.problem_count : kKeptSettingsProblems;
  for (std::int64_t i = 0; i < kept; ++i) {
    Put(out, "problem: settings ");
    Put(out, DescribeSettingsProblem(s.problems[i]).View());
    Put(out, "; fix: ");
    PutLine(out, FixFor(s.problems[i].fault));
  }
  if (s.problem_count > kept) {
    Put(out, "problem: settings: ");
    PutInt(out, s.problem_count - kept);
    PutLine(out, " more lines like these; fix: correct them as above");
  }
  // The line for the rest counts as one problem: 3 faults beyond the kept ones give kept + 1, not
  // kept + 3.
  return static_cast<int>(s.problem_count > kept ? kept + 1 : kept);
}

}  // namespace msgsieve
