#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings.h"

namespace sonvarek {

enum class CddbMode { Query = 0, Read = 1 };

// What a cddb worker needs for one exchange, copied from the settings when the
// exchange starts: the worker owns its copy, so nothing it reads can change or be
// freed while it runs.
struct CddbRequest {
  std::string host;        // the freedb server (Server)
  uint16_t port = 80;
  std::string scriptPath;  // QueryScript, or SubmitScript for a submission
  std::string email;
  bool useProxy = false;
  std::string proxyHost;
  uint16_t proxyPort = 80;
  bool proxyAuthorization = false;  // query and read only
  std::string proxyUser;
  std::string proxyPassword;
  std::string requestText;  // the POST body (query, read) or the prepared headers and body (submission)
  CddbMode mode = CddbMode::Query;
};

// A cddb server as the Server setting, the options and `--server` take it: "HOST" or
// "HOST:PORT" with a port of 1..65535 (80 when absent).
struct CddbServerAddress {
  std::string host;
  uint16_t port = 80;

  bool operator==(const CddbServerAddress&) const = default;
};

// Nothing for an empty host, a host with a blank or a '/', or a port that is not a
// whole number of 1..65535.
std::optional<CddbServerAddress> ParseCddbServer(std::string_view text);

// The request of a query or read from the settings: the Server setting's host and
// port (a Server that does not parse is taken whole as the host, on port 80),
// QueryScript, the proxy with its credentials.
CddbRequest QueryRequestFromSettings(const Settings& settings);
// The request of a submission: SubmitScript, the proxy without credentials.
CddbRequest SubmitRequestFromSettings(const Settings& settings);

}  // namespace sonvarek
