// The state of one run, owned by the run driver from start to exit: the
// records the steps work on (the system's own, named as they are everywhere)
// and what the driver keeps for itself (snake_case).
#ifndef MSGSIEVE_RUN_RUN_STATE_H_
#define MSGSIEVE_RUN_RUN_STATE_H_

#include "analysis/mail_stats.h"
#include "config/filter_config.h"
#include "config/settings.h"
#include "console/speaker.h"
#include "host/command_line.h"
#include "host/message_params.h"
#include "host/run_channels.h"
#include "reports/report_row.h"

namespace msgsieve {

struct RunState {
  CommandLine command_line;
  MessageParams params;
  FilterConfig config;
  Settings settings;  // the board's msgsieve.conf
  MessageAnalysis analysis;
  ReportRow row;
  RunChannels io;
  Speaker speaker;
};

}  // namespace msgsieve

#endif  // MSGSIEVE_RUN_RUN_STATE_H_
