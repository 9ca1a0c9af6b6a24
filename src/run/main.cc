// msgsieve: the external message filter of an FBB bulletin board system.
// FBB starts it once per incoming message; "/REPORT" runs the held-mail
// report. See msgsieve(8).
#include <signal.h>

#include "base/io_error.h"
#include "host/fbb_host.h"
#include "run/run_driver.h"
#include "run/run_state.h"

int main(int argc, char** argv) {
  msgsieve::KeepStandardHandlesOpen();
  // A closed output pipe is reported as a run-time error, not a silent death.
  ::signal(SIGPIPE, SIG_IGN);
  static msgsieve::RunState state;
  return msgsieve::RunMsgsieve(state, argc, argv);
}
