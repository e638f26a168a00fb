#include "jobs/encoded_output.h"

namespace sonvarek {
namespace {

// Large enough that a frame or page of any codec costs no system call of its own.
constexpr size_t kWriteBytes = size_t{256} * 1024;

}  // namespace

EncodedOutput::EncodedOutput() { pending_.reserve(kWriteBytes); }

bool EncodedOutput::Attach(File& file) {
  if (detached_ || !errorText_.empty()) return false;
  file_ = &file;
  return Flush();
}

void EncodedOutput::Detach() {
  file_ = nullptr;
  detached_ = true;
  pending_.clear();
}

bool EncodedOutput::Fail() {
  errorText_ = file_->ErrorText();
  pending_.clear();
  return false;
}

bool EncodedOutput::Append(const uint8_t* bytes, size_t size) {
  if (detached_ || !errorText_.empty()) return false;
  pending_.insert(pending_.end(), bytes, bytes + size);
  position_ += size;
  return file_ == nullptr || pending_.size() < kWriteBytes || Flush();
}

// What is written goes on its way to the disk at once: the encoder keeps working while
// it travels, and the sync before the file takes its name has little left to wait for.
bool EncodedOutput::Flush() {
  if (detached_ || !errorText_.empty() || file_ == nullptr) return false;
  if (pending_.empty()) return true;
  if (!file_->WriteAll(pending_.data(), pending_.size())) return Fail();
  const uint64_t start = position_ - pending_.size();
  file_->StartWriteback(static_cast<int64_t>(start), static_cast<int64_t>(pending_.size()));
  pending_.clear();
  return true;
}

bool EncodedOutput::SeekTo(uint64_t offset) {
  if (!Flush()) return false;
  if (!file_->Seek(static_cast<int64_t>(offset))) return Fail();
  position_ = offset;
  return true;
}

}  // namespace sonvarek
