// Opens the message file on WorkFile and takes its size.
//
// The size is taken through a second, separate open for reading and writing,
// so a message file that may only be read fails with code 5.
#ifndef MSGSIEVE_ANALYSIS_OPEN_MESSAGE_H_
#define MSGSIEVE_ANALYSIS_OPEN_MESSAGE_H_

namespace msgsieve {

struct RunState;

// Leaves WorkFile open for reading at the start of the message file.
void OpenMessage(RunState& rs);

}  // namespace msgsieve

#endif  // MSGSIEVE_ANALYSIS_OPEN_MESSAGE_H_
