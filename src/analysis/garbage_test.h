// The garbage test: the garbage percentage among the garbage and ordinary
// characters holds the message at 10 or more; a body of nothing but CR and
// LF sets OnlyCrLf.
#ifndef MSGSIEVE_ANALYSIS_GARBAGE_TEST_H_
#define MSGSIEVE_ANALYSIS_GARBAGE_TEST_H_

namespace msgsieve {

struct RunState;

void GarbageTest(RunState& rs);

}  // namespace msgsieve

#endif  // MSGSIEVE_ANALYSIS_GARBAGE_TEST_H_
