#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sonvarek {

enum class NoticeKind { Information, Warning, Error };

// Interactive messages (message boxes in the desktop program, standard error on the
// command line). The core only ever speaks to users through this.
class UserNotice {
 public:
  virtual ~UserNotice() = default;
  virtual void Show(std::string_view text, NoticeKind kind) = 0;
  // A question with its answers (buttons; Enter, like Escape, takes the last). Returns the
  // index of the answer chosen; the last answer, which must be the one that changes
  // nothing, when the question is closed unanswered or cannot be asked here.
  virtual size_t Ask(std::string_view text, const std::vector<std::string_view>& answers) {
    (void)text;
    return answers.empty() ? 0 : answers.size() - 1;
  }
};

// Prints each notice as one line on standard error.
class StandardErrorNotice final : public UserNotice {
 public:
  void Show(std::string_view text, NoticeKind kind) override;
};

// Keeps the texts, for tests; a question is answered with `answer` (the last answer
// while it is out of range).
class RecordingNotice final : public UserNotice {
 public:
  void Show(std::string_view text, NoticeKind) override { texts.emplace_back(text); }
  size_t Ask(std::string_view text, const std::vector<std::string_view>& answers) override {
    questions.emplace_back(text);
    return answer < answers.size() ? answer : UserNotice::Ask(text, answers);
  }
  std::vector<std::string> texts;
  std::vector<std::string> questions;
  size_t answer = SIZE_MAX;
};

}  // namespace sonvarek
