// The configuration reader.
//
// The file "C:\FBB\MSGSIEVE.CFG" holds, in this order, the BBS call, the
// import-file path and the alarm mode (value lines), then groups of three
// lines: a recipient call (a value line), a notice keyword and a report
// keyword (plain lines, stored whatever they hold). A value line may follow
// comment lines, which are skipped: a line whose first character is "#", and
// an empty line while the line buffer's first position still holds the "#"
// of the last non-empty line read. Reading stops after the fifth group; later
// lines set nothing. A missing file is no error: the configuration stays
// empty.
#ifndef MSGSIEVE_CONFIG_READ_CONFIG_H_
#define MSGSIEVE_CONFIG_READ_CONFIG_H_

namespace msgsieve {

struct RunState;

// Reads the next value line into the line buffer, skipping comment lines.
void ReadValueLine(RunState& rs);

void ReadConfig(RunState& rs);

}  // namespace msgsieve

#endif  // MSGSIEVE_CONFIG_READ_CONFIG_H_
