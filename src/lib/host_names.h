#pragma once
// Comparing host names of addresses (already lower-case, as the URL parser
// gives them).
#include <string_view>

namespace welm {

// The host is the domain or one of its subdomains; bytes compared exactly.
bool domain_matches(std::string_view host, std::string_view domain);

// `host` without every "www." at its start.
std::string_view strip_www(std::string_view host);

}  // namespace welm
