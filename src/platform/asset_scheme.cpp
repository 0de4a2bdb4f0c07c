/*
 * Answers requests for the app's own URI scheme from embedded assets. register_asset_scheme
 * installs serve as the handler, together with a policy string. serve checks the origin, unpacks
 * the asset by path and hands it to finish. finish wraps the body in a GBytes-backed stream and
 * sets the status, content type and headers.
 */
#include "platform/asset_scheme.h"

#include <libsoup/soup.h>

#include "shell/access.h"
#include "shell/embedded_assets.h"

namespace welm {

namespace {

void finish(WebKitURISchemeRequest* request, int status, const char* reason, std::string body,
            std::string_view content_type, const std::string* policy) {
  // The body moves to the heap so the GBytes can borrow its bytes without copying. The free
  // function deletes the string once the last reference to the bytes is dropped.
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
  const auto length = static_cast<gint64>(owned->size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
  const std::string type(content_type);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  // The header map replaces every header of the answer, Content-Type included.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  if (policy) soup_message_headers_append(headers, "Content-Security-Policy", policy->c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  // Only this function's own references are released here; the request has already been finished
  // with the response.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void serve(WebKitURISchemeRequest* request, gpointer policy_ptr) {
  const auto* policy = static_cast<const std::string*>(policy_ptr);
  const std::string uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::optional<std::string> body;
  // A foreign origin and a missing asset both give the same 404.
  if (is_own_origin(uri) && path) body = unpack_asset(path);
  if (!body) {
    finish(request, 404, "Not Found", "Not Found", "text/plain", nullptr);
    return;
  }
  const std::string_view type = content_type_for(path);
  // Only HTML answers carry the Content-Security-Policy header.
  finish(request, 200, "OK", std::move(*body), type, type == "text/html" ? policy : nullptr);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const std::string& content_security_policy) {
  // No destroy function is registered with the handler, so the string stays allocated for the life
  // of the process.
  auto* policy = new std::string(content_security_policy);  // lives as long as the context
  webkit_web_context_register_uri_scheme(context, std::string(own_scheme).c_str(), &serve, policy, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "welm");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "welm");
}

}  // namespace welm
