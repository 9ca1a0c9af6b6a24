// The checks of --check: a table of functions, each judging the facts it
// needs (check_facts.h) and adding one problem per mistake, "what: effect;
// fix: how". They read no file, so a test hands them any board.
#ifndef MSGSIEVE_CHECK_CHECK_RULES_H_
#define MSGSIEVE_CHECK_CHECK_RULES_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check/check_facts.h"

namespace msgsieve {

inline constexpr int kMaxProblems = 64;
inline constexpr std::size_t kProblemBytes = 64 * 1024;

// The problems found, each a text of its own in one buffer.
struct Problems {
  int count = 0;
  std::size_t used = 0;
  std::size_t start[kMaxProblems + 1] = {};
  char text[kProblemBytes];
};

void ClearProblems(Problems& p);
// The n-th problem (from 0).
std::string_view ProblemAt(const Problems& p, int n);

// Writing a problem: Begin, then its text; the next Begin ends it.
void Begin(Problems& p);
void Say(Problems& p, std::string_view text);
void SayInt(Problems& p, std::int64_t value);
void SayQuoted(Problems& p, std::string_view text);  // as PutQuoted shows it
void SayFix(Problems& p);                            // "; fix: "

// The call of the example configuration that comes with msgsieve.
inline constexpr std::string_view kExampleBbsCall = "QQ1BBB";

using CheckFunction = void (*)(const CheckFacts& facts, Problems& problems);

struct CheckRow {
  std::string_view name;
  CheckFunction check;
};

// The checks, in the order their problems are told.
extern const CheckRow kCheckTable[];
extern const std::size_t kCheckCount;

// Every check of the table on the facts.
void RunChecks(const CheckFacts& facts, Problems& problems);

// The checks of the configuration's values run only on a file read as a run
// reads it: found, readable, with CR LF line ends and no byte order mark
// (otherwise their problems would only follow from that one).
bool ValuesReadable(const CheckFacts& facts);

// The call without its route ("QQ0ZZZ.FRA.EU" is QQ0ZZZ), in upper case.
Text255 CallOnly(std::string_view call);

// The checks, one per concern (config_checks.cc, board_checks.cc).
void CheckDirectory(const CheckFacts& f, Problems& p);
void CheckConfigFile(const CheckFacts& f, Problems& p);
void CheckBbsCall(const CheckFacts& f, Problems& p);
void CheckImportPath(const CheckFacts& f, Problems& p);
void CheckAlarm(const CheckFacts& f, Problems& p);
void CheckRecipients(const CheckFacts& f, Problems& p);
void CheckKnownCalls(const CheckFacts& f, Problems& p);
void CheckAccess(const CheckFacts& f, Problems& p);
void CheckFilter(const CheckFacts& f, Problems& p);
void CheckReportSettings(const CheckFacts& f, Problems& p);

}  // namespace msgsieve

#endif  // MSGSIEVE_CHECK_CHECK_RULES_H_
