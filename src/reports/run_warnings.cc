/*
 * Turns the state of a run into single lines for the standard error. The configuration check first
 * gathers facts about the import path, combines them with those of the file, and writes a line
 * only when something is amiss. A held message is described from its parameters, its analysis and
 * an already filled report row. The Format functions only fill the caller's line; the Warn
 * functions own a static line and emit it.
 */
#include "reports/run_warnings.h"

#include <sys/stat.h>

#include <cstring>

#include "config/notice_recipients.h"
#include "host/fbb_host.h"

namespace msgsieve {

namespace {

// The first BID of the R: lines, as the message carries it.
std::string_view FirstBid(const BidTable& bids) {
  // Table order decides: the first slot that is not empty wins. The view returned points into
  // bids, which must outlive it.
  for (const auto& slot : bids.Slots) {
    if (!slot.Empty()) return slot;
  }
  return "-";
}

}  // namespace

namespace {

// The directory part of an absolute import path ("/" for a file in the
// root); false when it does not fit.
bool ImportDirectory(std::string_view import, char* out, std::size_t size) {
  // Needs a slash in import, which CheckImportPath ensures by turning away relative paths first.
  // "/a/b" has its last slash at 2 and gives "/a"; "/b" has it at 0, where n becomes 1 to keep the
  // "/".
  std::size_t slash = import.rfind('/');
  std::size_t n = slash == 0 ? 1 : slash;
  // The extra 1 is for the terminating NUL. On false, out is untouched.
  if (n + 1 > size) return false;
  std::memcpy(out, import.data(), n);
  out[n] = '\0';
  return true;
}

// stat follows symbolic links, so a link to a directory counts as one. Any failure of stat counts
// as missing, a denied search permission included.
bool DirectoryExists(const char* path) {
  struct stat st;
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// A directory path without its trailing slashes ("/" stays).
std::string_view WithoutTrailingSlashes(std::string_view dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
  return dir;
}

}  // namespace

// At most one of the two flags gets set. An empty path sets neither; FormatConfigWarning tests for
// that case itself.
ImportPathFacts CheckImportPath(std::string_view import, bool fbb_directory_read) {
  ImportPathFacts f;
  if (import.empty()) return f;
  if (import.front() != '/') {
    f.relative = true;
    return f;
  }
  // A directory too long for the buffer leaves both flags false and the directory empty.
  if (!ImportDirectory(import, f.directory, sizeof f.directory)) return f;
  // FBB's directory, where the configuration was just read, is there.
  if (fbb_directory_read &&
      WithoutTrailingSlashes(f.directory) == WithoutTrailingSlashes(FbbDirectory())) {
    // The comparison is by text, so another spelling of the same directory merely goes on to the
    // stat below.
    return f;
  }
  f.missing_directory = !DirectoryExists(f.directory);
  return f;
}

namespace {

// sep belongs to the caller and changes here: the first mistake follows a blank, later ones a
// comma, as in ": no import path, no recipient gets hold notices".
void AddMistake(StderrLine& line, const char*& sep, std::string_view text) {
  AddText(line, sep);
  AddText(line, text);
  sep = ", ";
}

}  // namespace

// line is left untouched when the result is false, so it may be emitted only after true.
bool FormatConfigWarning(const ConfigFileFacts& facts, const FilterConfig& config,
                         StderrLine& line) {
  // Each flag also needs facts.found: without a file, config says nothing about the user's
  // settings, and the missing file is the one thing reported.
  const bool lone_lf = facts.found && facts.lone_lf;
  const bool no_import = facts.found && config.ImportPath.Empty();
  const bool no_notice = facts.found && !AnyNoticeRecipient(config);
  const ImportPathFacts import =
      facts.found ? CheckImportPath(config.ImportPath, true) : ImportPathFacts{};
  if (facts.found && !lone_lf && !no_import && !import.relative && !import.missing_directory &&
      !no_notice) {
    return false;
  }
  char path[kMaxPath];
  if (!ResolveFbbFile(kConfigFileName, path, sizeof path)) path[0] = '\0';
  StartStderrLine(line);
  if (!facts.found) {
    AddText(line, "no configuration ");
    AddField(line, path);
    AddText(line, ": held messages bring no notice");
  } else {
    AddText(line, "configuration ");
    AddField(line, path);
    AddText(line, ":");
    const char* sep = " ";
    if (lone_lf) AddMistake(line, sep, "lines end in LF alone");
    if (no_import) AddMistake(line, sep, "no import path");
    if (import.relative || import.missing_directory) {
      // FBB never imports from there: the notices would be lost.
      AddMistake(line, sep, "import path \"");
      // The opening quote came with AddMistake, the closing one comes with the reason, so the path
      // between them goes through AddField like other outside text.
      AddField(line, config.ImportPath);
      AddText(line, import.relative ? "\" is relative" : "\" is in a missing directory");
    }
    if (no_notice) AddMistake(line, sep, "no recipient gets hold notices");
  }
  AddText(line, " (msgsieve --check tells more)");
  return true;
}

void WarnConfigProblems(const ConfigFileFacts& facts, const FilterConfig& config) {
  static StderrLine line;
  if (FormatConfigWarning(facts, config, line)) EmitStderrLine(line);
}

// row must have been through FillReportRow for this message, since the reasons at the end are its
// Errors field. That field holds the tags from slot 2 on, or a single blank when ErrorCount is 1
// or less.
void FormatHeldLine(const MessageParams& p, const MessageAnalysis& a, const ReportRow& row,
                    StderrLine& line, std::string_view title) {
  StartStderrLine(line);
  AddText(line, "held ");
  AddField(line, p.Type);
  AddText(line, " ");
  AddField(line, p.From);
  AddText(line, " -> ");
  AddField(line, p.Recipient);
  AddText(line, ", ");
  AddInt(line, a.stats.MsgSize);
  AddText(line, " bytes, BID ");
  AddField(line, FirstBid(a.bids));
  if (!title.empty()) {
    AddText(line, ", title \"");
    AddField(line, title);
    AddText(line, "\"");
  }
  AddText(line, ": ");
  AddText(line, row.Errors);
}

void WarnHeld(const MessageParams& p, const MessageAnalysis& a, const ReportRow& row,
              std::string_view title) {
  static StderrLine line;
  FormatHeldLine(p, a, row, line, title);
  EmitStderrLine(line);
}

// created chooses between two causes of an empty report: a log that had to be started, and one
// that was there without records.
void WarnNothingToReport(const char* log_path, bool created) {
  static StderrLine line;
  StartStderrLine(line);
  AddText(line, "nothing to report: ");
  if (created) {
    AddText(line, "no held-mail log ");
    AddField(line, log_path);
    AddText(line, " was found; a new one is started");
  } else {
    AddText(line, "the held-mail log ");
    AddField(line, log_path);
    AddText(line, " holds no held message");
  }
  EmitStderrLine(line);
}

// Unlike WarnRecordsDropped, this tells of records that stay in the log.
void WarnLogKept(const char* log_path) {
  static StderrLine line;
  StartStderrLine(line);
  AddText(line, "held-mail log ");
  AddField(line, log_path);
  AddText(line, " ends inside a record; no report written, log kept");
  EmitStderrLine(line);
}

void WarnRecordsDropped(const char* log_path) {
  static StderrLine line;
  StartStderrLine(line);
  AddText(line, "no recipient is marked REPORT: the held messages of ");
  AddField(line, log_path);
  AddText(line, " are dropped unreported");
  EmitStderrLine(line);
}

}  // namespace msgsieve
