// The report run's lines on the standard error about where its files are
// (base/stderr_line.h), written once both locks are released:
//
//   - no configuration file: nothing is reported, nothing created or erased;
//   - the import file was taken or replaced while the report was written:
//     the held-mail log is kept and reported again;
//   - a run as root gives the files it creates to the FBB directory's owner.
#ifndef MSGSIEVE_REPORTS_REPORT_WARNINGS_H_
#define MSGSIEVE_REPORTS_REPORT_WARNINGS_H_

#include <sys/types.h>

#include <string_view>

namespace msgsieve {

// The report run found no configuration file; it does nothing.
void WarnNoReportConfiguration();

// The import file at import_path is no longer the file the report went to
// (or no longer ends with it): the log at log_path is kept.
void WarnImportGone(std::string_view import_path, const char* log_path);

// A run as root gives its new files to uid and gid, the owner of fbb_dir.
void WarnFilesGivenToOwner(const char* fbb_dir, uid_t uid, gid_t gid);

}  // namespace msgsieve

#endif  // MSGSIEVE_REPORTS_REPORT_WARNINGS_H_
