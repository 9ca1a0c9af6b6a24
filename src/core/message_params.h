// The parameters of a filter run, taken from the command line: the message
// path, type, sender and recipient, the recipient cut to 6 characters, and
// the message number, characters 21 to 26 of the path less one leading "0".
#ifndef MSGSIEVE_CORE_MESSAGE_PARAMS_H_
#define MSGSIEVE_CORE_MESSAGE_PARAMS_H_

#include "core/bounded_string.h"
#include "core/command_line.h"

namespace msgsieve {

struct MessageParams {
  Text255 Path;             // parameter 1: the message file, or "/REPORT"
  Text255 Type;             // parameter 2
  Text255 From;             // parameter 3: the sender
  Text255 Recipient;        // parameter 4 in full
  BoundedString<6> To;      // the first 6 characters of parameter 4
  BoundedString<6> MailNr;  // characters 21 to 26 of parameter 1, less one leading "0"
};

void FillMessageParams(const CommandLine& cl, MessageParams& p);

}  // namespace msgsieve

#endif  // MSGSIEVE_CORE_MESSAGE_PARAMS_H_
