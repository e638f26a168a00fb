/*
 * Builds the request a cddb worker copies from the settings: server host and port, e-mail and
 * proxy shared by both kinds, then the script, and for a query or read also the proxy credentials.
 * ParseCddbServer splits "HOST:PORT" at its last colon and checks both parts.
 */
#include "freedb/cddb_request.h"

#include "core/number_text.h"

namespace sonvarek {
namespace {

// A proxy port outside 1..65535, such as 0 or 70000, becomes 80.
uint16_t PortOf(int32_t port) { return port > 0 && port <= 65535 ? static_cast<uint16_t>(port) : 80; }

CddbRequest CommonRequest(const Settings& settings) {
  CddbRequest request;
  // A Server that does not parse becomes the host as a whole with the default port 80, so
  // "host:abc" gives host "host:abc" on port 80.
  CddbServerAddress server = ParseCddbServer(settings.Server).value_or(CddbServerAddress{settings.Server});
  request.host = server.host;
  request.port = server.port;
  request.email = settings.Email;
  request.useProxy = settings.bProxy != 0;
  request.proxyHost = settings.ProxyServer;
  request.proxyPort = PortOf(settings.ProxyPort);
  return request;
}

}  // namespace

std::optional<CddbServerAddress> ParseCddbServer(std::string_view text) {
  CddbServerAddress server;
  // The last colon splits, so "a:b:8880" gives host "a:b" and port 8880.
  const size_t colon = text.rfind(':');
  // With no colon, substr(0, npos) takes the whole text as the host.
  server.host = text.substr(0, colon);
  if (server.host.empty() || server.host.find_first_of(" /\t\r\n") != std::string::npos) return std::nullopt;
  if (colon == std::string_view::npos) return server;
  std::optional<int32_t> port = ParseWholeNumber<int32_t>(text.substr(colon + 1));
  if (!port || *port < 1 || *port > 65535) return std::nullopt;
  server.port = static_cast<uint16_t>(*port);
  return server;
}

CddbRequest QueryRequestFromSettings(const Settings& settings) {
  CddbRequest request = CommonRequest(settings);
  request.scriptPath = settings.QueryScript;
  // Only query and read requests carry credentials; a submission keeps proxyAuthorization false.
  request.proxyAuthorization = settings.ProxyAuthorization != 0;
  request.proxyUser = settings.ProxyUsername;
  request.proxyPassword = settings.ProxyPassword;
  return request;
}

CddbRequest SubmitRequestFromSettings(const Settings& settings) {
  CddbRequest request = CommonRequest(settings);
  request.scriptPath = settings.SubmitScript;
  return request;
}

}  // namespace sonvarek
