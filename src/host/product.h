// The program's version and banner line, shown on the usage banner, in hold
// notices and in report messages. The version is the project's one version
// number, given by the build.
#ifndef MSGSIEVE_HOST_PRODUCT_H_
#define MSGSIEVE_HOST_PRODUCT_H_

#include <string_view>

#ifndef MSGSIEVE_VERSION
#error "MSGSIEVE_VERSION is set by the build (the project version in CMakeLists.txt)"
#endif

namespace msgsieve {

inline constexpr std::string_view kVersion = MSGSIEVE_VERSION;
inline constexpr std::string_view kBannerLine =
    "MSGSIEVE v" MSGSIEVE_VERSION " - msgsieve, the message filter for Linux FBB";

}  // namespace msgsieve

#endif  // MSGSIEVE_HOST_PRODUCT_H_
