/*
 * Opens the import file and frames each message as one whole write: BeginImportMessage starts it,
 * the caller adds the body, and EndImportMessage or AbandonImportMessage finishes it.
 */
#include "reports/import_message.h"

#include "base/whole_write.h"
#include "host/file_exists.h"

namespace msgsieve {

int OpenImportFile(TextFile& out, std::string_view import_path, bool* created) {
  Bind(out, import_path);
  if (created != nullptr) *created = false;
  // Mostly the file is there: one open takes it. A path with wildcards, or
  // one that names no regular file, is looked at as before.
  if (import_path.find_first_of("*?") == std::string_view::npos) {
    bool opened = false;
    const int code = OpenAppendIfRegular(out, &opened, nullptr);
    // Only a good code with nothing opened goes on to the slower path; an error is returned at
    // once.
    if (code != kIoOk || opened) return code;
  }
  const bool exists = FileExists(import_path);
  int code = exists ? OpenAppend(out) : kFileNotFound;
  // When FileExists said yes but the open finds nothing, a plain path is created, while one like
  // "A*.IN" keeps kFileNotFound.
  const bool make = code == kFileNotFound &&
                    (!exists || import_path.find_first_of("*?") == std::string_view::npos);
  if (make) code = CreateForAppend(out);
  if (created != nullptr) *created = make && code == kIoOk;
  return code;
}

void BeginImportMessage(TextFile& out, const ImportLock& lock, std::string_view to,
                        std::string_view from, std::string_view subject, CheckSite site) {
  BeginWhole(out);
  if (lock.held) JournalWholeWrites(out, lock.fd, lock.journal_at, lock.path);
  // Written after BeginWhole, so this line end belongs to the message and is cut back with it.
  if (out.ends_inside_line) EndRunOnError(EndLine(out), site);
  EndRunOnError(Write(out, "SP "), site);
  EndRunOnError(Write(out, to), site);
  EndRunOnError(Write(out, " < "), site);
  EndRunOnError(WriteLine(out, from), site);
  EndRunOnError(WriteLine(out, subject), site);
  // Switched on only now, because the send line and subject are framing and must go out unescaped.
  SetImportMode(out, true);
}

void EndImportMessage(TextFile& out, CheckSite site) {
  // Must precede "/EX", which has to reach the file unescaped to end the message.
  SetImportMode(out, false);
  EndRunOnError(WriteLine(out, "/EX"), site);
  EndRunOnError(EndWhole(out), site);
}

bool AbandonImportMessage(TextFile& out, CheckSite site) {
  SetImportMode(out, false);
  bool withdrawn = false;
  EndRunOnError(AbandonWhole(out, &withdrawn), site);
  return withdrawn;
}

}  // namespace msgsieve
