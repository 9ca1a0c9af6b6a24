// The search for a 7PLUS marker line: a line beginning with " go_7+" or
// " go_text.", anywhere in the message file, header included.
#ifndef MSGSIEVE_ANALYSIS_FIND_SEVEN_PLUS_H_
#define MSGSIEVE_ANALYSIS_FIND_SEVEN_PLUS_H_

namespace msgsieve {

struct RunState;

// Expects WorkFile at the start of the message file; sets SevenPlus.
void FindSevenPlus(RunState& rs);

}  // namespace msgsieve

#endif  // MSGSIEVE_ANALYSIS_FIND_SEVEN_PLUS_H_
