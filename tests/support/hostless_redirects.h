#pragma once
// Redirects whose Location the URL parser cannot read against the address of
// a plain-HTTP test server: none of them names a host to go to. A fetch that
// meets one fails, as it would with an unreachable server.
#include <httplib.h>

#include <string>
#include <vector>

namespace welm::test {

inline const std::vector<std::string> hostless_locations = {
    "http://",
    "https://",
    "https:",  // another scheme than the server's: nothing of its address is taken over
    "http://:80/",
    "//",
    "http:///",
    "http://a:b@/",
    "http://bad host/",
    "http://[::1/",
};

// "/hostless/<n>" of `routes` answers 302 with the Location hostless_locations[n].
inline void route_hostless_redirects(httplib::Server& routes) {
  routes.Get(R"(/hostless/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
    response.status = 302;
    response.set_header("Location", hostless_locations.at(std::stoul(request.matches[1])));
    response.set_content("own body", "text/plain");
  });
}

inline std::string hostless_path(size_t n) { return "/hostless/" + std::to_string(n); }

}  // namespace welm::test
