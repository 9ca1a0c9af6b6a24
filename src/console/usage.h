// The usage banner, shown when the program is started without parameters.
// Linux has no separate screen: the banner goes to the standard output.
#ifndef MSGSIEVE_CONSOLE_USAGE_H_
#define MSGSIEVE_CONSOLE_USAGE_H_

#include "base/text_file.h"

namespace msgsieve {

// Writes the banner through screen, bound anew to the standard output.
void ShowUsage(TextFile& screen);

}  // namespace msgsieve

#endif  // MSGSIEVE_CONSOLE_USAGE_H_
