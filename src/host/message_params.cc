/*
 * Copies command-line parameters 1 to 4 into the run's bounded texts and empties the message
 * number.
 */
#include "host/message_params.h"

namespace msgsieve {

void FillMessageParams(const CommandLine& cl, MessageParams& p) {
  Assign(p.Path, Arg(cl, 1));
  Assign(p.Type, Arg(cl, 2));
  Assign(p.From, Arg(cl, 3));
  Assign(p.Recipient, Arg(cl, 4));
  Assign(p.To, p.Recipient);
  Assign(p.MailNr, "");
}

}  // namespace msgsieve
