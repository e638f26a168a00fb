#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/manual_reset_event.h"

namespace sonvarek {

// An HTTP proxy as the Freedb page sets it; Basic credentials only when `authorization`.
struct HttpProxy {
  std::string host;
  uint16_t port = 80;
  bool authorization = false;
  std::string user;
  std::string password;
};

struct HttpGetRequest {
  std::string url;  // http:// or https://; redirects may lead to no other scheme
  std::string userAgent;
  std::vector<std::string> headers;  // whole header lines, "Accept: application/json"
  std::optional<HttpProxy> proxy;    // none: a direct connection, whatever the environment says
};

struct HttpGetLimits {
  std::chrono::milliseconds timeout{20000};  // the connection, and each silence while receiving
  std::chrono::milliseconds total{60000};    // the whole exchange, redirects included
  std::chrono::milliseconds cancelPoll{100};  // the cancel event is checked at least this often
  size_t answerCap = size_t{1} << 20;         // largest body kept
  long redirects = 5;                          // most redirects followed
};

enum class HttpOutcome {
  Answered,          // a status and body came: any status, 404 and 503 included
  Cancelled,
  TimedOut,          // no connection, a silence or the whole exchange beyond the limits
  TooLarge,          // the body would pass answerCap
  TooManyRedirects,  // more than `redirects`, or a loop
  Failed,            // anything else; `error` says what
};

struct HttpGetResult {
  HttpOutcome outcome = HttpOutcome::Failed;
  long status = 0;  // of the last answer
  std::string body;
  std::string contentType;
  std::optional<std::chrono::seconds> retryAfter;  // a Retry-After in seconds, when the last answer gave one
  std::string error;                               // a short reason when not Answered
};

// One GET over libcurl, following redirects. Never blocks longer than limits.cancelPoll
// without checking `cancel`: a set event ends it with Cancelled (one set beforehand ends
// it before it connects). Safe to call on several threads at once; raises no SIGPIPE.
HttpGetResult HttpGet(const HttpGetRequest& request, const ManualResetEvent& cancel, const HttpGetLimits& limits = {});

// Spaces the requests of one service: a turn starts at least `interval` after the one
// before it, across every thread that shares the pacer.
class RequestPacer {
 public:
  explicit RequestPacer(std::chrono::milliseconds interval) : interval_(interval) {}

  // Waits for the turn; false, without taking it, when `cancel` was set meanwhile.
  bool WaitTurn(const ManualResetEvent& cancel);

 private:
  std::mutex mutex_;
  std::chrono::milliseconds interval_;
  std::optional<std::chrono::steady_clock::time_point> last_;
};

}  // namespace sonvarek
