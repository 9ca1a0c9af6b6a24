// The held-mail report run ("/REPORT").
//
// Turns the held-mail log into one report message per entry whose report
// keyword is "REPORT", appended to FBB's import file: the rows of every
// record since the log was started and the total of their sizes. Then the
// log is erased and started anew with the run's date line. A log without
// records is left as it is and nothing is written.
//
// The total is the exact 64-bit sum of the size lines (a size line that is no
// number adds 0). A log that ends right after the first line of a record
// makes the run stop without writing any report message: the import file is
// opened for appending as always (a missing one is created empty) but gets
// nothing, the log is kept for the next report run, and a warning naming the
// log goes to the standard error.
#ifndef MSGSIEVE_REPORTS_HELD_REPORT_H_
#define MSGSIEVE_REPORTS_HELD_REPORT_H_

#include <string_view>

#include "config/filter_config.h"
#include "host/run_channels.h"

namespace msgsieve {

inline constexpr std::string_view kReportSubject = "HELD Mail Report";

// Takes FBB's import lock and the run lock, in that order, for the whole
// run.
void RunHeldReport(const FilterConfig& config, RunChannels& io);

}  // namespace msgsieve

#endif  // MSGSIEVE_REPORTS_HELD_REPORT_H_
