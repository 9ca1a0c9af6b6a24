// The usage banner, shown when the program is started without parameters.
// Linux has no separate screen: the banner goes to the standard output.
#ifndef MSGSIEVE_CONSOLE_USAGE_H_
#define MSGSIEVE_CONSOLE_USAGE_H_

namespace msgsieve {

struct RunState;

void ShowUsage(RunState& rs);

}  // namespace msgsieve

#endif  // MSGSIEVE_CONSOLE_USAGE_H_
