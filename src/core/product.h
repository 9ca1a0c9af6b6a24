// The program's banner line, shown on the usage banner, in hold notices and
// in report messages.
#ifndef MSGSIEVE_CORE_PRODUCT_H_
#define MSGSIEVE_CORE_PRODUCT_H_

#include <string_view>

namespace msgsieve {

inline constexpr std::string_view kBannerLine =
    "MSGSIEVE v1.78 - msgsieve, the message filter for Linux FBB";

}  // namespace msgsieve

#endif  // MSGSIEVE_CORE_PRODUCT_H_
