#include "freedb/cddb_http.h"

#include <gtest/gtest.h>

#include "core/proxy_password.h"
#include "core/settings_store.h"
#include "support/temp_folder.h"

namespace sonvarek {
namespace {

CddbRequest Request() {
  CddbRequest request;
  request.host = "freedb.example";
  request.scriptPath = "/~cddb/cddb.cgi";
  request.proxyHost = "proxy.example";
  request.proxyPort = 3128;
  request.proxyUser = "ann";
  request.proxyPassword = "s3cret:é";
  request.requestText = "cmd=x\r\n";
  return request;
}

TEST(CddbHttp, AQueryGoesStraightToTheScript) {
  EXPECT_EQ(QueryHttpRequest(Request()),
            "POST /~cddb/cddb.cgi HTTP/1.0\r\n"
            "Host: freedb.example\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\n"
            "User-Agent: Sonvarek 3.0\r\n"
            "Content-Length: 7\r\n"
            "\r\n"
            "cmd=x\r\n");
}

TEST(CddbHttp, ThroughAProxyTheFullUrlAndCredentialsOnlyWhenAllAreSet) {
  struct Case {
    bool useProxy;
    bool authorization;
    const char* user;
    bool credentials;
  } cases[] = {
      {true, true, "ann", true}, {true, true, "", false}, {true, false, "ann", false}, {false, true, "ann", false},
  };
  for (const Case& c : cases) {
    CddbRequest request = Request();
    request.useProxy = c.useProxy;
    request.proxyAuthorization = c.authorization;
    request.proxyUser = c.user;
    request.port = 8880;
    std::string text = QueryHttpRequest(request);
    std::string line = c.useProxy ? "POST http://freedb.example:8880/~cddb/cddb.cgi HTTP/1.0\r\n"
                                  : "POST /~cddb/cddb.cgi HTTP/1.0\r\n";
    EXPECT_TRUE(text.starts_with(line + "Host: freedb.example:8880\r\n")) << text;
    // "ann:s3cret:é" in Base64; the e-mail and client name are never encoded.
    bool sent = text.find("Proxy-Authorization: Basic YW5uOnMzY3JldDrDqQ==\r\n") != std::string::npos;
    EXPECT_EQ(sent, c.credentials) << c.useProxy << c.authorization << c.user;
  }
}

TEST(CddbHttp, TheRequestsTakeTheStoredProxySettings) {
  test::TempFolder home;
  ProfileFile profile;
  profile.SetString("CDDB", "Server", "cddb.example");
  profile.SetString("CDDB", "Email", "ann@mail.example");
  profile.SetInt("CDDB", "bProxy", 1);
  profile.SetString("CDDB", "ProxyServer", "proxy.example");
  profile.SetInt("CDDB", "ProxyPort", 3128);
  profile.SetInt("CDDB", "ProxyAuthorization", 1);
  profile.SetString("CDDB", "ProxyUsername", "ann");
  SaveProxyPassword(profile, "s3cret:é");
  ASSERT_TRUE(profile.Save(home / "Settings.ini"));
  RecordingNotice notice;
  Settings settings = LoadSettings(PlatformFolders{home.Path(), home / "out", home.Path()}, notice);

  CddbRequest query = QueryRequestFromSettings(settings);
  EXPECT_EQ(query.host, "cddb.example");
  EXPECT_EQ(query.port, 80);
  EXPECT_EQ(query.scriptPath, "/~cddb/cddb.cgi");
  EXPECT_EQ(query.proxyPort, 3128);
  EXPECT_EQ(query.proxyPassword, "s3cret:é");
  EXPECT_NE(QueryHttpRequest(query).find("Proxy-Authorization: Basic YW5uOnMzY3JldDrDqQ==\r\n"), std::string::npos);
  CddbRequest submit = SubmitRequestFromSettings(settings);
  EXPECT_EQ(submit.scriptPath, "/~cddb/submit.cgi");
  EXPECT_TRUE(submit.useProxy);
  EXPECT_FALSE(submit.proxyAuthorization);
  EXPECT_EQ(submit.proxyPassword, "");
}

// The Server setting takes HOST[:PORT] like --server; one that does not parse is asked
// for whole on port 80, so its look-up names it.
TEST(CddbHttp, TheServerSettingGivesHostAndPort) {
  struct Case {
    const char* server;
    std::optional<CddbServerAddress> parsed;
    CddbServerAddress asked;
  } cases[] = {
      {"cddb.example", CddbServerAddress{"cddb.example", 80}, {"cddb.example", 80}},
      {"127.0.0.1:8880", CddbServerAddress{"127.0.0.1", 8880}, {"127.0.0.1", 8880}},
      {"cddb.example:65535", CddbServerAddress{"cddb.example", 65535}, {"cddb.example", 65535}},
      {"cddb.example:0", std::nullopt, {"cddb.example:0", 80}},
      {"cddb.example:65536", std::nullopt, {"cddb.example:65536", 80}},
      {"cddb.example:", std::nullopt, {"cddb.example:", 80}},
      {"cddb.example:+80", std::nullopt, {"cddb.example:+80", 80}},
      {":8880", std::nullopt, {":8880", 80}},
      {"two words", std::nullopt, {"two words", 80}},
      {"", std::nullopt, {"", 80}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseCddbServer(c.server), c.parsed) << c.server;
    Settings settings;
    settings.Server = c.server;
    for (const CddbRequest& request : {QueryRequestFromSettings(settings), SubmitRequestFromSettings(settings)}) {
      EXPECT_EQ((CddbServerAddress{request.host, request.port}), c.asked) << c.server;
    }
  }
  Settings settings;
  settings.Server = "cddb.example:8880";
  EXPECT_TRUE(QueryHttpRequest(QueryRequestFromSettings(settings)).find("Host: cddb.example:8880\r\n") !=
              std::string::npos);
}

TEST(CddbHttp, ASubmissionSendsItsPreparedTextAndNeverCredentials) {
  CddbRequest request = Request();
  request.scriptPath = "/~cddb/submit.cgi";
  request.requestText = "Category: rock\r\nContent-Length: 3\r\n\r\n\r\nabc\r\n";
  EXPECT_EQ(SubmitHttpRequest(request), "POST /~cddb/submit.cgi HTTP/1.0\r\nHost: freedb.example\r\n" + request.requestText);
  request.useProxy = true;
  request.proxyAuthorization = true;
  EXPECT_EQ(SubmitHttpRequest(request),
            "POST http://freedb.example/~cddb/submit.cgi HTTP/1.0\r\nHost: freedb.example\r\n" + request.requestText);
}

TEST(CddbHttp, Base64FollowsRfc4648) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe", "//4="}};
  for (const Case& c : cases) EXPECT_EQ(Base64(c.in), c.out) << c.in;
}

TEST(CddbHttp, TheReplyFollowsTheHeadersOfAnHttpAnswer) {
  struct Case {
    std::string answer;
    std::optional<std::string> reply;
  } cases[] = {
      {"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n200 rock 1 A / B\r\n", "200 rock 1 A / B\r\n"},
      {" \r\n http/1.1 404 Not Found\r\n\r\n<html>", "<html>"},  // the status line is not read
      {std::string("HTTP/1.0 200 OK\r\n\r\n210 x\0garbage", 33), "210 x"},
      {"HTTP/1.0 200 OK\r\n200 no blank line", std::nullopt},
      {"200 rock 1 A / B\r\n\r\n", std::nullopt},  // not HTTP
      {"HTT", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(CddbReplyOf(c.answer), c.reply) << c.answer;

  EXPECT_EQ(SubmitCodeOf("HTTP/1.0 200 OK\r\n\r\n200 OK, submission has been sent.\r\n"), "200");
  EXPECT_EQ(SubmitCodeOf("HTTP/1.0 200 OK\r\n\r\n50"), "50");
  EXPECT_EQ(SubmitCodeOf("no blank line"), "");
}

TEST(CddbHttp, RepliesThatAreNotUtf8AreReadAsLatin1) {
  EXPECT_EQ(CddbTextAsUtf8("Bj\xc3\xb6rk \xe6\x97\xa5\xe6\x9c\xac"), "Björk 日本");
  EXPECT_EQ(CddbTextAsUtf8("Bj\xf6rk / Caf\xe9"), "Björk / Café");
  EXPECT_EQ(CddbTextAsUtf8("\xc0\xaf"), "\xc3\x80\xc2\xaf");      // an overlong form is not UTF-8
  EXPECT_EQ(CddbTextAsUtf8("\xed\xa0\x80"), "\xc3\xad\xc2\xa0\xc2\x80");  // nor is a surrogate
}

}  // namespace
}  // namespace sonvarek
