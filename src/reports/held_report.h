// The held-mail report run ("/REPORT").
//
// Turns the held-mail log into one report message per entry whose report
// keyword is "REPORT", appended to FBB's import file: the rows of every
// record since the log was started and the total of their sizes. Then the
// log is erased and started anew with the run's date line. A log without
// records is left as it is and nothing is written. The driver runs none of
// this without a configuration file.
//
// The total is the exact 64-bit sum of the size lines (a size line that is no
// number adds 0). A log that ends inside a record (after any of its lines 1
// to 9: the lines after the start line are no multiple of ten) was cut
// short; when some entry wants the report, the run writes no report message:
// the import file is opened for appending as always (a missing one is created
// empty) and keeps its exact content (the end-of-file marks that opening it
// cut are put back), the log is kept for the next report run, and a warning
// naming the log goes to the standard error. Without such an entry no record
// is read and the log restarts as usual.
//
// The log is erased only when the import file that got the report is still
// the one the import path names and still ends with it (host/written_file.h);
// otherwise it is kept, and reported again by the next run. A run as root
// gives the files it creates to the FBB directory's owner (host/fbb_owner.h).
// Lines on the standard error come only once both locks are released.
#ifndef MSGSIEVE_REPORTS_HELD_REPORT_H_
#define MSGSIEVE_REPORTS_HELD_REPORT_H_

#include <string_view>

#include "config/filter_config.h"
#include "host/run_channels.h"

namespace msgsieve {

inline constexpr std::string_view kReportSubject = "HELD Mail Report";

// Takes FBB's import lock and the run lock, in that order, and releases
// both before anything goes to the standard error.
void RunHeldReport(const FilterConfig& config, RunChannels& io);

}  // namespace msgsieve

#endif  // MSGSIEVE_REPORTS_HELD_REPORT_H_
