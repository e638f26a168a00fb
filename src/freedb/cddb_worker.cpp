/*
 * Runs one cddb exchange on a thread of its own and reports it to a dialog only by posted
 * messages. Start waits for the previous exchange, resets the cancel and done events shared with
 * the thread, and hands it a heap Exchange. The thread runs RunExchange and then sets done.
 * RunExchange posts status texts and sends the HTTP request to the proxy or the server, then posts
 * a cancelled status, a failure, or a parsed result. CddbCancelWaiter watches the same done event
 * on its own thread and posts CddbClose.
 */
#include "freedb/cddb_worker.h"

#include "core/string_table.h"
#include "core/text_format.h"
#include "core/window_messages.h"
#include "freedb/cddb_http.h"
#include "platform/staged_file.h"

namespace sonvarek {
namespace {

// What one run of a worker shares with its thread.
struct Exchange {
  WorkerKind kind;
  CddbRequest request;
  // The thread holds its own share of the sink and of both events, which CddbWorker and a
  // CddbCancelWaiter share too.
  std::shared_ptr<MessageSink> dialog;
  std::shared_ptr<ManualResetEvent> cancel;
  std::shared_ptr<ManualResetEvent> done;
  TcpExchangeLimits limits;
  std::string diagnosticPath;
};

void PostStatus(const Exchange& exchange, std::string text) {
  exchange.dialog->Post(WindowMessage(Message::CddbStatus, 0, 0, std::move(text)));
}

void PostFailure(const Exchange& exchange, std::string text) {
  // A query or read worker reports CddbError, a submission worker CddbSubmitError.
  Message id = exchange.kind == WorkerKind::Query ? Message::CddbError : Message::CddbSubmitError;
  exchange.dialog->Post(WindowMessage(id, 0, 0, std::move(text)));
}

// The diagnostic copy of a submission; a copy that cannot be written is no reason to
// stop the submission itself.
void WriteDiagnosticCopy(const std::string& path, const std::string& text) {
  // An empty path means no copy was asked for.
  if (path.empty()) return;
  StagedFile file = StagedFile::Create(path);
  // Without Commit the staged copy is not put in place; the submission goes on either way.
  if (!file.IsOpen() || !file.file().WriteAll(text.data(), text.size())) return;
  file.Commit();
}

void DeliverQueryResult(const Exchange& exchange, const std::string& answer) {
  // With no cddb reply in the answer, the text stays empty and the payload keeps its default
  // result with code 0.
  std::optional<std::string> reply = CddbReplyOf(answer);
  std::string text = reply ? CddbTextAsUtf8(*reply) : std::string();
  if (exchange.request.mode == CddbMode::Read) {
    auto payload = std::make_shared<CddbReadPayload>();
    if (reply) payload->result = ParseReadResponse(text);
    const CddbReadResult& read = payload->result;
    // The revision's low 16 bits go above a found flag in bit 0: revision 5, found, gives 5 << 16
    // | 1 = 327681.
    int64_t revision = static_cast<int64_t>(read.revision & 0xFFFF) << 16 | (read.revisionFound ? 1 : 0);
    exchange.dialog->Post(WindowMessage(Message::CddbReadDone, 0, revision, {}, std::move(payload)));
    return;
  }
  auto payload = std::make_shared<CddbQueryPayload>();
  if (reply) payload->result = ParseQueryResponse(text);
  exchange.dialog->Post(WindowMessage(Message::CddbQueryDone, 0, 0, {}, std::move(payload)));
}

void DeliverSubmitResult(const Exchange& exchange, const std::string& answer) {
  std::string code = SubmitCodeOf(answer);
  // Only "200" counts as accepted; any other code is named in the error text with the host.
  if (code == "200") {
    exchange.dialog->Post(WindowMessage(Message::CddbSubmitOk, 0, 0));
    return;
  }
  PostFailure(exchange, FormatText(text::kCddbSubmitError, exchange.request.host, code));
}

// The worker sequence; the caller sets the done event after it.
void RunExchange(const Exchange& exchange) {
  bool query = exchange.kind == WorkerKind::Query;
  const CddbRequest& request = exchange.request;
  PostStatus(exchange, text::kCddbInitializing);
  // A cancel set before connecting ends the run with only the cancelled status.
  if (exchange.cancel->IsSet()) return PostStatus(exchange, text::kCddbCancelled);
  PostStatus(exchange, FormatText(text::kCddbConnectToServer, request.host));
  std::string httpRequest = query ? QueryHttpRequest(request) : SubmitHttpRequest(request);
  // The copy is written before any connection, so it exists even when the exchange then fails.
  if (!query) WriteDiagnosticCopy(exchange.diagnosticPath, httpRequest);
  // Only the Sending and Receiving stages post a status; any other stage posts nothing.
  auto onStage = [&](TcpStage stage) {
    if (stage == TcpStage::Sending) PostStatus(exchange, query ? text::kCddbSendingQuery : text::kCddbSendingSubmit);
    if (stage == TcpStage::Receiving) {
      PostStatus(exchange, query ? text::kCddbReceivingQuery : text::kCddbWaitingForResponse);
    }
  };
  // With a proxy, the connection goes to the proxy's host and port, while the HTTP request is
  // built from the whole request.
  const std::string& host = request.useProxy ? request.proxyHost : request.host;
  uint16_t port = request.useProxy ? request.proxyPort : request.port;
  TcpExchangeResult result = ExchangeOverTcp(host, port, httpRequest, *exchange.cancel, exchange.limits, onStage);
  switch (result.outcome) {
    case TcpOutcome::Cancelled: return PostStatus(exchange, text::kCddbCancelled);
    case TcpOutcome::Failed:
      // A look-up's error code names no socket problem the user could act on; the host does.
      if (result.lookupFailed) return PostFailure(exchange, FormatText(text::kCddbCannotResolve, host));
      return PostFailure(exchange, FormatText(text::kCddbSocketError, result.errorNumber));
    case TcpOutcome::TooLarge: return PostFailure(exchange, FormatText(text::kCddbAnswerTooLarge, host));
    case TcpOutcome::Overdue:
      return PostFailure(exchange, FormatText(text::kCddbAnswerOverdue, host, TotalSeconds(exchange.limits)));
    case TcpOutcome::Answered: break;
  }
  // The processing status comes before the result, so the result is the last message posted before
  // done is set.
  PostStatus(exchange, query ? text::kCddbProcessingQuery : text::kCddbProcessSubmit);
  if (query) {
    DeliverQueryResult(exchange, result.answer);
  } else {
    DeliverSubmitResult(exchange, result.answer);
  }
}

}  // namespace

// An answer longer than answerCap, 1 << 20 = 1048576 bytes, ends as TooLarge.
TcpExchangeLimits CddbExchangeLimits() {
  TcpExchangeLimits limits;
  limits.timeout = std::chrono::seconds(20);
  limits.total = std::chrono::seconds(60);
  limits.cancelPoll = std::chrono::milliseconds(250);
  limits.answerCap = size_t{1} << 20;
  return limits;
}

// done_ starts set, so the first Start finds no previous exchange and IsRunning is false.
CddbWorker::CddbWorker()
    : cancel_(std::make_shared<ManualResetEvent>(false)), done_(std::make_shared<ManualResetEvent>(true)) {}

CddbWorker::~CddbWorker() {
  // Setting cancel first makes a running exchange stop at its next cancel check instead of running
  // out its limits.
  cancel_->Set();
  Join();
}

void CddbWorker::Join() {
  if (thread_.joinable()) thread_.join();
}

bool CddbWorker::FinishPrevious() {
  // A worker posts its last message just before it sets the done event, so a dialog
  // that starts the next exchange on that message may find it a moment from the end.
  if (!done_->WaitFor(std::chrono::seconds(2))) return false;
  // Once done is set, the thread only has to return. Joining also leaves thread_ empty for the
  // next assignment, since assigning to a joinable std::thread calls std::terminate.
  Join();
  return true;
}

bool CddbWorker::StartQuery(CddbRequest request, std::shared_ptr<MessageSink> dialog, TcpExchangeLimits limits) {
  return Start(WorkerKind::Query, std::move(request), std::move(dialog), {}, limits);
}

bool CddbWorker::StartSubmit(CddbRequest request, std::shared_ptr<MessageSink> dialog, std::string diagnosticPath,
                             TcpExchangeLimits limits) {
  return Start(WorkerKind::Submit, std::move(request), std::move(dialog), std::move(diagnosticPath), limits);
}

bool CddbWorker::Start(WorkerKind kind, CddbRequest request, std::shared_ptr<MessageSink> dialog,
                       std::string diagnosticPath, TcpExchangeLimits limits) {
  // Still running after 2 seconds: false, with neither event nor thread touched.
  if (!FinishPrevious()) return false;
  // Both events are reset before the thread starts. IsRunning is then true as Start returns, and a
  // cancel left over from the last run cannot stop this one.
  cancel_->Reset();
  done_->Reset();
  auto exchange = std::make_shared<Exchange>(
      Exchange{kind, std::move(request), std::move(dialog), cancel_, done_, limits, std::move(diagnosticPath)});
  thread_ = std::thread([exchange] {
    RunExchange(*exchange);
    // Set after RunExchange returns, whichever path it left by.
    exchange->done->Set();
  });
  return true;
}

std::unique_ptr<CddbCancelWaiter> CddbWorker::CancelForClose(std::shared_ptr<MessageSink> dialog) {
  // Only cancels; the waiter returned, not this call, does the waiting.
  Cancel();
  return std::make_unique<CddbCancelWaiter>(done_, std::move(dialog));
}

CddbCancelWaiter::CddbCancelWaiter(std::shared_ptr<const ManualResetEvent> done, std::shared_ptr<MessageSink> dialog)
    : stop_(std::make_shared<ManualResetEvent>(false)) {
  thread_ = std::thread([done = std::move(done), dialog = std::move(dialog), stop = stop_] {
    // 120 steps of 500 ms bound the wait to 60 s. Setting stop ends the loop early, and CddbClose
    // is still posted after it.
    for (int step = 0; step < 120 && !stop->IsSet(); ++step) {
      if (done->WaitFor(std::chrono::milliseconds(500))) break;
    }
    dialog->Post(WindowMessage(Message::CddbClose, 0, 0));
  });
}

CddbCancelWaiter::~CddbCancelWaiter() {
  // Setting stop lets the thread leave within one 500 ms wait, so the join need not wait out the
  // full 60 s.
  stop_->Set();
  if (thread_.joinable()) thread_.join();
}

}  // namespace sonvarek
