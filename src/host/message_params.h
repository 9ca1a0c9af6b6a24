// The parameters of a filter run, taken from the command line: the message
// path, type, sender and recipient, and the recipient cut to 6 characters.
//
// The message number is always empty. FBB on Linux numbers a message only
// after its filter has accepted it: the path of a typed, imported or plainly
// forwarded message (<binmail dir>/temp.NN) carries no number, and the
// m_NNNNNN.mes of a compressed forward names the number the message gets
// only if it is accepted (a held one never gets it). Characters 21 to 26 of
// the path, where FBB for DOS kept the number, hold a piece of a directory
// name there, so no number is shown rather than a false one.
#ifndef MSGSIEVE_HOST_MESSAGE_PARAMS_H_
#define MSGSIEVE_HOST_MESSAGE_PARAMS_H_

#include "base/bounded_string.h"
#include "host/command_line.h"

namespace msgsieve {

struct MessageParams {
  Text255 Path;             // parameter 1: the message file, or "/REPORT"
  Text255 Type;             // parameter 2
  Text255 From;             // parameter 3: the sender
  Text255 Recipient;        // parameter 4 in full
  BoundedString<6> To;      // the first 6 characters of parameter 4
  BoundedString<6> MailNr;  // the message number: none while FBB judges it
};

void FillMessageParams(const CommandLine& cl, MessageParams& p);

}  // namespace msgsieve

#endif  // MSGSIEVE_HOST_MESSAGE_PARAMS_H_
