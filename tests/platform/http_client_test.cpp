/*
 * Tests HttpGet against local servers that answer with scripted bytes, record each request, or
 * stall, flood or reset the connection. A result carries an outcome and, when answered, the
 * status, body, content type and Retry-After. Any HTTP status, including an error from a proxy,
 * counts as Answered. Limits set the redirect count, the answer byte cap and the time-out, and a
 * ManualResetEvent set from another thread ends a wait. RequestPacer is checked separately: it
 * spaces turns taken from any thread by a fixed interval.
 */
#include "platform/http_client.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "support/hostile_server.h"
#include "support/loopback_servers.h"
#include "support/scoped_environment.h"

namespace sonvarek {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::AnswerThenStall;
using test::AnswerWhole;
using test::Flood;
using test::HostileServer;

std::string Url(const HostileServer& server, const std::string& path) {
  // A numeric loopback address, so no name lookup is involved.
  return "http://127.0.0.1:" + std::to_string(server.port()) + path;
}

HttpGetRequest Get(const std::string& url) {
  HttpGetRequest request;
  request.url = url;
  request.userAgent = "Tester/1.0 ( tester@example.org )";
  // Header lines are given without line ends; the request check further down expects each one to
  // be sent between CRLFs.
  request.headers = {"Accept: application/json"};
  return request;
}

std::string Answer(const std::string& statusLine, const std::string& headers, const std::string& body) {
  // Content-Length and Connection: close are always written so the client knows where the body
  // ends. Extra header lines must carry their own CRLF.
  return "HTTP/1.1 " + statusLine + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + headers +
         "Connection: close\r\n\r\n" + body;
}

TEST(HttpGet, SendsItsHeadersDirectlyAndKeepsAnyStatusWithItsBody) {
  test::ScopedEnvironment environment;  // the settings choose the proxy, never the environment
  // The proxy variables point at port 9 on loopback rather than at the server, so a client that
  // obeyed them would not reach it.
  environment.Set("http_proxy", "http://127.0.0.1:9");
  environment.Set("HTTP_PROXY", "http://127.0.0.1:9");
  HostileServer server({AnswerWhole(Answer("200 OK", "Content-Type: application/json\r\n", "{\"a\":1}")),
                        AnswerWhole(Answer("404 Not Found", "", "{\"error\":\"Not Found\"}")),
                        AnswerWhole(Answer("503 Service Unavailable", "Retry-After: 7\r\n", "busy"))});
  ManualResetEvent cancel;
  // The three requests get the three scripted answers in order: 200, then 404, then 503.
  HttpGetResult ok = HttpGet(Get(Url(server, "/ws/2/discid/x?fmt=json")), cancel);
  EXPECT_EQ(ok.outcome, HttpOutcome::Answered) << ok.error;
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, "{\"a\":1}");
  EXPECT_EQ(ok.contentType, "application/json");
  // The answer has no Retry-After header, so the field is empty.
  EXPECT_FALSE(ok.retryAfter);

  HttpGetResult missing = HttpGet(Get(Url(server, "/b")), cancel);
  EXPECT_EQ(missing.outcome, HttpOutcome::Answered);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "{\"error\":\"Not Found\"}");

  HttpGetResult busy = HttpGet(Get(Url(server, "/c")), cancel);
  EXPECT_EQ(busy.status, 503);
  // Retry-After given in seconds becomes a duration: "7" gives 7 s.
  EXPECT_EQ(busy.retryAfter, 7s);

  const std::vector<std::string> requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  // The path and query are sent exactly as given, right after GET.
  EXPECT_TRUE(requests[0].starts_with("GET /ws/2/discid/x?fmt=json HTTP/1.1\r\n")) << requests[0];
  EXPECT_NE(requests[0].find("\r\nUser-Agent: Tester/1.0 ( tester@example.org )\r\n"), std::string::npos);
  EXPECT_NE(requests[0].find("\r\nAccept: application/json\r\n"), std::string::npos);
}

TEST(HttpGet, FollowsRedirectsUpToTheLimitAndOnlyToTheWeb) {
  HostileServer chain({AnswerWhole(Answer("302 Found", "Location: /second\r\n", "")),
                       AnswerWhole(Answer("301 Moved Permanently", "Location: /third\r\n", "")),
                       AnswerWhole(Answer("200 OK", "", "image bytes"))});
  ManualResetEvent cancel;
  HttpGetResult followed = HttpGet(Get(Url(chain, "/first")), cancel);
  EXPECT_EQ(followed.outcome, HttpOutcome::Answered) << followed.error;
  EXPECT_EQ(followed.body, "image bytes");
  ASSERT_EQ(chain.requests().size(), 3u);
  // Relative Location values resolve against the current URL, so the third request asks for
  // /third.
  EXPECT_TRUE(chain.requests()[2].starts_with("GET /third ")) << chain.requests()[2];

  HostileServer loop({AnswerWhole(Answer("302 Found", "Location: /loop\r\n", ""))});
  HttpGetLimits limits;
  limits.redirects = 3;
  EXPECT_EQ(HttpGet(Get(Url(loop, "/loop")), cancel, limits).outcome, HttpOutcome::TooManyRedirects);
  // With a limit of 3, the fourth 302 ends in TooManyRedirects: 1 + 3 = 4 requests reach the
  // server.
  EXPECT_EQ(loop.requests().size(), 4u);  // the first request and three redirects

  HostileServer elsewhere({AnswerWhole(Answer("302 Found", "Location: file:///etc/passwd\r\n", ""))});
  HttpGetResult refused = HttpGet(Get(Url(elsewhere, "/")), cancel);
  EXPECT_EQ(refused.outcome, HttpOutcome::Failed);
  // A redirect to a scheme other than HTTP fails, and no body is kept.
  EXPECT_TRUE(refused.body.empty());
}

TEST(HttpGet, HostileServersEndInAClearOutcome) {
  ManualResetEvent cancel;
  HttpGetLimits limits;
  limits.answerCap = 1000;

  HostileServer garbage({AnswerWhole("\x01\x02 this is not HTTP at all\r\n\r\n")});
  HttpGetResult notHttp = HttpGet(Get(Url(garbage, "/")), cancel, limits);
  EXPECT_EQ(notHttp.outcome, HttpOutcome::Failed);
  // A Failed outcome carries an error text.
  EXPECT_FALSE(notHttp.error.empty());

  // Too large, whether the length is announced or only seen while receiving.
  HostileServer announced({AnswerWhole(Answer("200 OK", "", std::string(1001, 'x')))});
  EXPECT_EQ(HttpGet(Get(Url(announced, "/")), cancel, limits).outcome, HttpOutcome::TooLarge);
  // The flood sends 4 MiB with no Content-Length, so the 1000-byte cap can only be noticed while
  // receiving.
  HostileServer flood({Flood("HTTP/1.0 200 OK\r\n\r\n", size_t{4} << 20)});
  HttpGetResult flooded = HttpGet(Get(Url(flood, "/")), cancel, limits);
  EXPECT_EQ(flooded.outcome, HttpOutcome::TooLarge);
  // The body that is kept never grows past the cap.
  EXPECT_LE(flooded.body.size(), 1000u);

  // The cap itself is allowed.
  HostileServer exact({AnswerWhole(Answer("200 OK", "", std::string(1000, 'x')))});
  EXPECT_EQ(HttpGet(Get(Url(exact, "/")), cancel, limits).outcome, HttpOutcome::Answered);

  // A reset connection gives Failed, not an empty answer.
  HostileServer refusing({test::ResetConnection()});
  EXPECT_EQ(HttpGet(Get(Url(refusing, "/")), cancel, limits).outcome, HttpOutcome::Failed);
}

TEST(HttpGet, ASilentServerTimesOutAndCancelEndsTheWaitAtOnce) {
  // An empty AnswerThenStall sends nothing and keeps the connection open.
  HostileServer silent({AnswerThenStall("")});
  ManualResetEvent cancel;
  HttpGetLimits limits;
  limits.timeout = 1s;
  Clock::time_point start = Clock::now();
  EXPECT_EQ(HttpGet(Get(Url(silent, "/")), cancel, limits).outcome, HttpOutcome::TimedOut);
  // The 4 s bound leaves slack above the 1 s time-out.
  EXPECT_LT(Clock::now() - start, 4s);

  // A server that never answers, with the default 20 s time-out: cancel ends it.
  std::future<HttpGetResult> waiting =
      std::async(std::launch::async, [&] { return HttpGet(Get(Url(silent, "/")), cancel); });
  std::this_thread::sleep_for(300ms);
  const Clock::time_point cancelled = Clock::now();
  cancel.Set();
  EXPECT_EQ(waiting.get().outcome, HttpOutcome::Cancelled);
  // Cancel must end the wait within a second, far sooner than the default time-out would.
  EXPECT_LT(Clock::now() - cancelled, 1s);
  // The event is still set from before, so this call returns Cancelled without waiting.
  EXPECT_EQ(HttpGet(Get(Url(silent, "/")), cancel).outcome, HttpOutcome::Cancelled);  // set before it starts
}

TEST(HttpGet, GoesThroughTheProxyWithItsCredentials) {
  test::TinyProxy proxy("ann", "pa55w0rd");
  ASSERT_TRUE(proxy.up());
  HostileServer server({AnswerWhole(Answer("200 OK", "", "through the proxy"))});
  ManualResetEvent cancel;
  HttpGetRequest request = Get(Url(server, "/x"));
  // The proxy is chosen by the request itself, with its user and password.
  request.proxy = HttpProxy{"127.0.0.1", proxy.port(), true, "ann", "pa55w0rd"};
  HttpGetResult result = HttpGet(request, cancel);
  EXPECT_EQ(result.outcome, HttpOutcome::Answered) << result.error;
  EXPECT_EQ(result.body, "through the proxy");

  // The proxy's refusal (tinyproxy says 401) is an answer like any other, and never
  // reaches the server.
  request.proxy->password = "wrong";
  HttpGetResult refused = HttpGet(request, cancel);
  EXPECT_EQ(refused.outcome, HttpOutcome::Answered);
  EXPECT_GE(refused.status, 400);
  // Only the first request reached the server; the refused one stopped at the proxy.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(RequestPacer, SpacesTurnsAcrossThreadsAndGivesUpOnCancel) {
  RequestPacer pacer(400ms);
  ManualResetEvent cancel;
  const Clock::time_point start = Clock::now();
  EXPECT_TRUE(pacer.WaitTurn(cancel));
  // The first turn is granted at once; each later one waits 400 ms after the one before.
  EXPECT_LT(Clock::now() - start, 200ms);  // the first turn is at once
  std::future<bool> other = std::async(std::launch::async, [&] { return pacer.WaitTurn(cancel); });
  // Whichever of the two threads gets the second turn, the third comes at least 800 ms after the
  // start.
  EXPECT_TRUE(pacer.WaitTurn(cancel));
  EXPECT_TRUE(other.get());
  EXPECT_GE(Clock::now() - start, 800ms);  // three turns, two intervals

  std::future<bool> cancelled = std::async(std::launch::async, [&] { return pacer.WaitTurn(cancel); });
  std::this_thread::sleep_for(50ms);
  cancel.Set();
  // A cancel set while a thread is waiting makes WaitTurn return false instead of granting the
  // turn.
  EXPECT_FALSE(cancelled.get());
}

}  // namespace
}  // namespace sonvarek
