/*
 * Copies arguments 1 to 4 and derives To and MailNr from them.
 */
#include "core/message_params.h"

namespace msgsieve {

void FillMessageParams(const CommandLine& cl, MessageParams& p) {
  Assign(p.Path, Arg(cl, 1));
  Assign(p.Type, Arg(cl, 2));
  Assign(p.From, Arg(cl, 3));
  Assign(p.Recipient, Arg(cl, 4));
  Assign(p.To, p.Recipient);
  Assign(p.MailNr, Copy(p.Path, 21, 6));
  // Only one zero goes: "001234" becomes "01234".
  if (!p.MailNr.Empty() && p.MailNr.chars[0] == '0') Remove(p.MailNr, 1, 1);
}

}  // namespace msgsieve
