// The run driver: reads the command line, chooses the kind of run, has the
// message analysed and judged, writes the reports of the verdict and gives
// the exit code. Input/output failures end the run inside the steps
// (base/io_error.h).
#ifndef MSGSIEVE_RUN_RUN_DRIVER_H_
#define MSGSIEVE_RUN_RUN_DRIVER_H_

namespace msgsieve {

struct RunState;

// Runs once on a fresh run state; gives the exit code: 0 accepts (and ends
// every run that judges no message), 3 holds. A sysop's command
// (run/options.h) gives its own.
int RunMsgsieve(RunState& rs, int argc, const char* const* argv);

}  // namespace msgsieve

#endif  // MSGSIEVE_RUN_RUN_DRIVER_H_
