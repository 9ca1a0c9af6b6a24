/*
 * Writes a fixed text line by line through the caller's TextFile. Creating, writing and closing
 * each hand their result to EndRunOnError under a CheckSite of their own, which tells the failing
 * step apart.
 */
#include "console/usage.h"

#include "base/io_error.h"
#include "host/product.h"

namespace msgsieve {

void ShowUsage(TextFile& screen) {
  static constexpr std::string_view kLines[] = {
      "",
      kBannerLine,
      "",
      "M_Filter for FBB. Puts Hold On Bulletins that:",
      "",
      "* Contains \"Garbage\" (ie. trunkated 7+ files)",
      "* Are emty",
      "* Have the BID Swapped",
      "* Have a lot of ttttttttttt's in it",
      "",
      "Please Read the DOC-file. Send me Bug-reports!   73!",
      "",
  };
  Bind(screen, "");
  EndRunOnError(Create(screen), CheckSite::kUsageCreate);
  for (std::string_view line : kLines)
    EndRunOnError(WriteLine(screen, line), CheckSite::kUsageWrite);
  EndRunOnError(Close(screen), CheckSite::kUsageClose);
}

}  // namespace msgsieve
