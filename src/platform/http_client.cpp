/*
 * Runs one HTTP GET on a libcurl easy handle driven through its own multi handle, so the loop in
 * Perform can check the cancel event between short polls. SetOptions fills the handle from the
 * request and limits and points the body and header callbacks at one Transfer, which gathers the
 * body up to the cap and the last Retry-After. OutcomeOf then turns libcurl's code and that
 * Transfer into an HttpOutcome. RequestPacer spaces calls by reserving each turn under its mutex
 * and waiting outside it.
 */
#include "platform/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <string_view>

namespace sonvarek {
namespace {

// libcurl's global set-up is not safe to race with the first handles.
void InitializeCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
  void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Multi = std::unique_ptr<CURLM, MultiDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

// What the callbacks gather while the transfer runs.
struct Transfer {
  // body.size() never passes this, so the subtraction in KeepBody cannot wrap.
  size_t cap = 0;
  // Set only by KeepBody, to tell a refused body from other write errors.
  bool overCap = false;
  std::string body;
  std::optional<std::chrono::seconds> retryAfter;
};

size_t KeepBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  // With a cap of 1,048,576 and 1,047,000 bytes kept, a 1,000-byte chunk fits in the 1,576 left,
  // but a second one does not and ends the transfer.
  if (bytes > transfer->cap - transfer->body.size()) {
    transfer->overCap = true;
    return 0;  // ends the transfer with CURLE_WRITE_ERROR
  }
  transfer->body.append(data, bytes);
  return bytes;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

// Headers come for every answer of a redirect chain; a status line starts a new answer,
// so only the last answer's Retry-After stays. An HTTP date in place of seconds is ignored.
size_t KeepHeader(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  if (StartsWithNoCase(line, "HTTP/")) transfer->retryAfter.reset();
  constexpr std::string_view kRetryAfter = "Retry-After:";
  if (StartsWithNoCase(line, kRetryAfter)) {
    std::string_view value = line.substr(kRetryAfter.size());
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    long seconds = 0;
    // from_chars stops at the first non-digit, so the CRLF after "120" is ignored; a date starts
    // with a letter and parses nothing.
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (error == std::errc{} && end != value.data() && seconds >= 0) transfer->retryAfter = std::chrono::seconds(seconds);
  }
  return size * count;
}

// Rounds up: 20000 ms gives 20 s and 1500 ms gives 2, so a positive time-out never becomes zero
// seconds.
long WholeSeconds(std::chrono::milliseconds span) { return static_cast<long>((span.count() + 999) / 1000); }

std::string ProxyUrl(const HttpProxy& proxy) { return "http://" + proxy.host + ":" + std::to_string(proxy.port); }

void SetProxy(CURL* easy, const std::optional<HttpProxy>& proxy) {
  // An empty proxy also keeps libcurl from taking one from http_proxy and the like:
  // the settings alone decide.
  curl_easy_setopt(easy, CURLOPT_PROXY, proxy ? ProxyUrl(*proxy).c_str() : "");
  // Credentials go out only when asked for and a user is named; the password may be empty.
  if (!proxy || !proxy->authorization || proxy->user.empty()) return;
  curl_easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
  curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxy->user.c_str());
  curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxy->password.c_str());
}

void SetOptions(CURL* easy, const HttpGetRequest& request, const HttpGetLimits& limits, Transfer& transfer,
                curl_slist* headers, char* errorText) {
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  // Both the first URL and every redirect are held to http and https.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, limits.redirects);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, request.userAgent.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  // Keeps libcurl from using signals for its time-outs, which matters when several threads
  // transfer at once.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.timeout.count()));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.total.count()));
  // A silence: less than one byte a second for the whole time-out.
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, WholeSeconds(limits.timeout));
  // A body whose announced length passes the cap is refused with CURLE_FILESIZE_EXCEEDED.
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.answerCap));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, KeepBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, KeepHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  // errorText and transfer must outlive the transfer; HttpGet keeps both on its stack until the
  // result is built.
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
  SetProxy(easy, request.proxy);
}

// Runs the transfer to its end, or until `cancel` is set; CURLE_ABORTED_BY_CALLBACK then.
CURLcode Perform(CURLM* multi, CURL* easy, const ManualResetEvent& cancel, std::chrono::milliseconds poll) {
  curl_multi_add_handle(multi, easy);
  // Starts as the cancel code, so breaking out on the event yields Cancelled.
  CURLcode code = CURLE_ABORTED_BY_CALLBACK;
  for (;;) {
    if (cancel.IsSet()) break;
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      code = CURLE_FAILED_INIT;
      break;
    }
    int queued = 0;
    // Only one handle is in this multi, so the first finished message is this transfer's.
    if (CURLMsg* message = curl_multi_info_read(multi, &queued); message && message->msg == CURLMSG_DONE) {
      code = message->data.result;
      break;
    }
    // Waits for socket activity at most `poll`, so the cancel event is seen at least that often.
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(poll.count()), nullptr);
  }
  // Detached before the handles are freed; the easy handle still answers getinfo afterwards.
  curl_multi_remove_handle(multi, easy);
  return code;
}

HttpOutcome OutcomeOf(CURLcode code, const Transfer& transfer) {
  switch (code) {
    case CURLE_OK: return HttpOutcome::Answered;
    case CURLE_ABORTED_BY_CALLBACK: return HttpOutcome::Cancelled;
    case CURLE_OPERATION_TIMEDOUT: return HttpOutcome::TimedOut;
    case CURLE_TOO_MANY_REDIRECTS: return HttpOutcome::TooManyRedirects;
    case CURLE_FILESIZE_EXCEEDED: return HttpOutcome::TooLarge;
    // A write error is TooLarge only when KeepBody refused the body.
    case CURLE_WRITE_ERROR: return transfer.overCap ? HttpOutcome::TooLarge : HttpOutcome::Failed;
    default: return HttpOutcome::Failed;
  }
}

}  // namespace

HttpGetResult HttpGet(const HttpGetRequest& request, const ManualResetEvent& cancel, const HttpGetLimits& limits) {
  HttpGetResult result;
  // A set event returns before libcurl is even initialized.
  if (cancel.IsSet()) {
    result.outcome = HttpOutcome::Cancelled;
    return result;
  }
  InitializeCurlOnce();
  Easy easy(curl_easy_init());
  Multi multi(curl_multi_init());
  if (!easy || !multi) {
    result.error = "cannot start an HTTP transfer";
    return result;
  }
  HeaderList headers;
  for (const std::string& line : request.headers) {
    // The list keeps its head once it has one.
    curl_slist* head = curl_slist_append(headers.get(), line.c_str());
    // On failure the list built so far stays owned by `headers` and is freed on return.
    if (head == nullptr) {
      result.error = "out of memory";
      return result;
    }
    if (!headers) headers.reset(head);
  }
  Transfer transfer;
  transfer.cap = limits.answerCap;
  // Starts empty, so a failure libcurl did not describe falls back to curl_easy_strerror.
  char errorText[CURL_ERROR_SIZE] = "";
  SetOptions(easy.get(), request, limits, transfer, headers.get(), errorText);

  const CURLcode code = Perform(multi.get(), easy.get(), cancel, limits.cancelPoll);
  result.outcome = OutcomeOf(code, transfer);
  curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &result.status);
  const char* type = nullptr;
  // The type text belongs to the easy handle, so it is copied before the handle goes.
  if (curl_easy_getinfo(easy.get(), CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) result.contentType = type;
  result.retryAfter = transfer.retryAfter;
  result.body = std::move(transfer.body);
  if (result.outcome != HttpOutcome::Answered) result.error = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
  return result;
}

bool RequestPacer::WaitTurn(const ManualResetEvent& cancel) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point turn;
  {
    std::lock_guard lock(mutex_);
    const Clock::time_point now = Clock::now();
    // With a 1000 ms interval, a last turn at 10.0 s and a call at 10.3 s give a turn at 11.0 s
    // and a 700 ms wait; a call at 12.5 s goes at once.
    turn = last_ ? std::max(now, *last_ + interval_) : now;
    last_ = turn;  // taken now, so that a thread asking meanwhile queues behind it
  }
  // Rounded up so the wait never ends before the turn: 0.2 ms left waits 1 ms.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(turn - Clock::now());
  return wait.count() <= 0 ? !cancel.IsSet() : !cancel.WaitFor(wait);
}

}  // namespace sonvarek
