#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "jobs/conversion_batch.h"
#include "platform/recording_message_sink.h"
#include "support/log_line.h"

namespace sonvarek::test {

// The windows of one decoding, recorded; `onProgress` sees every progress-window message as
// it arrives, on the decoding's own thread. The decoding runs on `batch`.
struct DecodeRecording {
  explicit DecodeRecording(std::function<void(const WindowMessage&)> onProgress = {})
      : progress([hook = std::move(onProgress)](const WindowMessage& m) {
          if (hook) hook(m);
        }) {
    batch.progressWindow = &progress;
    batch.mainWindow = &main;
  }
  // The log lines without their time stamps, each checked for its square brackets.
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    for (const WindowMessage& m : main.MessagesWithId(Message::LogLine)) {
      EXPECT_TRUE(HasTimeStamp(m.text, '[')) << m.text;
      lines.push_back(AfterTimeStamp(m.text));
    }
    return lines;
  }
  std::vector<int64_t> Progress() const {
    std::vector<int64_t> values;
    for (const WindowMessage& m : progress.MessagesWithId(Message::EncodeProgress)) values.push_back(m.wParam);
    return values;
  }

  RecordingMessageSink progress;
  RecordingMessageSink main;
  ConversionBatch batch;
};

}  // namespace sonvarek::test
