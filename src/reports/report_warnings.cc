/*
 * Builds three notices for the standard error, one line for each call. Each function starts its
 * own static line, adds fixed text and values in reading order, and emits it last, so nothing goes
 * out before the line is complete.
 */
#include "reports/report_warnings.h"

#include "base/console.h"
#include "base/stderr_line.h"
#include "host/fbb_host.h"

namespace msgsieve {

void WarnNoReportConfiguration() {
  char path[kMaxPath];
  // When the path cannot be resolved, it becomes an empty string, so AddField below still gets
  // terminated text and the warning goes out without a path.
  if (!ResolveFbbFile(kConfigFileName, path, sizeof path)) path[0] = '\0';
  static StderrLine line;
  StartStderrLine(line);
  AddText(line, "no configuration ");
  AddField(line, path);
  AddText(line, ": nothing reported, the held-mail log is left as it is");
  EmitStderrLine(line);
}

void WarnImportGone(std::string_view import_path, const char* log_path) {
  static StderrLine line;
  StartStderrLine(line);
  AddText(line, "the import file ");
  AddField(line, import_path);
  AddText(line, " was taken or replaced while the report was written; the held-mail log ");
  AddField(line, log_path);
  AddText(line, " is kept and reported again");
  EmitStderrLine(line);
}

void WarnFilesGivenToOwner(const char* fbb_dir, uid_t uid, gid_t gid) {
  static StderrLine line;
  StartStderrLine(line);
  AddText(line, "running as root: the files this run created were given to user ");
  AddInt(line, uid);
  AddText(line, " and group ");
  AddInt(line, gid);
  AddText(line, ", the owner of the FBB directory ");
  AddField(line, fbb_dir);
  EmitStderrLine(line);
}

}  // namespace msgsieve
