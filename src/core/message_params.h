// The parameters of a filter run, taken from the command line: the message
// path, type, sender and recipient, the recipient cut to 6 characters, and
// the message number, characters 21 to 26 of the path less one leading "0".
#ifndef MSGSIEVE_CORE_MESSAGE_PARAMS_H_
#define MSGSIEVE_CORE_MESSAGE_PARAMS_H_

namespace msgsieve {

struct RunState;

void FillMessageParams(RunState& rs);

}  // namespace msgsieve

#endif  // MSGSIEVE_CORE_MESSAGE_PARAMS_H_
