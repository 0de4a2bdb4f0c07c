/*
 * Checks that in_opener_scope admits only mailto, tel, http and https addresses spelled in lower
 * case, and refuses file paths, other schemes, the window's own welm address and the empty string.
 */
#include "shell/opener_scope.h"

#include <gtest/gtest.h>

namespace welm {
namespace {

TEST(OpenerScope, MailPhoneAndWebAddressesOnlyAsWritten) {
  for (const char* url : {"mailto:info@example.de", "tel:+49521123", "http://example.de/", "https://example.de/a?b"}) {
    EXPECT_TRUE(in_opener_scope(url)) << url;
  }
  for (const char* url : {"file:///etc/hostname", "ftp://example.de/", "/etc/hostname", "javascript:alert(1)",
                          "welm://localhost/index.html", "HTTPS://example.de/", ""}) {
    EXPECT_FALSE(in_opener_scope(url)) << url;
  }
}

}  // namespace
}  // namespace welm
