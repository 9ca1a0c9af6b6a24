#include "analysis/find_seven_plus.h"

#include "core/io_error.h"
#include "core/run_state.h"

namespace msgsieve {

void FindSevenPlus(RunState& rs) {
  rs.stats.SevenPlus = false;
  bool at_end = false;
  do {
    Check(ReadLine(rs.WorkFile, rs.LineBuffer), CheckSite::kSevenPlusRead);
    std::string_view line = rs.LineBuffer;
    if (line.substr(0, 6) == " go_7+" || line.substr(0, 9) == " go_text.") {
      rs.stats.SevenPlus = true;
      return;
    }
    Check(AtEnd(rs.WorkFile, &at_end), CheckSite::kSevenPlusRead);
  } while (!at_end);
}

}  // namespace msgsieve
