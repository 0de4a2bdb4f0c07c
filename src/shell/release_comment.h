#pragma once
// What a package's signature vouches for. The release feed is not signed, so
// whoever controls it could offer an older, properly signed package; the
// trusted comment of the package's minisign signature therefore names the
// version it was released as, and the platform it was built for:
//   version:1.2.0 platform:linux-x86_64 file:welm-1.2.0-linux-x86_64
// Fields are "key:value" words separated by spaces or tabs; other fields
// (minisign's own "timestamp:" and "file:") are ignored.
#include <optional>
#include <string>
#include <string_view>

namespace welm {

struct ReleaseComment {
  std::string version;
  std::string platform;  // empty when the comment names none
};

// Nothing when the comment names no version, or a version or platform twice.
std::optional<ReleaseComment> parse_release_comment(std::string_view trusted_comment);

// Why a package with this trusted comment must not be installed as the offer
// of `offered_version` by the program running `running_version` on
// `platform_key`; nothing when it may. The signed version must be the offered
// one and newer than the running program; a platform it names must be this one.
std::optional<std::string> refuse_signed_release(std::string_view trusted_comment, std::string_view offered_version,
                                                 std::string_view running_version, std::string_view platform_key);

}  // namespace welm
