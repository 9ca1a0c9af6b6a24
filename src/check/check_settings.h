// The settings part of "msgsieve --check": reads the board's msgsieve.conf
// as a filter run reads it (config/settings.h) and, when the file exists,
// shows where it was found, each setting with the line that gave it (or
// that the default stands), and one "problem: ...; fix: ..." line for each
// line the run would warn of. Without the file it shows nothing, as --check
// always has.
#ifndef MSGSIEVE_CHECK_CHECK_SETTINGS_H_
#define MSGSIEVE_CHECK_CHECK_SETTINGS_H_

#include "base/plain_text.h"

namespace msgsieve {

// Writes the section on out; gives the number of problems it showed.
int CheckSettings(PlainOut& out);

}  // namespace msgsieve

#endif  // MSGSIEVE_CHECK_CHECK_SETTINGS_H_
